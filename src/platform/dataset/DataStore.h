#pragma once
// The rows behind one or more cursors (a dataset and its clones). Values are
// kept as small typed cells, texts and blobs as UTF-8 bytes in one arena, so a
// row of twenty fields takes a few hundred bytes; a QVariant is made only when
// a value is read. Record r's cells are [r * nf, r * nf + nf). Views (filter,
// index) are vectors of record ids kept by each cursor; the natural order is
// `order`. Records are never moved, so an id is also a bookmark.
#include "common/DataPacket.h"
#include "common/RowSet.h"

#include <QVariant>
#include <QVector>
#include <algorithm>
#include <unordered_map>
#include <vector>

class ClientDataSet;

struct DataStore {
  using Cell = RowSet::Cell;
  enum Status : quint8 { Unmodified, Modified, Inserted, Deleted, Dead };
  // A value a form set that is not its field's own type (a text typed into a
  // number field, an int for a qlonglong, a null text): kept as it was given,
  // in `boxed`, so it reads back unchanged.
  static constexpr RowSet::Kind Boxed = RowSet::Kind(0x40);

  QVector<FieldDef> defs;
  int nf = 0;
  PlainBuffer<Cell> cells;
  PlainBuffer<char> bytes; // texts and blobs of the cells
  std::vector<QVariant> boxed;
  std::vector<quint8> status;
  std::vector<int> order; // live records in natural order
  // Values as fetched, for records modified or deleted since the last merge.
  std::unordered_map<int, std::vector<QVariant>> originals;
  std::vector<ClientDataSet *> cursors;
  // A change was sent and no answer came: these rows may not be the server's
  // and their changes may have been made. Rows read anew are another store.
  bool outcomeUnknown = false;

  void setDefs(const QVector<FieldDef> &d) {
    defs = d;
    nf = int(d.size());
  }
  int indexOf(const QString &name) const {
    for (int i = 0; i < defs.size(); ++i)
      if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
        return i;
    return -1;
  }
  const Cell *row(int id) const { return cells.data() + size_t(id) * size_t(nf); }
  QVariant value(int id, int f) const { return valueOf(row(id)[f], f); }
  QVariant valueOf(const Cell &c, int f) const {
    return c.kind == Boxed ? boxed[size_t(c.off)] : RowSet::valueOf(c, defs[f].type, bytes.data());
  }
  std::vector<QVariant> values(int id) const;
  // The bytes of a text or blob cell.
  QByteArrayView view(const Cell &c) const { return QByteArrayView(bytes.data() + c.off, qsizetype(c.len)); }
  // Replaces the record's values (each of its field's type, or made so).
  void setValues(int id, const std::vector<QVariant> &v);
  // The same for the fields marked in `which` only; the others keep their cells.
  void setFields(int id, const std::vector<QVariant> &v, const std::vector<bool> &which);
  // The cell for a value of field f; a text's bytes go into the arena.
  Cell encode(int f, const QVariant &v);
  void reserve(qsizetype rows) {
    cells.reserve(size_t(rows) * size_t(nf));
    status.reserve(size_t(rows));
    order.reserve(size_t(rows));
  }

  // New record before record `beforeId` in the natural order (-1: at the end).
  int append(const std::vector<QVariant> &values, Status st, int beforeId);

  void kill(int id);
  void dropFromOrder(int id) {
    auto it = std::find(order.begin(), order.end(), id);
    if (it != order.end())
      order.erase(it);
  }

  void remove(int id, bool log) {
    dropFromOrder(id);
    const quint8 st = status[size_t(id)];
    if (!log || st == Inserted) {
      kill(id);
      return;
    }
    if (st == Unmodified)
      originals[id] = values(id);
    status[size_t(id)] = Deleted;
  }

  // Undo the record's pending change.
  void revert(int id) {
    switch (status[size_t(id)]) {
    case Inserted:
      dropFromOrder(id);
      kill(id);
      break;
    case Modified:
      setValues(id, originals[id]);
      originals.erase(id);
      status[size_t(id)] = Unmodified;
      break;
    case Deleted: {
      setValues(id, originals[id]);
      originals.erase(id);
      status[size_t(id)] = Unmodified;
      // Back among its neighbours by age.
      auto it = std::find_if(order.begin(), order.end(), [id](int o) { return o > id; });
      order.insert(it, id);
      break;
    }
    default:
      break;
    }
  }

  // The record's change is now the server's state.
  void merge(int id) {
    switch (status[size_t(id)]) {
    case Inserted:
    case Modified:
      status[size_t(id)] = Unmodified;
      originals.erase(id);
      break;
    case Deleted:
      kill(id);
      break;
    default:
      break;
    }
  }

  void clearRows() {
    cells.clear();
    bytes.clear();
    boxed.clear();
    freeBoxes_.clear();
    loose_ = 0;
    status.clear();
    order.clear();
    originals.clear();
  }

  int changeCount() const {
    int n = 0;
    for (quint8 s : status)
      n += (s == Modified || s == Inserted || s == Deleted) ? 1 : 0;
    return n;
  }

 private:
  // Drops the cells' bytes from the arena's count of live ones.
  void release(const Cell &c) {
    if (c.kind == RowSet::Text || c.kind == RowSet::Bytes)
      loose_ += c.len;
    if (c.kind == Boxed) {
      boxed[size_t(c.off)] = QVariant();
      freeBoxes_.push_back(size_t(c.off));
    }
  }
  Cell box(const QVariant &v);
  // Copies the live bytes into a new arena once most of it is values replaced.
  void compactWhenLoose();
  size_t loose_ = 0; // arena bytes no cell points to any more
  std::vector<size_t> freeBoxes_;
};
