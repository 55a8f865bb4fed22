#include "common/DataPacket.h"

#include <QLocale>

namespace {
struct TypeName {
  FieldType type;
  const char *name;
};
const TypeName kTypeNames[] = {
    {FieldType::String, "string"},     {FieldType::WideString, "string.uni"},
    {FieldType::Integer, "i4"},        {FieldType::LargeInt, "i8"},
    {FieldType::Float, "r8"},          {FieldType::Decimal, "fixed"},
    {FieldType::Date, "date"},         {FieldType::Time, "time"},
    {FieldType::DateTime, "datetime"}, {FieldType::Timestamp, "timestamp"},
    {FieldType::Boolean, "boolean"},   {FieldType::Memo, "memo"},
    {FieldType::Blob, "blob"},
};
} // namespace

QString fieldTypeName(FieldType t) {
  for (const auto &n : kTypeNames)
    if (n.type == t)
      return QString::fromLatin1(n.name);
  return QStringLiteral("string");
}

bool fieldTypeFromName(const QString &name, FieldType *t) {
  for (const auto &n : kTypeNames)
    if (name == QLatin1String(n.name)) {
      *t = n.type;
      return true;
    }
  return false;
}

int DataPacket::indexOf(const QString &fieldName) const {
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QDateTime makeDateTime(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); }

QVariant normalizeValue(FieldType t, const QVariant &v) {
  if (v.isNull() || !v.isValid())
    return QVariant();
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    return v.toString();
  case FieldType::Integer:
  case FieldType::LargeInt:
    return v.toLongLong();
  case FieldType::Float:
  case FieldType::Decimal:
    return v.toDouble();
  case FieldType::Boolean:
    return v.toBool();
  case FieldType::Blob:
    return v.toByteArray();
  case FieldType::Date:
    if (v.typeId() == QMetaType::QDateTime)
      return v.toDateTime().date();
    return v.toDate();
  case FieldType::Time:
    if (v.typeId() == QMetaType::QDateTime)
      return v.toDateTime().time();
    return v.toTime();
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    if (v.typeId() == QMetaType::QDate)
      return makeDateTime(v.toDate());
    QDateTime dt = v.toDateTime();
    if (dt.timeSpec() != Qt::UTC)
      dt = makeDateTime(dt.date(), dt.time());
    return dt;
  }
  }
  return v;
}

QString valueToWire(FieldType t, const QVariant &v) {
  switch (t) {
  case FieldType::Integer:
  case FieldType::LargeInt:
    return QString::number(v.toLongLong());
  case FieldType::Float:
  case FieldType::Decimal:
    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
  case FieldType::Boolean:
    return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  case FieldType::Blob:
    return QString::fromLatin1(v.toByteArray().toBase64());
  case FieldType::Date:
    return normalizeValue(t, v).toDate().toString(Qt::ISODate);
  case FieldType::Time:
    return normalizeValue(t, v).toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    const QDateTime dt = normalizeValue(t, v).toDateTime();
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  }
  default:
    return v.toString();
  }
}

QVariant valueFromWire(FieldType t, QStringView text) {
  switch (t) {
  case FieldType::Integer:
  case FieldType::LargeInt:
    return text.toLongLong();
  case FieldType::Float:
  case FieldType::Decimal:
    return text.toDouble();
  case FieldType::Boolean:
    return text.compare(u"TRUE", Qt::CaseInsensitive) == 0 || text == u"1";
  case FieldType::Blob:
    return QByteArray::fromBase64(text.toLatin1());
  case FieldType::Date:
    return QDate::fromString(text.toString(), Qt::ISODate);
  case FieldType::Time:
    return QTime::fromString(text.toString(), QStringLiteral("HH:mm:ss.zzz"));
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    // yyyy-MM-ddTHH:mm:ss.zzz, parsed by hand: this runs for every cell.
    if (text.size() < 19)
      return QVariant();
    auto num = [&](int pos, int len) { return text.mid(pos, len).toInt(); };
    QDate d(num(0, 4), num(5, 2), num(8, 2));
    QTime tm(num(11, 2), num(14, 2), num(17, 2), text.size() >= 23 ? num(20, 3) : 0);
    return makeDateTime(d, tm);
  }
  default:
    return text.toString();
  }
}
