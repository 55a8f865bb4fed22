#pragma once
// The rows behind one or more cursors (a dataset and its clones): values of
// all records in one flat vector, record r at [r * nf, r * nf + nf). Views
// (filter, index) are vectors of record ids kept by each cursor; the natural
// order is `order`. Records are never moved, so an id is also a bookmark.
#include "common/DataPacket.h"

#include <QVariant>
#include <QVector>
#include <algorithm>
#include <unordered_map>
#include <vector>

class ClientDataSet;

struct DataStore {
  enum Status : quint8 { Unmodified, Modified, Inserted, Deleted, Dead };

  QVector<FieldDef> defs;
  int nf = 0;
  std::vector<QVariant> cells;
  std::vector<quint8> status;
  std::vector<int> order; // live records in natural order
  // Values as fetched, for records modified or deleted since the last merge.
  std::unordered_map<int, std::vector<QVariant>> originals;
  std::vector<ClientDataSet *> cursors;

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
  const QVariant *row(int id) const { return cells.data() + size_t(id) * size_t(nf); }
  QVariant *rowMut(int id) { return cells.data() + size_t(id) * size_t(nf); }
  void reserve(qsizetype rows) {
    cells.reserve(size_t(rows) * size_t(nf));
    status.reserve(size_t(rows));
    order.reserve(size_t(rows));
  }

  // New record before record `beforeId` in the natural order (-1: at the end).
  int append(const std::vector<QVariant> &values, Status st, int beforeId) {
    const int id = int(status.size());
    cells.insert(cells.end(), values.begin(), values.end());
    status.push_back(st);
    if (beforeId < 0) {
      order.push_back(id);
    } else {
      auto it = std::find(order.begin(), order.end(), beforeId);
      order.insert(it, id);
    }
    return id;
  }

  void kill(int id) {
    status[size_t(id)] = Dead;
    originals.erase(id);
    QVariant *r = rowMut(id);
    for (int f = 0; f < nf; ++f)
      r[f] = QVariant();
  }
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
      originals[id] = std::vector<QVariant>(row(id), row(id) + nf);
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
      std::copy(originals[id].begin(), originals[id].end(), rowMut(id));
      originals.erase(id);
      status[size_t(id)] = Unmodified;
      break;
    case Deleted: {
      std::copy(originals[id].begin(), originals[id].end(), rowMut(id));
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
};
