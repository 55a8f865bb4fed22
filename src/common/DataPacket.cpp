/*
 * Converts field values between their in-memory form and the packet's text. Type names map both
 * ways through one table. normalizeValue and hasValueType bring values to each type's plain Qt
 * type, with date-times labelled UTC. valueToWire and valueFromWire are the lenient writer and
 * reader. parseWireValue and parseWireCell share strict helpers that refuse malformed text with an
 * error message: the first yields a QVariant, the second a cell whose texts and blobs are appended
 * to a byte arena. Texts must pass checkXmlText: well-formed UTF-8 made only of characters XML
 * allows.
 */
#include "common/DataPacket.h"

#include <QLocale>
#include <charconv>

namespace {
struct TypeName {
  FieldType type;
  QByteArrayView name;
};
// Both directions scan this table and take the first match, so a type or name listed twice
// resolves to its first entry; fieldTypeName writes a type with no entry as "string".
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

// The match is exact and case-sensitive, and *t is left as it was when no name matches.
bool fieldTypeFromName(const QString &name, FieldType *t) {
  for (const auto &n : kTypeNames)
    if (name == QLatin1StringView(n.name.data(), n.name.size())) {
      *t = n.type;
      return true;
    }
  return false;
}

bool fieldTypeFromName(QByteArrayView name, FieldType *t) {
  for (const auto &n : kTypeNames)
    if (name == n.name) {
      *t = n.type;
      return true;
    }
  return false;
}

// The match ignores letter case, and the first of two equal names wins; -1 when absent.
int DataPacket::indexOf(const QString &fieldName) const {
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QDateTime makeDateTime(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); }

// A null or invalid value becomes an invalid QVariant. A QDateTime given for a Date or Time keeps
// only that part. A date-time in another spec is relabelled, not converted: 10:00 local time
// becomes 10:00 UTC.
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

// Gives -1 for DateTime and Timestamp, since for them the metatype alone is not enough:
// hasValueType also checks the UTC spec.
int plainTypeId(FieldType t) {
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    return QMetaType::QString;
  case FieldType::Integer:
  case FieldType::LargeInt:
    return QMetaType::LongLong;
  case FieldType::Float:
  case FieldType::Decimal:
    return QMetaType::Double;
  case FieldType::Boolean:
    return QMetaType::Bool;
  case FieldType::Blob:
    return QMetaType::QByteArray;
  case FieldType::Date:
    return QMetaType::QDate;
  case FieldType::Time:
    return QMetaType::QTime;
  case FieldType::DateTime:
  case FieldType::Timestamp:
    break;
  }
  return -1;
}

// The metatype must be exactly the plain one, so an int (QMetaType::Int) fails for Integer, which
// wants LongLong, and a local QDateTime fails for DateTime.
bool hasValueType(FieldType t, const QVariant &v) {
  if (t == FieldType::DateTime || t == FieldType::Timestamp)
    return v.typeId() == QMetaType::QDateTime && static_cast<const QDateTime *>(v.constData())->timeSpec() == Qt::UTC;
  return v.typeId() == plainTypeId(t);
}

// Dates and times are normalized first, so a QDateTime given for a Date writes only its date.
// Reals take the shortest form that reads back equal, and date-times are written with no zone
// suffix.
QString valueToWire(FieldType t, const QVariant &v) {
  // A text given for a number or a date goes as it is: the server judges it
  // (a silent 0 or NULL here would store what nobody typed).
  if (v.typeId() == QMetaType::QString && t != FieldType::Blob)
    return v.toString();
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

// Lenient: unreadable numbers come back as 0, and any boolean text other than "TRUE" in any case
// or "1" reads as false.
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
    // Reads fixed offsets without checking separators; the milliseconds at offset 20 are read only
    // when there are 23 or more characters, and a non-digit field gives 0, making the date or time
    // invalid.
    auto num = [&](int pos, int len) { return text.mid(pos, len).toInt(); };
    QDate d(num(0, 4), num(5, 2), num(8, 2));
    QTime tm(num(11, 2), num(14, 2), num(17, 2), text.size() >= 23 ? num(20, 3) : 0);
    return makeDateTime(d, tm);
  }
  default:
    return text.toString();
  }
}

namespace {
// Stores the message and returns false, so every check can end with return refuse(...); error must
// point to a string.
bool refuse(QString *error, const char *text) {
  *error = QString::fromUtf8(text);
  return false;
}

// Exactly n digits at b; -1 when any is not a digit.
int digits(const char *b, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (b[i] < '0' || b[i] > '9')
      return -1;
    v = v * 10 + (b[i] - '0');
  }
  return v;
}

// "yyyy-MM-dd" at b (10 bytes available).
bool wireDate(const char *b, QDate *d, QString *error) {
  const int y = digits(b, 4), m = digits(b + 5, 2), day = digits(b + 8, 2);
  if (y < 0 || m < 0 || day < 0 || b[4] != '-' || b[7] != '-')
    return refuse(error, "ORA-01861: literal does not match format string");
  if (y == 0)
    return refuse(error, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
  if (m < 1 || m > 12)
    return refuse(error, "ORA-01843: not a valid month");
  if (day < 1 || day > QDate(y, m, 1).daysInMonth())
    return refuse(error, "ORA-01847: day of month must be between 1 and last day of month");
  *d = QDate(y, m, day);
  return true;
}

// "HH:mm:ss" with an optional fraction of up to three digits, filling [b, e).
bool wireTime(const char *b, const char *e, QTime *t, QString *error) {
  const qsizetype n = e - b;
  if (n < 8 || b[2] != ':' || b[5] != ':' || (n > 8 && (b[8] != '.' || n < 10 || n > 12)))
    return refuse(error, "ORA-01861: literal does not match format string");
  const int h = digits(b, 2), mi = digits(b + 3, 2), s = digits(b + 6, 2);
  int ms = 0;
  if (n > 8) {
    ms = digits(b + 9, int(n - 9));
    for (qsizetype k = n - 9; k < 3; ++k)
      ms *= 10;
  }
  if (h < 0 || mi < 0 || s < 0 || ms < 0)
    return refuse(error, "ORA-01861: literal does not match format string");
  if (h > 23)
    return refuse(error, "ORA-01850: hour must be between 0 and 23");
  if (mi > 59)
    return refuse(error, "ORA-01851: minutes must be between 0 and 59");
  if (s > 59)
    return refuse(error, "ORA-01852: seconds must be between 0 and 59");
  *t = QTime(h, mi, s, ms);
  return true;
}
// The strict readings shared by values and cells.
bool wireInteger(const char *b, const char *e, qlonglong *v, QString *error) {
  const auto r = std::from_chars(b, e, *v);
  if (b == e || r.ec != std::errc() || r.ptr != e)
    return refuse(error, "ORA-01722: invalid number");
  return true;
}

// from_chars ignores the locale, so the decimal separator is always '.'.
bool wireReal(const char *b, const char *e, double *v, QString *error) {
  const auto r = std::from_chars(b, e, *v);
  if (b == e || r.ec != std::errc() || r.ptr != e)
    return refuse(error, "ORA-01722: invalid number");
  return true;
}

// Only these six spellings are accepted; "True" is refused here, although valueFromWire reads it.
bool wireBoolean(const char *b, const char *e, bool *v, QString *error) {
  const QByteArrayView s(b, e - b);
  if (s == "TRUE" || s == "true" || s == "1")
    *v = true;
  else if (s == "FALSE" || s == "false" || s == "0")
    *v = false;
  else
    return refuse(error, "valor lógico inválido no pacote");
  return true;
}

// fromRawData wraps the input without copying it; any character outside base64 aborts the
// decoding.
bool wireBlob(const char *b, const char *e, QByteArray *v, QString *error) {
  auto r = QByteArray::fromBase64Encoding(QByteArray::fromRawData(b, e - b), QByteArray::AbortOnBase64DecodingErrors);
  if (!r)
    return refuse(error, "conteúdo base64 inválido no pacote");
  *v = std::move(r.decoded);
  return true;
}

// A text: UTF-8 of characters XML allows.
bool wireText(const char *b, const char *e, QString *error) {
  switch (checkXmlText(b, e)) {
  case XmlText::Good:
    return true;
  case XmlText::NotUtf8:
    return refuse(error, "texto UTF-8 inválido no pacote");
  case XmlText::NotXml:
    break;
  }
  return refuse(error, "caractere não permitido em XML no pacote");
}

// A date, a time or both, as the field's type writes them.
bool wireMoment(FieldType t, const char *b, const char *e, QDate *d, QTime *tm, QString *error) {
  if (t == FieldType::Time)
    return wireTime(b, e, tm, error);
  if (t == FieldType::Date) {
    if (e - b != 10)
      return refuse(error, "ORA-01861: literal does not match format string");
    return wireDate(b, d, error);
  }
  *tm = QTime(0, 0);
  if (e - b < 10 || (e - b > 10 && b[10] != 'T' && b[10] != ' '))
    return refuse(error, "ORA-01861: literal does not match format string");
  if (!wireDate(b, d, error))
    return false;
  return e - b == 10 || wireTime(b + 11, e, tm, error);
}
} // namespace

XmlText checkXmlText(const char *b, const char *e) {
  // One pass: UTF-8's sequences and XML's characters at once.
  const uchar *p = reinterpret_cast<const uchar *>(b);
  const uchar *const end = reinterpret_cast<const uchar *>(e);
  bool forbidden = false;
  while (p < end) {
    const uchar c = *p;
    // The unsigned subtraction wraps bytes below 0x20, so one comparison admits exactly 0x20 to
    // 0x7F.
    if (c - 0x20u < 0x60u) { // printable ASCII: nearly every text, whole
      ++p;
      continue;
    }
    if (c < 0x80) {
      // A forbidden control character does not stop the scan, so invalid UTF-8 later in the text
      // is still reported as NotUtf8.
      forbidden = forbidden || (c != '\t' && c != '\n' && c != '\r');
      ++p;
      continue;
    }
    // A lead byte, then continuation bytes (80..BF); the second is narrower
    // where the shortest form, the surrogates or Unicode's end demand it.
    int n = 0;
    uchar low = 0x80, high = 0xBF;
    // 80 to C1 cannot lead a sequence: they are continuation bytes or lead overlong two-byte
    // forms.
    if (c < 0xC2)
      return XmlText::NotUtf8;
    if (c < 0xE0) {
      n = 2;
    } else if (c < 0xF0) {
      n = 3;
      low = c == 0xE0 ? 0xA0 : 0x80;
      high = c == 0xED ? 0x9F : 0xBF;
    } else if (c < 0xF5) {
      n = 4;
      low = c == 0xF0 ? 0x90 : 0x80;
      high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
      return XmlText::NotUtf8;
    }
    // Refuses truncated sequences and out-of-range second bytes: ED A0 80 (a surrogate) fails
    // because A0 exceeds 9F.
    if (end - p < n || p[1] < low || p[1] > high)
      return XmlText::NotUtf8;
    for (int k = 2; k < n; ++k)
      if ((p[k] & 0xC0) != 0x80)
        return XmlText::NotUtf8;
    // Beyond ASCII, only sequences led by EF are passed to startsNoXmlCharacter.
    forbidden = forbidden || (c == 0xEF && startsNoXmlCharacter(reinterpret_cast<const char *>(p), e));
    p += n;
  }
  return forbidden ? XmlText::NotXml : XmlText::Good;
}

// Same rules as parseWireCell, but produces a QVariant; *out is untouched on failure, and
// date-times are labelled UTC.
bool parseWireValue(FieldType t, const char *b, const char *e, QVariant *out, QString *error) {
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo: {
    if (!wireText(b, e, error))
      return false;
    *out = QString::fromUtf8(b, e - b);
    return true;
  }
  case FieldType::Integer:
  case FieldType::LargeInt: {
    qlonglong v = 0;
    if (!wireInteger(b, e, &v, error))
      return false;
    *out = v;
    return true;
  }
  case FieldType::Float:
  case FieldType::Decimal: {
    double v = 0;
    if (!wireReal(b, e, &v, error))
      return false;
    *out = v;
    return true;
  }
  case FieldType::Boolean: {
    bool v = false;
    if (!wireBoolean(b, e, &v, error))
      return false;
    *out = v;
    return true;
  }
  case FieldType::Blob: {
    QByteArray v;
    if (!wireBlob(b, e, &v, error))
      return false;
    *out = std::move(v);
    return true;
  }
  case FieldType::Date:
  case FieldType::Time:
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    QDate d;
    QTime tm;
    if (!wireMoment(t, b, e, &d, &tm, error))
      return false;
    if (t == FieldType::Date)
      *out = d;
    else if (t == FieldType::Time)
      *out = tm;
    else
      *out = makeDateTime(d, tm);
    return true;
  }
  }
  return refuse(error, "tipo de campo desconhecido no pacote");
}

bool parseWireCell(FieldType t, const char *b, const char *e, CellKinds::Cell *out, PlainBuffer<char> &arena,
                   QString *error) {
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo: {
    // The UTF-8 bytes are kept as they came: the text is made from them when
    // it is read, so they must be UTF-8 throughout.
    if (!wireText(b, e, error))
      return false;
    *out = CellKinds::Cell{{0}, quint32(e - b), CellKinds::Text};
    // Set after the brace initialization because off shares the union with i, which that
    // initialization zeroes; the offset is the arena's size before the append.
    out->off = arena.size();
    arena.append(b, size_t(e - b));
    return true;
  }
  case FieldType::Integer:
  case FieldType::LargeInt: {
    qlonglong v = 0;
    if (!wireInteger(b, e, &v, error))
      return false;
    *out = CellKinds::integer(v);
    return true;
  }
  case FieldType::Float:
  case FieldType::Decimal: {
    double v = 0;
    if (!wireReal(b, e, &v, error))
      return false;
    *out = CellKinds::real(v);
    return true;
  }
  case FieldType::Boolean: {
    bool v = false;
    if (!wireBoolean(b, e, &v, error))
      return false;
    *out = CellKinds::integer(v ? 1 : 0);
    return true;
  }
  case FieldType::Blob: {
    QByteArray v;
    if (!wireBlob(b, e, &v, error))
      return false;
    *out = CellKinds::Cell{{0}, quint32(v.size()), CellKinds::Bytes};
    out->off = arena.size();
    arena.append(v.constData(), size_t(v.size()));
    return true;
  }
  case FieldType::Date:
  case FieldType::Time:
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    QDate d;
    QTime tm(0, 0);
    if (!wireMoment(t, b, e, &d, &tm, error))
      return false;
    // A Time cell holds only milliseconds since midnight: 00:00:01.500 gives 1500. A Date cell
    // adds 0, because tm starts at midnight.
    const qint64 day = t == FieldType::Time ? 0 : d.toJulianDay() * 86400000;
    *out = CellKinds::Cell{{day + tm.msecsSinceStartOfDay()}, 0, CellKinds::Moment};
    return true;
  }
  }
  return refuse(error, "tipo de campo desconhecido no pacote");
}
