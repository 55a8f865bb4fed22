#include "common/RowSet.h"

#include <cmath>

namespace {
QDateTime momentToDateTime(qint64 m) {
  const qint64 day = m >= 0 ? m / 86400000 : -((-m + 86399999) / 86400000);
  return makeDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(m - day * 86400000)));
}
} // namespace

qsizetype utf16Length(QByteArrayView utf8) {
  qsizetype n = 0;
  for (char ch : utf8) {
    const uchar c = uchar(ch);
    if ((c & 0xC0) != 0x80)
      n += c >= 0xF0 ? 2 : 1; // a 4-byte sequence is a surrogate pair
  }
  return n;
}

QVariant RowSet::value(const Cell &c, FieldType t) const {
  switch (c.kind) {
  case Null:
    return QVariant();
  case Int:
    switch (t) {
    case FieldType::Float:
    case FieldType::Decimal:
      return double(c.i);
    case FieldType::Boolean:
      return c.i != 0;
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
      return QString::number(c.i);
    default:
      return qlonglong(c.i);
    }
  case Real:
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt:
      return qlonglong(std::llround(c.d));
    default:
      return c.d;
    }
  case Text: {
    const QByteArrayView v = view(c);
    if (t == FieldType::Blob)
      return v.toByteArray();
    return QString::fromUtf8(v);
  }
  case Bytes:
    return view(c).toByteArray();
  case Moment: {
    const QDateTime dt = momentToDateTime(c.i);
    if (t == FieldType::Date)
      return dt.date();
    if (t == FieldType::Time)
      return dt.time();
    return dt;
  }
  }
  return QVariant();
}

DataPacket RowSet::toPacket() const {
  DataPacket p;
  p.fields = fields;
  const int nf = width();
  p.rows.reset(nf);
  const qsizetype n = rowCount();
  p.rows.reserve(n);
  for (qsizetype r = 0; r < n; ++r) {
    auto out = p.rows.appendNull();
    const Cell *in = row(r);
    for (int f = 0; f < nf; ++f)
      out[f] = value(in[f], fields[f].type);
  }
  return p;
}
