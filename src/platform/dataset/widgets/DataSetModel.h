#pragma once
// A client dataset as a table for QTableView: the visible fields are the
// columns (display labels as titles, display formats and masks applied), the
// view's current row is the dataset's current record and back, and a header
// click sorts through an index named after the field, as the grid tools do.
// A cell is typed through a DataSetDelegate (attachView gives the view one):
// its field's rule decides what is written, and a refused cell keeps its text.
#include "platform/dataset/ClientDataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QVector>
#include <functional>

class DataSetDelegate;
class Field;
class QAbstractItemView;

// What a form's cell painter may change (grid colours for status columns,
// the filtered-grid grey, bold fonts).
struct CellStyle {
  QColor background; // invalid: the view's own
  QColor foreground;
  QFont font;
  bool fontSet = false;
};

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataSetModel(ClientDataSet *ds = nullptr, QObject *parent = nullptr);

  void setDataSet(ClientDataSet *ds);
  ClientDataSet *dataSet() const { return ds_; }

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // Writes a cell's text by its field. False when not written: refused by
  // the field (lastWriteRefused, valueRefused sent) or stopped by a handler.
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  bool lastWriteRefused() const { return refused_; }
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  Field *fieldAt(int column) const;
  int columnOf(const QString &fieldName) const; // -1 when hidden or absent
  // A value of any row, for painters that look at other columns of the row.
  QVariant value(int row, const QString &fieldName) const;
  int currentRow() const; // the dataset's current record as a model row; -1 when none

  // Keeps the view's current row and the dataset's record in step, and
  // gives the view a DataSetDelegate unless it has one. While the record is
  // being edited, a click on another row moves the record first, and goes
  // nowhere when the record stays (a refused post or a refused cell): the
  // view's current row is always the record's.
  void attachView(QAbstractItemView *view);
  // Writes what the view's open cell editor holds: the one call an action
  // that uses the record makes first (a post asks it as well). False when
  // the cell's field refused it: the action stops there, the text kept in
  // its editor as typed.
  bool updateRecord();
  // Closes the view's open cell editor without writing what it holds: the
  // record's edit ended (a cancel, the dataset closed) and took it along.
  void dropOpenEditor();
  // The view's open cell editor, if any, and the delegate that opened it.
  QWidget *openEditor() const;
  DataSetDelegate *delegate() const;
  // Fields' Visible, DisplayLabel or formats changed after the dataset
  // opened; the titles are announced as changed.
  void refreshColumns();

  using StyleHook = std::function<void(const DataSetModel &, int row, const Field &, CellStyle &)>;
  void setStyleHook(StyleHook hook);
  void setReadOnly(bool on) { readOnly_ = on; }

 signals:
  // A dataset error raised by a change of row or an edit in the grid (a post
  // refused, for instance); the form shows it.
  void error(const QString &message);
  // A cell's field refused the text typed in it (not a date, not a number,
  // or its own check). Sent from inside the focus change or key that left
  // the cell: a form says it later (see MostraValoresRecusados). Without a
  // receiver the message goes out by error() instead.
  void valueRefused(const QString &fieldName, const QString &message);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void rebuild();
  void onScrolled();
  void onRecordChanged(int fieldIndex);
  void onViewRowChanged(int row);
  // Model row -> dataset view row; -2 for the row being inserted.
  int viewRow(int row) const;
  // A click on model row `row` (cell `cell`, when on one): false when it
  // goes nowhere (the open cell refused, or the record could not move).
  bool clickAllowed(int row, const QModelIndex &cell);

  QPointer<ClientDataSet> ds_;
  QVector<int> columns_; // field indexes of the visible fields
  StyleHook hook_;
  QPointer<QAbstractItemView> view_;
  QPointer<QWidget> cells_, rowHeads_; // the view's viewport and its row heads' (clicks watched)
  bool syncing_ = false;
  bool readOnly_ = false;
  bool insertRowShown_ = false;
  bool editing_ = false;       // the record was in edit or insert at the last state change
  bool refused_ = false;      // the last setData was refused by the field
  bool clickRefused_ = false; // the press of the click under way went nowhere
  int rows_ = 0;               // rows the view knows of
  quint64 structure_ = 0; // the dataset's fields stamp the columns were made from
  int liveRowCount() const;
};
