#include "platform/dataset/ConsultaSql.h"

#include "platform/dataset/ClientDataSet.h"

#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

FieldType TipoDoCampo(const QSqlField &c) {
  switch (c.metaType().id()) {
  case QMetaType::Int:
  case QMetaType::Short:
  case QMetaType::UInt:
  case QMetaType::UShort:
    return FieldType::Integer;
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
    return FieldType::LargeInt;
  case QMetaType::Double:
  case QMetaType::Float:
    return FieldType::Float;
  case QMetaType::QDate:
    return FieldType::Date;
  case QMetaType::QTime:
    return FieldType::Time;
  case QMetaType::QDateTime:
    return FieldType::DateTime;
  case QMetaType::QByteArray:
    return FieldType::Blob;
  default:
    return FieldType::String;
  }
}

} // namespace

void PreencheDaConsulta(ClientDataSet *ds, const QSqlDatabase &banco, const QString &sql) {
  QSqlQuery q(banco);
  q.setForwardOnly(true);
  if (!q.exec(sql))
    throw EDatabaseError(q.lastError().text());

  DataPacket p;
  const QSqlRecord r = q.record();
  QSet<QString> nomes;
  for (int i = 0; i < r.count(); ++i) {
    const QSqlField c = r.field(i);
    FieldDef d;
    const QString base = c.name().toUpper();
    d.name = base;
    for (int n = 1; nomes.contains(d.name); ++n)
      d.name = base + u'_' + QString::number(n);
    nomes.insert(d.name);
    d.type = TipoDoCampo(c);
    if (d.type == FieldType::String)
      d.size = qMax(1, c.length() > 0 ? c.length() : 255);
    p.fields << d;
  }
  p.rows.reset(int(p.fields.size()));
  while (q.next()) {
    QVector<QVariant> linha;
    linha.reserve(p.fields.size());
    for (int i = 0; i < p.fields.size(); ++i) {
      QVariant v = q.value(i);
      if (v.isNull()) {
        linha << QVariant();
        continue;
      }
      switch (p.fields[i].type) {
      case FieldType::String:
        linha << QVariant(v.toString().trimmed());
        break;
      case FieldType::Integer:
      case FieldType::LargeInt:
        linha << QVariant(v.toLongLong());
        break;
      default:
        linha << normalizeValue(p.fields[i].type, v);
      }
    }
    p.rows.append(linha);
  }
  ds->LoadFromPacket(p);
}
