#include "common/Soap.h"

#include "common/PacketCodec.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstring>

namespace {
const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kOpNs = QStringLiteral("urn:Midas-IAppServer");

void writeFields(QXmlStreamWriter &w, const QVector<FieldDef> &fields) {
  w.writeStartElement(QStringLiteral("METADATA"));
  w.writeStartElement(QStringLiteral("FIELDS"));
  for (const FieldDef &f : fields) {
    w.writeEmptyElement(QStringLiteral("FIELD"));
    w.writeAttribute(QStringLiteral("attrname"), f.name);
    w.writeAttribute(QStringLiteral("fieldtype"), fieldTypeName(f.type));
    if (f.size > 0)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.size));
    if (f.type == FieldType::Decimal) {
      w.writeAttribute(QStringLiteral("DECIMALS"), QString::number(f.scale));
      w.writeAttribute(QStringLiteral("PRECISION"), QString::number(f.precision));
    }
    if (f.required)
      w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
  }
  w.writeEndElement();
  w.writeEndElement();
}

// Attribute names on the wire are positional (c0, c1, ...): field names may
// repeat, hold blanks, accents or "/", none of which XML names allow.
QString colAttr(int i) { return QStringLiteral("c") + QString::number(i); }

void writeRow(QXmlStreamWriter &w, const QVector<FieldDef> &fields, const QVector<QVariant> &row,
              const QString &rowState = QString()) {
  w.writeEmptyElement(QStringLiteral("ROW"));
  if (!rowState.isEmpty())
    w.writeAttribute(QStringLiteral("RowState"), rowState);
  for (int i = 0; i < fields.size() && i < row.size(); ++i) {
    if (row[i].isNull() || !row[i].isValid())
      continue; // a missing attribute is a null
    w.writeAttribute(colAttr(i), valueToWire(fields[i].type, row[i]));
  }
}

void writeDelta(QXmlStreamWriter &w, const Delta &d) {
  w.writeStartElement(QStringLiteral("DATAPACKET"));
  w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
  writeFields(w, d.fields);
  w.writeStartElement(QStringLiteral("ROWDATA"));
  for (const DeltaRow &r : d.rows) {
    switch (r.kind) {
    case DeltaRow::Insert:
      writeRow(w, d.fields, r.newValues, QStringLiteral("4"));
      break;
    case DeltaRow::Delete:
      writeRow(w, d.fields, r.oldValues, QStringLiteral("2"));
      break;
    case DeltaRow::Modify:
      writeRow(w, d.fields, r.oldValues, QStringLiteral("1"));
      writeRow(w, d.fields, r.newValues, QStringLiteral("8"));
      break;
    }
  }
  w.writeEndElement();
  w.writeEndElement();
}

bool readFields(QXmlStreamReader &r, QVector<FieldDef> *fields) {
  // positioned on METADATA
  while (r.readNextStartElement()) {
    if (r.name() == u"FIELDS") {
      while (r.readNextStartElement()) {
        if (r.name() != u"FIELD") {
          r.skipCurrentElement();
          continue;
        }
        const auto a = r.attributes();
        FieldDef f;
        f.name = a.value(QStringLiteral("attrname")).toString();
        if (!fieldTypeFromName(a.value(QStringLiteral("fieldtype")).toString(), &f.type)) {
          r.raiseError(QStringLiteral("tipo de campo desconhecido: ") +
                       a.value(QStringLiteral("fieldtype")).toString());
          return false;
        }
        f.size = a.value(QStringLiteral("WIDTH")).toInt();
        f.scale = a.value(QStringLiteral("DECIMALS")).toInt();
        f.precision = a.value(QStringLiteral("PRECISION")).toInt();
        f.required = a.value(QStringLiteral("required")) == u"true";
        fields->append(f);
        r.skipCurrentElement();
      }
    } else {
      r.skipCurrentElement();
    }
  }
  return !r.hasError();
}

QVector<QVariant> readRow(QXmlStreamReader &r, const QVector<FieldDef> &fields) {
  QVector<QVariant> row(fields.size());
  const auto attrs = r.attributes();
  for (const auto &a : attrs) {
    const QStringView n = a.name();
    if (n.size() < 2 || n[0] != u'c')
      continue;
    bool ok = false;
    const int i = n.mid(1).toInt(&ok);
    if (ok && i >= 0 && i < fields.size())
      row[i] = valueFromWire(fields[i].type, a.value());
  }
  return row;
}

// Reads a DATAPACKET element (the reader positioned on it). With delta set,
// rows are read as delta rows.
bool readPacket(QXmlStreamReader &r, DataPacket *p, Delta *delta) {
  QVector<FieldDef> fields;
  while (r.readNextStartElement()) {
    if (r.name() == u"METADATA") {
      if (!readFields(r, &fields))
        return false;
    } else if (r.name() == u"ROWDATA") {
      QVector<QVariant> pendingOriginal;
      bool havePending = false;
      while (r.readNextStartElement()) {
        if (r.name() != u"ROW") {
          r.skipCurrentElement();
          continue;
        }
        const QString state = r.attributes().value(QStringLiteral("RowState")).toString();
        QVector<QVariant> row = readRow(r, fields);
        r.skipCurrentElement();
        if (!delta) {
          p->rows.append(std::move(row));
          continue;
        }
        DeltaRow dr;
        if (state == u"4") {
          dr.kind = DeltaRow::Insert;
          dr.newValues = std::move(row);
        } else if (state == u"2") {
          dr.kind = DeltaRow::Delete;
          dr.oldValues = std::move(row);
        } else if (state == u"1") {
          pendingOriginal = std::move(row);
          havePending = true;
          continue;
        } else if (state == u"8" && havePending) {
          dr.kind = DeltaRow::Modify;
          dr.oldValues = std::move(pendingOriginal);
          dr.newValues = std::move(row);
          havePending = false;
        } else {
          r.raiseError(QStringLiteral("RowState inválido no delta"));
          return false;
        }
        delta->rows.append(std::move(dr));
      }
    } else {
      r.skipCurrentElement();
    }
  }
  if (delta)
    delta->fields = fields;
  else
    p->fields = fields;
  return !r.hasError();
}

void writeParams(QXmlStreamWriter &w, const QVector<Param> &params) {
  w.writeStartElement(QStringLiteral("Params"));
  for (const Param &p : params) {
    w.writeStartElement(QStringLiteral("Param"));
    w.writeAttribute(QStringLiteral("name"), p.name);
    w.writeAttribute(QStringLiteral("type"), fieldTypeName(p.type));
    if (p.value.isNull() || !p.value.isValid())
      w.writeAttribute(QStringLiteral("null"), QStringLiteral("true"));
    else
      w.writeCharacters(valueToWire(p.type, p.value));
    w.writeEndElement();
  }
  w.writeEndElement();
}

bool readParams(QXmlStreamReader &r, QVector<Param> *params) {
  while (r.readNextStartElement()) {
    if (r.name() != u"Param") {
      r.skipCurrentElement();
      continue;
    }
    Param p;
    const auto a = r.attributes();
    p.name = a.value(QStringLiteral("name")).toString();
    if (!fieldTypeFromName(a.value(QStringLiteral("type")).toString(), &p.type)) {
      r.raiseError(QStringLiteral("tipo de parâmetro desconhecido"));
      return false;
    }
    const bool isNull = a.value(QStringLiteral("null")) == u"true";
    const QString text = r.readElementText();
    if (!isNull)
      p.value = valueFromWire(p.type, text);
    params->append(p);
  }
  return !r.hasError();
}

void startEnvelope(QXmlStreamWriter &w) {
  w.writeStartDocument();
  w.writeNamespace(kEnvNs, QStringLiteral("SOAP-ENV"));
  w.writeStartElement(kEnvNs, QStringLiteral("Envelope"));
  w.writeStartElement(kEnvNs, QStringLiteral("Body"));
}

void endEnvelope(QXmlStreamWriter &w) {
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
}

// Moves the reader to the first element inside Body.
bool enterBody(QXmlStreamReader &r, QString *error) {
  if (!r.readNextStartElement() || r.name() != u"Envelope") {
    *error = QStringLiteral("Envelope SOAP ausente");
    return false;
  }
  while (r.readNextStartElement()) {
    if (r.name() == u"Body")
      return r.readNextStartElement() || (*error = QStringLiteral("Corpo SOAP vazio"), false);
    r.skipCurrentElement();
  }
  *error = r.hasError() ? r.errorString() : QStringLiteral("Corpo SOAP ausente");
  return false;
}
} // namespace

QString soapOperationName(SoapOperation op) {
  switch (op) {
  case SoapOperation::GetRecords:
    return QStringLiteral("AS_GetRecords");
  case SoapOperation::Execute:
    return QStringLiteral("AS_Execute");
  case SoapOperation::ApplyUpdates:
    return QStringLiteral("AS_ApplyUpdates");
  }
  return QString();
}

QByteArray encodeRequest(const SoapRequest &req) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  startEnvelope(w);
  w.writeNamespace(kOpNs, QStringLiteral("NS1"));
  w.writeStartElement(kOpNs, soapOperationName(req.operation));
  w.writeTextElement(QStringLiteral("ProviderName"), req.provider);
  if (req.operation == SoapOperation::ApplyUpdates) {
    w.writeTextElement(QStringLiteral("TableName"), req.tableName);
    w.writeTextElement(QStringLiteral("MaxErrors"), QString::number(req.maxErrors));
    w.writeStartElement(QStringLiteral("Delta"));
    writeDelta(w, req.delta);
    w.writeEndElement();
  } else {
    w.writeTextElement(QStringLiteral("CommandText"), req.commandText);
    writeParams(w, req.params);
  }
  w.writeEndElement();
  endEnvelope(w);
  return out;
}

bool decodeRequest(const QByteArray &xml, SoapRequest *req, QString *error) {
  QXmlStreamReader r(xml);
  if (!enterBody(r, error))
    return false;
  const QStringView op = r.name();
  if (op == u"AS_GetRecords")
    req->operation = SoapOperation::GetRecords;
  else if (op == u"AS_Execute")
    req->operation = SoapOperation::Execute;
  else if (op == u"AS_ApplyUpdates")
    req->operation = SoapOperation::ApplyUpdates;
  else {
    *error = QStringLiteral("Operação desconhecida: ") + op.toString();
    return false;
  }
  while (r.readNextStartElement()) {
    const QStringView n = r.name();
    if (n == u"ProviderName")
      req->provider = r.readElementText();
    else if (n == u"CommandText")
      req->commandText = r.readElementText();
    else if (n == u"TableName")
      req->tableName = r.readElementText();
    else if (n == u"MaxErrors")
      req->maxErrors = r.readElementText().toInt();
    else if (n == u"Params") {
      if (!readParams(r, &req->params))
        break;
    } else if (n == u"Delta") {
      if (r.readNextStartElement() && r.name() == u"DATAPACKET") {
        if (!readPacket(r, nullptr, &req->delta))
          break;
      }
      r.skipCurrentElement();
    } else
      r.skipCurrentElement();
  }
  if (r.hasError()) {
    *error = QStringLiteral("XML inválido: ") + r.errorString();
    return false;
  }
  return true;
}

QByteArray encodeResponse(SoapOperation op, const SoapResponse &resp) {
  if (resp.fault)
    return encodeFault(resp.faultString);
  if (op == SoapOperation::GetRecords) {
    // Written by hand: the packet may hold millions of cells.
    QByteArray out;
    out.reserve(1024 + resp.packet.rows.size() * qMax<qsizetype>(16, resp.packet.fields.size() * 14));
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<SOAP-ENV:Body><NS1:AS_GetRecordsResponse xmlns:NS1=\"urn:Midas-IAppServer\"><return>");
    appendPacketXml(out, resp.packet);
    out.append("</return><RecsOut>" + QByteArray::number(resp.packet.rows.size()) +
               "</RecsOut></NS1:AS_GetRecordsResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    return out;
  }
  QByteArray out;
  QXmlStreamWriter w(&out);
  startEnvelope(w);
  w.writeNamespace(kOpNs, QStringLiteral("NS1"));
  w.writeStartElement(kOpNs, soapOperationName(op) + QStringLiteral("Response"));
  switch (op) {
  case SoapOperation::GetRecords: // written above
    break;
  case SoapOperation::Execute:
    w.writeTextElement(QStringLiteral("RowsAffected"), QString::number(resp.rowsAffected));
    break;
  case SoapOperation::ApplyUpdates:
    w.writeTextElement(QStringLiteral("ErrorCount"), QString::number(resp.apply.errorCount));
    w.writeStartElement(QStringLiteral("Errors"));
    for (const ApplyError &e : resp.apply.errors) {
      w.writeStartElement(QStringLiteral("Error"));
      w.writeAttribute(QStringLiteral("row"), QString::number(e.row));
      w.writeCharacters(e.message);
      w.writeEndElement();
    }
    w.writeEndElement();
    break;
  }
  w.writeEndElement();
  endEnvelope(w);
  return out;
}

bool decodeResponse(const QByteArray &xmlIn, SoapOperation op, SoapResponse *resp, QString *error) {
  // The packet is read by the fast reader and cut out of the envelope; '<'
  // is always escaped inside values, so the markers cannot occur in data.
  QByteArray xml = xmlIn;
  bool packetRead = false;
  const qsizetype start = xmlIn.indexOf("<DATAPACKET");
  if (start >= 0) {
    const qsizetype close = xmlIn.lastIndexOf("</DATAPACKET>");
    if (close < start) {
      *error = QStringLiteral("DATAPACKET não terminado");
      return false;
    }
    const qsizetype stop = close + qsizetype(strlen("</DATAPACKET>"));
    if (!parsePacketXml(xmlIn.constData() + start, xmlIn.constData() + stop, &resp->packet, error))
      return false;
    packetRead = true;
    xml = xmlIn.left(start) + xmlIn.mid(stop);
  }
  QXmlStreamReader r(xml);
  if (!enterBody(r, error))
    return false;
  if (r.name() == u"Fault") {
    resp->fault = true;
    while (r.readNextStartElement()) {
      if (r.name() == u"faultstring")
        resp->faultString = r.readElementText();
      else
        r.skipCurrentElement();
    }
    return true;
  }
  if (r.name() != QString(soapOperationName(op) + QStringLiteral("Response"))) {
    *error = QStringLiteral("Resposta inesperada: ") + r.name().toString();
    return false;
  }
  while (r.readNextStartElement()) {
    const QStringView n = r.name();
    if (n == u"return") {
      if (!packetRead && r.readNextStartElement() && r.name() == u"DATAPACKET") {
        if (!readPacket(r, &resp->packet, nullptr))
          break;
        r.skipCurrentElement();
      }
      if (packetRead)
        r.skipCurrentElement();
    } else if (n == u"RowsAffected")
      resp->rowsAffected = r.readElementText().toLongLong();
    else if (n == u"ErrorCount")
      resp->apply.errorCount = r.readElementText().toInt();
    else if (n == u"Errors") {
      while (r.readNextStartElement()) {
        ApplyError e;
        e.row = r.attributes().value(QStringLiteral("row")).toInt();
        e.message = r.readElementText();
        resp->apply.errors.append(e);
      }
    } else
      r.skipCurrentElement();
  }
  if (r.hasError()) {
    *error = QStringLiteral("XML inválido na resposta: ") + r.errorString();
    return false;
  }
  return true;
}

QByteArray encodeFault(const QString &faultString, const QString &faultCode) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  startEnvelope(w);
  w.writeStartElement(kEnvNs, QStringLiteral("Fault"));
  w.writeTextElement(QStringLiteral("faultcode"), faultCode);
  w.writeTextElement(QStringLiteral("faultstring"), faultString);
  w.writeEndElement();
  endEnvelope(w);
  return out;
}

QByteArray writeDataPacketXml(const DataPacket &p) {
  QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  appendPacketXml(out, p);
  return out;
}

bool readDataPacketXml(const QByteArray &xml, DataPacket *p, QString *error) {
  const qsizetype start = xml.indexOf("<DATAPACKET");
  if (start < 0) {
    *error = QStringLiteral("DATAPACKET ausente");
    return false;
  }
  return parsePacketXml(xml.constData() + start, xml.constData() + xml.size(), p, error);
}
