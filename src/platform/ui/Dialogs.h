#pragma once
// Every message box, question, input box and file or folder dialog of the
// program goes through this one service. The real one shows Qt dialogs; tests
// install a scripted one that answers in order and records every text shown.
#include <QString>
#include <QStringList>

class QWidget;

enum class MsgIcon { None, Information, Warning, Error, Question };

// Buttons (OR-ed) and results, with the program's values.
enum MsgButton { mbOK = 0x1, mbCancel = 0x2, mbYes = 0x4, mbNo = 0x8, mbAbort = 0x10, mbRetry = 0x20, mbIgnore = 0x40 };
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  static Dialogs &instance();
  // Installs a service (tests); nullptr restores the real one. Not owned.
  static void setInstance(Dialogs *d);
  // The service installed by setInstance, or nullptr when the real one is in use.
  static Dialogs *installed();
  // The application title "VOKe", the caption of the program's plain message boxes.
  static QString applicationTitle();
  // The width a window needs to show its caption whole in the window
  // manager's title bar: the bold text, the window's icon and three buttons.
  static int captionWidth(const QString &caption);

  // The general message box; defaultButton is one MsgButton. Returns a ModalResult.
  virtual int MessageBox(const QString &text, const QString &caption, int buttons, MsgIcon icon, int defaultButton = 0,
                         QWidget *owner = nullptr) = 0;
  // Input box: false when cancelled; value holds the initial and the typed text.
  virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password = false) = 0;
  // File and folder choices: empty when cancelled.
  virtual QString OpenFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
  // Several files chosen at once, in the dialog's order: empty when cancelled.
  virtual QStringList OpenFileNames(const QString &caption, const QString &dir, const QString &filter) = 0;
  // The save dialog of every export and copy: a new name may be typed; a
  // name without extension takes the chosen filter's; an existing file is
  // replaced only after a Yes to the question (No offers the dialog again).
  QString SaveFileName(const QString &caption, const QString &dir, const QString &filter,
                       const QString &defaultName = QString());
  virtual QString SelectDirectory(const QString &caption, const QString &dir) = 0;

  // Conveniences with the program's usual shapes.
  void ShowMessage(const QString &text); // information box, OK, application title
  int MessageDlg(const QString &text, MsgIcon icon, int buttons, int defaultButton = 0);
  QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue);

  // "Name|pattern|Name|pattern" (the program's way) as Qt's "Name (pattern);;...".
  static QString qtFilter(const QString &filter);
  // The extension a filter entry proposes ("Planilha (*.xlsx)" gives "xlsx"); empty for "*" or none.
  static QString filterSuffix(const QString &filterEntry);

 protected:
  // The save dialog alone: it asks nothing about an existing file. `chosenFilter`
  // receives the filter entry in force when the name was given.
  virtual QString ChooseSaveFileName(const QString &caption, const QString &dir, const QString &filter,
                                     const QString &defaultName, QString *chosenFilter) = 0;
};
