// The service every road reaches: each request is a transaction of its own,
// and the log tells what happened without ever holding a value.
#include "engine/SqlParser.h"
#include "support/TestDb.h"

#include <QMap>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>

namespace {

// Builds a request against the provider every test here uses. Other fields keep their defaults, so
// a test that needs parameters sets them on the returned copy, as the insert with :NM does.
SoapRequest request(SoapOperation op, const QString &sql) {
  SoapRequest r;
  r.operation = op;
  r.provider = QStringLiteral("dspConsulta");
  r.commandText = sql;
  return r;
}

class AppServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service's log is pointed at this fixture's list before any call, so each test sees only
    // the lines its own requests produced.
    db.service().log = [this](const QString &l) { log << l; };
    // ID is a NUMBER(5) primary key and NM is a VARCHAR2(8). The error cases below lean on this: a
    // second 7 breaks the key, 86420975 has eight digits, and names over eight characters overflow
    // NM.
    db.engine().execute(QStringLiteral(
        "CREATE TABLE VAZORO.TBX (ID NUMBER(5) NOT NULL, NM VARCHAR2(8), CONSTRAINT PK_TBX PRIMARY KEY (ID))"));
  }
  SoapResponse call(SoapOperation op, const QString &sql) { return db.service().call(request(op, sql)); }
  // A second Engine on the same file counts only committed rows. An insert left inside an open
  // transaction would not be counted here.
  int countThroughAnotherConnection() {
    Engine other;
    other.open(db.dbPath());
    return other.query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBX")).rows[0][0].toInt();
  }
  TestDb db{false};
  QStringList log;
};

TEST_F(AppServiceTest, NoRequestCanOpenATransactionThatOutlivesIt) {
  // Each text either opens a transaction or savepoint or is a PL/SQL block. Every one must fault
  // with an ORA- code under both operations.
  const char *refused[] = {
      "BEGIN",
      "BEGIN TRANSACTION",
      "begin work",
      "SAVEPOINT A",
      "ROLLBACK TO SAVEPOINT A",
      "ROLLBACK TO A",
      "SET TRANSACTION READ WRITE",
      "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE",
      "DECLARE X NUMBER; BEGIN NULL; END;",
      "BEGIN INSERT INTO VAZORO.TBX (ID) VALUES (9); END;",
  };
  for (const char *sql : refused)
    for (const SoapOperation op : {SoapOperation::Execute, SoapOperation::GetRecords}) {
      const SoapResponse r = call(op, QString::fromLatin1(sql));
      EXPECT_TRUE(r.fault) << sql;
      EXPECT_TRUE(r.faultString.startsWith(QStringLiteral("ORA-"))) << sql << ": " << r.faultString.toStdString();
      // sqlite3_get_autocommit is nonzero only while no transaction is open on that handle, so
      // this shows the refused text left nothing open.
      EXPECT_TRUE(sqlite3_get_autocommit(db.engine().handle())) << sql;
    }

  // A client's acknowledged insert stays, whatever another sends after it.
  ASSERT_FALSE(call(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID, NM) VALUES (1, 'um')")).fault);
  // These texts are accepted but find nothing to end, because the insert before them was committed
  // by its own request. The count of 1 through another connection shows it stayed.
  for (const char *harmless : {"ROLLBACK", "ROLLBACK WORK", "COMMIT", "COMMIT WORK"}) {
    const SoapResponse r = call(SoapOperation::Execute, QString::fromLatin1(harmless));
    EXPECT_FALSE(r.fault) << harmless << ": " << r.faultString.toStdString();
    EXPECT_TRUE(sqlite3_get_autocommit(db.engine().handle())) << harmless;
  }
  EXPECT_EQ(countThroughAnotherConnection(), 1);

  // A statement failing halfway leaves nothing open either, and a later one
  // from another client is seen by a third at once.
  EXPECT_TRUE(call(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID) SELECT 2 FROM DUAL UNION ALL "
                                                          "SELECT 1 FROM DUAL"))
                  .fault);
  // The union's second row repeats ID 1 and breaks the key after ID 2 was produced. Only ID 3,
  // inserted next, joins ID 1, so the count is 2 and ID 2 did not survive the failure.
  EXPECT_TRUE(sqlite3_get_autocommit(db.engine().handle()));
  ASSERT_FALSE(call(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID) VALUES (3)")).fault);
  EXPECT_EQ(countThroughAnotherConnection(), 2);
}

TEST_F(AppServiceTest, TheLogHoldsNoValueAndOneShortLinePerRequest) {
  ASSERT_FALSE(
      call(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID, NM) VALUES (7, 'sete')")).fault);
  // The statement text is over 2 MB, yet the checks below still require its log line to stay under
  // 600 characters.
  const QString bigName = QStringLiteral("N").repeated(2 * 1024 * 1024);
  const struct {
    QString sql;
    // A fragment of the statement's literal that the log line must not contain. The code is the
    // prefix expected both in faultString and after "error=" in the log.
    const char *secret; // must not appear in the log
    const char *code;
  } cases[] = {
      {QStringLiteral("UPDATE VAZORO.TBX SET NM = 'Zk9+QmFzZTY0PT0=' WHERE NADA = 1"), "Zk9+QmFzZTY0", "ORA-00904"},
      {QStringLiteral("UPDATE VAZORO.TBX SET NM = 'c1fr4d0longo' WHERE ID = 7"), "c1fr4d0", "ORA-12899"},
      {QStringLiteral("UPDATE VAZORO.TBX SET NM = 'a''b''segr3d0x' WHERE ID = 7"), "segr3d0", "ORA-12899"},
      {QStringLiteral("INSERT INTO VAZORO.TBX (ID, NM) VALUES (7, 'dup7s3gr')"), "dup7s3gr", "ORA-00001"},
      {QStringLiteral("INSERT INTO VAZORO.TBX (ID, NM) VALUES (86420975, 'x')"), "86420975", "ORA-01438"},
      {QStringLiteral("SELECT * FROM VAZORO.TBX WHERE NM = 'n4ofech4"), "n4ofech4", "ORA-01756"},
      {QStringLiteral("SELECT * FROM VAZORO.TBX WHERE NM = 'v4lorx' xx yy"), "v4lorx", "ORA-00933"},
      {QStringLiteral("SELECT * FROM VAZORO.TBX WHERE NM = '") + bigName + QStringLiteral("' AND NADA = 1"), "NNNN",
       "ORA-00904"},
      {QStringLiteral("SELECT * FROM VAZORO.TBNADA\nWHERE NM = 'linha\nnova'"), "nova", "ORA-00942"},
  };
  for (const auto &c : cases) {
    log.clear();
    const SoapResponse r = call(SoapOperation::Execute, c.sql);
    ASSERT_TRUE(r.fault) << c.code;
    EXPECT_TRUE(r.faultString.startsWith(QString::fromLatin1(c.code))) << r.faultString.toStdString();
    // Exactly one line per request, failures included. On a mismatch the joined lines are cut to
    // 300 characters to keep the message readable.
    ASSERT_EQ(log.size(), 1) << c.code << ": " << log.join(u'|').left(300).toStdString();
    const QString &line = log.first();
    EXPECT_TRUE(line.contains(QStringLiteral("error=") + QString::fromLatin1(c.code))) << line.toStdString();
    EXPECT_FALSE(line.contains(QString::fromLatin1(c.secret))) << line.toStdString();
    // The last case puts a line break inside the literal and between clauses, and the logged line
    // must still be a single line.
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_LT(line.size(), 600) << c.code;
  }
}

// A text refused for what its compile grew to says in the log how far it
// was let grow, the number written out (the engine's own words), while the
// statement's values stay out.
TEST_F(AppServiceTest, ACompileRefusedForItsMemoryIsLoggedWithItsBound) {
  // Each of the nine rounds wraps the previous query and quadruples C, so the six-character
  // literal would reach 6 × 4^9 = 1,572,864 characters. The nesting is what makes the compile
  // grow.
  QString q = QStringLiteral("SELECT 'cr3sc3' AS C FROM DUAL");
  for (int i = 0; i < 9; ++i)
    q = QStringLiteral("SELECT C || C || C || C AS C FROM (%1)").arg(q);
  q = QStringLiteral("SELECT LENGTH(C) AS N FROM (%1)").arg(q);
  // The Stop marks this as a client's statement, whose compile is bounded. It is cleared right
  // after the call so later statements on this engine run without it.
  Engine::Stop stop; // a client's statement: its compile is bounded
  db.engine().setStop(&stop);
  const SoapResponse r = call(SoapOperation::GetRecords, q);
  db.engine().setStop(nullptr);
  ASSERT_TRUE(r.fault);
  EXPECT_TRUE(r.faultString.startsWith(QStringLiteral("ORA-04031"))) << r.faultString.toStdString();
  ASSERT_EQ(log.size(), 1);
  // The bound appears written out next to the code, while the check below keeps the literal out of
  // the line.
  EXPECT_TRUE(log.first().contains(QStringLiteral("error=ORA-04031 detail: its compile grew past 4 MB")))
      << log.first().toStdString();
  EXPECT_FALSE(log.first().contains(QStringLiteral("cr3sc3")));
}

// A delta's text holding a character XML forbids, raw or as a reference, is
// that row's error and nothing of the row is stored, as for any failing row;
// and a text stored with one by other means still comes in an answer any XML
// reader takes, the client's too.
TEST_F(AppServiceTest, ACharacterXmlForbidsIsItsRowsErrorAndNeverInAnAnswer) {
  ASSERT_FALSE(
      call(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID, NM) VALUES (9, 'nove')")).fault);
  // Builds the ApplyUpdates envelope by hand, so the delta's attribute text is exactly the given
  // bytes. The answer then goes through encodeResponse and decodeResponse, as a client would
  // receive it.
  auto apply = [&](int maxErrors, const QByteArray &rows) {
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><NS1:AS_ApplyUpdates "
        "xmlns:NS1=\"urn:Midas-IAppServer\"><ProviderName>dspConsulta</ProviderName><TableName>TBX</TableName>"
        "<MaxErrors>" +
        QByteArray::number(maxErrors) +
        "</MaxErrors><Delta><DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"NM\" fieldtype=\"string\" WIDTH=\"8\"/></FIELDS></METADATA><ROWDATA>" +
        rows + "</ROWDATA></DATAPACKET></Delta></NS1:AS_ApplyUpdates></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    SoapRequest req;
    QString error;
    EXPECT_TRUE(decodeRequest(body, &req, &error)) << error.toStdString();
    SoapResponse answer;
    EXPECT_TRUE(decodeResponse(encodeResponse(SoapOperation::ApplyUpdates, db.service().call(req)),
                               SoapOperation::ApplyUpdates, &answer, &error))
        << error.toStdString();
    return answer.apply;
  };
  auto read = [&] {
    const QByteArray xml =
        encodeResponse(SoapOperation::GetRecords,
                       call(SoapOperation::GetRecords, QStringLiteral("SELECT ID, NM FROM VAZORO.TBX ORDER BY ID")));
    // The stream is walked to its end before decoding, so a character XML forbids anywhere in the
    // output shows up as a reader error.
    QXmlStreamReader r(xml);
    while (!r.atEnd())
      r.readNext();
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    SoapResponse answer;
    QString error;
    EXPECT_TRUE(decodeResponse(xml, SoapOperation::GetRecords, &answer, &error)) << error.toStdString();
    // Keyed by ID, so the comparison ignores row order and compares NM as decoded.
    QMap<qlonglong, QString> rows;
    for (qsizetype i = 0; i < answer.packet.rows.size(); ++i)
      rows[answer.packet.rows[i][0].toLongLong()] = answer.packet.rows[i][1].toString();
    return rows;
  };

  const QByteArray shapes[] = {"a\xEF\xBF\xBE", "\xEF\xBF\xBF", "&#xFFFE;", "&#65535;", "&#xfffe;", "a&#x1;", "\x02"};
  // Each shape becomes one insert row, with IDs 10 to 16, after a good row with ID 1.
  QByteArray rows = "<ROW RowState=\"4\" c0=\"1\" c1=\"um\"/>";
  int id = 10;
  for (const QByteArray &shape : shapes)
    rows += "<ROW RowState=\"4\" c0=\"" + QByteArray::number(id++) + "\" c1=\"" + shape + "\"/>";
  // The RowState 8 row is the modification counted among the refused. The last row, with ID 2,
  // carries characters XML allows and is expected stored.
  rows += "<ROW RowState=\"1\" c0=\"9\" c1=\"nove\"/><ROW RowState=\"8\" c1=\"&#xFFFF;\"/>"
          "<ROW RowState=\"4\" c0=\"2\" c1=\"\xEF\xBF\xBD&#x10000;\"/>";
  const ApplyResult applied = apply(-1, rows);
  // Seven shapes plus the modification make 8. With MaxErrors -1, these errors do not take back
  // rows 1 and 2, as the expected read shows.
  const int refused = int(std::size(shapes)) + 1; // and the modification
  EXPECT_EQ(applied.errorCount, refused);
  ASSERT_EQ(applied.errors.size(), refused);
  for (int i = 0; i < refused; ++i) {
    EXPECT_EQ(applied.errors[i].row, i + 1);
    EXPECT_EQ(applied.errors[i].message, QStringLiteral("caractere não permitido em XML no campo NM"));
  }
  const QString fffd = QString(QChar(0xFFFD));
  QMap<qlonglong, QString> want{
      {1, QStringLiteral("um")}, {2, fffd + QString::fromUcs4(U"\U00010000")}, {9, QStringLiteral("nove")}};
  EXPECT_EQ(read(), want);

  // Past MaxErrors such a row takes the good ones back with it.
  const ApplyResult none =
      apply(0, "<ROW RowState=\"4\" c0=\"3\" c1=\"tres\"/><ROW RowState=\"4\" c0=\"4\" c1=\"&#xFFFE;\"/>");
  // With MaxErrors 0, the one refused row takes the good row 3 back with it, so the read below
  // still has no ID 3.
  EXPECT_EQ(none.errorCount, 1);
  EXPECT_EQ(read(), want);

  // Stored by other means: the answer carries U+FFFD in their place and
  // leaves the control character out.
  SoapRequest insert =
      request(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID, NM) VALUES (5, :NM)"));
  // A parameter bypasses the delta's check and stores U+FFFE, U+FFFF and U+0001. The read must
  // show "x" followed by two U+FFFD, with the control character dropped.
  insert.params = {
      {QStringLiteral("NM"), FieldType::String, QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(1)}};
  ASSERT_FALSE(db.service().call(insert).fault);
  want[5] = QStringLiteral("x") + fffd + fffd;
  EXPECT_EQ(read(), want);
}

// Per the cases below: strings, including an unterminated one, become ?. So do numbers, while a
// leading minus stays. Double-quoted names, :parameters and names like TB1 and C2 are kept. A line
// comment loses its text but keeps its line break. A block comment becomes a single blank.
TEST(WithoutLiterals, ValuesBecomeQuestionMarksAndNamesStay) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"UPDATE T SET SN_ACESSO = 'x''y' WHERE CD = 12", "UPDATE T SET SN_ACESSO = ? WHERE CD = ?"},
      {"SELECT \"it's\", TB1.C2 FROM TB1 WHERE V = -1.5e3", "SELECT \"it's\", TB1.C2 FROM TB1 WHERE V = -?"},
      {"SELECT .5, X FROM DUAL -- 'segredo'\nWHERE A = :P1", "SELECT ?, X FROM DUAL \nWHERE A = :P1"},
      {"SELECT /* 'segredo' */ 1 FROM DUAL", "SELECT   ? FROM DUAL"},
      {"WHERE NM = 'aberto ate o fim", "WHERE NM = ?"},
      {"near \"'x\": syntax error [UPDATE T SET A='1' WHERE", "near \"'x\": syntax error [UPDATE T SET A=? WHERE"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(withoutLiterals(QString::fromLatin1(c.in)).toStdString(), c.out);
}

} // namespace
