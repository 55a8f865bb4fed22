#include "common/Soap.h"

#include "common/LargeMemory.h"
#include "common/PacketCodec.h"
#include "common/SideBySide.h"

#include <QThread>
#include <QXmlStreamReader>
#include <cstring>
#include <vector>

namespace {

// Parameter values are read as strictly as row values: "12abc" for an
// integer is the database's ORA-01722, not a 12 or a 0.
bool readParams(QXmlStreamReader &r, QVector<Param> *params, QString *valueError) {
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
    const QByteArray text = r.readElementText().toUtf8();
    if (r.hasError())
      return false;
    if (!isNull && !parseWireValue(p.type, text.constData(), text.constData() + text.size(), &p.value, valueError)) {
      r.raiseError(*valueError);
      return false;
    }
    params->append(p);
  }
  return !r.hasError();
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

bool sqlOnlyReads(const QString &sql) {
  qsizetype i = 0;
  const qsizetype n = sql.size();
  for (;;) { // blanks and comments before the first word
    while (i < n && sql[i].isSpace())
      ++i;
    if (sql.mid(i, 2) == u"--") {
      const qsizetype eol = sql.indexOf(u'\n', i);
      i = eol < 0 ? n : eol + 1;
    } else if (sql.mid(i, 2) == u"/*") {
      const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
      i = close < 0 ? n : close + 2;
    } else {
      break;
    }
  }
  if (i < n && sql[i] == u'(')
    return true;
  for (const QLatin1String word : {QLatin1String("SELECT"), QLatin1String("WITH")}) {
    if (QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
      continue;
    const qsizetype after = i + word.size();
    if (after >= n ||
        !(sql[after].isLetterOrNumber() || sql[after] == u'_' || sql[after] == u'$' || sql[after] == u'#'))
      return true;
  }
  return false;
}

bool changesNothing(const SoapRequest &req) {
  return req.operation == SoapOperation::GetRecords && sqlOnlyReads(req.commandText);
}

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

namespace {
// Text content of an element: markup escaped, and CR written as a reference
// (a parser turns a raw CR LF into LF).
// Other control characters are left out, and U+FFFE and U+FFFF, which XML
// cannot carry either, go as U+FFFD. The bytes between the characters
// that change go in as runs; a text of plain ASCII (nearly every one) is
// copied a byte for each character, without making its UTF-8 first.
void appendText(QByteArray &out, const QString &text) {
  const char16_t *s = QStringView(text).utf16();
  const qsizetype n = text.size();
  qsizetype plain = 0;
  while (plain < n && s[plain] >= 0x20 && s[plain] < 0x80 && s[plain] != u'&' && s[plain] != u'<' && s[plain] != u'>')
    ++plain;
  if (plain == n) {
    const qsizetype at = out.size();
    out.resize(at + n);
    char *d = out.data() + at;
    for (qsizetype i = 0; i < n; ++i)
      d[i] = char(s[i]);
    return;
  }
  const QByteArray u = text.toUtf8();
  const char *p = u.constData(), *run = p, *const e = p + u.size();
  for (; p < e; ++p) {
    const uchar c = uchar(*p);
    if (c == 0xEF ? !startsNoXmlCharacter(p, e)
                  : (c >= 0x20 && c != '&' && c != '<' && c != '>') || c == '\n' || c == '\t')
      continue;
    out.append(run, p - run);
    run = p + 1;
    switch (c) {
    case 0xEF:
      out.append("\xEF\xBF\xBD");
      p += 2;
      run = p + 1;
      break;
    case '&':
      out.append("&amp;");
      break;
    case '<':
      out.append("&lt;");
      break;
    case '>':
      out.append("&gt;");
      break;
    case '\r':
      out.append("&#13;");
      break;
    default:
      break;
    }
  }
  out.append(run, e - run);
}

void appendElement(QByteArray &out, const char *name, const QString &text) {
  out.append('<').append(name).append('>');
  appendText(out, text);
  out.append("</").append(name).append('>');
}

const char kEnvelopeStart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                              "<SOAP-ENV:Body>";
const char kEnvelopeEnd[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The envelope around a packet is small and read by a general XML reader;
// its nesting is bounded first so that no input makes that reader keep an
// unbounded stack of open elements. The tags are counted on the bytes: up to
// the first fault of a document they open and close as the reader sees them,
// and the reader stops at that fault. A document type may declare entities
// that expand to elements, so one is counted by the reader itself.
bool withinDepthByReader(const QByteArray &xml, QString *error) {
  QXmlStreamReader r(xml);
  int depth = 0;
  while (!r.atEnd()) {
    const auto t = r.readNext();
    if (t == QXmlStreamReader::StartElement && ++depth > kMaxXmlDepth) {
      *error = QStringLiteral("XML inválido: aninhamento excessivo");
      return false;
    }
    if (t == QXmlStreamReader::EndElement)
      --depth;
  }
  return true; // other errors are told by the real reading
}

bool withinDepth(const QByteArray &xml, QString *error) {
  const char *p = xml.constData(), *end = p + xml.size();
  auto past = [&](const char *from, const char *marker) -> const char * {
    const QByteArrayView m(marker);
    const qsizetype at = QByteArrayView(from, end - from).indexOf(m);
    return at < 0 ? nullptr : from + at + m.size();
  };
  int depth = 0;
  while ((p = static_cast<const char *>(memchr(p, '<', size_t(end - p)))) != nullptr) {
    ++p;
    if (p == end)
      return true;
    if (*p == '/') {
      if (--depth < 0)
        return true; // not well formed: the reader stops here
      continue;
    }
    if (*p == '?' || *p == '!') {
      if (*p == '!' && QByteArrayView(p, end - p).startsWith("!--"))
        p = past(p, "-->");
      else if (*p == '!' && QByteArrayView(p, end - p).startsWith("![CDATA["))
        p = past(p, "]]>");
      else if (*p == '?')
        p = past(p, "?>");
      else
        return withinDepthByReader(xml, error);
      if (!p)
        return true;
      continue;
    }
    // A start tag, to its '>' outside quoted values; "/>" closes it at once.
    char quote = 0, last = 0;
    for (; p < end && (quote || *p != '>'); ++p) {
      if (quote ? *p == quote : (*p == '"' || *p == '\''))
        quote = quote ? 0 : *p;
      last = *p;
    }
    if (p == end)
      return true;
    if (last != '/' && ++depth > kMaxXmlDepth) {
      *error = QStringLiteral("XML inválido: aninhamento excessivo");
      return false;
    }
  }
  return true; // other errors are told by the real reading
}

bool takeLiteral(QByteArrayView &v, QByteArrayView literal) {
  if (!v.startsWith(literal))
    return false;
  v = v.sliced(literal.size());
  return true;
}

// The text up to the next `end` ('<' ends an element's, '"' an attribute's),
// as the XML reader would give it, when it is written as this program writes
// texts: UTF-8 throughout, markup as one of the five named references or
// &#13;, no control character but tab and line feed (none in an attribute,
// where the reader would turn them into blanks), no raw '>' (it could end a
// "]]>"). The bytes themselves when they hold no reference, else decoded
// into `scratch`. False for any other text, which is left to the XML reader.
bool takePlainText(QByteArrayView &v, char end, QByteArray &scratch, QByteArrayView *text) {
  const qsizetype stop = v.indexOf(end);
  if (stop < 0)
    return false;
  const QByteArrayView raw = v.first(stop);
  const bool attribute = end == '"';
  bool references = false;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const uchar c = uchar(raw[i]);
    if (c < 0x20 ? attribute || (c != '\n' && c != '\t') : c == '>' || c == '<')
      return false;
    if (c == 0xEF && startsNoXmlCharacter(raw.data() + i, raw.data() + raw.size()))
      return false;
    references = references || c == '&';
  }
  if (!raw.isValidUtf8())
    return false;
  v = v.sliced(stop);
  if (!references) {
    *text = raw;
    return true;
  }
  scratch.resize(0);
  for (qsizetype i = 0; i < raw.size();) {
    const qsizetype amp = raw.indexOf('&', i);
    scratch.append(raw.sliced(i, (amp < 0 ? raw.size() : amp) - i));
    if (amp < 0)
      break;
    QByteArrayView ref = raw.sliced(amp + 1);
    static const struct {
      const char *name;
      char c;
    } kReferences[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"#13;", '\r'}};
    bool known = false;
    for (const auto &r : kReferences)
      if (takeLiteral(ref, r.name)) {
        scratch.append(r.c);
        known = true;
        break;
      }
    if (!known)
      return false;
    i = raw.size() - ref.size();
  }
  *text = scratch;
  return true;
}

// The request's envelope exactly as encodeRequest writes it, read straight
// off the bytes around the delta's packet (head: up to it, or the whole body
// when there is none; tail: after it). Any other form, well formed or not, and
// any value the request's reading would refuse, is left to the XML reader,
// which decides it and tells its faults as ever; this form it would read the
// same way.
bool readPlainRequest(QByteArrayView head, QByteArrayView tail, bool haveDelta, SoapRequest *req) {
  QByteArrayView v = head;
  if (!takeLiteral(v, kEnvelopeStart) || !takeLiteral(v, "<NS1:"))
    return false;
  QByteArrayView op;
  for (const auto &[name, operation] : {std::pair{QByteArrayView("AS_GetRecords"), SoapOperation::GetRecords},
                                        std::pair{QByteArrayView("AS_Execute"), SoapOperation::Execute},
                                        std::pair{QByteArrayView("AS_ApplyUpdates"), SoapOperation::ApplyUpdates}})
    if (v.startsWith(name) && v.sliced(name.size()).startsWith(" xmlns:NS1=\"urn:Midas-IAppServer\">")) {
      op = name;
      req->operation = operation;
    }
  if (op.isEmpty() || !takeLiteral(v, op) || !takeLiteral(v, " xmlns:NS1=\"urn:Midas-IAppServer\">"))
    return false;
  QByteArray scratch;
  QByteArrayView text;
  auto element = [&](QByteArrayView name, QString *into) {
    if (!takeLiteral(v, "<") || !takeLiteral(v, name) || !takeLiteral(v, ">") || !takePlainText(v, '<', scratch, &text) ||
        !takeLiteral(v, "</") || !takeLiteral(v, name) || !takeLiteral(v, ">"))
      return false;
    *into = QString::fromUtf8(text);
    return true;
  };
  if (!element("ProviderName", &req->provider))
    return false;
  if (req->operation == SoapOperation::ApplyUpdates) {
    QString maxErrors;
    if (!haveDelta || !element("TableName", &req->tableName) || !element("MaxErrors", &maxErrors) ||
        !takeLiteral(v, "<Delta>") || !v.isEmpty())
      return false;
    bool ok = false;
    req->maxErrors = maxErrors.toInt(&ok);
    return ok && !maxErrors.isEmpty() && maxErrors == maxErrors.trimmed() && takeLiteral(tail, "</Delta></NS1:") &&
           takeLiteral(tail, op) && takeLiteral(tail, ">") && tail == QByteArrayView(kEnvelopeEnd);
  }
  if (haveDelta || !element("CommandText", &req->commandText) || !takeLiteral(v, "<Params>"))
    return false;
  while (!takeLiteral(v, "</Params>")) {
    Param p;
    QString error;
    if (!takeLiteral(v, "<Param name=\"") || !takePlainText(v, '"', scratch, &text))
      return false;
    p.name = QString::fromUtf8(text);
    if (!takeLiteral(v, "\" type=\"") || !takePlainText(v, '"', scratch, &text) ||
        !fieldTypeFromName(QString::fromUtf8(text), &p.type))
      return false;
    if (!takeLiteral(v, "\" null=\"true\"/>")) {
      if (!takeLiteral(v, "\">") || !takePlainText(v, '<', scratch, &text) || !takeLiteral(v, "</Param>") ||
          !parseWireValue(p.type, text.data(), text.data() + text.size(), &p.value, &error))
        return false;
    }
    req->params.append(std::move(p));
  }
  return takeLiteral(v, "</NS1:") && takeLiteral(v, op) && takeLiteral(v, ">") && v == QByteArrayView(kEnvelopeEnd);
}
} // namespace

QByteArray encodeRequest(const SoapRequest &req) {
  QByteArray out;
  // Room for the usual request at once: the texts, a few escaped, and the parameters.
  out.reserve(512 + (req.provider.size() + req.commandText.size()) * 5 / 4 + req.params.size() * 64);
  out.append(kEnvelopeStart);
  const QByteArray op = soapOperationName(req.operation).toLatin1();
  out.append("<NS1:").append(op).append(" xmlns:NS1=\"urn:Midas-IAppServer\">");
  appendElement(out, "ProviderName", req.provider);
  if (req.operation == SoapOperation::ApplyUpdates) {
    appendElement(out, "TableName", req.tableName);
    appendElement(out, "MaxErrors", QString::number(req.maxErrors));
    out.append("<Delta>");
    appendDeltaXml(out, req.delta);
    out.append("</Delta>");
  } else {
    appendElement(out, "CommandText", req.commandText);
    out.append("<Params>");
    for (const Param &p : req.params) {
      QByteArray name;
      appendText(name, p.name);
      name.replace('"', "&quot;");
      out.append("<Param name=\"").append(name).append("\" type=\"").append(fieldTypeName(p.type).toLatin1());
      if (p.value.isNull() || !p.value.isValid()) {
        out.append("\" null=\"true\"/>");
        continue;
      }
      out.append("\">");
      appendText(out, valueToWire(p.type, p.value));
      out.append("</Param>");
    }
    out.append("</Params>");
  }
  out.append("</NS1:").append(op).append('>').append(kEnvelopeEnd);
  return out;
}

bool decodeRequest(const QByteArray &body, SoapRequest *out, QString *error) {
  SoapRequest req;
  // '<' is always escaped inside values, so the marker cannot occur in data.
  static constexpr char kPacket[] = "<DATAPACKET";
  const char *found =
      static_cast<const char *>(::memmem(body.constData(), size_t(body.size()), kPacket, sizeof kPacket - 1));
  const qsizetype start = found ? found - body.constData() : -1;
  const char *stop = body.constData() + body.size();
  const bool haveDelta = start >= 0;
  if (haveDelta && !parseDeltaXml(body.constData() + start, body.constData() + body.size(), &req.packed, error, &stop))
    return false;
  const QByteArrayView head(body.constData(), haveDelta ? start : body.size());
  const QByteArrayView tail(stop, body.constData() + body.size() - stop);
  {
    SoapRequest plain;
    if (readPlainRequest(head, tail, haveDelta, &plain)) {
      plain.packed = std::move(req.packed);
      *out = std::move(plain);
      return true;
    }
  }
  // The rest of the message, the packet cut out, for the XML reader.
  const QByteArray xml = haveDelta ? head.toByteArray().append(tail) : body;
  if (!withinDepth(xml, error))
    return false;
  QXmlStreamReader r(xml);
  if (!enterBody(r, error))
    return false;
  const QStringView op = r.name();
  if (op == u"AS_GetRecords")
    req.operation = SoapOperation::GetRecords;
  else if (op == u"AS_Execute")
    req.operation = SoapOperation::Execute;
  else if (op == u"AS_ApplyUpdates")
    req.operation = SoapOperation::ApplyUpdates;
  else {
    *error = QStringLiteral("Operação desconhecida: ") + op.toString();
    return false;
  }
  QString valueError;
  bool maxErrorsOk = true;
  while (r.readNextStartElement()) {
    const QStringView n = r.name();
    if (n == u"ProviderName")
      req.provider = r.readElementText();
    else if (n == u"CommandText")
      req.commandText = r.readElementText();
    else if (n == u"TableName")
      req.tableName = r.readElementText();
    else if (n == u"MaxErrors")
      req.maxErrors = r.readElementText().trimmed().toInt(&maxErrorsOk);
    else if (n == u"Params") {
      if (!readParams(r, &req.params, &valueError))
        break;
    } else
      r.skipCurrentElement();
  }
  if (!valueError.isEmpty()) {
    *error = valueError;
    return false;
  }
  while (!r.atEnd() && !r.hasError())
    r.readNext();
  if (r.hasError()) {
    *error = QStringLiteral("XML inválido: ") + r.errorString();
    return false;
  }
  if (!maxErrorsOk) {
    *error = QStringLiteral("MaxErrors inválido");
    return false;
  }
  if (req.operation == SoapOperation::ApplyUpdates && !haveDelta) {
    *error = QStringLiteral("Delta ausente");
    return false;
  }
  *out = std::move(req);
  return true;
}

namespace {
// Below this many cells one thread writes the answer faster than several
// could be started.
constexpr qsizetype kParallelCells = 400000;
} // namespace

// A whole answer's output is reserved at the most its rows may take written
// (RowSet::encodedBytes, counted in the share while it is written) and holds
// what was written once done: the rest of the block goes back where it
// stands (a large block shrinks in place), so what waits for a reader is
// what its share counts as unsent. No huge pages are asked for over room
// that may stay unwritten. (A stream's pieces keep their room: written again
// for its later batches, see the server.)
static void fitToWritten(QByteArray &out) {
  if (out.capacity() - out.size() > 4096)
    out.squeeze();
}

QByteArray encodeAnswerOpening(const RowSet &fields) {
  QByteArray o(kEnvelopeStart);
  o.append("<NS1:AS_GetRecordsResponse xmlns:NS1=\"urn:Midas-IAppServer\"><return>");
  appendRowSetHead(o, fields);
  return o;
}

void appendAnswerRows(QByteArray &out, const RowSet &rows, qsizetype first, qsizetype last) {
  if (last <= first)
    return;
  // The rows' part of what they take written at most (all of it for all of
  // them, as near as their average for a part), so the buffer grows once at
  // most.
  out.reserve(out.size() + qsizetype(rows.encodedBytes() * (last - first) / rows.rowCount()) + 64);
  appendRowSetRows(out, rows, first, last);
}

QByteArray encodeAnswerClosing(qint64 rows) {
  QByteArray o;
  appendRowSetTail(o);
  o.append("</return><RecsOut>" + QByteArray::number(rows) + "</RecsOut></NS1:AS_GetRecordsResponse>");
  o.append(kEnvelopeEnd);
  return o;
}

QList<QByteArray> encodeResponseParts(SoapOperation op, const SoapResponse &resp) {
  const RowSet &rs = resp.answer;
  const qsizetype rows = rs.rowCount();
  static const int parts = qBound(1, QThread::idealThreadCount(), 4); // asked once: it reads the system's tables
  if (resp.fault || op != SoapOperation::GetRecords || rs.fields.isEmpty() || parts < 2 ||
      rows * rs.width() < kParallelCells)
    return {encodeResponse(op, resp)};
  // Rows [first, last) of each part; the first part opens the envelope and the
  // last one closes it.
  QList<QByteArray> out(parts);
  auto write = [&](int i) {
    const qsizetype first = rows * i / parts, last = rows * (i + 1) / parts;
    QByteArray &o = out[i];
    if (i == 0)
      o = encodeAnswerOpening(rs);
    appendAnswerRows(o, rs, first, last);
    if (i == parts - 1)
      o.append(encodeAnswerClosing(rows));
    fitToWritten(o);
  };
  sideBySide(parts, write);
  return out;
}

namespace {
// The packet's head (its fields) for an answer's rows, as the last answer
// written on this thread had it when the fields are the same: a client
// repeats its queries, and writing the fields costs more than the row of a
// lookup.
const QByteArray &answerHead(const RowSet &rs) {
  thread_local QVector<FieldDef> fields;
  thread_local QByteArray head;
  if (head.isEmpty() || rs.fields != fields) {
    head.clear();
    appendRowSetHead(head, rs);
    fields = rs.fields;
  }
  return head;
}
} // namespace

QByteArray encodeResponse(SoapOperation op, const SoapResponse &resp) {
  if (resp.fault)
    return encodeFault(resp.faultString);
  QByteArray out;
  if (op == SoapOperation::GetRecords) {
    const bool fromAnswer = !resp.answer.fields.isEmpty() || resp.answer.rowCount() > 0;
    const qsizetype rows = fromAnswer ? resp.answer.rowCount() : resp.packet.rows.size();
    // Roughly what the rows take (an answer's rows: at most that), so the
    // buffer grows once or twice at most.
    out.reserve(1024 + (fromAnswer ? qsizetype(resp.answer.encodedBytes())
                                   : rows * qMax<qsizetype>(16, resp.packet.fields.size() * 14)));
    out.append(kEnvelopeStart);
    out.append("<NS1:AS_GetRecordsResponse xmlns:NS1=\"urn:Midas-IAppServer\"><return>");
    if (fromAnswer) {
      out.append(answerHead(resp.answer));
      appendRowSetRows(out, resp.answer, 0, rows);
      appendRowSetTail(out);
    } else
      appendPacketXml(out, resp.packet);
    out.append("</return><RecsOut>" + QByteArray::number(rows) + "</RecsOut></NS1:AS_GetRecordsResponse>");
    out.append(kEnvelopeEnd);
    fitToWritten(out);
    return out;
  }
  out.append(kEnvelopeStart);
  const QByteArray name = soapOperationName(op).toLatin1() + "Response";
  out.append("<NS1:").append(name).append(" xmlns:NS1=\"urn:Midas-IAppServer\">");
  switch (op) {
  case SoapOperation::GetRecords: // written above
    break;
  case SoapOperation::Execute:
    out.append("<RowsAffected>" + QByteArray::number(resp.rowsAffected) + "</RowsAffected>");
    break;
  case SoapOperation::ApplyUpdates:
    out.append("<ErrorCount>" + QByteArray::number(resp.apply.errorCount) + "</ErrorCount><Errors>");
    for (const ApplyError &e : resp.apply.errors) {
      out.append("<Error row=\"" + QByteArray::number(e.row) + "\">");
      appendText(out, e.message);
      out.append("</Error>");
    }
    out.append("</Errors>");
    break;
  }
  out.append("</NS1:").append(name).append('>').append(kEnvelopeEnd);
  return out;
}

namespace {
// A number as this server writes it: digits only, few enough for any qint64.
bool takeDigits(QByteArrayView &v, qint64 *n) {
  qsizetype i = 0;
  qint64 value = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
    if (i == 18) // more than it writes: refused before the value could overflow
      return false;
    value = value * 10 + (v[i++] - '0');
  }
  if (i == 0)
    return false;
  *n = value;
  v = v.sliced(i);
  return true;
}

// The answer's envelope exactly as this server writes it, read straight off
// the bytes around the packet (head: up to it, or the whole body when there is
// none; tail: after it): the number it carries (RecsOut, RowsAffected). Any
// other form, well formed or not, is left to the XML reader, which decides it
// and tells its faults as ever; this form it would read the same way.
bool readPlainEnvelope(QByteArrayView head, QByteArrayView tail, SoapOperation op, bool packetRead, qint64 *number) {
  constexpr QByteArrayView open = "<NS1:AS_GetRecordsResponse xmlns:NS1=\"urn:Midas-IAppServer\"><return>";
  if (op == SoapOperation::GetRecords)
    return packetRead && takeLiteral(head, kEnvelopeStart) && head == open && takeLiteral(tail, "</return><RecsOut>") &&
           takeDigits(tail, number) && takeLiteral(tail, "</RecsOut></NS1:AS_GetRecordsResponse>") &&
           tail == QByteArrayView(kEnvelopeEnd);
  if (op == SoapOperation::Execute)
    return !packetRead && takeLiteral(head, kEnvelopeStart) &&
           takeLiteral(head, "<NS1:AS_ExecuteResponse xmlns:NS1=\"urn:Midas-IAppServer\"><RowsAffected>") &&
           takeDigits(head, number) && takeLiteral(head, "</RowsAffected></NS1:AS_ExecuteResponse>") &&
           head == QByteArrayView(kEnvelopeEnd);
  return false;
}

// A GetRecords answer read whole: its packet and the count of rows it says it holds.
bool checkRowCount(const SoapResponse &resp, bool packetRead, qint64 recsOut, QString *error) {
  // A packet cut short or rows lost on the way must not pass for the answer.
  if (!packetRead) {
    *error = QStringLiteral("DATAPACKET ausente na resposta");
    return false;
  }
  if (recsOut >= 0 && recsOut != resp.packet.rows.size()) {
    *error = QStringLiteral("Resposta incompleta: %1 de %2 linhas").arg(resp.packet.rows.size()).arg(recsOut);
    return false;
  }
  return true;
}
} // namespace

bool decodeResponse(const QByteArray &body, SoapOperation op, SoapResponse *out, QString *error, RowPrereader *pre) {
  SoapResponse resp;
  // '<' is always escaped inside values, so the marker cannot occur in data.
  const qsizetype start = body.indexOf("<DATAPACKET");
  const char *stop = body.constData() + body.size();
  const bool packetRead = start >= 0;
  if (packetRead &&
      !parsePacketXml(body.constData() + start, body.constData() + body.size(), &resp.packet, error, &stop, pre,
                      body.constData()))
    return false;
  const QByteArrayView head(body.constData(), packetRead ? start : body.size());
  const QByteArrayView tail(stop, body.constData() + body.size() - stop);
  qint64 number = -1;
  if (readPlainEnvelope(head, tail, op, packetRead, &number)) {
    if (op == SoapOperation::GetRecords && !checkRowCount(resp, packetRead, number, error))
      return false;
    if (op == SoapOperation::Execute)
      resp.rowsAffected = number;
    *out = std::move(resp);
    return true;
  }
  // The rest of the message, the packet cut out, for the XML reader.
  const QByteArray xml = packetRead ? head.toByteArray().append(tail) : body;
  if (!withinDepth(xml, error))
    return false;
  QXmlStreamReader r(xml);
  if (!enterBody(r, error))
    return false;
  if (r.name() == u"Fault") {
    resp.fault = true;
    while (r.readNextStartElement()) {
      if (r.name() == u"faultstring")
        resp.faultString = r.readElementText();
      else
        r.skipCurrentElement();
    }
    while (!r.atEnd() && !r.hasError())
      r.readNext();
    if (r.hasError()) {
      *error = QStringLiteral("XML inválido na resposta: ") + r.errorString();
      return false;
    }
    *out = std::move(resp);
    return true;
  }
  if (r.name() != QString(soapOperationName(op) + QStringLiteral("Response"))) {
    *error = QStringLiteral("Resposta inesperada: ") + r.name().toString();
    return false;
  }
  qint64 recsOut = -1;
  bool numbersOk = true;
  while (r.readNextStartElement()) {
    const QStringView n = r.name();
    bool ok = true;
    if (n == u"return")
      r.skipCurrentElement(); // the packet, read above
    else if (n == u"RecsOut")
      recsOut = r.readElementText().trimmed().toLongLong(&ok);
    else if (n == u"RowsAffected")
      resp.rowsAffected = r.readElementText().trimmed().toLongLong(&ok);
    else if (n == u"ErrorCount")
      resp.apply.errorCount = r.readElementText().trimmed().toInt(&ok);
    else if (n == u"Errors") {
      while (r.readNextStartElement()) {
        ApplyError e;
        e.row = r.attributes().value(QStringLiteral("row")).toInt(&ok);
        numbersOk = numbersOk && ok;
        e.message = r.readElementText();
        resp.apply.errors.append(e);
      }
    } else
      r.skipCurrentElement();
    numbersOk = numbersOk && ok;
  }
  while (!r.atEnd() && !r.hasError())
    r.readNext(); // to the envelope's end: an answer cut short is no answer
  if (r.hasError()) {
    *error = QStringLiteral("XML inválido na resposta: ") + r.errorString();
    return false;
  }
  if (!numbersOk) {
    *error = QStringLiteral("Número inválido na resposta");
    return false;
  }
  if (op == SoapOperation::GetRecords && !checkRowCount(resp, packetRead, recsOut, error))
    return false;
  *out = std::move(resp);
  return true;
}

QByteArray encodeFault(const QString &faultString, const QString &faultCode) {
  QByteArray out(kEnvelopeStart);
  out.append("<SOAP-ENV:Fault>");
  appendElement(out, "faultcode", faultCode);
  appendElement(out, "faultstring", faultString);
  out.append("</SOAP-ENV:Fault>").append(kEnvelopeEnd);
  return out;
}

QByteArray writeDataPacketXml(const DataPacket &p) {
  QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  appendPacketXml(out, p);
  return out;
}

bool readDataPacketXml(const QByteArray &xml, DataPacket *p, QString *error) {
  return parsePacketXml(xml.constData(), xml.constData() + xml.size(), p, error);
}
