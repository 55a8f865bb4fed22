#pragma once
// The cell editor of a grid over a DataSetModel. What is typed in a cell is
// written by the cell's field as the cell is left (Tab, Return, the arrows
// that leave the row, a click elsewhere, the focus going to another control)
// or when an action asks for the record (DataSetModel::updateRecord). A text
// the field refuses stays in the open editor as typed, with the focus: the
// key or the click that would have left it goes nowhere. Esc, or a button
// that cancels, drops what was typed without a check; so does the end of
// the record's edit by any road (DataSetModel closes the editor unwritten).
// While the editor holds typed text, a click or a mnemonic that would leave
// it for another control of its window (a field, a button, a tab) writes the
// text first; refused, the click or the key goes no further. Buttons that
// cancel or close (RegraDoEsc::sai) are never stopped. A cell opens only on
// the row of the dataset's current record, and a text field's editor takes
// no more characters than the field holds.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class DataSetDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit DataSetDelegate(QObject *parent = nullptr);

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
  // A repaint of the row leaves the text being typed where it is.
  void setEditorData(QWidget *editor, const QModelIndex &index) const override;
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

  // The editor open in the grid, if any, and its cell.
  QWidget *openEditor() const { return editor_; }
  QModelIndex openIndex() const { return index_; }
  // True while `editor` holds a text other than the one its cell gave it:
  // typed and not written yet, or refused.
  bool holdsTyped(const QWidget *editor) const;
  // Writes what the open editor holds; false when the cell's field refused
  // it (the model sends valueRefused), the editor staying open as typed.
  bool writeOpenEditor() const;
  // True while the open editor's text is being written (its field's handlers
  // run inside the write).
  bool writing() const { return writing_; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  friend class GuardaDaCelula;
  // The guard above, on the application while an editor is open.
  bool actionStopped(QObject *watched, QEvent *event) const;

  mutable QPointer<QWidget> editor_;
  mutable QPersistentModelIndex index_;
  mutable bool writing_ = false;
  mutable QObject *guarda_ = nullptr;
  mutable bool pressionadoRecusado_ = false; // the rest of a stopped click goes nowhere too
};
