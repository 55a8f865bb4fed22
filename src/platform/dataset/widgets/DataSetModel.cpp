#include "platform/dataset/widgets/DataSetModel.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetDelegate.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>
#include <utility>

DataSetModel::DataSetModel(ClientDataSet *ds, QObject *parent) : QAbstractTableModel(parent) { setDataSet(ds); }

void DataSetModel::setDataSet(ClientDataSet *ds) {
  if (ds_)
    disconnect(ds_, nullptr, this, nullptr);
  beginResetModel();
  ds_ = ds;
  columns_.clear();
  structure_ = ds_ ? ds_->FieldsStamp() : 0;
  rows_ = liveRowCount();
  editing_ = ds_ && ds_->Active() && (ds_->State() == DataSetState::Edit || ds_->State() == DataSetState::Insert);
  if (ds_) {
    connect(ds_, &ClientDataSet::dataSetChanged, this, &DataSetModel::rebuild);
    connect(ds_, &QObject::destroyed, this, [this]() {
      beginResetModel();
      columns_.clear();
      structure_ = 0;
      rows_ = 0;
      endResetModel();
    });
    connect(ds_, &ClientDataSet::stateChanged, this, [this]() {
      // The record's edit is over (cancelled, posted or the dataset closed):
      // what the open cell still holds unwritten goes with it, never to be
      // written later into whatever record is current then.
      const bool editing = ds_->Active() && (ds_->State() == DataSetState::Edit || ds_->State() == DataSetState::Insert);
      if (std::exchange(editing_, editing) && !editing)
        dropOpenEditor();
      // Only an insert adds or removes a row; an edit just repaints the record.
      const bool inserting = ds_->InsertPosition() >= 0;
      if (inserting != insertRowShown_)
        rebuild();
      else
        onRecordChanged(-1);
    });
    connect(ds_, &ClientDataSet::recordChanged, this, &DataSetModel::onRecordChanged);
    connect(ds_, &ClientDataSet::scrolled, this, &DataSetModel::onScrolled);
    // A post writes the cell being typed first, and stops when it is refused.
    connect(ds_, &ClientDataSet::updatingRecord, this, [this]() {
      if (!updateRecord() && ds_)
        ds_->RefuseUpdate();
    });
    for (Field *f : ds_->Fields())
      if (f->Visible)
        columns_ << f->Index();
  }
  endResetModel();
}

int DataSetModel::liveRowCount() const {
  if (!ds_ || !ds_->Active())
    return 0;
  return ds_->RecordCount() + (ds_->InsertPosition() >= 0 ? 1 : 0);
}

void DataSetModel::rebuild() {
  QVector<int> cols;
  if (ds_)
    for (Field *f : ds_->Fields())
      if (f->Visible)
        cols << f->Index();
  insertRowShown_ = ds_ && ds_->InsertPosition() >= 0;
  const int rows = liveRowCount();
  if (cols != columns_ || structure_ != (ds_ ? ds_->FieldsStamp() : 0)) {
    beginResetModel();
    columns_ = cols;
    structure_ = ds_ ? ds_->FieldsStamp() : 0;
    rows_ = rows;
    endResetModel();
  } else {
    // Same columns: rows come and go without a reset, so the view keeps its
    // column widths, scroll position and current cell. The view moves its
    // current cell off a row that goes (a new record dropped): that is no
    // move of the user's, and the dataset stays where it is.
    const QScopedValueRollback<bool> proprio(syncing_, true);
    if (rows > rows_) {
      beginInsertRows(QModelIndex(), rows_, rows - 1);
      rows_ = rows;
      endInsertRows();
    } else if (rows < rows_) {
      beginRemoveRows(QModelIndex(), rows, rows_ - 1);
      rows_ = rows;
      endRemoveRows();
    }
    if (rows_ > 0 && !columns_.isEmpty())
      emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
  }
  onScrolled();
}

void DataSetModel::refreshColumns() {
  rebuild();
  // Titles, formats or widths may have changed with the columns unchanged.
  if (!columns_.isEmpty())
    emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

int DataSetModel::viewRow(int row) const {
  const int ins = ds_->InsertPosition();
  if (ins < 0 || row < ins)
    return row;
  return row == ins ? -2 : row - 1;
}

Field *DataSetModel::fieldAt(int column) const {
  if (!ds_ || column < 0 || column >= columns_.size())
    return nullptr;
  const int f = columns_[column];
  return f < ds_->FieldCount() ? ds_->Fields()[f] : nullptr;
}

int DataSetModel::columnOf(const QString &fieldName) const {
  for (int c = 0; c < columns_.size(); ++c)
    if (Field *f = fieldAt(c); f && f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
      return c;
  return -1;
}

QVariant DataSetModel::value(int row, const QString &fieldName) const {
  if (!ds_)
    return QVariant();
  Field *f = ds_->FindField(fieldName);
  if (!f)
    return QVariant();
  const int vr = viewRow(row);
  return vr == -2 ? f->Value() : ds_->ValueAt(vr, f->Index());
}

int DataSetModel::currentRow() const {
  if (!ds_ || !ds_->Active())
    return -1;
  const int ins = ds_->InsertPosition();
  if (ins >= 0)
    return ins;
  return ds_->RecNo() - 1;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const {
  Field *f = fieldAt(index.column());
  if (!f || !index.isValid())
    return QVariant();
  const int vr = viewRow(index.row());
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole: {
    const QVariant v = vr == -2 ? f->Value() : ds_->ValueAt(vr, f->Index());
    return f->TextOf(v, role == Qt::DisplayRole);
  }
  case Qt::TextAlignmentRole:
    return f->IsNumericField() ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                               : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
  case Qt::BackgroundRole:
  case Qt::ForegroundRole:
  case Qt::FontRole: {
    if (!hook_)
      return QVariant();
    CellStyle st;
    hook_(*this, index.row(), *f, st);
    if (role == Qt::BackgroundRole)
      return st.background.isValid() ? QVariant(st.background) : QVariant();
    if (role == Qt::ForegroundRole)
      return st.foreground.isValid() ? QVariant(st.foreground) : QVariant();
    return st.fontSet ? QVariant(st.font) : QVariant();
  }
  default:
    return QVariant();
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The record being inserted is marked in its row's head: it is no stored row.
  if (orientation == Qt::Vertical && role == Qt::DisplayRole && ds_ && ds_->Active() &&
      section == ds_->InsertPosition())
    return QStringLiteral("*");
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  Field *f = fieldAt(section);
  return f ? QVariant(f->DisplayName()) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags fl = QAbstractTableModel::flags(index);
  Field *f = fieldAt(index.column());
  if (f && !readOnly_ && !ds_->ReadOnly && !f->ReadOnly)
    fl |= Qt::ItemIsEditable;
  return fl;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  refused_ = false;
  Field *f = fieldAt(index.column());
  if (!f || role != Qt::EditRole)
    return false;
  try {
    const int vr = viewRow(index.row());
    if (vr != -2 && ds_->RecNo() != vr + 1)
      ds_->setRecNo(vr + 1);
    ds_->Edit();
  } catch (const EAbort &) {
    return false;
  } catch (const EDatabaseError &e) {
    emit error(e.message());
    return false;
  }
  try {
    f->setAsString(value.toString());
    return true;
  } catch (const EAbort &) {
    return false;
  } catch (const EDatabaseError &e) {
    refused_ = true;
    if (isSignalConnected(QMetaMethod::fromSignal(&DataSetModel::valueRefused)))
      emit valueRefused(f->FieldName(), e.message());
    else
      emit error(e.message());
    return false;
  }
}

void DataSetModel::sort(int column, Qt::SortOrder order) {
  Field *f = fieldAt(column);
  if (!f)
    return;
  // An index named after the field, made anew with the asked direction.
  const QString name = f->FieldName();
  try {
    for (const IndexDef &d : ds_->IndexDefs())
      if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
        ds_->DeleteIndex(name);
        break;
      }
    ds_->AddIndex(name, name, order == Qt::DescendingOrder ? int(IndexOption::Descending) : 0);
    ds_->setIndexName(name);
  } catch (const EAbort &) {
    // A record kept being typed: the order waits.
  } catch (const EDatabaseError &e) {
    emit error(e.message());
  }
}

void DataSetModel::setStyleHook(StyleHook hook) {
  hook_ = std::move(hook);
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataSetModel::onRecordChanged(int) {
  const int r = currentRow();
  if (r >= 0 && !columns_.isEmpty())
    emit dataChanged(index(r, 0), index(r, int(columns_.size()) - 1));
}

void DataSetModel::attachView(QAbstractItemView *view) {
  view_ = view;
  view->setModel(this);
  if (!qobject_cast<DataSetDelegate *>(view->itemDelegate()))
    view->setItemDelegate(new DataSetDelegate(view));
  connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current, const QModelIndex &) {
            if (current.isValid())
              onViewRowChanged(current.row());
          });
  cells_ = view->viewport();
  cells_->installEventFilter(this);
  if (auto *tabela = qobject_cast<QTableView *>(view)) {
    rowHeads_ = tabela->verticalHeader()->viewport();
    rowHeads_->installEventFilter(this);
  }
  onScrolled();
}

DataSetDelegate *DataSetModel::delegate() const {
  return view_ ? qobject_cast<DataSetDelegate *>(view_->itemDelegate()) : nullptr;
}

QWidget *DataSetModel::openEditor() const {
  const DataSetDelegate *d = delegate();
  return d ? d->openEditor() : nullptr;
}

void DataSetModel::dropOpenEditor() {
  DataSetDelegate *d = delegate();
  QWidget *editor = d ? d->openEditor() : nullptr;
  // Nothing typed (or all of it written): the editor stays, showing the
  // record. One writing its own text is not dropped by what that write did.
  if (!editor || !view_ || !d->holdsTyped(editor) || d->writing())
    return;
  QMetaObject::invokeMethod(view_, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

bool DataSetModel::updateRecord() {
  const DataSetDelegate *d = delegate();
  return !d || d->writeOpenEditor();
}

bool DataSetModel::clickAllowed(int row, const QModelIndex &cell) {
  if (!ds_ || !ds_->Active() || row < 0)
    return true;
  // The open cell is left first; refused, it keeps its text and the focus.
  const DataSetDelegate *d = delegate();
  if (d && d->openEditor() && d->openIndex() != cell && !d->writeOpenEditor())
    return false;
  const bool editing = ds_->State() == DataSetState::Edit || ds_->State() == DataSetState::Insert;
  if (!editing || row == currentRow())
    return true;
  // The record moves before the view does: if it stays, so does the view.
  try {
    const int vr = viewRow(row);
    if (vr >= 0)
      ds_->setRecNo(vr + 1);
  } catch (const EAbort &) {
  } catch (const EDatabaseError &e) {
    emit error(e.message());
  }
  onScrolled();
  return currentRow() == row;
}

bool DataSetModel::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::MouseButtonRelease:
    break;
  default:
    return false; // the view may be on its way out (its children's last events)
  }
  const bool celulas = watched == cells_;
  if (!view_ || (!celulas && watched != rowHeads_))
    return false;
  auto *linhas = celulas ? nullptr : qobject_cast<QHeaderView *>(rowHeads_->parentWidget());
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
    const QModelIndex cell = celulas ? view_->indexAt(p) : QModelIndex();
    const int row = celulas ? cell.row() : linhas ? linhas->logicalIndexAt(p.y()) : -1;
    clickRefused_ = !clickAllowed(row, cell);
    return clickRefused_;
  }
  case QEvent::MouseMove:
  case QEvent::MouseButtonRelease:
    if (!clickRefused_)
      return false;
    // The rest of a click that went nowhere goes nowhere too.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
      clickRefused_ = false;
    return true;
  default:
    return false;
  }
}

void DataSetModel::onViewRowChanged(int row) {
  if (syncing_ || !ds_ || !ds_->Active())
    return;
  const int vr = viewRow(row);
  if (vr == -2 || row == currentRow())
    return;
  try {
    ds_->setRecNo(vr + 1);
  } catch (const EAbort &) {
  } catch (const EDatabaseError &e) {
    emit error(e.message());
  }
  onScrolled(); // the record may have stayed (a refused post)
  if (currentRow() == row)
    return;
  // The view selects the row it moved to once this signal is over (a key's
  // road): the record's row is selected again after it.
  QTimer::singleShot(0, this, [this]() {
    if (!view_ || !view_->selectionModel() || syncing_)
      return;
    const int r = currentRow();
    if (r < 0 || r >= rowCount())
      return;
    const QModelIndex cur = view_->currentIndex();
    const QScopedValueRollback<bool> proprio(syncing_, true);
    view_->setCurrentIndex(index(r, cur.isValid() ? cur.column() : 0));
  });
}

void DataSetModel::onScrolled() {
  if (!view_ || !view_->selectionModel() || syncing_)
    return;
  const int r = currentRow();
  if (r < 0 || r >= rowCount())
    return;
  const QModelIndex cur = view_->currentIndex();
  if (cur.isValid() && cur.row() == r)
    return;
  syncing_ = true;
  const int col = cur.isValid() ? cur.column() : 0;
  view_->setCurrentIndex(index(r, qBound(0, col, qMax(0, columnCount() - 1))));
  syncing_ = false;
}
