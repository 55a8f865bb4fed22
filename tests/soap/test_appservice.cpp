// The service every road reaches: each request is a transaction of its own,
// and the log tells what happened without ever holding a value.
#include "engine/SqlParser.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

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
    db.service().log = [this](const QString &l) { log << l; };
    db.engine().execute(QStringLiteral(
        "CREATE TABLE VAZORO.TBX (ID NUMBER(5) NOT NULL, NM VARCHAR2(8), CONSTRAINT PK_TBX PRIMARY KEY (ID))"));
  }
  SoapResponse call(SoapOperation op, const QString &sql) { return db.service().call(request(op, sql)); }
  int countThroughAnotherConnection() {
    Engine other;
    other.open(db.dbPath());
    return other.query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBX")).rows[0][0].toInt();
  }
  TestDb db{false};
  QStringList log;
};

TEST_F(AppServiceTest, NoRequestCanOpenATransactionThatOutlivesIt) {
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
      EXPECT_TRUE(sqlite3_get_autocommit(db.engine().handle())) << sql;
    }

  // A client's acknowledged insert stays, whatever another sends after it.
  ASSERT_FALSE(call(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID, NM) VALUES (1, 'um')")).fault);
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
  EXPECT_TRUE(sqlite3_get_autocommit(db.engine().handle()));
  ASSERT_FALSE(call(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID) VALUES (3)")).fault);
  EXPECT_EQ(countThroughAnotherConnection(), 2);
}

TEST_F(AppServiceTest, TheLogHoldsNoValueAndOneShortLinePerRequest) {
  ASSERT_FALSE(
      call(SoapOperation::Execute, QStringLiteral("INSERT INTO VAZORO.TBX (ID, NM) VALUES (7, 'sete')")).fault);
  const QString bigName = QStringLiteral("N").repeated(2 * 1024 * 1024);
  const struct {
    QString sql;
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
    ASSERT_EQ(log.size(), 1) << c.code << ": " << log.join(u'|').left(300).toStdString();
    const QString &line = log.first();
    EXPECT_TRUE(line.contains(QStringLiteral("error=") + QString::fromLatin1(c.code))) << line.toStdString();
    EXPECT_FALSE(line.contains(QString::fromLatin1(c.secret))) << line.toStdString();
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_LT(line.size(), 600) << c.code;
  }
}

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
