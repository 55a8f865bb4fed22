#pragma once
// The dialogs service for tests: answers questions, input boxes and file or
// folder choices from a script, in order, and records every box shown. A box
// with the OK button alone needs no answer. Anything the script did not
// foresee fails at once with the box's text, so a test never waits on a
// dialog nobody will close.
#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class ScriptedDialogs : public Dialogs {
 public:
  enum class Kind { Message, Input, OpenFile, SaveFile, Directory };

  struct Shown {
    Kind kind = Kind::Message;
    QString caption;
    QString text;    // message or prompt
    int buttons = 0; // message boxes
    MsgIcon icon = MsgIcon::None;
    int defaultButton = 0;
    QString value;       // input boxes: the initial text; file dialogs: folder, filter and proposed name
    int result = mrNone; // message boxes: what was answered
  };

  struct Unexpected : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Installs itself as the service; the destructor puts back the one before.
  ScriptedDialogs();
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs &) = delete;
  ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

  // The script. `expect`, when given, must occur in the caption or text of
  // the box that takes the answer.
  ScriptedDialogs &answer(int modalResult, const QString &expect = QString());
  ScriptedDialogs &yes(const QString &expect = QString()) { return answer(mrYes, expect); }
  ScriptedDialogs &no(const QString &expect = QString()) { return answer(mrNo, expect); }
  ScriptedDialogs &input(const QString &typed, const QString &expect = QString());
  ScriptedDialogs &cancelInput(const QString &expect = QString());
  // Open or save dialog; an empty path is a cancelled dialog.
  ScriptedDialogs &file(const QString &path, const QString &expect = QString());
  ScriptedDialogs &directory(const QString &path, const QString &expect = QString());
  // A dialog of several files; an empty list is a cancelled dialog.
  ScriptedDialogs &files(const QStringList &paths, const QString &expect = QString());

  const QList<Shown> &shown() const { return shown_; }
  QStringList texts() const; // texts of every box shown, in order
  QString lastText() const;
  QStringList captions() const;
  bool wasShown(const QString &text) const;             // a box whose text contains `text`
  int remaining() const { return int(script_.size()); } // answers not yet taken
  const QStringList &failures() const { return failures_; }
  void clearShown() { shown_.clear(); }

  // Called with the description of an unexpected box. The default throws
  // Unexpected; a test may record instead, and the box then answers as
  // cancelled (Cancel, else No; false; empty file name).
  std::function<void(const QString &)> onUnexpected;

  int MessageBox(const QString &text, const QString &caption, int buttons, MsgIcon icon, int defaultButton = 0,
                 QWidget *owner = nullptr) override;
  bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password = false) override;
  QString OpenFileName(const QString &caption, const QString &dir, const QString &filter) override;
  QStringList OpenFileNames(const QString &caption, const QString &dir, const QString &filter) override;
  QString SelectDirectory(const QString &caption, const QString &dir) override;

 protected:
  // The save dialog answers with the scripted path; the filter in force is
  // the first one (a script names the extension it wants).
  QString ChooseSaveFileName(const QString &caption, const QString &dir, const QString &filter,
                             const QString &defaultName, QString *chosenFilter) override;

 private:
  struct Step {
    Kind kind;
    int result = mrNone;
    bool accepted = true;
    QString value;
    QString expect;
  };
  // Takes the next step into *out and returns true when it fits the box shown;
  // otherwise records the failure and returns false.
  bool take(const Shown &box, Step *out);
  void fail(const QString &why);

  QList<Step> script_;
  QList<Shown> shown_;
  QStringList failures_;
  Dialogs *previous_ = nullptr;
};
