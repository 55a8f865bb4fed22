#pragma once
// The data packet: what travels between the client datasets and the
// application server. Field definitions (METADATA) plus rows (ROWDATA).
// A null value is a null QVariant; an empty text is an empty, non-null QString.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

enum class FieldType {
  String,     // QString, size = declared width
  WideString, // QString
  Integer,    // qlonglong (32-bit range)
  LargeInt,   // qlonglong
  Float,      // double
  Decimal,    // double; precision and scale describe NUMBER(p,s)
  Date,       // QDate
  Time,       // QTime
  DateTime,   // QDateTime (wall clock carried as UTC: no daylight-saving gaps)
  Timestamp,  // QDateTime with milliseconds
  Boolean,    // bool
  Memo,       // QString, no size
  Blob        // QByteArray
};

QString fieldTypeName(FieldType t);
bool fieldTypeFromName(const QString &name, FieldType *t);

struct FieldDef {
  QString name;
  FieldType type = FieldType::String;
  int size = 0;
  int precision = 0;
  int scale = 0;
  bool required = false;
  bool operator==(const FieldDef &) const = default;
};

struct DataPacket {
  QVector<FieldDef> fields;
  QVector<QVector<QVariant>> rows;
  int indexOf(const QString &fieldName) const; // case-insensitive, -1 when absent
};

// Values in their canonical C++ type for a field type (text from the wire,
// numbers from the engine, ...). Returns a null QVariant for null.
QVariant normalizeValue(FieldType t, const QVariant &v);

// The value as it is written on the wire (attribute text), and back.
QString valueToWire(FieldType t, const QVariant &v);
QVariant valueFromWire(FieldType t, QStringView text);

// Wall-clock date-time helpers used everywhere values carry dates.
QDateTime makeDateTime(const QDate &d, const QTime &t = QTime(0, 0));
