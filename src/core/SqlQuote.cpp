#include "core/SqlQuote.h"

#include "platform/dataset/ClientDataSet.h"

#include <QRegularExpression>
#include <cmath>

namespace {
const QString kNull = QStringLiteral("null");
}

QString QuotedStr(const QString &text) {
  QString s = text;
  s.replace(u'\'', QStringLiteral("''"));
  return u'\'' + s + u'\'';
}

QString SqlTexto(const QVariant &value) {
  if (value.isNull() || !value.isValid())
    return kNull;
  return QuotedStr(value.toString());
}

QString SqlData(const QDateTime &value) {
  if (!value.isValid())
    return kNull;
  return QStringLiteral("TO_DATE(") + QuotedStr(value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))) +
         QStringLiteral(", 'dd/mm/yyyy hh24:mi:ss')");
}

QString SqlData(const QDate &value) {
  if (!value.isValid())
    return kNull;
  return SqlData(QDateTime(value, QTime(0, 0)));
}

QString SqlNumero(qint64 value) { return QString::number(value); }

QString SqlNumero(double value) {
  if (!std::isfinite(value))
    throw ESqlValor(QStringLiteral("Valor numérico inválido"));
  // Shortest text that reads back as the same double; Oracle takes the
  // exponent form too.
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString SqlNumero(const QString &text) {
  QString t = text.trimmed();
  if (t.isEmpty())
    return kNull;
  static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
  static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})+(,\\d*)?$"));
  if (grouped.match(t).hasMatch()) {
    t.remove(u'.');
  } else if (!plain.match(t).hasMatch()) {
    throw ESqlValor(QStringLiteral("Valor numérico inválido: ") + text);
  }
  t.replace(u',', u'.');
  bool ok = false;
  if (!t.contains(u'.')) {
    const qint64 n = t.toLongLong(&ok);
    if (ok)
      return QString::number(n);
  }
  const double d = t.toDouble(&ok);
  if (!ok)
    throw ESqlValor(QStringLiteral("Valor numérico inválido: ") + text);
  return SqlNumero(d);
}

QString SqlValor(const QVariant &value) {
  if (value.isNull() || !value.isValid())
    return kNull;
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
    return SqlNumero(value.toLongLong());
  case QMetaType::Double:
  case QMetaType::Float:
    return SqlNumero(value.toDouble());
  case QMetaType::Bool:
    return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  case QMetaType::QDate:
    return SqlData(value.toDate());
  case QMetaType::QDateTime:
    return SqlData(value.toDateTime());
  default:
    return QuotedStr(value.toString());
  }
}

QString SqlValor(const Field &field) {
  if (field.IsNull())
    return kNull;
  switch (field.DataType()) {
  case FieldType::Integer:
  case FieldType::LargeInt:
    return SqlNumero(field.AsInteger());
  case FieldType::Float:
  case FieldType::Decimal:
    return SqlNumero(field.AsFloat());
  case FieldType::Date:
  case FieldType::DateTime:
  case FieldType::Timestamp:
    return SqlData(field.AsDateTime());
  case FieldType::Boolean:
    return field.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
  case FieldType::Blob:
    throw ESqlValor(QStringLiteral("Conteúdo binário deve seguir como parâmetro: ") + field.FieldName());
  default:
    return QuotedStr(field.AsString());
  }
}

QString SqlNome(const QString &name) {
  static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
  if (!ident.match(name).hasMatch())
    throw ESqlValor(QStringLiteral("Nome de tabela ou coluna inválido: ") + name);
  return name;
}
