#pragma once
// Ordering of stored values, shared by indexes, locate and filters. Values
// are in their canonical type for the field (see normalizeValue); null sorts
// before everything.
#include "common/DataPacket.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace dsvalue {

inline const QString &str(const QVariant &v, QString &tmp) {
  if (v.typeId() == QMetaType::QString)
    return *static_cast<const QString *>(v.constData());
  tmp = v.toString();
  return tmp;
}

inline bool isText(FieldType t) { return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo; }

// Sign of a - b. Both non-null.
inline int compareNonNull(const QVariant &a, const QVariant &b, FieldType t, bool ci) {
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo: {
    QString ta, tb;
    const int c = QString::compare(str(a, ta), str(b, tb), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  case FieldType::Integer:
  case FieldType::LargeInt: {
    const qlonglong x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  case FieldType::Float:
  case FieldType::Decimal: {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  case FieldType::Date: {
    const qint64 x = a.toDate().toJulianDay(), y = b.toDate().toJulianDay();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  case FieldType::Time: {
    const int x = a.toTime().msecsSinceStartOfDay(), y = b.toTime().msecsSinceStartOfDay();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  case FieldType::Boolean: {
    const int x = a.toBool(), y = b.toBool();
    return x - y;
  }
  case FieldType::Blob: {
    const QByteArray x = a.toByteArray(), y = b.toByteArray();
    return x < y ? -1 : y < x ? 1 : 0;
  }
  }
  return 0;
}

inline int compare(const QVariant &a, const QVariant &b, FieldType t, bool ci) {
  const bool na = a.isNull(), nb = b.isNull();
  if (na || nb)
    return na == nb ? 0 : na ? -1 : 1;
  return compareNonNull(a, b, t, ci);
}

// a starts with prefix (texts).
inline bool startsWith(const QVariant &a, const QString &prefix, bool ci) {
  QString tmp;
  return str(a, tmp).startsWith(prefix, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

} // namespace dsvalue
