#pragma once
// Data-aware edits: plain Qt widgets tied to a field of a client dataset.
// Each shows the current record's field; typing puts the dataset in edit
// state (an empty dataset starts a new record, as Edit does) and the text is
// written back when the edit is left, or when the record is posted. A value
// the program writes to the field meanwhile (an exit handler completing the
// text) replaces what was typed, on screen and in the record.
//
// Supported: QLineEdit (with the field's edit mask), QComboBox, QCheckBox,
// QPlainTextEdit / QTextEdit (memo), QDateEdit / QDateTimeEdit, QLabel, and a
// QButtonGroup of radio buttons with the values behind its buttons.
#include "platform/dataset/ClientDataSet.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;
class QButtonGroup;
class QCheckBox;
class QComboBox;

class DataBinder : public QObject {
  Q_OBJECT
 public:
  explicit DataBinder(ClientDataSet *ds, QObject *parent = nullptr);
  ClientDataSet *dataSet() const { return ds_; }

  void bind(QWidget *w, const QString &fieldName);
  // Button ids 0..n-1 stand for values[id]; a value matching no button
  // leaves the group without a checked button.
  void bindRadioGroup(QButtonGroup *group, const QString &fieldName, const QStringList &values);
  // A list that shows one column of `list` and stores its key column in the
  // field (a situation's description shown, its code stored). The list is
  // picked from, never typed into: a typed key is refused with
  // "Informação não digitável. Selecione-a da lista disponível nesta caixa".
  void bindLookup(QComboBox *box, const QString &fieldName, ClientDataSet *list, const QString &listField,
                  const QString &keyField);
  // For a text field behind a check box ("S"/"N"); Boolean fields need none.
  void setCheckValues(QCheckBox *box, const QString &checked, const QString &unchecked);
  void unbind(QObject *w);
  // The control bound to the field (the first, when several show it).
  QWidget *widgetOf(const QString &fieldName) const;
  // The field a control shows; empty when it is not bound here.
  QString fieldOf(const QWidget *w) const;

  // Typing starts an edit (the data source's AutoEdit).
  bool AutoEdit = true;

  void refresh(); // every control from the current record
  // Writes what is still being typed: the one call an action that uses the
  // record makes first. False when a field refused what its control holds
  // (refusal sent as below): the action stops there, the text kept as typed.
  bool updateRecord();
  // True while `w` holds what was typed and is not written yet (a refused
  // text included); such text is never replaced by the record's value
  // until the record's edit ends.
  bool holdsTyped(const QWidget *w) const;
  // The first control that holds such text, if any.
  QWidget *typedWidget() const;
  // True when the field behind `w` cannot take what `w` holds as a value of
  // its type at all (a date that does not exist), rather than by its own check.
  bool typeRefuses(const QWidget *w) const;

  // The work a control does when it is left for another one (a look-up that
  // completes the record, a check): due from the moment the user changes the
  // control until it has run. updateRecord, and with it every post and every
  // action that uses the record, runs what is due after writing what is
  // typed; a work that returns false (it had something to say) stops the
  // action there. The form runs it as the focus really leaves the control
  // (runLeaveWork); the end of the record's edit drops what is due.
  void setLeaveWork(QWidget *w, std::function<bool()> work);
  bool runLeaveWork(QWidget *w);
  // Marks the work due again (it could not finish) or done.
  void setLeaveWorkDue(QWidget *w, bool due);
  bool leaveWorkDue(const QWidget *w) const;

  // While a control holds typed text, a click or a mnemonic that would leave
  // it for another control of its window (a field, a button, whatever it
  // opens, a tab) writes the text first; refused, the click or the key goes
  // no further (the refusal is sent as below). Buttons that cancel or close
  // (RegraDoEsc::sai) are never stopped: what they leave is not kept.

 signals:
  // A refused value or operation ("'32/13/2020' is not a valid date"); the
  // form shows it. Silent aborts are not reported.
  void error(const QString &message);
  // The field refused what was typed (not a date, not a number, or its own
  // check); sent before error(), so that a form can say it in its own words.
  // Sent whenever a write is refused, also from inside a focus change: a form
  // says it later, never from the handler (see MostraValoresRecusados).
  void valueRefused(const QString &fieldName, const QString &message);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  struct Binding {
    QPointer<QWidget> widget;
    QPointer<QButtonGroup> group;
    QString field;
    QStringList values;
    QPointer<ClientDataSet> list; // lookup lists
    QString listField, keyField;
    QString checked = QStringLiteral("True");
    QString unchecked = QStringLiteral("False");
    bool dirty = false;
    std::function<bool()> leaveWork;
    bool leaveDue = false;
  };
  Binding *find(QObject *w);
  void refreshOne(Binding &b);
  bool beginEdit(Binding &b);
  bool write(Binding &b);
  // Leaving `w` writes what it holds unless the focus only left its window
  // (a box or another window in front) or went to a button that cancels or
  // closes: what it leaves is not kept, so it is never checked.
  bool writesOnLeaving(const QWidget *w) const;
  // The binding whose control has the focus of `janela` and holds typed text.
  Binding *typedFocusIn(const QWidget *janela);
  // The guard above, on the application while some text is typed.
  void watchActions();
  friend class DataBinderWatcher;
  bool actionStopped(QObject *watched, QEvent *event);
  void userChanged(QObject *w, bool writeNow);
  void fillLookup(Binding &b);

  QPointer<ClientDataSet> ds_;
  std::vector<Binding> bindings_;
  bool loading_ = false;
  bool own_ = false; // the binder's own edit is starting
  bool leaving_ = false; // a leave work runs: what it updates runs no other
  // The guard's filter on the application, apart from the binder's own on
  // its controls (which would see their events twice).
  QObject *watcher_ = nullptr;
};
