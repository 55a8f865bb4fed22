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

  void refresh();      // every control from the current record
  void updateRecord(); // writes what is still being typed
  // True when the edit `w` holds a text typed and not yet written that its
  // field would refuse (a date that does not exist).
  bool holdsRefusedText(QWidget *w);
  // Writes what is typed in `w` and not yet written, as leaving it does (a
  // refusal is sent the same way).
  void writeTyped(QWidget *w);

 signals:
  // A refused value or operation ("'32/13/2020' is not a valid date"); the
  // form shows it. Silent aborts are not reported.
  void error(const QString &message);
  // The field refused what was typed (not a date, not a number); sent before
  // error(), so that a form can say it in its own words.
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
  };
  Binding *find(QObject *w);
  void refreshOne(Binding &b);
  bool beginEdit(Binding &b);
  void write(Binding &b);
  void userChanged(QObject *w, bool writeNow);
  void fillLookup(Binding &b);

  QPointer<ClientDataSet> ds_;
  std::vector<Binding> bindings_;
  bool loading_ = false;
  bool own_ = false; // the binder's own edit is starting
};
