// The packet reader against hostile and damaged input: typed values refused
// with the database's error, counts that the bytes cannot back, nesting.
#include "common/PacketCodec.h"
#include "common/Soap.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Builds a packet of one field, X, with the given fieldtype, and one row holding the value in
// attribute c0. The value is pasted in unescaped, so the reader sees exactly the bytes the case
// gives.
QByteArray packetWith(const char *type, const QByteArray &value) {
  return QByteArray("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"") + type +
         "\"/></FIELDS></METADATA><ROWDATA><ROW c0=\"" + value + "\"/></ROWDATA></DATAPACKET>";
}
} // namespace

// Each case reads one typed value through parsePacketXml. A case that names an error must fail,
// give a message starting with that text, and leave the packet with neither fields nor rows.
TEST(Codec, ValuesOfTheWrongKindAreRefusedWithTheDatabaseError) {
  struct Case {
    const char *type;
    const char *value;
    // A null error marks a value the reader must take. The loop then only checks success and skips
    // the error checks.
    const char *error; // start of the error; nullptr = accepted
  } cases[] = {
      {"i4", "abc", "ORA-01722"},
      {"i4", "12abc", "ORA-01722"},
      {"i4", "", "ORA-01722"},
      {"i4", " 12", "ORA-01722"},
      {"i8", "99999999999999999999", "ORA-01722"},
      {"i8", "-9223372036854775808", nullptr},
      {"fixed", "abc", "ORA-01722"},
      {"fixed", "1.5e3", nullptr},
      {"r8", "0x10", "ORA-01722"},
      {"datetime", "2025-13-45T00:00:00.000", "ORA-01843"},
      {"datetime", "2025-02-30T00:00:00.000", "ORA-01847"},
      {"datetime", "2025-02-28T24:00:00.000", "ORA-01850"},
      {"datetime", "14/03/2025", "ORA-01861"},
      {"datetime", "2025-03-14T10:15", "ORA-01861"},
      {"datetime", "2025-03-14", nullptr},
      {"date", "0000-01-01", "ORA-01841"},
      {"time", "10:61:00.000", "ORA-01851"},
      {"blob", "not*base64", "conteúdo base64"},
      {"blob", "AAEC", nullptr},
      {"boolean", "talvez", "valor lógico"},
      {"string", "\xC3\x28", "texto UTF-8"}, // a broken two-byte sequence
      {"string", "\xEF\xBF\xBD", nullptr},   // U+FFFD itself is a character like any other
  };
  // The cases probe the edges: a leading blank or trailing letters on an integer, an i8 one past
  // its range against its exact minimum, impossible months, days and hours, and date-times cut
  // short.
  for (const Case &c : cases) {
    DataPacket p;
    QString err;
    const QByteArray xml = packetWith(c.type, c.value);
    // The reader takes a begin and end pointer, not a QByteArray. This same call shape is used
    // below on prefixes and on mutated copies.
    const bool ok = parsePacketXml(xml.constData(), xml.constData() + xml.size(), &p, &err);
    if (!c.error) {
      EXPECT_TRUE(ok) << c.type << " " << c.value << ": " << err.toStdString();
      continue;
    }
    EXPECT_FALSE(ok) << c.type << " " << c.value;
    EXPECT_TRUE(err.startsWith(QString::fromUtf8(c.error))) << c.type << " " << c.value << ": " << err.toStdString();
    // Refusal must be all or nothing. Fields already read from METADATA may not stay in the packet
    // once a row value fails.
    EXPECT_TRUE(p.fields.isEmpty() && p.rows.isEmpty()) << "nothing half-read";
  }
}

// The characters XML forbids in a text, raw or as references: an answer
// holding one is refused whole, a delta row holding one is kept as refused
// (that field named, its neighbours read as ever), and no writer lets one out
// in a form an XML reader refuses. Their neighbours pass untouched.
TEST(Codec, CharactersXmlForbidsAreRefusedInTextsAndNeverWritten) {
  // U+FFFE and U+FFFF are the two characters the cases refuse at the top of the Basic Multilingual
  // Plane. U+FFFD sits just below them, is allowed, and is what the writers put in their place.
  const QString ffff = QString(QChar(0xFFFF)), fffe = QString(QChar(0xFFFE)), fffd = QString(QChar(0xFFFD));
  // U+10000 is the first code point past the Basic Multilingual Plane. A QString holds it as a
  // surrogate pair, and it must pass raw and by reference alike.
  const QString astral = QString::fromUcs4(U"\U00010000");
  const struct {
    const char *what;
    QByteArray wire; // the attribute's value as sent
    QString text;    // what it holds
    // When true, the answer must read back as text and the delta rows carry no error. When false,
    // the answer is refused whole and rows 0 to 2 of the delta carry the refusal.
    bool allowed;
  } cases[] = {
      {"U+FFFE raw", "a\xEF\xBF\xBEz", "a" + fffe + "z", false},
      {"U+FFFF raw", "\xEF\xBF\xBF", ffff, false},
      {"U+FFFE by hexadecimal reference", "a&#xFFFE;b", "a" + fffe + "b", false},
      {"U+FFFF by decimal reference", "&#65535;", ffff, false},
      {"U+FFFE by lower-case reference", "&#xfffe;", fffe, false},
      {"a control character by reference", "a&#x1;z", QStringLiteral("a\x01z"), false},
      {"a control character raw", "a\x1Fz", QStringLiteral("a\x1Fz"), false},
      {"NUL by reference", "a&#0;b", QStringLiteral("a") + QChar(0) + u'b', false},
      {"U+FFFD raw", "\xEF\xBF\xBD", fffd, true},
      {"U+FFFD by reference", "&#xFFFD;", fffd, true},
      {"U+FFEF, U+F000 (the same first byte)", "\xEF\xBF\xAF\xEF\x80\x80", QString::fromUcs4(U"\uFFEF\uF000"), true},
      {"U+10000 raw", "\xF0\x90\x80\x80", astral, true},
      {"U+10000 by reference", "&#x10000;", astral, true},
      {"U+D7FF and U+E000", "&#xD7FF;&#57344;", QString::fromUcs4(U"\uD7FF\uE000"), true},
      {"tab, line feed and carriage return", "&#9;&#10;&#13;\t", QStringLiteral("\t\n\r\t"), true},
  };
  // What a writer makes of a text: U+FFFE and U+FFFF become U+FFFD, other
  // control characters are left out.
  auto written = [&](QString t) {
    // The expected writer output for a case. For example, "a", U+FFFE, "z" becomes "a", U+FFFD,
    // "z", and "a\x01z" becomes "az".
    t.replace(fffe, fffd).replace(ffff, fffd);
    // Drops every UTF-16 unit below 0x20 except tab, line feed and carriage return, so NUL and
    // U+001F vanish.
    t.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    return t;
  };
  // Returns a visible placeholder when there are no rows. A failed or empty read then shows in the
  // assertion message instead of indexing rows[0].
  auto firstText = [](const DataPacket &p) {
    return p.rows.isEmpty() ? QStringLiteral("(nenhuma)") : p.rows[0][0].toString();
  };
  // Runs QXmlStreamReader to the end and returns its error text, or a null QString when the
  // document is accepted. Callers compare against an empty QString.
  auto wellFormed = [](const QByteArray &xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd())
      r.readNext();
    return r.hasError() ? r.errorString() : QString();
  };
  // Confirms that QXmlStreamReader itself refuses these characters, raw and by reference. Without
  // this, "no error" from wellFormed below would prove nothing about the writers.
  for (const char *refused : {"<a b=\"\xEF\xBF\xBE\"/>", "<a>\xEF\xBF\xBF</a>", "<a b=\"&#xFFFE;\"/>", "<a>&#1;</a>"})
    ASSERT_NE(wellFormed(refused), QString()) << refused; // the judge judges
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // An answer: refused whole, or read as sent.
    {
      DataPacket p;
      QString err;
      // The text goes into a string field of a one-row answer, exactly as sent on the wire.
      const QByteArray xml = packetWith("string", c.wire);
      const bool ok = parsePacketXml(xml.constData(), xml.constData() + xml.size(), &p, &err);
      EXPECT_EQ(ok, c.allowed) << err.toStdString();
      if (ok)
        EXPECT_EQ(firstText(p), c.text);
      else
        EXPECT_EQ(err, QStringLiteral("caractere não permitido em XML no pacote"));
    }
    // A delta: an insert, a modify whose original holds the text, a delete
    // holding it, an insert after them.
    {
      const QByteArray value = c.wire;
      // The row states are insert (4), modify original (1) followed by its change (8), delete (2)
      // with c1 before c0, then a clean insert. The original and change merge into one Modify row,
      // so four rows come out.
      const QByteArray xml = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                             "<FIELD attrname=\"NM\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS></METADATA><ROWDATA>"
                             "<ROW RowState=\"4\" c0=\"1\" c1=\"" +
                             value +
                             "\"/>"
                             "<ROW RowState=\"1\" c0=\"2\" c1=\"" +
                             value +
                             "\"/><ROW RowState=\"8\" c1=\"dois\"/>"
                             "<ROW RowState=\"2\" c1=\"" +
                             value +
                             "\" c0=\"3\"/>"
                             "<ROW RowState=\"4\" c0=\"4\" c1=\"quatro\"/></ROWDATA></DATAPACKET>";
      PackedDelta packed;
      QString err;
      // A forbidden character must not fail parseDeltaXml as a whole. It is reported per row after
      // toDelta.
      ASSERT_TRUE(parseDeltaXml(xml.constData(), xml.constData() + xml.size(), &packed, &err)) << err.toStdString();
      const Delta d = packed.toDelta();
      ASSERT_EQ(d.rows.size(), 4);
      // Each row holding a refused text carries this message naming the field NM. An allowed text
      // leaves the error null, which compares equal to the empty QString().
      const QString refusal = c.allowed ? QString() : QStringLiteral("caractere não permitido em XML no campo NM");
      // Rows 0 to 2 all hold the case's text: as new value, as original value, and as the deleted
      // row's value.
      for (int r = 0; r < 3; ++r)
        EXPECT_EQ(d.rows[r].error, refusal) << r;
      EXPECT_EQ(d.rows[1].kind, DeltaRow::Modify);
      EXPECT_EQ(d.rows[2].kind, DeltaRow::Delete);
      if (c.allowed) {
        EXPECT_EQ(d.rows[0].newValues.value(1).toString(), c.text);
        EXPECT_EQ(d.rows[1].oldValues.value(1).toString(), c.text);
        // The delete's ID is read by attribute name, even though c0 comes after c1 in that row.
        EXPECT_EQ(d.rows[2].oldValues.value(0).toLongLong(), 3);
      } else {
        // A refused row keeps its place in the delta but holds no value for the offending field.
        EXPECT_TRUE(d.rows[0].newValues.value(1).isNull()) << "a refused row carries no value";
      }
      // The last insert follows three refused rows and must be read as if they were fine.
      EXPECT_TRUE(d.rows[3].error.isEmpty());
      EXPECT_EQ(d.rows[3].newValues.value(0).toLongLong(), 4);
      EXPECT_EQ(d.rows[3].newValues.value(1).toString(), QStringLiteral("quatro"));
    }
    // Every writer given the text: a packet of values, an answer of cells,
    // a client's delta, an answer's row error and a fault.
    {
      // The text as every writer below must emit it: U+FFFE and U+FFFF replaced, control
      // characters removed.
      const QString want = written(c.text);
      DataPacket p;
      p.fields = {{QStringLiteral("NM"), FieldType::String, 20}};
      p.rows = {{c.text}};
      RowSet rs;
      rs.fields = p.fields;
      const QByteArray utf8 = c.text.toUtf8();
      // rs.text copies the UTF-8 bytes into the RowSet's own storage and returns the cell.
      // appendRowSetXml then writes from cells, a second path separate from writeDataPacketXml.
      rs.cells.push_back(rs.text(utf8.constData(), size_t(utf8.size())));
      QByteArray fromCells;
      appendRowSetXml(fromCells, rs);
      // Both writers must produce XML that QXmlStreamReader accepts, and that reads back as the
      // sanitised text, not the raw one.
      for (const QByteArray &xml : {writeDataPacketXml(p), fromCells}) {
        EXPECT_EQ(wellFormed(xml), QString()) << xml.constData();
        DataPacket back;
        QString err;
        ASSERT_TRUE(readDataPacketXml(xml, &back, &err)) << err.toStdString();
        EXPECT_EQ(firstText(back), want);
      }
      SoapRequest apply;
      apply.operation = SoapOperation::ApplyUpdates;
      apply.provider = QStringLiteral("dspConsulta");
      apply.tableName = QStringLiteral("TBX");
      apply.delta.fields = p.fields;
      // An insert with no original values and the text as its one new value, sent through
      // encodeRequest as a client would send it.
      apply.delta.rows = {{DeltaRow::Insert, {}, {c.text}}};
      const QByteArray request = encodeRequest(apply);
      EXPECT_EQ(wellFormed(request), QString());
      SoapRequest read;
      QString err;
      ASSERT_TRUE(decodeRequest(request, &read, &err)) << err.toStdString();
      const Delta sent = read.packed.toDelta();
      ASSERT_EQ(sent.rows.size(), 1);
      EXPECT_TRUE(sent.rows[0].error.isEmpty());
      // After decoding, the delta carries no row error. The forbidden characters were already
      // replaced or dropped before they reached the wire.
      EXPECT_EQ(sent.rows[0].newValues.value(0).toString(), want);
      SoapResponse answer;
      answer.apply.errorCount = 1;
      // A row error at index 0 whose message ends with the text. encodeResponse and encodeFault
      // must each keep the document well-formed.
      answer.apply.errors = {{0, "ORA-12899: " + c.text}};
      for (const QByteArray &xml :
           {encodeResponse(SoapOperation::ApplyUpdates, answer), encodeFault(QStringLiteral("erro ") + c.text)})
        EXPECT_EQ(wellFormed(xml), QString()) << xml.constData();
      SoapResponse back;
      ASSERT_TRUE(
          decodeResponse(encodeResponse(SoapOperation::ApplyUpdates, answer), SoapOperation::ApplyUpdates, &back, &err))
          << err.toStdString();
      // The error message decodes to the sanitised text, prefix intact.
      EXPECT_EQ(back.apply.errors.value(0).message, "ORA-12899: " + want);
    }
  }
}

// A value read into a cell reads back as the value read straight from the
// wire: the same type, the same value, the same null-ness, for every type.
TEST(Codec, CellsReadBackAsTheValuesReadStraightFromTheWire) {
  // Values at the edges of each type: the minimum int, the maximum int64, negative zero, a tiny
  // double, the first and last days of the calendar, fractional seconds, date-times written with a
  // space or with no time, empty and short blobs, and four-byte UTF-8.
  const std::pair<FieldType, const char *> cases[] = {
      {FieldType::Integer, "-2147483648"},
      {FieldType::LargeInt, "9223372036854775807"},
      {FieldType::Float, "-0"},
      {FieldType::Float, "1e-300"},
      {FieldType::Decimal, "0.1"},
      {FieldType::Boolean, "TRUE"},
      {FieldType::Boolean, "0"},
      {FieldType::Date, "1899-12-30"},
      {FieldType::Date, "0001-01-01"},
      {FieldType::Time, "23:59:59.999"},
      {FieldType::Time, "12:00:00.5"},
      {FieldType::DateTime, "1969-12-31T23:00:01.000"},
      {FieldType::DateTime, "2024-02-29 10:00:00"},
      {FieldType::DateTime, "2025-03-14"},
      {FieldType::Timestamp, "9999-12-31T23:59:59.999"},
      {FieldType::Blob, ""},
      {FieldType::Blob, "YQBi"},
      {FieldType::String, ""},
      {FieldType::WideString, "A\xC3\xA7\xC3\xA3o \xF0\x9F\x98\x80"},
      {FieldType::Memo, "\xEF\xBF\xBD"},
  };
  for (const auto &[type, text] : cases) {
    // strlen finds each case's end; none of these texts contains an embedded NUL.
    const char *e = text + strlen(text);
    QVariant want;
    QString err;
    ASSERT_TRUE(parseWireValue(type, text, e, &want, &err)) << text;
    RowSet::Cell cell;
    // The cell refers into this arena rather than holding its bytes. valueOf therefore needs
    // arena.data() to rebuild the value.
    PlainBuffer<char> arena;
    // Three bytes already in the arena put the cell at a nonzero offset. A cell that ignored its
    // offset would read "xyz" instead of its own bytes.
    arena.append("xyz", 3); // a cell's place in an arena already in use
    ASSERT_TRUE(parseWireCell(type, text, e, &cell, arena, &err)) << text;
    const QVariant got = RowSet::valueOf(cell, type, arena.data());
    // The cell's value must also have the same QVariant type as the direct read, not just compare
    // equal after a conversion.
    EXPECT_EQ(got.typeId(), want.typeId()) << text;
    EXPECT_EQ(got, want) << text;
    EXPECT_EQ(got.isNull(), want.isNull()) << text;
    // A null QString and an empty one compare equal, so their null-ness is checked on its own.
    if (want.typeId() == QMetaType::QString) {
      EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << text;
    } else if (want.typeId() == QMetaType::Double) {
      // -0.0 compares equal to 0.0, so the sign is checked separately.
      EXPECT_EQ(std::signbit(got.toDouble()), std::signbit(want.toDouble())) << text;
    } else if (want.typeId() == QMetaType::QDateTime) {
      // QDateTime equality compares instants. A value in local time and one in UTC could pass it,
      // so timeSpec is compared too.
      EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << text;
    }
  }
}

// Texts are kept as the UTF-8 bytes that came and made into strings when
// read: they must be refused exactly where decoding them at once refused them
// (broken, overlong and surrogate sequences, code points past U+10FFFF), and
// read back as the same string.
TEST(Codec, TextsKeptAsUtf8AreRefusedAndReadAsWhenDecodedAtOnce) {
  // Strings of 0 to 6 bytes are drawn at random from this set; bounded(7) yields 0 through 6, so
  // the empty text is drawn too.
  const char pieces[] = {'A',    '\x80', '\x8F', '\x90', '\x9F', '\xA0', '\xBB', '\xBD', '\xBE', '\xBF', '\xC0',
                         '\xC2', '\xDF', '\xE0', '\xED', '\xEF', '\xF0', '\xF4', '\xF5', '\xFF', '\x01', '\t'};
  // A fixed seed makes each run draw the same 40,000 strings, so a failure repeats.
  QRandomGenerator rng(20261215);
  int accepted = 0;
  for (int i = 0; i < 40000; ++i) {
    QByteArray text;
    for (int n = int(rng.bounded(7)); n > 0; --n)
      text.append(pieces[rng.bounded(int(sizeof pieces))]);
    QVariant value;
    QString valueError, cellError;
    // One path reads the bytes as a String value, the other as a WideString cell. Both text types
    // must follow the same UTF-8 rule.
    const bool asValue = parseWireValue(FieldType::String, text.constBegin(), text.constEnd(), &value, &valueError);
    RowSet::Cell cell;
    PlainBuffer<char> arena;
    const bool asCell =
        parseWireCell(FieldType::WideString, text.constBegin(), text.constEnd(), &cell, arena, &cellError);
    // Hex in the message shows the exact failing bytes, which may not print.
    ASSERT_EQ(asValue, asCell) << text.toHex().constData();
    // Taken exactly when Qt's decoding gives the bytes back, and with no
    // character XML forbids.
    const QString decoded = QString::fromUtf8(text);
    // Below 0x20 only tab, line feed and carriage return pass. At or above 0x20 everything below
    // 0xFFFE passes, including the surrogate halves of a valid astral character.
    const bool xml = std::all_of(decoded.begin(), decoded.end(), [](QChar c) {
      return c.unicode() >= 0x20 ? c.unicode() < 0xFFFE : c == u'\t' || c == u'\n' || c == u'\r';
    });
    // QString::fromUtf8 replaces invalid sequences with U+FFFD. So the bytes must be taken exactly
    // when re-encoding gives them back unchanged and no forbidden character is present.
    EXPECT_EQ(asValue, decoded.toUtf8() == text && xml) << text.toHex().constData();
    if (!asValue) {
      // Both paths refuse with the same message.
      EXPECT_EQ(valueError, cellError);
      continue;
    }
    ++accepted;
    EXPECT_EQ(RowSet::valueOf(cell, FieldType::WideString, arena.data()), value) << text.toHex().constData();
  }
  // This keeps the accepted side of the comparison from going untested when the drawn strings are
  // almost all invalid.
  EXPECT_GT(accepted, 1000); // both ways were tried
}

TEST(Codec, RequestsWithBadValuesAreRefusedBeforeTheServiceSeesThem) {
  // Each case's body is placed between this SOAP envelope head and the tail below.
  const QByteArray head =
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
  const QByteArray tail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  struct Case {
    QByteArray body;
    const char *error;
  } cases[] = {
      {"<NS1:AS_GetRecords xmlns:NS1=\"urn:Midas-IAppServer\"><ProviderName>dspConsulta</ProviderName>"
       "<CommandText>SELECT 1 FROM DUAL WHERE 1 = :N</CommandText><Params><Param name=\"N\" type=\"i4\">12abc</Param>"
       "</Params></NS1:AS_GetRecords>",
       "ORA-01722"},
      {"<NS1:AS_ApplyUpdates xmlns:NS1=\"urn:Midas-IAppServer\"><ProviderName>dspConsulta</ProviderName>"
       "<TableName>TBX</TableName><MaxErrors>-1</MaxErrors><Delta>" +
           packetWith("i4", "abc").replace("<ROW ", "<ROW RowState=\"4\" ") + "</Delta></NS1:AS_ApplyUpdates>",
       "ORA-01722"},
      {"<NS1:AS_ApplyUpdates xmlns:NS1=\"urn:Midas-IAppServer\"><ProviderName>dspConsulta</ProviderName>"
       "<TableName>TBX</TableName><MaxErrors>-1</MaxErrors><Delta>" +
           packetWith("blob", "%%%").replace("<ROW ", "<ROW RowState=\"4\" ") + "</Delta></NS1:AS_ApplyUpdates>",
       "conteúdo base64"},
      {"<NS1:AS_ApplyUpdates xmlns:NS1=\"urn:Midas-IAppServer\"><ProviderName>dspConsulta</ProviderName>"
       "<TableName>TBX</TableName><MaxErrors>-1</MaxErrors><Delta>" +
           packetWith("i4", "1").replace("<ROW ", "<ROW RowState=\"1\" ") + "</Delta></NS1:AS_ApplyUpdates>",
       "RowState"}, // an original row without its new values
      {"<NS1:AS_ApplyUpdates xmlns:NS1=\"urn:Midas-IAppServer\"><ProviderName>dspConsulta</ProviderName>"
       "<TableName>TBX</TableName><MaxErrors>-1</MaxErrors></NS1:AS_ApplyUpdates>",
       "Delta ausente"},
  };
  // decodeRequest must refuse every case, and its message must contain the case's text. Each body
  // fails at a different point: a parameter, a delta value, a lone original row, or a missing
  // Delta.
  for (const Case &c : cases) {
    SoapRequest req;
    QString err;
    EXPECT_FALSE(decodeRequest(head + c.body + tail, &req, &err)) << c.body.constData();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.error))) << err.toStdString();
  }
}

// The packet declares far more cells than its bytes could hold, since each absent field still
// costs a cell once read.
TEST(Codec, DeclaredSizesTheBytesCannotBackAreRefusedWithoutAllocating) {
  // 20,000 fields and rows that leave every one out: each "<ROW/>" would
  // otherwise cost 20,000 cells.
  QByteArray fields;
  // 20,000 string fields, each named F plus its index.
  for (int i = 0; i < 20000; ++i)
    fields += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"string\"/>";
  QByteArray rows;
  // 8,000 rows that give no field, alternating between a plain row and an insert's RowState.
  for (int i = 0; i < 8000; ++i)
    rows += i % 2 ? "<ROW RowState=\"4\"/>" : "<ROW/>";
  const QByteArray xml =
      "<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
  // 20,000 fields times 8,000 rows is 160,000,000 declared cells. This checks they exceed sixteen
  // times the packet's byte count, so the refusal below has a large margin.
  ASSERT_LT(qint64(xml.size()) * 2 * 8, qint64(20000) * 8000); // what the rows declare dwarfs the bytes
  DataPacket p;
  QString err;
  EXPECT_FALSE(parsePacketXml(xml.constData(), xml.constData() + xml.size(), &p, &err));
  // The refusal must come from the size limit, which the message names, and not from some other
  // error.
  EXPECT_TRUE(err.contains(QStringLiteral("limite"))) << err.toStdString();
  QByteArray delta = xml;
  // Every row is made an insert, so the delta reader meets the same declared size.
  delta.replace("<ROW/>", "<ROW RowState=\"4\"/>");
  PackedDelta d;
  EXPECT_FALSE(parseDeltaXml(delta.constData(), delta.constData() + delta.size(), &d, &err));
  // The refused delta holds nothing.
  EXPECT_TRUE(d.isEmpty());

  // The same rows over few fields are an ordinary answer.
  const QByteArray small = "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS>"
                           "</METADATA><ROWDATA>" +
                           rows + "</ROWDATA></DATAPACKET>";
  // The same 8,000 rows over one field make 8,000 cells, which the bytes easily back.
  ASSERT_TRUE(parsePacketXml(small.constData(), small.constData() + small.size(), &p, &err)) << err.toStdString();
  EXPECT_EQ(p.rows.size(), 8000);
}

TEST(Codec, NestingIsBoundedInThePacketAndInTheEnvelope) {
  // After PARAMS come 100,000 unknown elements that are never closed. The reader must stop at its
  // depth bound instead of following them.
  QByteArray deep = "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS>";
  for (int i = 0; i < 100000; ++i)
    deep += "<X>";
  DataPacket p;
  QString err;
  EXPECT_FALSE(parsePacketXml(deep.constData(), deep.constData() + deep.size(), &p, &err));
  EXPECT_TRUE(err.contains(QStringLiteral("aninhamento"))) << err.toStdString();

  // The same depth attack inside ProviderName of a SOAP request.
  QByteArray env = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                   "<NS1:AS_Execute xmlns:NS1=\"urn:Midas-IAppServer\"><ProviderName>";
  for (int i = 0; i < 100000; ++i)
    env += "<a>";
  SoapRequest req;
  EXPECT_FALSE(decodeRequest(env, &req, &err));
  EXPECT_TRUE(err.contains(QStringLiteral("aninhamento"))) << err.toStdString();
  // Moderate nesting of unknown elements is still skipped.
  QByteArray fine = "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS>"
                    "<PARAMS><P><Q/></P></PARAMS></METADATA><ROWDATA><ROW c0=\"1\"/></ROWDATA></DATAPACKET>";
  // Two levels of unknown elements under PARAMS are skipped, and the row after them is read.
  ASSERT_TRUE(parsePacketXml(fine.constData(), fine.constData() + fine.size(), &p, &err)) << err.toStdString();
  EXPECT_EQ(p.rows[0][0].toLongLong(), 1);
}

// A field's type is read by its exact name, as bytes or as a string alike.
TEST(Codec, FieldTypesAreReadByTheirExactName) {
  // Each type's name from fieldTypeName is fed back through both fieldTypeFromName overloads, one
  // taking a byte view and one taking a QString.
  for (const FieldType t : {FieldType::String, FieldType::WideString, FieldType::Integer, FieldType::LargeInt,
                            FieldType::Float, FieldType::Decimal, FieldType::Date, FieldType::Time,
                            FieldType::DateTime, FieldType::Timestamp, FieldType::Boolean, FieldType::Memo,
                            FieldType::Blob}) {
    const QString name = fieldTypeName(t);
    // Both outputs start as Blob. For the Blob case, a lookup that returned true without writing
    // its output would still pass.
    FieldType fromBytes = FieldType::Blob, fromString = FieldType::Blob;
    EXPECT_TRUE(fieldTypeFromName(QByteArrayView(name.toUtf8()), &fromBytes)) << name.toStdString();
    EXPECT_TRUE(fieldTypeFromName(name, &fromString)) << name.toStdString();
    EXPECT_EQ(fromBytes, t) << name.toStdString();
    EXPECT_EQ(fromString, t) << name.toStdString();
  }
  // Near misses: empty, upper case, surrounding blanks, truncated or lengthened names, a non-ASCII
  // last byte, and a trailing NUL. The three-byte "i4\0" checks the comparison uses the view's
  // length, not a C-string end.
  for (const QByteArray &near : {QByteArray(), QByteArray("I4"), QByteArray("i4 "), QByteArray(" i4"),
                                  QByteArray("string.un"), QByteArray("string.unii"), QByteArray("strin"),
                                  QByteArray("datetim\xC3\xA9"), QByteArray("i4\0", 3)}) {
    FieldType t;
    EXPECT_FALSE(fieldTypeFromName(QByteArrayView(near), &t)) << near.constData();
    EXPECT_FALSE(fieldTypeFromName(QString::fromUtf8(near), &t)) << near.constData();
  }
}

// Packets read one after another, as a client opening the same query again
// gets them: fields read once are not taken for those of a METADATA element
// that differs from them anywhere, and a damaged one is refused every time.
TEST(Codec, MetadataReadAgainIsReadAsAfresh) {
  // The base packet: ID as a required i4, NM as a string of width 20, a PARAMS element and one
  // row.
  const QByteArray base = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                          "<FIELD attrname=\"ID\" fieldtype=\"i4\" required=\"true\"/>"
                          "<FIELD attrname=\"NM\" fieldtype=\"string\" WIDTH=\"20\"/>"
                          "</FIELDS><PARAMS LCID=\"1046\"/></METADATA>"
                          "<ROWDATA><ROW c0=\"7\" c1=\"sete\"/></ROWDATA></DATAPACKET>";
  // with checks that the replaced piece is really in base, so no variant silently equals base.
  auto with = [&](const QByteArray &from, const QByteArray &to) {
    EXPECT_TRUE(base.contains(from)) << from.constData();
    return QByteArray(base).replace(from, to);
  };
  const struct {
    const char *what;
    QByteArray bytes;
    const char *fields; // "NAME:type:width", or the error's start
    // When read is false, fields holds the expected start of the error message, not a field list.
    bool read;
  } cases[] = {
      {"first", base, "ID:i4:0 NM:string:20", true},
      {"again", base, "ID:i4:0 NM:string:20", true},
      {"another width", with("\"20\"", "\"21\""), "ID:i4:0 NM:string:21", true},
      {"base after it", base, "ID:i4:0 NM:string:20", true},
      {"another name", with("\"NM\"", "\"NX\""), "ID:i4:0 NX:string:20", true},
      {"a blank more", with("<FIELDS>", "<FIELDS> "), "ID:i4:0 NM:string:20", true},
      {"a field less than its rows", with("<FIELD attrname=\"NM\" fieldtype=\"string\" WIDTH=\"20\"/>", ""),
       "coluna inexistente", false},
      {"an unknown type", with("\"i4\"", "\"i5\""), "tipo de campo desconhecido", false},
      {"base again", base, "ID:i4:0 NM:string:20", true},
      {"its end tag mismatched", with("</METADATA>", "</METADATX>"), "marcação desencontrada", false},
      {"cut inside it", base.left(base.indexOf("</METADATA>") + 5), "fim inesperado", false},
      {"its rows damaged", with("c0=\"7\"", "c0=\"7x\""), "ORA-01722", false},
      {"base at last", base, "ID:i4:0 NM:string:20", true},
  };
  // The order matters. Base alternates with its variants, so fields kept from the previous packet
  // would show up as a wrong list or a wrong refusal.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    DataPacket p;
    QString err;
    const bool ok = parsePacketXml(c.bytes.constData(), c.bytes.constData() + c.bytes.size(), &p, &err);
    ASSERT_EQ(ok, c.read) << err.toStdString();
    if (!ok) {
      EXPECT_TRUE(err.startsWith(QString::fromUtf8(c.fields))) << err.toStdString();
      continue;
    }
    QStringList seen;
    for (const FieldDef &f : p.fields)
      seen << QStringLiteral("%1:%2:%3").arg(f.name, fieldTypeName(f.type)).arg(f.size);
    EXPECT_EQ(seen.join(u' '), QString::fromUtf8(c.fields));
    // Only ID is marked required in base, and no variant touches that attribute.
    EXPECT_EQ(p.fields[0].required, p.fields[0].name == u"ID");
    // Every accepted variant still has its one row.
    ASSERT_EQ(p.rows.size(), 1);
  }
}

// The envelope's nesting is counted on its bytes: comments, CDATA, quoted
// values and empty elements open nothing; a document type is counted by the
// XML reader, whose entities may hold elements.
TEST(Codec, EnvelopeNestingCountsOnlyElementsThatStayOpen) {
  // Joins n copies of piece.
  auto repeat = [](const char *piece, int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i)
      out += piece;
    return out;
  };
  // The head opens Envelope, Body, the operation and ProviderName. The case text follows inside
  // ProviderName, and nothing is closed.
  const QByteArray head = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<SOAP-ENV:Body><NS1:AS_Execute xmlns:NS1=\"urn:Midas-IAppServer\"><ProviderName>";
  struct Case {
    const char *what;
    QByteArray inside;
    bool tooDeep;
  };
  // Sixty open elements pass and sixty-one do not. The other cases hold hundreds or thousands of
  // element-like pieces that must not count unless they stay open.
  const Case cases[] = {
      {"60 open elements", repeat("<a>", 60), false},
      {"61 open elements (64 with the envelope's)", repeat("<a>", 61), true},
      {"empty elements", repeat("<a/>", 500) + repeat("<b x=\"1\" />", 500), false},
      {"elements in a comment", "<!--" + repeat("<a>", 500) + "-->", false},
      {"elements in CDATA", "<![CDATA[" + repeat("<a>", 500) + "]]>", false},
      {"a '>' and a '/>' in quoted values", repeat("<a x=\"/>\" y='>'>", 61), true},
      {"closed elements", repeat("<a></a>", 5000), false},
      {"a processing instruction", "<?pi " + repeat("<a>", 500) + "?>", false},
      {"a document type's entity", "<!DOCTYPE x [<!ENTITY e \"" + repeat("<a>", 70) + repeat("</a>", 70) + "\">]>&e;", true},
  };
  // The request is unfinished in every case, so decodeRequest fails regardless. Only whether the
  // error names the nesting bound is checked.
  for (const Case &c : cases) {
    SoapRequest req;
    QString err;
    decodeRequest(head + c.inside, &req, &err);
    EXPECT_EQ(err.contains(QStringLiteral("aninhamento")), c.tooDeep) << c.what << ": " << err.toStdString();
  }
}

TEST(Codec, ValuesAtTheEdgesOfTheirTypesRoundTripExactly) {
  DataPacket p;
  // Seven fields, one per type under test.
  p.fields = {{QStringLiteral("T"), FieldType::Memo},   {QStringLiteral("I"), FieldType::LargeInt},
              {QStringLiteral("R"), FieldType::Float},  {QStringLiteral("D"), FieldType::Date},
              {QStringLiteral("H"), FieldType::Time},   {QStringLiteral("S"), FieldType::Timestamp},
              {QStringLiteral("B"), FieldType::Boolean}};
  // Quotes, markup characters, tab and CR LF must be escaped in attributes to survive XML
  // attribute normalisation. Astral and accented characters follow.
  const QString tricky = QStringLiteral("\"<>&'\t\n\r\n") + QString::fromUcs4(U"\U0001F600\U0001D11E ção");
  // Row 0 holds the lower edges, row 1 the upper edges and tricky text, and rows 2 and 3 hold
  // nulls, the int64 maximum, the smallest subnormal, infinity and a 4,000-character text.
  p.rows = {
      {QString(""), qlonglong(1) << 53, -0.0, QDate(1, 1, 1), QTime(0, 0, 0, 1),
       makeDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), true},
      {tricky, std::numeric_limits<qlonglong>::min(), 0.1 + 0.2, QDate(9999, 12, 31), QTime(23, 59, 59, 999),
       makeDateTime(QDate(1, 1, 1), QTime(0, 0)), false},
      {QVariant(), std::numeric_limits<qlonglong>::max(), 5e-324, QVariant(), QVariant(), QVariant(), QVariant()},
      {QString(4000, u'é'), -(qlonglong(1) << 53) - 1, std::numeric_limits<double>::infinity(), QVariant(), QVariant(),
       QVariant(), QVariant()},
  };
  DataPacket back;
  QString err;
  // The packet is written, then read back.
  ASSERT_TRUE(readDataPacketXml(writeDataPacketXml(p), &back, &err)) << err.toStdString();
  ASSERT_EQ(back.rows.size(), p.rows.size());
  for (int r = 0; r < p.rows.size(); ++r)
    for (int f = 0; f < p.fields.size(); ++f) {
      const QVariant &want = p.rows[r][f];
      const QVariant &got = back.rows[r][f];
      EXPECT_EQ(got.isNull(), want.isNull()) << r << "," << f;
      // Every cell must match, nulls included, and a null must not come back as an empty value or
      // the reverse.
      EXPECT_EQ(got, want) << r << "," << f;
    }
  // Equality alone cannot see the sign, since -0.0 == 0.0.
  EXPECT_TRUE(std::signbit(back.rows[0][2].toDouble())); // negative zero keeps its sign
  EXPECT_FALSE(back.rows[0][0].isNull());                // empty text is not null
}

// Numbers are written as the shortest text that reads back as the same
// double, in std::to_chars's form (fixed or with an exponent, whichever is
// shorter): amounts, round numbers, tiny and huge ones, and any bits at all.
TEST(Codec, NumbersAreWrittenAsTheirShortestText) {
  // Amounts, powers of ten near the switch between fixed and exponent forms, the smallest
  // subnormal, and the largest finite double.
  std::vector<double> values = {0.01,  -0.01, 0.1,   0.5,    1,     10,     100,   1e6,    1e7,    1e12,
                                1e13,  -1e13, 1e15,  1e16,   1e22,  1e-3,   1e-5,  5e-324, 0.1 + 0.2,
                                12345678901.23, 9999999999999.99, -9999999999999.99, 123456789012345.6,
                                1.7976931348623157e308};
  // Every multiple of 0.01 from -200 to 200.
  for (int n = -20000; n <= 20000; ++n)
    values.push_back(n / 100.0);
  // m times 10^p for p from -6 to 16, negated when p is odd. For example, p = -3 with m = 12 gives
  // -0.012.
  for (int p = -6; p <= 16; ++p)
    for (int m : {1, 2, 12, 120, 123, 999, 1001})
      values.push_back((p < 0 ? m / std::pow(10.0, -p) : m * std::pow(10.0, p)) * (p % 2 ? -1 : 1));
  QRandomGenerator rng(20261215);
  for (int i = 0; i < 20000; ++i) {
    // n is uniform over [-1e15, 1e15). From it come n/100, n/10, and n mod 1e11 as a whole number.
    const qint64 n = qint64(rng.generate64() % 2000000000000000ull) - 1000000000000000ll;
    values.push_back(n / 100.0);
    values.push_back(n / 10.0);
    values.push_back(double(n % 100000000000ll));
    double any = 0;
    // Random 64 bits reinterpreted as a double. Only finite values are kept, so NaN and infinity
    // never enter.
    const quint64 bits = rng.generate64();
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any))
      values.push_back(any);
  }
  DataPacket p;
  p.fields = {{QStringLiteral("R"), FieldType::Float}};
  for (double v : values)
    p.rows.append({v});
  QByteArray xml;
  // appendPacketXml writes rows in order, so the k-th c0 attribute belongs to values[k].
  appendPacketXml(xml, p);
  qsizetype at = 0;
  for (double v : values) {
    char want[64];
    *std::to_chars(want, want + sizeof want, v).ptr = 0;
    // When no attribute is found, indexOf returns -1 and at becomes 3. The next check catches that
    // case.
    at = xml.indexOf("c0=\"", at) + 4;
    ASSERT_GE(at, 4);
    const QByteArray got = xml.mid(at, xml.indexOf('"', at) - at);
    ASSERT_EQ(got.toStdString(), std::string(want)) << "for " << want;
  }
  DataPacket back;
  QString err;
  ASSERT_TRUE(readDataPacketXml(xml, &back, &err)) << err.toStdString();
  ASSERT_EQ(back.rows.size(), qsizetype(values.size()));
  for (size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(back.rows[qsizetype(i)][0].toDouble(), values[i]) << i;
}

// A decoded delta holds the rows it was sent, every value exactly, in a small
// multiple of its bytes, whatever its rows leave out: a row of 38 absent
// fields is 19 bytes on the wire and would be 1.3 KB as a row of values.
TEST(Codec, DeltasDecodeIntoASmallMultipleOfTheirBytes) {
  // n fields F0, F1 and so on of one type. Strings get width 20, other types 0.
  auto fieldsOf = [](FieldType t, int n) {
    QVector<FieldDef> f;
    for (int i = 0; i < n; ++i)
      f.append(FieldDef{QStringLiteral("F%1").arg(i), t, t == FieldType::String ? 20 : 0});
    return f;
  };
  // Builds a row of n values, value(i) giving field i.
  auto rowOf = [](int n, auto value) {
    QVector<QVariant> r;
    for (int i = 0; i < n; ++i)
      r.append(value(i));
    return r;
  };
  const QString tricky = QStringLiteral("\"<>&'\t\n") + QString::fromUcs4(U"\U0001F600 ção");
  struct Shape {
    const char *name;
    QVector<FieldDef> fields;
    std::function<DeltaRow(int)> row;
  };
  const QVector<FieldDef> mixed = {{QStringLiteral("T"), FieldType::Memo},
                                   {QStringLiteral("I"), FieldType::LargeInt},
                                   {QStringLiteral("R"), FieldType::Float},
                                   {QStringLiteral("D"), FieldType::Date},
                                   {QStringLiteral("H"), FieldType::Time},
                                   {QStringLiteral("S"), FieldType::Timestamp},
                                   {QStringLiteral("B"), FieldType::Boolean},
                                   {QStringLiteral("X"), FieldType::Blob},
                                   {QStringLiteral("N"), FieldType::Decimal, 0, 15, 2}};
  const Shape shapes[] = {
      {"inserts leaving all 38 fields out", fieldsOf(FieldType::WideString, 38),
       [](int) {
         // 38 null values, written as absent attributes. Each row is tiny on the wire but becomes
         // 38 values once decoded.
         return DeltaRow{DeltaRow::Insert, {}, QVector<QVariant>(38)};
       }},
      {"wide texts", fieldsOf(FieldType::Memo, 4),
       [&](int r) {
         return DeltaRow{DeltaRow::Insert, {}, rowOf(4, [&](int i) {
                           // Field i holds 50 × (i+1) copies of é, then the tricky text, then the
                           // row number.
                           return QVariant(QString(50 * (i + 1), u'é') + tricky + QString::number(r));
                         })};
       }},
      {"many small numbers", fieldsOf(FieldType::Integer, 30),
       [&](int r) {
         // Integers from 0 to 9, each written with one digit.
         return DeltaRow{DeltaRow::Insert, {}, rowOf(30, [&](int i) { return QVariant(qlonglong((r + i) % 10)); })};
       }},
      {"the shortest numbers of 8 bytes", fieldsOf(FieldType::Float, 20),
       [&](int) {
         return DeltaRow{DeltaRow::Insert, {}, rowOf(20, [](int) { return QVariant(1.0); })};
       }},
      {"empty texts", fieldsOf(FieldType::String, 12),
       [&](int) {
         return DeltaRow{DeltaRow::Insert, {}, rowOf(12, [](int) { return QVariant(QString("")); })};
       }},
      {"modify pairs changing one field", fieldsOf(FieldType::String, 10),
       [&](int r) {
         // The original row fills all ten fields. The new row sets only field r mod 10, and its
         // other nine values stay null.
         QVector<QVariant> old = rowOf(10, [&](int i) { return QVariant(QStringLiteral("v%1").arg(r * 10 + i)); });
         QVector<QVariant> now(10);
         now[r % 10] = QStringLiteral("novo");
         return DeltaRow{DeltaRow::Modify, old, now};
       }},
      {"deletes of every type at its edges", mixed,
       [&](int r) {
         // Three rows rotated over the 3,000 deletes: lower edges, upper edges with tricky text,
         // and a row of nulls except the int64 maximum.
         const QVector<QVariant> edges[] = {
             {QString(""), qlonglong(1) << 53, -0.0, QDate(1, 1, 1), QTime(0, 0, 0, 1),
              makeDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), true, QByteArray("\0\xff", 2), 12.25},
             {tricky, std::numeric_limits<qlonglong>::min(), 5e-324, QDate(9999, 12, 31), QTime(23, 59, 59, 999),
              makeDateTime(QDate(1, 1, 1), QTime(0, 0)), false, QByteArray("ab"), -3.5},
             {QVariant(), std::numeric_limits<qlonglong>::max(), QVariant(), QVariant(), QVariant(), QVariant(),
              QVariant(), QVariant(), QVariant()}};
         return DeltaRow{DeltaRow::Delete, edges[r % 3], {}};
       }},
  };
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.name);
    Delta sent;
    sent.fields = shape.fields;
    // 3,000 rows per shape.
    for (int r = 0; r < 3000; ++r)
      sent.rows.append(shape.row(r));
    QByteArray xml;
    appendDeltaXml(xml, sent);
    PackedDelta d;
    QString err;
    ASSERT_TRUE(parseDeltaXml(xml.constData(), xml.constData() + xml.size(), &d, &err)) << err.toStdString();
    // The decoded delta may hold at most four times the bytes of its XML, whatever the shape.
    EXPECT_LE(d.bytesHeld(), 4 * qint64(xml.size()));
    const Delta got = d.toDelta();
    EXPECT_EQ(got.fields, sent.fields);
    ASSERT_EQ(got.rows.size(), sent.rows.size());
    for (int r = 0; r < sent.rows.size(); ++r) {
      const DeltaRow &want = sent.rows[r], &have = got.rows[r];
      ASSERT_EQ(have.kind, want.kind) << r;
      // Original and new values are compared alike, size first, then each cell's null-ness, value
      // and, for doubles, its sign.
      for (auto [w, h] : {std::pair(&want.oldValues, &have.oldValues), std::pair(&want.newValues, &have.newValues)}) {
        ASSERT_EQ(h->size(), w->size()) << r;
        for (int f = 0; f < w->size(); ++f) {
          ASSERT_EQ((*h)[f].isNull(), (*w)[f].isNull()) << r << "," << f;
          ASSERT_EQ((*h)[f], (*w)[f]) << r << "," << f;
          if ((*w)[f].typeId() == QMetaType::Double) {
            ASSERT_EQ(std::signbit((*h)[f].toDouble()), std::signbit((*w)[f].toDouble())) << r << "," << f;
          }
        }
      }
    }
  }
}

// A large packet's rows are read by several threads: on the whole packet, cut
// short anywhere, or damaged, that reading accepts and refuses exactly what
// one pass does, and what it accepts holds the same rows.
TEST(Codec, RowsReadSideBySideAgreeWithOnePass) {
  DataPacket p;
  // Six fields of different types, so each row mixes the reader's value kinds.
  const std::pair<const char *, FieldType> defs[] = {{"ID", FieldType::LargeInt},      {"NOME", FieldType::String},
                                                     {"VALOR", FieldType::Decimal},    {"DIA", FieldType::Date},
                                                     {"MOMENTO", FieldType::DateTime}, {"ATIVO", FieldType::Boolean}};
  for (const auto &[name, type] : defs) {
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    p.fields << f;
  }
  // 400 rows: every ninth ID is null, and names carry quotes, markup and a newline. Milliseconds
  // run from 0 to 399.
  for (int r = 0; r < 400; ++r)
    p.rows.append({r % 9 == 0 ? QVariant() : QVariant(qlonglong(r) * 7919),
                   QStringLiteral("Ação \"%1\" <&> linha\n%1").arg(r), r * 0.1, QDate(2025, 1, 1).addDays(r),
                   makeDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, r % 1000)), r % 2 == 0});
  QByteArray xml;
  appendPacketXml(xml, p);

  struct Reading {
    bool ok;
    DataPacket packet;
    QString error;
  };
  auto read = [](const QByteArray &bytes, int threads) {
    // The split setting applies only to this read. It is reset right after, so later reads in this
    // test and elsewhere run in one pass.
    setPacketReaderSplit(threads, 1);
    Reading r;
    r.ok = parsePacketXml(bytes.constData(), bytes.constData() + bytes.size(), &r.packet, &r.error);
    setPacketReaderSplit(0, 0);
    return r;
  };
  // As the client reads an answer: runs of rows read while the rest arrives,
  // the message given a thousand bytes at a time.
  qsizetype readAhead = 0;
  // With keepUp, the runs are waited for as the bytes arrive (as on an idle
  // machine), so that how many rows were read ahead does not depend on how
  // the threads were scheduled.
  auto readAsItArrives = [&](const QByteArray &bytes, bool keepUp = false) {
    // Runs of 1,500 bytes are read ahead. The setting is reset after the read.
    setPrereadRunBytes(1500);
    Reading r;
    {
      // The prereader is fed growing prefixes of the one buffer. parsePacketXml then receives it
      // with the buffer's start, so it can take the rows already read.
      RowPrereader pre;
      for (qsizetype n = 1000; n < bytes.size(); n += 1000) {
        pre.advance(bytes.constData(), n);
        if (keepUp)
          pre.finish();
      }
      pre.advance(bytes.constData(), bytes.size());
      pre.finish();
      // Kept before the parse, so the check at 1042 counts only rows read while bytes were still
      // arriving.
      readAhead = pre.rowsRead();
      r.ok = parsePacketXml(bytes.constData(), bytes.constData() + bytes.size(), &r.packet, &r.error, nullptr, &pre,
                            bytes.constData());
    }
    setPrereadRunBytes(0);
    return r;
  };
  // Reads the bytes three ways: one thread, four threads, and as they arrive. All three must agree
  // on acceptance, and on accepted rows cell for cell.
  auto agree = [&](const QByteArray &bytes, const std::string &what) {
    const Reading one = read(bytes, 1), four = read(bytes, 4), ahead = readAsItArrives(bytes);
    ASSERT_EQ(one.ok, four.ok) << what << ": " << one.error.toStdString() << " / " << four.error.toStdString();
    ASSERT_EQ(one.ok, ahead.ok) << what << ": " << one.error.toStdString() << " / " << ahead.error.toStdString();
    if (!one.ok) {
      // On refusal only the presence of an error is required, not the same wording.
      EXPECT_FALSE(four.error.isEmpty()) << what;
      EXPECT_FALSE(ahead.error.isEmpty()) << what;
      return;
    }
    ASSERT_EQ(one.packet.rows.size(), four.packet.rows.size()) << what;
    EXPECT_TRUE(one.packet.rows.cells() == four.packet.rows.cells()) << what;
    ASSERT_EQ(one.packet.rows.size(), ahead.packet.rows.size()) << what;
    EXPECT_TRUE(one.packet.rows.cells() == ahead.packet.rows.cells()) << what;
  };

  // The intact packet: four threads must read all 400 rows, and the last row's name must survive
  // escaping.
  const Reading whole = read(xml, 4);
  ASSERT_TRUE(whole.ok) << whole.error.toStdString();
  ASSERT_EQ(whole.packet.rows.size(), 400);
  EXPECT_EQ(whole.packet.rows[399][1].toString(), QStringLiteral("Ação \"399\" <&> linha\n399"));
  EXPECT_TRUE(whole.packet.rows.cells() == read(xml, 1).packet.rows.cells());
  EXPECT_TRUE(whole.packet.rows.cells() == readAsItArrives(xml).packet.rows.cells());
  EXPECT_TRUE(whole.packet.rows.cells() == readAsItArrives(xml, true).packet.rows.cells());
  // More than 300 of the 400 rows must have been read before the last byte arrived, with keepUp.
  EXPECT_GT(readAhead, 300); // most rows were read before the last byte

  // Prefixes every 997 bytes, starting with the empty one. Most cut through a row or a tag.
  for (qsizetype cut = 0; cut < xml.size(); cut += 997)
    agree(xml.left(cut), "cut at " + std::to_string(cut));
  QRandomGenerator rng(20261214);
  for (int i = 0; i < 1500; ++i) {
    QByteArray a = xml;
    const int pos = int(rng.bounded(int(a.size())));
    // Each copy gets one of four changes at a random place: a byte overwritten, up to 40 bytes
    // removed, a byte inserted, or a comment or stray end tag inserted.
    switch (rng.bounded(4)) {
    case 0:
      a[pos] = char(rng.bounded(256));
      break;
    case 1:
      a.remove(pos, 1 + int(rng.bounded(40)));
      break;
    case 2:
      a.insert(pos, char(rng.bounded(256)));
      break;
    default: // the forms read in one pass only, anywhere among the rows
      a.insert(pos, rng.bounded(2) ? QByteArray("<!-- x -->") : QByteArray("</ROW>"));
      break;
    }
    // Each mutated copy must be accepted or refused alike by all three readings.
    agree(a, "mutation " + std::to_string(i));
  }
}

// Rows that leave their fields out cost a cell each all the same once read:
// an answer may make no more cells than its bytes justify, however it is
// read (in one pass, by several threads, or in runs as it arrives).
TEST(Codec, AnAnswersCellsAreBoundedByItsBytesOnEveryReading) {
  // The head declares fields string fields C0, C1 and so on, each of width 5, and opens ROWDATA.
  const auto headOf = [](int fields) {
    QByteArray head = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int f = 0; f < fields; ++f)
      head += "<FIELD attrname=\"C" + QByteArray::number(f) + "\" fieldtype=\"string\" WIDTH=\"5\"/>";
    return head + "</FIELDS></METADATA><ROWDATA>";
  };
  // A row giving the first given fields the value "a". The remaining fields are left out.
  const auto rowOf = [](int given) {
    QByteArray row = "<ROW";
    for (int f = 0; f < given; ++f)
      row += " C" + QByteArray::number(f) + "=\"a\"";
    return row + "/>";
  };
  const struct {
    const char *what;
    int fields;
    QByteArray row;
    qint64 rows; // past the floor of small answers, 4,194,304 cells
    bool ok;
  } cases[] = {
      {"rows that leave every field out", 12, "<ROW/>", 360000, false},
      {"rows that give every field", 12, rowOf(12), 360000, true},
      // A table of 40 columns, 30 of them empty: more cells than half its bytes.
      {"rows of 40 fields, 10 given", 40, rowOf(10), 110000, true},
  };
  // 12 empty rows times 360,000 is 4,320,000 cells from about 2.2 MB and is refused. Full rows are
  // over 30 MB and pass. 40 fields times 110,000 is 4,400,000 cells from about 8.4 MB, which is
  // accepted.
  for (const auto &c : cases) {
    const qint64 rows = c.rows;
    // QByteArray::repeated gives the row count exactly, with no loop of appends.
    const QByteArray xml = headOf(c.fields) + c.row.repeated(rows) + "</ROWDATA></DATAPACKET>";
    const struct {
      const char *how;
      int threads;      // side by side, or 0
      qsizetype runs;   // read ahead in runs of these bytes, or 0
    } readings[] = {{"in one pass", 1, 0}, {"by four threads", 4, 0}, {"as it arrives", 1, 64 * 1024}};
    for (const auto &r : readings) {
      SCOPED_TRACE(std::string(c.what) + ", " + r.how);
      setPacketReaderSplit(r.threads, 1);
      setPrereadRunBytes(r.runs);
      DataPacket p;
      QString err;
      bool ok;
      {
        RowPrereader pre;
        // In run mode, every run-sized prefix is handed over and then the whole buffer, before
        // parsing starts.
        if (r.runs) {
          for (qsizetype n = r.runs; n < xml.size(); n += r.runs)
            pre.advance(xml.constData(), n);
          pre.advance(xml.constData(), xml.size());
        }
        // The prereader is passed only when reading in runs. The other readings get nullptr and
        // read the rows themselves.
        ok = parsePacketXml(xml.constData(), xml.constData() + xml.size(), &p, &err, nullptr, r.runs ? &pre : nullptr,
                            xml.constData());
      }
      // Both settings go back to their defaults before the checks, so a failed expectation cannot
      // leave them set for the next reading.
      setPacketReaderSplit(0, 0);
      setPrereadRunBytes(0);
      EXPECT_EQ(ok, c.ok) << err.toStdString();
      if (c.ok) {
        EXPECT_EQ(p.rows.size(), rows);
      } else {
        // A refusal must come from the cell limit, and the same limit must hold on all three
        // readings.
        EXPECT_TRUE(err.contains(QStringLiteral("limite"))) << err.toStdString();
      }
    }
  }
}
