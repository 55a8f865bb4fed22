#pragma once
// The cell editor of a grid over a DataSetModel. What is typed in a cell is
// written by the cell's field as the cell is left (Tab, Return, the arrows
// that leave the row, a click elsewhere, the focus going to another control)
// or when an action asks for the record (DataSetModel::updateRecord). A text
// the field refuses stays in the open editor as typed, with the focus: the
// key or the click that would have left it goes nowhere. Esc, or a button
// that cancels, drops what was typed without a check. A cell opens only on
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

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  mutable QPointer<QWidget> editor_;
  mutable QPersistentModelIndex index_;
};
