/*
 * Exercises the wire formats the client and application server exchange: DATAPACKET XML from
 * writeDataPacketXml and readDataPacketXml, and SOAP request and response envelopes from
 * encodeRequest, encodeResponse and encodeFault, parsed by decodeRequest and decodeResponse. Most
 * tests encode a value, decode the bytes and compare field by field. The table-driven tests start
 * from bytes the encoder wrote and splice in small edits with a local `with` helper. Harmless
 * variations must read the same, and damaged ones must be refused with an error that begins with a
 * fixed prefix. The last tests cover RowSet answers, the field head each answer carries, and a
 * large answer written in parts whose concatenation must equal the single-piece encoding.
 */
#include "common/PacketCodec.h"
#include "common/Soap.h"

#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Builds a packet with one field of each type used here and two rows. The first row fills every
// column, including text with markup characters and accents, a 15-digit decimal and a blob holding
// a zero byte and a 0xFF byte. The second row holds an empty string, nulls and a zero, so that
// empty, null and zero stay distinct.
DataPacket samplePacket() {
  DataPacket p;
  // Initializers are positional: for the decimal, the 15 and 2 land in precision and scale, the
  // order the last test's base field also uses. A hyphenated name and a second QT check names that
  // are neither identifiers nor unique.
  p.fields = {{QStringLiteral("NM_EMPRESA"), FieldType::String, 60},
              {QStringLiteral("QT"), FieldType::Integer},
              {QStringLiteral("VR"), FieldType::Decimal, 0, 15, 2},
              {QStringLiteral("DT"), FieldType::DateTime},
              {QStringLiteral("ARQ"), FieldType::Blob},
              {QStringLiteral("Tempo-Dias"), FieldType::Float},
              {QStringLiteral("QT"), FieldType::Integer}}; // a repeated name survives
  // 9999999999999.99 fills the 15 digits with 2 decimals that VR declares, and 0.1 has no exact
  // binary form; both must come back equal after passing through text.
  p.rows.append({QStringLiteral("Ação & <Cia> \"x\""), qlonglong(7), 9999999999999.99,
                 makeDateTime(QDate(2025, 3, 14), QTime(10, 15, 0)), QByteArray("\x00\x01\xff", 3), 0.1,
                 qlonglong(-1)});
  // The zero in the last column checks that zero is not read back as null.
  p.rows.append({QString(""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), qlonglong(0)});
  return p;
}
} // namespace

TEST(Wire, DataPacketRoundTripKeepsTypesNullsAndEmptyTexts) {
  const DataPacket p = samplePacket();
  DataPacket back;
  QString err;
  // The packet makes the trip through XML alone, with no SOAP envelope; on failure the reader's
  // message is printed.
  ASSERT_TRUE(readDataPacketXml(writeDataPacketXml(p), &back, &err)) << err.toStdString();
  // Field definitions compare whole, so the repeated QT and the hyphenated name must come back
  // unchanged and in their order.
  ASSERT_EQ(back.fields, p.fields);
  ASSERT_EQ(back.rows.size(), 2);
  // Each cell of the full row is compared with QVariant equality, so the value must survive in a
  // form that compares equal to what was sent.
  for (int i = 0; i < p.fields.size(); ++i)
    EXPECT_EQ(back.rows[0][i], p.rows[0][i]) << "field " << i;
  EXPECT_FALSE(back.rows[1][0].isNull()); // empty text is not null
  EXPECT_EQ(back.rows[1][0].toString(), QString());
  // Columns 1 to 5 were sent as null and must come back null; the zero in column 6 is not checked
  // here.
  for (int i = 1; i < 6; ++i)
    EXPECT_TRUE(back.rows[1][i].isNull()) << "field " << i;
}

TEST(Wire, RequestsRoundTripForEveryOperation) {
  SoapRequest q;
  q.operation = SoapOperation::GetRecords;
  q.provider = QStringLiteral("dspConsulta1");
  // A doubled quote inside a SQL literal sits next to markup characters, so escaping for XML must
  // leave SQL quoting untouched.
  q.commandText = QStringLiteral("SELECT * FROM VAZORO.TBECF WHERE NM = 'a<b>&''c' AND X=:ARQ");
  // A blob with a NUL inside: the literal is split so the escape ends there.
  const QByteArray blob("zlib\0"
                        "data",
                        9);
  // Checks the test itself: a literal cut at the NUL would give a shorter blob and the round trip
  // would prove less.
  ASSERT_EQ(blob.indexOf('\0'), 4);
  // A null string parameter must come back null, not as an empty string.
  q.params = {{QStringLiteral("ARQ"), FieldType::Blob, blob}, {QStringLiteral("N"), FieldType::String, QVariant()}};
  SoapRequest back;
  QString err;
  ASSERT_TRUE(decodeRequest(encodeRequest(q), &back, &err)) << err.toStdString();
  EXPECT_EQ(back.provider, q.provider);
  EXPECT_EQ(back.commandText, q.commandText);
  ASSERT_EQ(back.params.size(), 2);
  EXPECT_EQ(back.params[0].value.toByteArray(), blob);
  EXPECT_TRUE(back.params[1].value.isNull());

  SoapRequest a;
  a.operation = SoapOperation::ApplyUpdates;
  a.provider = QStringLiteral("dspConsulta");
  a.tableName = QStringLiteral("TBX");
  // Zero is set explicitly and checked after decoding, so a zero MaxErrors has to be carried
  // rather than dropped.
  a.maxErrors = 0;
  a.delta.fields = {{QStringLiteral("ID"), FieldType::Integer}, {QStringLiteral("NM"), FieldType::String, 10}};
  // One row of each kind: an insert has only new values, a delete only old values, a modify both;
  // the delete's second old value is null.
  a.delta.rows = {{DeltaRow::Insert, {}, {qlonglong(1), QStringLiteral("a")}},
                  {DeltaRow::Modify, {qlonglong(2), QStringLiteral("b")}, {qlonglong(2), QStringLiteral("c")}},
                  {DeltaRow::Delete, {qlonglong(3), QVariant()}, {}}};
  SoapRequest aback;
  ASSERT_TRUE(decodeRequest(encodeRequest(a), &aback, &err)) << err.toStdString();
  EXPECT_EQ(aback.maxErrors, 0);
  // The decoded request holds the delta in packed form, and toDelta turns it back into rows for
  // comparison.
  const Delta dback = aback.packed.toDelta();
  ASSERT_EQ(dback.rows.size(), 3);
  EXPECT_EQ(dback.fields, a.delta.fields);
  EXPECT_EQ(dback.rows[1].kind, DeltaRow::Modify);
  EXPECT_EQ(dback.rows[1].oldValues[1].toString(), QStringLiteral("b"));
  EXPECT_EQ(dback.rows[1].newValues[1].toString(), QStringLiteral("c"));
  EXPECT_EQ(dback.rows[2].kind, DeltaRow::Delete);
  EXPECT_TRUE(dback.rows[2].oldValues[1].isNull());
}

// Texts of a request arrive as they were, markup, line ends and tabs
// included; other control characters (XML cannot carry them) are left out.
TEST(Wire, RequestTextsArriveAsTheyWereButControlCharacters) {
  // Each case pairs the text sent with the text expected back. The same text goes into provider,
  // command text and a parameter value, so all three paths are checked at once. For example,
  // "ctl\x01\x1f!\x7f" arrives as "ctl!\x7f": the two low control characters are dropped and 0x7F
  // is kept. A lone "\x02" arrives empty, and "&amp;" sent as text arrives as "&amp;", escaped
  // again rather than decoded.
  const struct {
    QString text, arrives;
  } cases[] = {
      {"", ""},
      {"SELECT * FROM T WHERE A < 1 AND B > 2 AND C = 'a&b'", "SELECT * FROM T WHERE A < 1 AND B > 2 AND C = 'a&b'"},
      {"&amp; &lt;&#13;", "&amp; &lt;&#13;"},
      {"<<>>&&", "<<>>&&"},
      {"linha 1\r\nlinha 2\n\ttab\r", "linha 1\r\nlinha 2\n\ttab\r"},
      {QStringLiteral("ctl\x01\x1f!\x7f"), QStringLiteral("ctl!\x7f")},
      {QStringLiteral("\x02"), ""},
      {QString::fromUcs4(U"ção \U0001F600 €"), QString::fromUcs4(U"ção \U0001F600 €")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    SoapRequest q;
    q.operation = SoapOperation::Execute;
    q.provider = c.text;
    q.commandText = c.text;
    // The parameter name holds a double quote, markup and an apostrophe, so escaping inside an
    // attribute is checked alongside escaping in text.
    q.params = {{QStringLiteral("N\"<&>'"), FieldType::String, c.text}};
    SoapRequest back;
    QString err;
    // ASSERT inside the loop ends the whole test at the first case that fails to decode.
    ASSERT_TRUE(decodeRequest(encodeRequest(q), &back, &err)) << err.toStdString();
    EXPECT_EQ(back.provider, c.arrives);
    EXPECT_EQ(back.commandText, c.arrives);
    ASSERT_EQ(back.params.size(), 1);
    EXPECT_EQ(back.params[0].name, QStringLiteral("N\"<&>'"));
    EXPECT_EQ(back.params[0].value.toString(), c.arrives);
  }
}

// A fault is a valid response that says so, while malformed requests make the decoder itself fail.
TEST(Wire, FaultAndGarbageAreToldApart) {
  SoapResponse r;
  QString err;
  // decodeResponse returns true for a fault; the failure travels in r.fault and r.faultString, not
  // in the return value.
  ASSERT_TRUE(decodeResponse(encodeFault(QStringLiteral("ORA-00942: table or view does not exist")),
                             SoapOperation::GetRecords, &r, &err));
  EXPECT_TRUE(r.fault);
  EXPECT_EQ(r.faultString, QStringLiteral("ORA-00942: table or view does not exist"));

  SoapRequest q;
  // Inputs range from empty and non-XML bytes, through mismatched tags, to well-formed envelopes
  // whose body holds an unknown element or a parameter of unknown type. Each must fail and leave a
  // message.
  for (const char *garbage : {"", "not xml at all", "<a><b></a>", "<Envelope><Body><Other/></Body></Envelope>",
                              "<Envelope><Body><AS_GetRecords><Params><Param type=\"nope\"/></Params>"
                              "</AS_GetRecords></Body></Envelope>"}) {
    SoapRequest tmp;
    EXPECT_FALSE(decodeRequest(QByteArray(garbage), &tmp, &err)) << garbage;
    EXPECT_FALSE(err.isEmpty());
  }
}

// The envelope around an answer: the form the server writes and its
// neighbours are read alike; damaged ones are refused with the fault they have
// always got, whatever reads them.
TEST(Wire, AnswerEnvelopesAreReadAndRefusedAsBefore) {
  // Reference bytes are a GetRecords answer with two integer rows and an Execute answer reporting
  // five rows affected; every case below is one of these, possibly edited.
  SoapResponse two;
  two.packet.fields = {{QStringLiteral("ID"), FieldType::Integer}};
  two.packet.rows = {{qlonglong(1)}, {qlonglong(2)}};
  const QByteArray records = encodeResponse(SoapOperation::GetRecords, two);
  SoapResponse five;
  five.rowsAffected = 5;
  const QByteArray executed = encodeResponse(SoapOperation::Execute, five);
  // These are the exact count elements the encoder writes, and the cases replace them.
  const QByteArray recs = "<RecsOut>2</RecsOut>", rowsAffected = "<RowsAffected>5</RowsAffected>";
  // Replaces every occurrence of `from` after expecting it to occur. A case whose anchor no longer
  // matches the encoder's output fails loudly instead of silently testing unedited bytes.
  auto with = [](QByteArray bytes, const QByteArray &from, const QByteArray &to) {
    EXPECT_TRUE(bytes.contains(from)) << from.constData();
    return bytes.replace(from, to);
  };
  const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // Counts are read leniently: 002, " 2 " and +2 all give 2, and a missing count is accepted. A
  // count of 3 over two rows fails as "Resposta incompleta: 2 de 3 linhas", while "2x" or a count
  // of 20 digits fails as an invalid number.
  const struct {
    const char *what;
    SoapOperation op;
    QByteArray bytes;
    qint64 number; // rows read, or rows affected
    const char *error; // empty: read
  } cases[] = {
      {"as written", SoapOperation::GetRecords, records, 2, ""},
      {"count with zeros before", SoapOperation::GetRecords, with(records, recs, "<RecsOut>002</RecsOut>"), 2, ""},
      {"count among blanks", SoapOperation::GetRecords, with(records, recs, "<RecsOut> 2 </RecsOut>"), 2, ""},
      {"count with a sign", SoapOperation::GetRecords, with(records, recs, "<RecsOut>+2</RecsOut>"), 2, ""},
      {"no count", SoapOperation::GetRecords, with(records, recs, ""), 2, ""},
      {"another prefix", SoapOperation::GetRecords,
       with(with(records, "SOAP-ENV:", "soap:"), "xmlns:SOAP-ENV=", "xmlns:soap="), 2, ""},
      {"blanks between elements", SoapOperation::GetRecords, with(records, "</return>", "</return>\n  "), 2, ""},
      {"a blank after the envelope", SoapOperation::GetRecords, records + "\n", 2, ""},
      {"a comment", SoapOperation::GetRecords, with(records, "<SOAP-ENV:Body>", "<!-- x --><SOAP-ENV:Body>"), 2, ""},
      {"no declaration", SoapOperation::GetRecords, with(records, declaration, ""), 2, ""},
      {"an element more", SoapOperation::GetRecords, with(records, recs, recs + "<Extra a=\"1\"/>"), 2, ""},
      {"rows lost", SoapOperation::GetRecords, with(records, recs, "<RecsOut>3</RecsOut>"), 0,
       "Resposta incompleta: 2 de 3 linhas"},
      {"count not a number", SoapOperation::GetRecords, with(records, recs, "<RecsOut>2x</RecsOut>"), 0,
       "Número inválido na resposta"},
      {"count too large", SoapOperation::GetRecords, with(records, recs, "<RecsOut>99999999999999999999</RecsOut>"),
       0, "Número inválido na resposta"},
      {"cut before its end", SoapOperation::GetRecords, with(records, "</SOAP-ENV:Envelope>", ""), 0,
       "XML inválido na resposta"},
      {"end tag mismatched", SoapOperation::GetRecords,
       with(records, "</NS1:AS_GetRecordsResponse>", "</NS1:AS_GetRecordsResponsX>"), 0, "XML inválido na resposta"},
      {"return mismatched", SoapOperation::GetRecords, with(records, "</return>", "</retorno>"), 0,
       "XML inválido na resposta"},
      {"text after the envelope", SoapOperation::GetRecords, records + "x", 0, "XML inválido na resposta"},
      {"a second root", SoapOperation::GetRecords, records + "<a/>", 0, "XML inválido na resposta"},
      {"another operation's answer", SoapOperation::GetRecords,
       with(records, "AS_GetRecordsResponse", "AS_ExecuteResponse"), 0, "Resposta inesperada: AS_ExecuteResponse"},
      {"records read as an execution", SoapOperation::Execute, records, 0,
       "Resposta inesperada: AS_GetRecordsResponse"},
      {"no packet", SoapOperation::GetRecords, with(executed, "AS_ExecuteResponse", "AS_GetRecordsResponse"), 0,
       "DATAPACKET ausente na resposta"},
      {"execution as written", SoapOperation::Execute, executed, 5, ""},
      {"execution, negative", SoapOperation::Execute, with(executed, rowsAffected, "<RowsAffected>-1</RowsAffected>"),
       -1, ""},
      {"execution, not a number", SoapOperation::Execute,
       with(executed, rowsAffected, "<RowsAffected>5a</RowsAffected>"), 0, "Número inválido na resposta"},
      {"execution cut short", SoapOperation::Execute, executed.chopped(5), 0, "XML inválido na resposta"},
      {"execution, end tag mismatched", SoapOperation::Execute, with(executed, "</RowsAffected>", "</Rows>"), 0,
       "XML inválido na resposta"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SoapResponse r;
    QString error;
    const bool ok = decodeResponse(c.bytes, c.op, &r, &error);
    // A non-empty expected error means the case must fail; only the prefix of the message is
    // checked, so any detail after it may vary.
    if (*c.error) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
      continue;
    }
    ASSERT_TRUE(ok) << error.toStdString();
    // No case is built from encodeFault, so every envelope that reads must be a plain answer.
    EXPECT_FALSE(r.fault);
    if (c.op == SoapOperation::GetRecords) {
      // For GetRecords the number is the row count; the second row's ID being 2 also shows that
      // row order was kept.
      ASSERT_EQ(r.packet.rows.size(), c.number);
      EXPECT_EQ(r.packet.rows[1][0].toLongLong(), 2);
    } else {
      // For Execute the number is rowsAffected, and -1 is passed through rather than refused.
      EXPECT_EQ(r.rowsAffected, c.number);
    }
  }
}

// The envelope around a request: the form the client writes and its
// neighbours are read alike; damaged ones, and values the server refuses,
// get the fault they have always got, whatever reads them.
TEST(Wire, RequestEnvelopesAreReadAndRefusedAsBefore) {
  // The reference request mixes a command text holding CR LF, a tab, markup and accents with an
  // integer parameter, a string parameter whose name and value both need escaping, and a null
  // DateTime parameter.
  SoapRequest lookup;
  lookup.operation = SoapOperation::GetRecords;
  lookup.provider = QStringLiteral("dspConsulta");
  lookup.commandText = QStringLiteral("SELECT * FROM T WHERE A = :A AND B < :B\r\n\tAND C = 'x&y' -- ção");
  lookup.params = {{QStringLiteral("A"), FieldType::Integer, 42},
                   {QStringLiteral("B\"<&>"), FieldType::String, QStringLiteral("a<b>&\"c\"\r\nç")},
                   {QStringLiteral("C"), FieldType::DateTime, QVariant()}};
  const QByteArray bytes = encodeRequest(lookup);
  // A second reference, ApplyUpdates with two inserted rows and MaxErrors 3, is used only by the
  // delta cases.
  SoapRequest apply;
  apply.operation = SoapOperation::ApplyUpdates;
  apply.provider = QStringLiteral("dspConsulta");
  apply.tableName = QStringLiteral("VAZORO.TBX");
  apply.maxErrors = 3;
  apply.delta.fields = {{QStringLiteral("ID"), FieldType::Integer}};
  apply.delta.rows = {{DeltaRow::Insert, {}, {qlonglong(1)}}, {DeltaRow::Insert, {}, {qlonglong(2)}}};
  const QByteArray applied = encodeRequest(apply);
  auto with = [](QByteArray b, const QByteArray &from, const QByteArray &to) {
    EXPECT_TRUE(b.contains(from)) << from.constData();
    return b.replace(from, to);
  };
  // These anchors are where edits are spliced: right after <CommandText>, so the result must still
  // read as SELECT, or around the provider element.
  const QByteArray command = "<CommandText>", provider = "<ProviderName>dspConsulta</ProviderName>";
  using Expect = std::function<void(SoapRequest &)>;
  // Cases that decode to exactly the request sent use `same`; the others change a copy of `lookup`
  // into what they should decode to.
  const Expect same = [](SoapRequest &) {};
  // Some readable edits show what the encoder writes and how the reader normalises it. The encoder
  // writes CR as &#13;, and a raw CR LF put in its place arrives as LF alone. A tab inside an
  // attribute value arrives as a space. A raw '>' is accepted where the encoder wrote "&lt;".
  // U+FFFD is an ordinary character and reads, while U+FFFE, U+FFFF and &#1; are refused whether
  // raw or by reference.
  const struct {
    const char *what;
    QByteArray bytes;
    const char *error; // empty: read, as `expected` changes the request sent
    Expect expected;
  } cases[] = {
      {"as written", bytes, "", same},
      {"an execution", with(bytes, "AS_GetRecords", "AS_Execute"), "",
       [](SoapRequest &q) { q.operation = SoapOperation::Execute; }},
      {"no parameters", with(bytes, bytes.mid(bytes.indexOf("<Params>"), bytes.indexOf("</Params>") + 9 - bytes.indexOf("<Params>")), "<Params></Params>"), "",
       [](SoapRequest &q) { q.params.clear(); }},
      {"another prefix", with(with(bytes, "SOAP-ENV:", "soap:"), "xmlns:SOAP-ENV=", "xmlns:soap="), "", same},
      {"blanks between elements", with(bytes, provider, "\n  " + provider + "\n  "), "", same},
      {"a header", with(bytes, "<SOAP-ENV:Body>", "<SOAP-ENV:Header><x/></SOAP-ENV:Header><SOAP-ENV:Body>"), "", same},
      {"no declaration", with(bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""), "", same},
      {"a comment", with(bytes, provider, "<!-- x -->" + provider), "", same},
      {"an element more", with(bytes, provider, provider + "<Extra a='1'/>"), "", same},
      {"attributes in single quotes", with(bytes, "name=\"A\" type=\"i4\"", "name='A' type='i4'"), "",
       same},
      {"a reference by number", with(bytes, command + "SELECT", command + "&#83;ELECT"), "", same},
      {"a CDATA section", with(bytes, command + "SELECT", command + "<![CDATA[SEL]]>ECT"), "", same},
      {"a raw '>'", with(bytes, "B &lt; :B", "B > :B"), "",
       [](SoapRequest &q) { q.commandText.replace(QStringLiteral("B < :B"), QStringLiteral("B > :B")); }},
      {"a tab in a name", with(bytes, "name=\"A\"", "name=\"A\tZ\""), "",
       [](SoapRequest &q) { q.params[0].name = QStringLiteral("A Z"); }},
      {"a raw CR", with(bytes, "&#13;\n\tAND", "\r\n\tAND"), "",
       [](SoapRequest &q) { q.commandText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }},
      {"a blank after the envelope", bytes + "\n", "", same},
      {"a delta", applied, "", [&](SoapRequest &q) { q = apply; }},
      {"a delta, MaxErrors among blanks", with(applied, "<MaxErrors>3<", "<MaxErrors> 3 <"), "",
       [&](SoapRequest &q) { q = apply; }},
      {"unknown operation", with(bytes, "AS_GetRecords", "AS_Nada"), "Operação desconhecida: AS_Nada", same},
      {"not an envelope", with(with(bytes, "SOAP-ENV:Envelope ", "SOAP-ENV:Carta "), "</SOAP-ENV:Envelope>",
                               "</SOAP-ENV:Carta>"),
       "Envelope SOAP ausente", same},
      {"an empty body", bytes.left(bytes.indexOf("<NS1:")) + "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
       "Corpo SOAP vazio", same},
      {"unknown parameter type", with(bytes, "type=\"i4\"", "type=\"inteiro\""),
       "XML inválido: tipo de parâmetro desconhecido", same},
      {"a number that is none", with(bytes, ">42<", ">42x<"), "ORA-01722", same},
      {"cut short", bytes.chopped(8), "XML inválido", same},
      {"end tag mismatched", with(bytes, "</ProviderName>", "</Provider>"), "XML inválido", same},
      {"prefix not declared", with(bytes, "xmlns:NS1=", "xmlns:NS2="), "Corpo SOAP vazio", same},
      {"unknown reference", with(bytes, command + "SELECT", command + "&nada;SELECT"), "XML inválido", same},
      {"a control character", with(bytes, command + "SELECT", command + "\x01SELECT"), "XML inválido", same},
      {"U+FFFF, no character", with(bytes, command + "SELECT", command + "\xEF\xBF\xBFSELECT"), "XML inválido", same},
      {"U+FFFE, no character", with(bytes, command + "SELECT", command + "SELECT\xEF\xBF\xBE"), "XML inválido", same},
      {"U+FFFE by reference", with(bytes, command + "SELECT", command + "&#xFFFE;SELECT"), "XML inválido", same},
      {"U+FFFF by reference", with(bytes, command + "SELECT", command + "&#65535;SELECT"), "XML inválido", same},
      {"U+FFFE in an attribute", with(bytes, "name=\"A\"", "name=\"A\xEF\xBF\xBE\""), "XML inválido", same},
      {"U+FFFD, a character", with(bytes, command + "SELECT", command + "\xEF\xBF\xBDSELECT"), "",
       [](SoapRequest &q) { q.commandText.prepend(QChar(0xFFFD)); }},
      {"a reference to no character", with(bytes, command + "SELECT", command + "&#1;SELECT"), "XML inválido", same},
      {"']]>' in a text", with(bytes, "B &lt; :B", "B ]]> :B"), "XML inválido", same},
      {"text after the envelope", bytes + "x", "XML inválido", same},
      {"a second root", bytes + "<a/>", "XML inválido", same},
      {"a duplicate attribute", with(bytes, "name=\"A\"", "name=\"A\" name=\"A\""), "XML inválido", same},
      {"too deep", with(bytes, provider, provider + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300)),
       "XML inválido: aninhamento excessivo", same},
      {"MaxErrors not a number", with(applied, "<MaxErrors>3<", "<MaxErrors>x<"), "MaxErrors inválido", same},
      {"a delta without its packet", with(applied, applied.mid(applied.indexOf("<DATAPACKET"), applied.indexOf("</Delta>") - applied.indexOf("<DATAPACKET")), ""),
       "Delta ausente", same},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SoapRequest r;
    QString error;
    const bool ok = decodeRequest(c.bytes, &r, &error);
    // Refusals only need their message prefix. "42x" in the integer parameter fails as
    // "ORA-01722". Renaming the NS1 declaration leaves the operation element unrecognised, so it
    // fails as "Corpo SOAP vazio" rather than as invalid XML. 300 nested elements fail as
    // "aninhamento excessivo".
    if (*c.error) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
      continue;
    }
    ASSERT_TRUE(ok) << error.toStdString();
    // The expectation starts from the request sent and applies the case's change; the delta cases
    // replace it with `apply` whole.
    SoapRequest e = lookup;
    c.expected(e);
    EXPECT_EQ(r.operation, e.operation);
    EXPECT_EQ(r.provider, e.provider);
    EXPECT_EQ(r.commandText, e.commandText);
    EXPECT_EQ(r.tableName, e.tableName);
    EXPECT_EQ(r.maxErrors, e.maxErrors);
    // Only the number of delta rows is compared, through packed.size(); their content is covered
    // by the round-trip test.
    EXPECT_EQ(r.packed.size(), e.delta.rows.size());
    ASSERT_EQ(r.params.size(), e.params.size());
    for (qsizetype i = 0; i < e.params.size(); ++i) {
      EXPECT_EQ(r.params[i].name, e.params[i].name);
      EXPECT_EQ(r.params[i].type, e.params[i].type);
      // Nullness is compared on its own because a null QVariant and an empty string both give an
      // empty toString().
      EXPECT_EQ(r.params[i].value.isNull(), e.params[i].value.isNull()) << i;
      EXPECT_EQ(r.params[i].value.toString(), e.params[i].value.toString()) << i;
    }
  }
}

// One packet is checked along two paths. Its Memo text holds what looks like packet markup, line
// ends, a tab, an entity and characters beyond the basic plane.
TEST(Wire, PacketTextsSurviveMarkupNewlinesAndAllOfUnicode) {
  DataPacket p;
  p.fields = {{QStringLiteral("Observação / \"nota\""), FieldType::Memo}};
  const QString tricky = QStringLiteral("linha 1\nlinha 2\r\n\ttab <ROW c0=\"x\"/> </DATAPACKET> &amp; ") +
                         QString::fromUcs4(U"\U0001F600 ç ã €");
  // The second row is a single space, which must arrive neither trimmed nor dropped.
  p.rows = {{tricky}, {QString(u' ')}};
  // Road 0 uses the packet writer and reader directly; road 1 wraps the packet in a GetRecords
  // response envelope.
  for (int road = 0; road < 2; ++road) {
    DataPacket back;
    QString err;
    if (road == 0) {
      ASSERT_TRUE(readDataPacketXml(writeDataPacketXml(p), &back, &err)) << err.toStdString();
    } else {
      SoapResponse resp;
      resp.packet = p;
      SoapResponse decoded;
      ASSERT_TRUE(
          decodeResponse(encodeResponse(SoapOperation::GetRecords, resp), SoapOperation::GetRecords, &decoded, &err))
          << err.toStdString();
      back = decoded.packet;
    }
    ASSERT_EQ(back.fields.size(), 1);
    EXPECT_EQ(back.fields[0].name, p.fields[0].name);
    ASSERT_EQ(back.rows.size(), 2);
    EXPECT_EQ(back.rows[0][0].toString(), tricky);
    EXPECT_EQ(back.rows[1][0].toString(), QStringLiteral(" "));
  }
  DataPacket bad;
  QString err;
  // A ROW attribute that never ends must make the reader fail and leave a message.
  EXPECT_FALSE(readDataPacketXml("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\"/>"
                                 "</FIELDS></METADATA><ROWDATA><ROW c0=\"unterminated",
                                 &bad, &err));
  EXPECT_FALSE(err.isEmpty());
}

// A large answer is written by several threads into consecutive parts: the
// parts, one after another, are exactly the answer one thread writes, and the
// client reads every row back.
// Answers written one after another, their fields alike but for one
// property each time: each packet carries its own fields.
TEST(Wire, AnswersOneAfterAnotherCarryTheirOwnFields) {
  // Each entry of `kinds` differs from this field in one property: scale, precision, required,
  // name, or type with its sizes reset. The last entry repeats base after all the others.
  const FieldDef base{QStringLiteral("VALOR"), FieldType::Decimal, 0, 15, 2, false};
  auto changed = [&](auto change) {
    FieldDef f = base;
    change(f);
    return f;
  };
  const FieldDef kinds[] = {base,
                            changed([](FieldDef &f) { f.scale = 3; }),
                            changed([](FieldDef &f) { f.precision = 16; }),
                            changed([](FieldDef &f) { f.required = true; }),
                            changed([](FieldDef &f) { f.name = QStringLiteral("VALOR2"); }),
                            changed([](FieldDef &f) { f = {f.name, FieldType::Float, 0, 0, 0, false}; }),
                            base};
  // Answers are encoded one after another in the same process, and each must come back with its
  // own field definition, including the return to base at the end.
  for (const FieldDef &f : kinds) {
    SCOPED_TRACE(f.name.toStdString() + " " + std::to_string(int(f.type)) + " " + std::to_string(f.precision) + "," +
                 std::to_string(f.scale) + (f.required ? " required" : ""));
    SoapResponse resp;
    resp.answer.fields = {{QStringLiteral("ID"), FieldType::Integer}, f};
    // Cells form one flat list filled row by row: with two fields these two cells are a single
    // row, ID 1 and value 2.5.
    resp.answer.cells.push_back(RowSet::integer(1));
    resp.answer.cells.push_back(RowSet::real(2.5));
    const QByteArray bytes = encodeResponse(SoapOperation::GetRecords, resp);
    QByteArray head;
    // appendRowSetHead writes only the field head, and the full response must contain exactly
    // those bytes.
    appendRowSetHead(head, resp.answer);
    EXPECT_TRUE(bytes.contains(head)) << bytes.toStdString();
    SoapResponse back;
    QString error;
    ASSERT_TRUE(decodeResponse(bytes, SoapOperation::GetRecords, &back, &error)) << error.toStdString();
    ASSERT_EQ(back.packet.fields.size(), 2);
    EXPECT_EQ(back.packet.fields[1], f);
    ASSERT_EQ(back.packet.rows.size(), 1);
    EXPECT_EQ(back.packet.rows[0][1].toDouble(), 2.5);
  }
}

TEST(Wire, LargeAnswerWrittenInPartsIsTheSameBytes) {
  for (const int rows : {1000, 45000}) { // below and above the size written in parts
    SCOPED_TRACE(rows);
    SoapResponse resp;
    RowSet &rs = resp.answer;
    for (const auto &[name, type] : {std::pair{"ID", FieldType::LargeInt}, std::pair{"NOME", FieldType::String},
                                     std::pair{"VALOR", FieldType::Decimal}, std::pair{"DIA", FieldType::Date}}) {
      FieldDef f;
      f.name = QString::fromLatin1(name);
      f.type = type;
      rs.fields << f;
    }
    // Five more columns repeat the first four in turn (i % 4 gives 0, 1, 2, 3, 0), making nine
    // columns with repeated names.
    for (int i = 0; i < 5; ++i)
      rs.fields << rs.fields[i % 4];
    // Every seventh row has a null ID (rows 0, 7, 14 and so on). Strings carry the row number
    // between markup, for example "Ação <14>". Decimals are r times 0.1, and dates cycle through
    // 3000 days.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < rs.width(); ++c) {
        const QByteArray text = "Ação <" + QByteArray::number(r) + ">";
        switch (rs.fields[c].type) {
        case FieldType::LargeInt:
          rs.cells.push_back(r % 7 == 0 ? RowSet::null() : RowSet::integer(r * 1000003LL));
          break;
        case FieldType::String:
          rs.cells.push_back(rs.text(text.constData(), size_t(text.size())));
          break;
        case FieldType::Decimal:
          rs.cells.push_back(RowSet::real(r * 0.1));
          break;
        default:
          rs.cells.push_back(RowSet::moment(QDate(2025, 1, 1).addDays(r % 3000), QTime(0, 0)));
          break;
        }
      }
    const QByteArray whole = encodeResponse(SoapOperation::GetRecords, resp);
    const QList<QByteArray> parts = encodeResponseParts(SoapOperation::GetRecords, resp);
    // Joining the parts must give the exact bytes of the single-piece encoding.
    EXPECT_EQ(parts.join(), whole);
    // More than one part is required only for the larger answer and only when more than one thread
    // is available; on a single core, one part is accepted.
    if (rows > 40000 && QThread::idealThreadCount() > 1) {
      EXPECT_GT(parts.size(), 1);
    }
    SoapResponse back;
    QString error;
    ASSERT_TRUE(decodeResponse(parts.join(), SoapOperation::GetRecords, &back, &error)) << error.toStdString();
    ASSERT_EQ(back.packet.rows.size(), rows);
    // Column 1 is NOME and column 2 is VALOR. The last value is compared exactly with (rows − 1) ×
    // 0.1 computed here, about 4499.9 for 45000 rows, so the decimal must come back as the same
    // double.
    EXPECT_EQ(back.packet.rows[rows - 1][1].toString(), QStringLiteral("Ação <%1>").arg(rows - 1));
    EXPECT_EQ(back.packet.rows[rows - 1][2].toDouble(), (rows - 1) * 0.1);
  }
}
