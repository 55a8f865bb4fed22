#include "platform/dataset/DataStore.h"

#include <QStringEncoder>

namespace {
constexpr qint64 kDayMs = 86400000;

RowSet::Cell bytesCell(PlainBuffer<char> &arena, const char *p, size_t n, RowSet::Kind kind) {
  RowSet::Cell c{{0}, quint32(n), kind};
  c.off = arena.size();
  arena.append(p, n);
  return c;
}
} // namespace

RowSet::Cell DataStore::box(const QVariant &v) {
  size_t at;
  if (!freeBoxes_.empty()) {
    at = freeBoxes_.back();
    freeBoxes_.pop_back();
    boxed[at] = v;
  } else {
    at = boxed.size();
    boxed.push_back(v);
  }
  Cell c{{0}, 0, Boxed};
  c.off = at;
  return c;
}

RowSet::Cell DataStore::encode(int f, const QVariant &v) {
  const FieldType t = defs[f].type;
  if (!v.isValid())
    return RowSet::null();
  // Anything but a value of the field's own type is kept as given.
  if (v.isNull() || !hasValueType(t, v))
    return box(v);
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo: {
    const QString &s = *static_cast<const QString *>(v.constData());
    if (s.isNull())
      return box(v);
    // Written straight into the arena: at most three bytes a UTF-16 unit.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const size_t at = bytes.size();
    char *out = bytes.extend(size_t(utf8.requiredSpace(s.size())));
    char *end = utf8.appendToBuffer(out, s);
    bytes.shrink(at + size_t(end - out));
    if (utf8.hasError()) // a lone surrogate: UTF-8 cannot hold it
      return box(v);
    RowSet::Cell c{{0}, quint32(end - out), RowSet::Text};
    c.off = at;
    return c;
  }
  case FieldType::Blob: {
    const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
    if (b.isNull())
      return box(v);
    return bytesCell(bytes, b.constData(), size_t(b.size()), RowSet::Bytes);
  }
  case FieldType::Integer:
  case FieldType::LargeInt:
    return RowSet::integer(v.toLongLong());
  case FieldType::Boolean:
    return RowSet::integer(v.toBool() ? 1 : 0);
  case FieldType::Float:
  case FieldType::Decimal:
    return RowSet::real(v.toDouble());
  case FieldType::Date: {
    const QDate d = v.toDate();
    if (!d.isValid() || d.year() < -9999 || d.year() > 9999)
      return box(v);
    return RowSet::Cell{{d.toJulianDay() * kDayMs}, 0, RowSet::Moment};
  }
  case FieldType::Time: {
    const QTime tm = v.toTime();
    if (!tm.isValid())
      return box(v);
    return RowSet::Cell{{tm.msecsSinceStartOfDay()}, 0, RowSet::Moment};
  }
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    // Wall clock carried as UTC: its date and time are what the user sees.
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid() || dt.date().year() < -9999 || dt.date().year() > 9999)
      return box(v);
    return RowSet::moment(dt.date(), dt.time());
  }
  }
  return box(v);
}

std::vector<QVariant> DataStore::values(int id) const {
  std::vector<QVariant> out(static_cast<size_t>(nf));
  const Cell *r = row(id);
  for (int f = 0; f < nf; ++f)
    out[size_t(f)] = valueOf(r[f], f);
  return out;
}

void DataStore::setValues(int id, const std::vector<QVariant> &v) {
  for (int f = 0; f < nf; ++f) {
    const Cell c = encode(f, size_t(f) < v.size() ? v[size_t(f)] : QVariant());
    // Taken again after encode: the arena may have moved, the cells not.
    Cell &slot = cells[size_t(id) * size_t(nf) + size_t(f)];
    release(slot);
    slot = c;
  }
  compactWhenLoose();
}

void DataStore::setFields(int id, const std::vector<QVariant> &v, const std::vector<bool> &which) {
  for (int f = 0; f < nf; ++f) {
    if (size_t(f) >= which.size() || !which[size_t(f)])
      continue;
    const Cell c = encode(f, size_t(f) < v.size() ? v[size_t(f)] : QVariant());
    Cell &slot = cells[size_t(id) * size_t(nf) + size_t(f)];
    release(slot);
    slot = c;
  }
  compactWhenLoose();
}

int DataStore::append(const std::vector<QVariant> &v, Status st, int beforeId) {
  const int id = int(status.size());
  cells.resizeZeroed(cells.size() + size_t(nf));
  status.push_back(st);
  setValues(id, v);
  if (beforeId < 0) {
    order.push_back(id);
  } else {
    auto it = std::find(order.begin(), order.end(), beforeId);
    order.insert(it, id);
  }
  return id;
}

void DataStore::kill(int id) {
  status[size_t(id)] = Dead;
  originals.erase(id);
  Cell *r = cells.data() + size_t(id) * size_t(nf);
  for (int f = 0; f < nf; ++f) {
    release(r[f]);
    r[f] = RowSet::null();
  }
  compactWhenLoose();
}

void DataStore::compactWhenLoose() {
  // Edits leave the old texts behind; once they are most of the arena (and
  // worth a copy) only the live ones are kept.
  if (loose_ < (size_t(1) << 20) || loose_ * 2 < bytes.size())
    return;
  PlainBuffer<char> live;
  live.reserve(bytes.size() - loose_);
  for (size_t i = 0; i < cells.size(); ++i) {
    Cell &c = cells[i];
    if (c.kind == RowSet::Text || c.kind == RowSet::Bytes) {
      const quint64 off = live.size();
      live.append(bytes.data() + c.off, c.len);
      c.off = off;
    }
  }
  bytes = std::move(live);
  loose_ = 0;
}
