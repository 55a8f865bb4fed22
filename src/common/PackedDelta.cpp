/*
 * Packs the rows of a delta into one byte array. Each row is a kind byte followed by its old and
 * its new value list. A list is a varint count of present values, then each value's field index
 * and a tagged value: integers and dates as zigzag varints, doubles as their raw eight bytes,
 * texts and blobs as a varint length and their bytes. append and appendRefused write rows and
 * count them in rows_, while forEach walks the same bytes in the same order to rebuild each
 * DeltaRow. A refused row holds only a field index and reads back with null values and an error
 * text.
 */
#include "common/PackedDelta.h"

#include "common/Soap.h"

#include <cstring>

namespace {
// A value's kind, stored before it: the QVariant it unpacks into.
enum Tag : quint8 { Text, Int, Real, Bool, Bytes, Date, Time, Moment };

// Seven bits per byte, low bits first, with the high bit set on every byte but the last, so a
// quint64 takes at most ten bytes; for example 300 becomes 0xAC 0x02.
void putVarint(QByteArray &out, quint64 v) {
  char b[10];
  int n = 0;
  while (v >= 0x80) {
    b[n++] = char(quint8(v) | 0x80);
    v >>= 7;
  }
  b[n++] = char(v);
  out.append(b, n);
}
// Turns small magnitudes of either sign into small unsigned numbers so their varints stay short:
// 0→0, -1→1, 1→2, -2→3.
quint64 zigzag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
qint64 unzigzag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

// Reads back what putVarint wrote and leaves p just past its last byte.
quint64 getVarint(const char *&p) {
  quint64 v = 0;
  for (int shift = 0;; shift += 7) {
    const quint8 b = quint8(*p++);
    v |= quint64(b & 0x7f) << shift;
    if (!(b & 0x80))
      return v;
  }
}

// The bytes of one present value, or false for a type no wire value has.
bool putValue(QByteArray &out, const QVariant &v) {
  switch (v.typeId()) {
  case QMetaType::QString: {
    const QByteArray utf8 = v.toString().toUtf8();
    out.append(char(Text));
    putVarint(out, quint64(utf8.size()));
    out.append(utf8);
    return true;
  }
  case QMetaType::LongLong:
    out.append(char(Int));
    putVarint(out, zigzag(v.toLongLong()));
    return true;
  case QMetaType::Double: {
    const double d = v.toDouble();
    char b[sizeof d];
    std::memcpy(b, &d, sizeof d); // every bit kept, NaN and -0 included
    out.append(char(Real));
    out.append(b, sizeof d);
    return true;
  }
  case QMetaType::Bool:
    out.append(char(Bool));
    out.append(char(v.toBool() ? 1 : 0));
    return true;
  case QMetaType::QByteArray: {
    const QByteArray bytes = v.toByteArray();
    out.append(char(Bytes));
    putVarint(out, quint64(bytes.size()));
    out.append(bytes);
    return true;
  }
  case QMetaType::QDate:
    out.append(char(Date));
    putVarint(out, zigzag(v.toDate().toJulianDay()));
    return true;
  case QMetaType::QTime:
    out.append(char(Time));
    putVarint(out, quint64(v.toTime().msecsSinceStartOfDay()));
    return true;
  case QMetaType::QDateTime: {
    const QDateTime t = v.toDateTime();
    if (t.timeSpec() != Qt::UTC)
      return false; // the wire's date-times are wall clock carried as UTC
    out.append(char(Moment));
    putVarint(out, zigzag(t.date().toJulianDay()));
    putVarint(out, quint64(t.time().msecsSinceStartOfDay()));
    return true;
  }
  default:
    return false;
  }
}

// Reads one tag and its value and advances p past both; each case mirrors the matching case of
// putValue.
QVariant getValue(const char *&p) {
  switch (Tag(quint8(*p++))) {
  case Text: {
    const qsizetype n = qsizetype(getVarint(p));
    const QString s = QString::fromUtf8(p, n); // as the wire reader makes it
    p += n;
    return s;
  }
  case Int:
    return qlonglong(unzigzag(getVarint(p)));
  case Real: {
    double d;
    std::memcpy(&d, p, sizeof d);
    p += sizeof d;
    return d;
  }
  case Bool:
    return *p++ != 0;
  case Bytes: {
    const qsizetype n = qsizetype(getVarint(p));
    QByteArray b(p, n);
    p += n;
    return b;
  }
  case Date:
    return QDate::fromJulianDay(unzigzag(getVarint(p)));
  case Time:
    return QTime::fromMSecsSinceStartOfDay(int(getVarint(p)));
  case Moment: {
    const QDate d = QDate::fromJulianDay(unzigzag(getVarint(p)));
    return makeDateTime(d, QTime::fromMSecsSinceStartOfDay(int(getVarint(p))));
  }
  }
  return QVariant();
}

// A list of values: how many are present, then each as its field and value
// (a null is left out).
bool putValues(QByteArray &out, const QVariant *values, int nf) {
  // The count goes first so the reader knows how many field/value pairs follow; nulls are not
  // written at all, which is why getValues clears every slot before filling.
  int present = 0;
  for (int f = 0; f < nf; ++f)
    present += values[f].isNull() ? 0 : 1;
  putVarint(out, quint64(present));
  for (int f = 0; f < nf; ++f)
    if (!values[f].isNull()) {
      putVarint(out, quint64(f));
      if (!putValue(out, values[f]))
        return false;
    }
  return true;
}

// values must already be sized to the field count, since the stored field indices go straight into
// it; slots that are already invalid are left untouched.
void getValues(const char *&p, QVector<QVariant> &values) {
  for (QVariant &v : values)
    if (v.isValid())
      v = QVariant();
  for (quint64 n = getVarint(p); n > 0; --n) {
    const quint64 f = getVarint(p);
    values[qsizetype(f)] = getValue(p);
  }
}
} // namespace

// A missing list (nullptr) is a single zero byte, which reads back as a count of zero. If putValue
// refuses any value (for example a date-time that is not UTC), everything written for this row is
// cut back to `at` and the row is not counted, so data_ still parses row by row.
bool PackedDelta::append(int kind, const QVariant *oldValues, const QVariant *newValues) {
  const qsizetype at = data_.size();
  const int nf = int(fields.size());
  data_.append(char(kind));
  const char empty = 0;
  bool ok = true;
  for (const QVariant *values : {oldValues, newValues}) {
    if (values)
      ok = ok && putValues(data_, values, nf);
    else
      data_.append(empty);
  }
  if (!ok) {
    data_.truncate(at);
    return false;
  }
  ++rows_;
  return true;
}

// A row's kind byte; a refused row has this bit set and its field after it.
constexpr quint8 kRefused = 0x80;

// An out-of-range field writes nothing and counts nothing.
bool PackedDelta::appendRefused(int kind, int field) {
  if (field < 0 || field >= fields.size())
    return false;
  data_.append(char(quint8(kind) | kRefused));
  putVarint(data_, quint64(field));
  ++rows_;
  return true;
}

// The lists are copied and cut or padded with nulls to the field count because putValues reads
// exactly nf values; an Insert has no old list and a Delete no new one.
bool PackedDelta::append(const DeltaRow &row) {
  const qsizetype nf = fields.size();
  QVector<QVariant> oldValues = row.oldValues, newValues = row.newValues;
  const bool hasOld = row.kind != DeltaRow::Insert, hasNew = row.kind != DeltaRow::Delete;
  oldValues.resize(nf);
  newValues.resize(nf);
  return append(int(row.kind), hasOld ? oldValues.constData() : nullptr, hasNew ? newValues.constData() : nullptr);
}

// fn returning false stops the walk. One DeltaRow is reused for every row, so the reference fn
// gets holds only that row's values and only for that call.
void PackedDelta::forEach(const std::function<bool(const DeltaRow &)> &fn) const {
  const qsizetype nf = fields.size();
  DeltaRow row;
  const char *p = data_.constData();
  for (qsizetype i = 0; i < rows_; ++i) {
    const quint8 kind = quint8(*p++);
    row.kind = DeltaRow::Kind(kind & ~kRefused);
    const bool refused = kind & kRefused;
    row.error.clear();
    if (refused)
      row.error = QStringLiteral("caractere não permitido em XML no campo ") + fields[qsizetype(getVarint(p))].name;
    // A list is as long as the fields where the row has one, else empty, as
    // the client's delta is.
    for (QVector<QVariant> *values : {&row.oldValues, &row.newValues}) {
      // The same kind test append used decides which list was written, so the reads stay in step
      // with the bytes.
      const bool has = values == &row.oldValues ? row.kind != DeltaRow::Insert : row.kind != DeltaRow::Delete;
      values->resize(has ? nf : 0);
      if (refused)
        values->fill(QVariant());
      else
        getValues(p, *values);
    }
    if (!fn(row))
      return;
  }
}

// Each row is copied into the Delta as forEach rebuilds it.
Delta PackedDelta::toDelta() const {
  Delta d;
  d.fields = fields;
  d.rows.reserve(rows_);
  forEach([&](const DeltaRow &r) {
    d.rows.append(r);
    return true;
  });
  return d;
}

// Counts this object, the byte array's and field list's capacity, and two bytes per QChar of each
// field name's capacity.
qint64 PackedDelta::bytesHeld() const {
  qint64 n = qint64(sizeof *this) + data_.capacity() + fields.capacity() * qint64(sizeof(FieldDef));
  for (const FieldDef &f : fields)
    n += f.name.capacity() * 2;
  return n;
}
