// The engine answers the client's Oracle SQL as the authority's server would:
// one row per construct, with the value and the type Oracle gives.
#include "engine/SqlParser.h"
#include "engine/SqlTranslator.h"
#include "support/TestDb.h"
#include "support/ThreadCpu.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Expected date-times go through makeDateTime; hour, minute and second default to 0, which gives
// midnight.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return makeDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Each test gets a fresh database with TBT and TBF. For ID 1 to 4, QT is 3, 1, NULL, NULL and VL
// is 10.5, NULL, 7.25, NULL. CNPJ is 13 characters in CHAR(14) for ID 1 and 14 characters for ID
// 2. TBF rows 1 and 2 point at ID 1 and row 3 at ID 3, so IDs 2 and 4 have no file.
class SqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TBT is created and filled before TBF because TBF's foreign key needs the parent rows.
    for (
        const char *sql : {
            "CREATE TABLE VAZORO.TBT (ID NUMBER(10) NOT NULL, NOME VARCHAR2(15), CNPJ CHAR(14), DT DATE, "
            "VL NUMBER(15,2), QT NUMBER(5), CONSTRAINT PK_TBT PRIMARY KEY (ID))",
            "CREATE TABLE VAZORO.TBF (ID_F NUMBER(5) NOT NULL, ID_T NUMBER(10), ARQ BLOB, "
            "CONSTRAINT PK_TBF PRIMARY KEY (ID_F), CONSTRAINT FK_TBF_TBT FOREIGN KEY (ID_T) REFERENCES VAZORO.TBT (ID))",
            "INSERT INTO VAZORO.TBT VALUES (1, 'ana', '1234567890123', TO_DATE('14/03/2025 10:15:00', 'dd/mm/yyyy hh24:mi:ss'), 10.5, 3)",
            "INSERT INTO VAZORO.TBT VALUES (2, 'bruno', '12345678901234', TO_DATE('01/01/2025', 'dd/mm/yyyy'), NULL, 1)",
            "INSERT INTO VAZORO.TBT (ID, NOME, VL) VALUES (3, 'Carla', 7.25)",
            "INSERT INTO VAZORO.TBT (ID) VALUES (4)",
            "INSERT INTO VAZORO.TBF (ID_F, ID_T) VALUES (1, 1)",
            "INSERT INTO VAZORO.TBF (ID_F, ID_T) VALUES (2, 1)",
            "INSERT INTO VAZORO.TBF (ID_F, ID_T) VALUES (3, 3)",
        })
      db.engine().execute(QString::fromUtf8(sql));
  }
  DataPacket q(const QString &sql) { return db.engine().query(sql); }
  TestDb db{false};
};

// One single-column case: its text, the first row's value, and the field type Oracle would report.
struct ValueCase {
  const char *sql;
  QVariant expected; // null QVariant: SQL NULL
  FieldType type;
};
} // namespace

// Each construct must give one column R of the stated type, with the stated value in the first
// row. Worked: TRUNC(DT) - DT for ID 1 at 10:15 is -615/1440 days, about -0.427. DT - 0.5 goes
// back twelve hours to 22:15 the day before. ADD_MONTHS from a 31st lands on the last day of a
// shorter month. ROUND(1.005, 2) must give 1.01, although 1.005 has no exact binary double.
TEST_F(SqlTest, ConstructsGiveOraclesValueAndType) {
  // More worked cases. TO_CHAR(0.5) has no leading zero, and TO_CHAR(7, '000') a leading blank for
  // the sign. CAST(12.6 AS INTEGER) rounds to 13. SUBSTR('abc', 5) starts past the end, so it is
  // NULL. INSTR from -1 searches backward and finds the b at 5. NOT IN (1, NULL) matches nothing,
  // because a comparison with NULL is unknown. MINUS of IDs 1 to 4 and 1, 1, 3 leaves 2 and 4.
  const ValueCase cases[] = {
      // '' is NULL; || skips NULL; DECODE matches NULL with NULL.
      {"SELECT CASE WHEN '' IS NULL THEN 1 ELSE 0 END AS R FROM DUAL", 1.0, FieldType::Float},
      {"SELECT LENGTH('') AS R FROM DUAL", QVariant(), FieldType::Float},
      {"SELECT 'a'||NULL AS R FROM DUAL", QStringLiteral("a"), FieldType::String},
      {"SELECT NULL||'' AS R FROM DUAL", QVariant(), FieldType::String},
      {"SELECT 'n'||ID||'-'||VL AS R FROM TBT WHERE ID = 1", QStringLiteral("n1-10.5"), FieldType::String},
      {"SELECT DECODE(NULL,NULL,'x','y') AS R FROM DUAL", QStringLiteral("x"), FieldType::String},
      {"SELECT DECODE(ID,1,'um',2,'dois') AS R FROM TBT WHERE ID = 2", QStringLiteral("dois"), FieldType::String},
      {"SELECT DECODE(ID,1,'um',2,'dois') AS R FROM TBT WHERE ID = 3", QVariant(), FieldType::String},
      {"SELECT DECODE(ID,1,'um','outro') AS R FROM TBT WHERE ID = 3", QStringLiteral("outro"), FieldType::String},
      {"SELECT NVL(NOME,'-') AS R FROM TBT WHERE ID = 4", QStringLiteral("-"), FieldType::String},
      {"SELECT COALESCE(NULL, NOME, 'c') AS R FROM TBT WHERE ID = 4", QStringLiteral("c"), FieldType::String},
      {"SELECT CASE WHEN ID = 1 THEN 'um' ELSE 'outro' END AS R FROM TBT WHERE ID = 2", QStringLiteral("outro"),
       FieldType::String},
      // Dates: arithmetic in days, TRUNC to midnight, implicit conversion.
      {"SELECT TRUNC(DT) - DT AS R FROM TBT WHERE ID = 1", -(10 * 60 + 15) / 1440.0, FieldType::Float},
      {"SELECT DT - TO_DATE('01/03/2025','dd/mm/yyyy') AS R FROM TBT WHERE ID = 1", 13 + (10 * 60 + 15) / 1440.0,
       FieldType::Float},
      {"SELECT TRUNC(DT) AS R FROM TBT WHERE ID = 1", at(2025, 3, 14), FieldType::DateTime},
      {"SELECT DT + 1 AS R FROM TBT WHERE ID = 1", at(2025, 3, 15, 10, 15), FieldType::DateTime},
      {"SELECT DT - 0.5 AS R FROM TBT WHERE ID = 1", at(2025, 3, 13, 22, 15), FieldType::DateTime},
      {"SELECT SYSDATE AS R FROM DUAL", at(2025, 3, 14, 10, 15), FieldType::DateTime},
      {"SELECT TRUNC(SYSDATE) - 1 AS R FROM DUAL", at(2025, 3, 13), FieldType::DateTime},
      {"SELECT MAX(DT) AS R FROM TBT", at(2025, 3, 14, 10, 15), FieldType::DateTime},
      {"SELECT NVL(DT, SYSDATE) AS R FROM TBT WHERE ID = 3", at(2025, 3, 14, 10, 15), FieldType::DateTime},
      {"SELECT TO_DATE('14/03/2025','dd/mm/yyyy') AS R FROM DUAL", at(2025, 3, 14), FieldType::DateTime},
      {"SELECT TO_DATE('14/03/2025 08:09:10','dd/mm/yyyy hh24:mi:ss') AS R FROM DUAL", at(2025, 3, 14, 8, 9, 10),
       FieldType::DateTime},
      {"SELECT TO_DATE('14.03.2025 08:09:10','dd.mm.yyyy hh24:mi:ss') AS R FROM DUAL", at(2025, 3, 14, 8, 9, 10),
       FieldType::DateTime},
      {"SELECT TO_DATE('14-03-2025 08.09.10','dd/mm/yyyy hh24:mi:ss') AS R FROM DUAL", at(2025, 3, 14, 8, 9, 10),
       FieldType::DateTime},
      {"SELECT TO_DATE('14/03/2025','dd/mm/yyyy hh24:mi:ss') AS R FROM DUAL", at(2025, 3, 14), FieldType::DateTime},
      {"SELECT ADD_MONTHS(TO_DATE('31/01/2025','dd/mm/yyyy'), 1) AS R FROM DUAL", at(2025, 2, 28), FieldType::DateTime},
      {"SELECT TO_CHAR(DT, 'DD.MM.YYYY HH:MI:SS') AS R FROM TBT WHERE ID = 1", QStringLiteral("14.03.2025 10:15:00"),
       FieldType::String},
      {"SELECT TO_CHAR(DT, 'dd/mm/yyyy') AS R FROM TBT WHERE ID = 1", QStringLiteral("14/03/2025"), FieldType::String},
      {"SELECT TO_CHAR(DT, 'yyyy-mm-dd hh24:mi') AS R FROM TBT WHERE ID = 1", QStringLiteral("2025-03-14 10:15"),
       FieldType::String},
      {"SELECT EXTRACT(YEAR FROM DT) AS R FROM TBT WHERE ID = 1", 2025.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT WHERE DT > '01/02/2025'", 1.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT WHERE TRUNC(DT) BETWEEN TO_DATE('01/01/2025','dd/mm/yyyy') AND SYSDATE", 2.0,
       FieldType::Float},
      // Numbers and text.
      {"SELECT 7/2 AS R FROM DUAL", 3.5, FieldType::Float},
      {"SELECT 1 + '2' AS R FROM DUAL", 3.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT WHERE ID = '2'", 1.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT WHERE SUBSTR(CNPJ, 1, 2) = 12", 2.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT WHERE SUBSTR(CNPJ, 1, 2) > 9", 2.0, FieldType::Float},
      {"SELECT VL AS R FROM TBT WHERE ID = 1", 10.5, FieldType::Decimal},
      {"SELECT QT AS R FROM TBT WHERE ID = 1", 3, FieldType::Integer},
      {"SELECT TRUNC(7.89, 1) AS R FROM DUAL", 7.8, FieldType::Float},
      {"SELECT ROUND(1.005, 2) AS R FROM DUAL", 1.01, FieldType::Float},
      {"SELECT TO_CHAR(12) AS R FROM DUAL", QStringLiteral("12"), FieldType::String},
      {"SELECT TO_CHAR(0.5) AS R FROM DUAL", QStringLiteral(".5"), FieldType::String},
      {"SELECT TO_CHAR(1234.5, 'FM9999990D00') AS R FROM DUAL", QStringLiteral("1234.50"), FieldType::String},
      {"SELECT TO_CHAR(7, '000') AS R FROM DUAL", QStringLiteral(" 007"), FieldType::String},
      {"SELECT CAST('12' AS INTEGER) AS R FROM DUAL", 12, FieldType::LargeInt},
      {"SELECT CAST(12.6 AS INTEGER) AS R FROM DUAL", 13, FieldType::LargeInt},
      {"SELECT CAST(ID AS VARCHAR2(5)) AS R FROM TBT WHERE ID = 2", QStringLiteral("2"), FieldType::String},
      {"SELECT SUBSTR('abcdef', 2, 3) AS R FROM DUAL", QStringLiteral("bcd"), FieldType::String},
      {"SELECT SUBSTR('abcdef', -2) AS R FROM DUAL", QStringLiteral("ef"), FieldType::String},
      {"SELECT SUBSTR('abc', 5) AS R FROM DUAL", QVariant(), FieldType::String},
      {"SELECT INSTR('abcabc', 'b') AS R FROM DUAL", 2.0, FieldType::Float},
      {"SELECT INSTR('abcabc', 'b', 3) AS R FROM DUAL", 5.0, FieldType::Float},
      {"SELECT INSTR('abcabc', 'b', 1, 2) AS R FROM DUAL", 5.0, FieldType::Float},
      {"SELECT INSTR('abcabc', 'b', -1) AS R FROM DUAL", 5.0, FieldType::Float},
      {"SELECT LENGTH(NOME) AS R FROM TBT WHERE ID = 2", 5.0, FieldType::Float},
      {"SELECT TRIM('  x  ') AS R FROM DUAL", QStringLiteral("x"), FieldType::String},
      {"SELECT TRIM(LEADING '0' FROM '0012') AS R FROM DUAL", QStringLiteral("12"), FieldType::String},
      {"SELECT LTRIM('xxay', 'x') AS R FROM DUAL", QStringLiteral("ay"), FieldType::String},
      {"SELECT RTRIM(CNPJ) AS R FROM TBT WHERE ID = 1", QStringLiteral("1234567890123"), FieldType::String},
      {"SELECT TRIM('   ') AS R FROM DUAL", QVariant(), FieldType::String},
      {"SELECT UPPER('ação') AS R FROM DUAL", QStringLiteral("AÇÃO"), FieldType::String},
      {"SELECT LOWER(NOME) AS R FROM TBT WHERE ID = 3", QStringLiteral("carla"), FieldType::String},
      {"SELECT LPAD('7', 3, '0') AS R FROM DUAL", QStringLiteral("007"), FieldType::String},
      {"SELECT RPAD('ab', 4) AS R FROM DUAL", QStringLiteral("ab  "), FieldType::String},
      // CHAR(n) comes back blank-padded; comparisons see the value.
      {"SELECT CNPJ AS R FROM TBT WHERE CNPJ = '1234567890123'", QStringLiteral("1234567890123 "), FieldType::String},
      // LIKE is case-sensitive; IN lists ending in NULL; subqueries.
      {"SELECT COUNT(*) AS R FROM TBT WHERE NOME LIKE 'c%'", 0.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT WHERE NOME LIKE 'C%'", 1.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT WHERE ID IN (1, 2, NULL)", 2.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT WHERE ID NOT IN (1, NULL)", 0.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM TBT T WHERE EXISTS (SELECT 1 FROM VAZORO.TBF F WHERE F.ID_T = T.ID)", 2.0,
       FieldType::Float},
      {"SELECT (SELECT COUNT(*) FROM TBF F WHERE F.ID_T = T.ID) AS R FROM TBT T WHERE T.ID = 1", 2.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM (SELECT ID FROM TBT UNION SELECT ID_T FROM TBF)", 4.0, FieldType::Float},
      {"SELECT COUNT(*) AS R FROM (SELECT ID FROM TBT MINUS SELECT ID_T FROM TBF)", 2.0, FieldType::Float},
      {"SELECT ID_T AS R FROM TBF HAVING COUNT(*) > 1 GROUP BY ID_T", 1, FieldType::LargeInt},
      {"SELECT ID_T AS R FROM TBF GROUP BY ID_T HAVING COUNT(*) > 1", 1, FieldType::LargeInt},
      {"SELECT T.NOME AS R FROM VAZORO.TBT T JOIN VAZORO.TBF F ON F.ID_T = T.ID WHERE F.ID_F = 3",
       QStringLiteral("Carla"), FieldType::String},
      {"SELECT T.NOME AS R FROM VazORO.TBT T, vazoro.tbf F WHERE F.ID_T = T.ID AND F.ID_F = 3", QStringLiteral("Carla"),
       FieldType::String},
      {"SELECT COUNT(F.ID_F) AS R FROM TBT T LEFT JOIN TBF F ON F.ID_T = T.ID WHERE T.ID = 4", 0.0, FieldType::Float},
      {"SELECT USER AS R FROM DUAL", QStringLiteral("VAZORO"), FieldType::String},
      {"SELECT GREATEST(1, 5, 3) AS R FROM DUAL", 5.0, FieldType::Float},
  };
  for (const ValueCase &c : cases) {
    SCOPED_TRACE(c.sql);
    DataPacket p;
    // A construct that throws is reported and skipped, so one failure does not hide the cases
    // after it.
    try {
      p = q(QString::fromUtf8(c.sql));
    } catch (const OraError &e) {
      ADD_FAILURE() << e.message().toStdString() << " / " << e.detail.toStdString();
      continue;
    }
    // An ASSERT here ends the whole test, not just this case, before fields[0] or rows[0][0] could
    // be read out of range.
    ASSERT_EQ(p.fields.size(), 1);
    EXPECT_EQ(p.fields[0].name, QStringLiteral("R"));
    EXPECT_EQ(fieldTypeName(p.fields[0].type).toStdString(), fieldTypeName(c.type).toStdString());
    ASSERT_GE(p.rows.size(), 1);
    const QVariant &v = p.rows[0][0];
    // The comparison follows the expected QVariant's type: a null one needs SQL NULL, a double a
    // value within 1e-9, and a QDateTime an equal moment. Anything else compares as text, so an
    // expected int 3 matches a LargeInt or Integer cell whose text is 3.
    if (c.expected.isNull()) {
      EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
    } else if (c.expected.typeId() == QMetaType::Double) {
      EXPECT_NEAR(v.toDouble(), c.expected.toDouble(), 1e-9) << v.toString().toStdString();
    } else if (c.expected.typeId() == QMetaType::QDateTime) {
      EXPECT_EQ(v.toDateTime(), c.expected.toDateTime()) << v.toDateTime().toString(Qt::ISODate).toStdString();
    } else {
      EXPECT_EQ(v.toString().toStdString(), c.expected.toString().toStdString());
    }
  }
}

// Unquoted aliases and column names come back upper-cased (maximo becomes MAXIMO, t.cnpj becomes
// CNPJ), and quoted ones come back exactly as written, spaces and accents included. COUNT(*) keeps
// its own text as its name, and a column selected twice keeps both copies under the same name.
TEST_F(SqlTest, ResultNamesAndMetadata) {
  const DataPacket p = q(QStringLiteral(
      "SELECT max(ID) as maximo, NOME AS \"Tempo-Dias\", ID \"Nº/Ação x\", t.cnpj, COUNT(*), t.ID, t.ID FROM vazoro.tbt t GROUP BY NOME, CNPJ, ID"));
  QStringList names;
  for (const FieldDef &f : p.fields)
    names << f.name;
  EXPECT_EQ(names, (QStringList{QStringLiteral("MAXIMO"), QStringLiteral("Tempo-Dias"), QStringLiteral("Nº/Ação x"),
                                QStringLiteral("CNPJ"), QStringLiteral("COUNT(*)"), QStringLiteral("ID"),
                                QStringLiteral("ID")}));
  // ROWNUM = 0 returns no rows but the full field list. Worked: ID NUMBER(10) NOT NULL comes back
  // LargeInt with precision 10 and required; QT NUMBER(5) comes back Integer; VL NUMBER(15,2)
  // comes back Decimal with precision 15 and scale 2; CNPJ CHAR(14) is a String of size 14.
  const DataPacket all = q(QStringLiteral("SELECT * FROM VAZORO.TBT WHERE ROWNUM = 0"));
  EXPECT_TRUE(all.rows.isEmpty());
  const QVector<FieldDef> expected = {
      {QStringLiteral("ID"), FieldType::LargeInt, 0, 10, 0, true},
      {QStringLiteral("NOME"), FieldType::String, 15, 0, 0, false},
      {QStringLiteral("CNPJ"), FieldType::String, 14, 0, 0, false},
      {QStringLiteral("DT"), FieldType::DateTime, 0, 0, 0, false},
      {QStringLiteral("VL"), FieldType::Decimal, 0, 15, 2, false},
      {QStringLiteral("QT"), FieldType::Integer, 0, 5, 0, false},
  };
  ASSERT_EQ(all.fields.size(), expected.size());
  for (int i = 0; i < expected.size(); ++i)
    EXPECT_EQ(all.fields[i], expected[i]) << i;

  // The width of a text made by a function: a part of a stated length is no
  // wider than it, nor than what it is taken from.
  const struct {
    const char *expr;
    int size;
  } widths[] = {
      {"SUBSTR(NOME, 1, 2)", 2}, {"SUBSTR(NOME, 3)", 15}, {"SUBSTR(NOME, 1, 40)", 15},
      {"SUBSTR(NOME, 1, ID)", 15}, {"LPAD(NOME, 20, ' ')", 20}, {"UPPER(CNPJ)", 14},
  };
  for (const auto &w : widths) {
    const DataPacket one = q(QStringLiteral("SELECT %1 AS R FROM TBT WHERE ID = 1").arg(QLatin1String(w.expr)));
    ASSERT_EQ(one.fields.size(), 1);
    EXPECT_EQ(one.fields[0].size, w.size) << w.expr;
  }

  // Every column of a subquery, under the names the subquery gave them.
  for (const char *sql : {"SELECT * FROM (SELECT ID AS \"Id_T\", nome, CNPJ cnpj_t FROM VAZORO.TBT ORDER BY ID DESC) "
                          "WHERE ROWNUM <= 2",
                          "SELECT S.* FROM (SELECT ID AS \"Id_T\", nome, CNPJ cnpj_t FROM VAZORO.TBT) S"}) {
    // Both the bare subquery under ROWNUM and the aliased S.* must give the subquery's own names:
    // the quoted Id_T as written, and nome and cnpj_t upper-cased.
    const DataPacket sub = q(QString::fromLatin1(sql));
    QStringList nomes;
    for (const FieldDef &f : sub.fields)
      nomes << f.name;
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("Id_T"), QStringLiteral("NOME"), QStringLiteral("CNPJ_T")})) << sql;
  }
}

// Worked: in a LEFT JOIN, TBT's ID stays required and TBF's ID_F does not; RIGHT swaps the two;
// FULL OUTER makes both optional; plain JOIN and INNER JOIN keep both required. The quoted alias
// Id must also survive each join form.
TEST_F(SqlTest, OuterJoinsOptionalSideIsNeverRequired) {
  // ID of TBT and ID_F of TBF are both NOT NULL; a row missing on the
  // optional side of an outer join gives nulls there.
  const struct {
    const char *join;
    bool idRequired, idFRequired;
  } cases[] = {
      {"JOIN", true, true},        {"INNER JOIN", true, true},
      {"LEFT JOIN", true, false},  {"left outer join", true, false},
      {"RIGHT JOIN", false, true}, {"FULL OUTER JOIN", false, false},
  };
  for (const auto &c : cases) {
    const DataPacket p = q(QStringLiteral("SELECT T.ID, F.ID_F \"Id\" FROM VAZORO.TBT T %1 VAZORO.TBF F ON F.ID_T=T.ID")
                               .arg(QString::fromLatin1(c.join)));
    ASSERT_EQ(p.fields.size(), 2) << c.join;
    EXPECT_EQ(p.fields[0].required, c.idRequired) << c.join;
    EXPECT_EQ(p.fields[1].required, c.idFRequired) << c.join;
    EXPECT_EQ(p.fields[1].name, QStringLiteral("Id")) << c.join;
  }
  // SELECT * over a left join: every column of the optional side.
  const DataPacket all = q(QStringLiteral("SELECT * FROM VAZORO.TBT T LEFT JOIN VAZORO.TBF F ON F.ID_T=T.ID"));
  // Nine fields, TBT's six then TBF's three; field 6 is ID_F, NOT NULL in its own table yet
  // optional here.
  ASSERT_EQ(all.fields.size(), 9);
  EXPECT_TRUE(all.fields[0].required);
  EXPECT_FALSE(all.fields[6].required);
  // The row without a file is there, with the optional side null.
  const DataPacket four =
      q(QStringLiteral("SELECT F.ID_F FROM VAZORO.TBT T LEFT JOIN VAZORO.TBF F ON F.ID_T=T.ID WHERE T.ID=4"));
  // ID 4 has no TBF row, so the left join still gives one row for it, with ID_F null.
  ASSERT_EQ(four.rows.size(), 1);
  EXPECT_TRUE(four.rows[0][0].isNull());
}

// TBR has no key, and the expectations rest on its rows being read in insertion order: 5, 3, 9, 1.
// ROWNUM <= 2 keeps 5 and 3 before ORDER BY sorts them. ROWNUM = 2 keeps nothing: the first
// candidate is numbered 1 and fails, so no row ever reaches 2. COUNT(*) under ROWNUM <= 3 is 3.
// The ordered subquery gives the top two, 9 and 5. ROWNUM in the select list numbers the rows
// passing the WHERE, 1 to 3.
TEST_F(SqlTest, RownumLimitsBeforeSorting) {
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.TBR (ID NUMBER(5), NOME VARCHAR2(5))"));
  for (int id : {5, 3, 9, 1})
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBR (ID, NOME) VALUES (%1, 'n%1')").arg(id));
  struct Case {
    const char *sql;
    QList<int> ids;
  };
  const Case cases[] = {
      {"SELECT ID FROM VAZORO.TBR WHERE ROWNUM <= 2 ORDER BY ID", {3, 5}},
      {"SELECT ID FROM VAZORO.TBR WHERE ROWNUM <= 2 ORDER BY ID DESC", {5, 3}},
      {"SELECT ID FROM VAZORO.TBR WHERE ROWNUM < 3", {5, 3}},
      {"SELECT ID FROM VAZORO.TBR WHERE ID > 2 AND ROWNUM <= 2 ORDER BY ID", {3, 5}},
      {"SELECT ID FROM VAZORO.TBR WHERE ROWNUM <= 1000 ORDER BY ID", {1, 3, 5, 9}},
      {"SELECT ID FROM VAZORO.TBR WHERE ROWNUM = 0", {}},
      {"SELECT ID FROM VAZORO.TBR WHERE ROWNUM <= 0", {}},
      {"SELECT ID FROM VAZORO.TBR WHERE ROWNUM = 1", {5}},
      {"SELECT ID FROM VAZORO.TBR WHERE ROWNUM = 2", {}},
      {"SELECT COUNT(*) FROM VAZORO.TBR WHERE ROWNUM <= 3", {3}},
      {"SELECT ID FROM (SELECT ID FROM VAZORO.TBR ORDER BY ID DESC) WHERE ROWNUM <= 2", {9, 5}}, // top-N
      {"SELECT ROWNUM FROM VAZORO.TBR WHERE ID > 2", {1, 2, 3}},
  };
  for (const Case &c : cases) {
    const DataPacket p = q(QString::fromUtf8(c.sql));
    QList<int> ids;
    for (const auto &row : p.rows)
      ids << row[0].toInt();
    EXPECT_EQ(ids, c.ids) << c.sql;
  }
}

// Worked values: the UPDATE that stores '' as NULL also takes ID 1's QT from 3 to 4. VL
// 1234567.125 is kept to two decimals as 1234567.13, and QT 2.6 to a whole 3. The INSERT ...
// SELECT turns IDs 1 and 2 into 11 and 12, named ana2 and bruno2, with DT a day later.
TEST_F(SqlTest, WritesFollowOracle) {
  Engine &e = db.engine();
  // UPDATE with an alias and alias-qualified SET; DELETE without FROM; '' stored as NULL.
  EXPECT_EQ(e.execute(QStringLiteral("UPDATE VAZORO.TBT T SET T.NOME = '', T.QT = T.QT + 1 WHERE T.ID = 1")), 1);
  DataPacket p = q(QStringLiteral("SELECT NOME, QT FROM TBT WHERE ID = 1"));
  EXPECT_TRUE(p.rows[0][0].isNull());
  EXPECT_EQ(p.rows[0][1].toInt(), 4);
  EXPECT_EQ(e.execute(QStringLiteral("DELETE VAZORO.TBF WHERE ID_F = 3")), 1);
  // NUMBER(15,2) keeps two decimals; NUMBER(5) is whole.
  e.execute(QStringLiteral("UPDATE VAZORO.TBT SET VL = 1234567.125, QT = 2.6 WHERE ID = 2"));
  p = q(QStringLiteral("SELECT VL, QT FROM TBT WHERE ID = 2"));
  EXPECT_DOUBLE_EQ(p.rows[0][0].toDouble(), 1234567.13);
  EXPECT_EQ(p.rows[0][1].toLongLong(), 3);
  // Bound parameters: text, date, blob; '' bound is NULL.
  const QByteArray blob("\x00\x01\xff zlib", 8);
  // The blob's explicit length keeps every byte of its literal, a zero byte included. The
  // parameter named t binds :T, so parameter names match in any letter case. The blob must come
  // back byte for byte, with type Blob.
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBF (ID_F, ID_T, ARQ) VALUES (:ID, :T, :ARQUIVO)"),
            {{QStringLiteral("ID"), FieldType::Integer, 9},
             {QStringLiteral("t"), FieldType::Integer, 2},
             {QStringLiteral("ARQUIVO"), FieldType::Blob, blob}});
  p = q(QStringLiteral("SELECT ARQ FROM TBF WHERE ID_F = 9"));
  EXPECT_EQ(p.fields[0].type, FieldType::Blob);
  EXPECT_EQ(p.rows[0][0].toByteArray(), blob);
  // An empty QString bound as a String is stored as NULL, as '' is in SQL text.
  e.execute(QStringLiteral("UPDATE VAZORO.TBT SET DT = :D, NOME = :N WHERE ID = 3"),
            {{QStringLiteral("D"), FieldType::DateTime, at(2024, 2, 29, 23, 59, 59)},
             {QStringLiteral("N"), FieldType::String, QString()}});
  p = q(QStringLiteral("SELECT DT, NOME FROM TBT WHERE ID = 3"));
  EXPECT_EQ(p.rows[0][0].toDateTime(), at(2024, 2, 29, 23, 59, 59));
  EXPECT_TRUE(p.rows[0][1].isNull());
  // UPDATE without WHERE touches every row; a COMMIT after it is harmless.
  EXPECT_EQ(e.execute(QStringLiteral("UPDATE VAZORO.TBT SET QT = 0")), 4);
  EXPECT_NO_THROW(e.execute(QStringLiteral("COMMIT")));
  // INSERT ... SELECT checks every value on its way in.
  EXPECT_EQ(e.execute(QStringLiteral(
                "INSERT INTO VAZORO.TBT (ID, NOME, DT) SELECT ID + 10, NOME || '2', DT + 1 FROM TBT WHERE ID < 3")),
            2);
  p = q(QStringLiteral("SELECT NOME, DT FROM TBT WHERE ID = 12"));
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("bruno2"));
  EXPECT_EQ(p.rows[0][1].toDateTime(), at(2025, 1, 2));
  // bruno followed by -muito-comprido is 20 characters against NOME's 15, so the INSERT ... SELECT
  // must fail rather than store a cut value.
  EXPECT_THROW(
      e.execute(QStringLiteral(
          "INSERT INTO VAZORO.TBT (ID, NOME) SELECT ID + 20, NOME || '-muito-comprido' FROM TBT WHERE ID = 2")),
      OraError);
  // A statement seen before is translated again once the table changes.
  EXPECT_EQ(q(QStringLiteral("SELECT * FROM VAZORO.TBT")).fields.size(), 6);
  // The same SELECT * text runs before and after this: a kept translation with 6 columns would
  // miss OBS. OBS's DEFAULT also fills the rows already there.
  e.execute(QStringLiteral("ALTER TABLE VAZORO.TBT ADD (OBS VARCHAR2(5) DEFAULT 'x')"));
  p = q(QStringLiteral("SELECT * FROM VAZORO.TBT"));
  ASSERT_EQ(p.fields.size(), 7);
  EXPECT_EQ(p.fields[6].name, QStringLiteral("OBS"));
  EXPECT_EQ(p.rows[0][6].toString(), QStringLiteral("x"));
}

// Each statement must throw an OraError whose code matches, whose message begins with that code
// followed by a colon and a space, and whose text holds the given part. Worked: the 16-character
// name against VARCHAR2(15) gives actual 16 and maximum 15. Deleting ID 1 finds TBF rows 1 and 2
// as children. Day 30 of a 28-day February gives ORA-01839.
TEST_F(SqlTest, FailuresComeBackAsOracleErrors) {
  // An IN list of 1001 values, 0 to 1000, one more than the 1000 expressions Oracle allows in a
  // list.
  QString inList = QStringLiteral("SELECT 1 FROM DUAL WHERE 1 IN (");
  for (int i = 0; i < 1001; ++i)
    inList += QString::number(i) + (i < 1000 ? QStringLiteral(",") : QStringLiteral(")"));
  struct Case {
    QString sql;
    const char *code;
    const char *text; // part of the message, or nullptr
  };
  const Case cases[] = {
      {QStringLiteral("INSERT INTO VAZORO.TBT (ID) VALUES (1)"), "ORA-00001",
       "unique constraint (VAZORO.PK_TBT) violated"},
      {QStringLiteral("INSERT INTO VAZORO.TBT (ID, NOME) VALUES (9, '1234567890123456')"), "ORA-12899",
       "value too large for column \"VAZORO\".\"TBT\".\"NOME\" (actual: 16, maximum: 15)"},
      {QStringLiteral("INSERT INTO VAZORO.TBT (NOME) VALUES ('x')"), "ORA-01400",
       "cannot insert NULL into (\"VAZORO\".\"TBT\".\"ID\")"},
      {QStringLiteral("INSERT INTO VAZORO.TBT (ID, QT) VALUES (9, 123456)"), "ORA-01438", nullptr},
      {QStringLiteral("INSERT INTO VAZORO.TBT (ID, QT) VALUES (9, 'abc')"), "ORA-01722", "invalid number"},
      {QStringLiteral("INSERT INTO VAZORO.TBF (ID_F, ID_T) VALUES (9, 99)"), "ORA-02291",
       "integrity constraint (VAZORO.FK_TBF_TBT) violated - parent key not found"},
      {QStringLiteral("DELETE FROM VAZORO.TBT WHERE ID = 1"), "ORA-02292",
       "integrity constraint (VAZORO.FK_TBF_TBT) violated - child record found"},
      {QStringLiteral("SELECT * FROM VAZORO.TBNADA"), "ORA-00942", "table or view does not exist"},
      {QStringLiteral("SELECT * FROM OUTRO.TBT"), "ORA-00942", nullptr},
      {QStringLiteral("SELECT NADA FROM TBT"), "ORA-00904", "\"NADA\": invalid identifier"},
      {QStringLiteral("SELECT FUNCAO_X(1) FROM DUAL"), "ORA-00904", nullptr},
      {QStringLiteral("SELECT 'a' + 1 FROM DUAL"), "ORA-01722", nullptr},
      {QStringLiteral("SELECT 1/0 FROM DUAL"), "ORA-01476", nullptr},
      {QStringLiteral("SELECT TO_DATE('32/01/2025','dd/mm/yyyy') FROM DUAL"), "ORA-01847", nullptr},
      {QStringLiteral("SELECT TO_DATE('14/13/2025','dd/mm/yyyy') FROM DUAL"), "ORA-01843", nullptr},
      {QStringLiteral("SELECT TO_DATE('14/03/2025 xx','dd/mm/yyyy') FROM DUAL"), "ORA-01830", nullptr},
      {QStringLiteral("SELECT TO_DATE('30/02/2025','dd/mm/yyyy') FROM DUAL"), "ORA-01839", nullptr},
      {QStringLiteral("SELECT * FROM TBT WHERE"), "ORA-00936", "missing expression"},
      {QStringLiteral("SELECT * FROM TBT xx yy"), "ORA-00933", "SQL command not properly ended"},
      {QStringLiteral("SELECT ID NOME FROM"), "ORA-00903", nullptr},
      {QStringLiteral("SELECT 1 FROM DUAL;"), "ORA-00911", nullptr},
      {QStringLiteral("SELECT * FROM TBT WHERE NOME = 'aberto"), "ORA-01756", nullptr},
      {QStringLiteral("SELECT * FROM TBT WHERE NOME = :FALTA"), "ORA-01008", nullptr},
      {QStringLiteral("SELEC * FROM TBT"), "ORA-00900", nullptr},
      {QStringLiteral("SELECT NOME, COUNT(*) FROM TBT"), "ORA-00937", "not a single-group group function"},
      {QStringLiteral("SELECT NOME, COUNT(*) FROM TBT GROUP BY ID"), "ORA-00979", "not a GROUP BY expression"},
      {QStringLiteral("SELECT ID FROM TBT GROUP BY ID HAVING NOME = 'ana'"), "ORA-00979", nullptr},
      {inList, "ORA-01795", "maximum number of expressions in a list is 1000"},
  };
  for (const Case &c : cases) {
    try {
      db.engine().query(c.sql);
      ADD_FAILURE() << "no error: " << c.sql.left(80).toStdString();
    } catch (const OraError &e) {
      EXPECT_EQ(e.code.toStdString(), c.code) << c.sql.left(80).toStdString() << " → " << e.message().toStdString();
      EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.code) + QStringLiteral(": ")));
      if (c.text) {
        EXPECT_TRUE(e.text.contains(QString::fromUtf8(c.text))) << e.message().toStdString();
      }
    }
  }
  // Nothing of a failed statement stays.
  EXPECT_EQ(q(QStringLiteral("SELECT COUNT(*) FROM TBT")).rows[0][0].toInt(), 4);
}

// Each deeply nested statement must fail with ORA-00036 and nothing else: 10,000 levels of
// parentheses, NOT, unary minus, a product, NVL, subqueries, EXISTS, OR groups, an UPDATE's SET,
// and an unclosed run. The unclosed run shows that the depth limit trips before the parser reaches
// the end of the text. The statements at depth 80, and the one with 40 NOTs, must each return a
// row.
TEST_F(SqlTest, NestingBeyondTheLimitIsAnErrorEvenOnASmallStack) {
  const auto rep = [](const char *piece, int n) { return QString::fromLatin1(piece).repeated(n); };
  // edge sits five levels inside kMaxSqlDepth, so the parser takes its depth; any refusal then
  // comes from SQLite and must still carry ORA-00036.
  const int deep = 10000, ok = 80, edge = kMaxSqlDepth - 5;
  const QString hostile[] = {
      QStringLiteral("SELECT ") + rep("(", deep) + QStringLiteral("1") + rep(")", deep) + QStringLiteral(" FROM DUAL"),
      QStringLiteral("SELECT 1 FROM DUAL WHERE ") + rep("NOT ", deep) + QStringLiteral("1 = 1"),
      QStringLiteral("SELECT ") + rep("- ", deep) + QStringLiteral("ID FROM TBT"),
      // A product is one tree as deep as its chain in SQLite too.
      QStringLiteral("SELECT 2") + rep(" * 2", deep) + QStringLiteral(" FROM DUAL"),
      QStringLiteral("SELECT NVL(") + rep("NVL(", deep) + QStringLiteral("1") + rep(", 1)", deep + 1) +
          QStringLiteral(" FROM DUAL"),
      rep("SELECT * FROM (", deep) + QStringLiteral("SELECT 1 FROM DUAL") + rep(")", deep),
      QStringLiteral("SELECT 1 FROM DUAL WHERE EXISTS (") + rep("SELECT 1 FROM DUAL WHERE EXISTS (", deep) +
          QStringLiteral("SELECT 1 FROM DUAL") + rep(")", deep + 1),
      QStringLiteral("SELECT 1 FROM DUAL WHERE 1 = ") + rep("(", deep) + QStringLiteral("1") + rep(" OR 1 = 1)", deep),
      QStringLiteral("UPDATE VAZORO.TBT SET QT = ") + rep("(", deep) + QStringLiteral("1") + rep(")", deep),
      QStringLiteral("SELECT ") + rep("(", deep), // never closed
      // Just inside the parser's limit: what SQLite then refuses is the same error.
      QStringLiteral("SELECT ") + rep("(", edge) + QStringLiteral("1") + rep(")", edge) + QStringLiteral(" FROM DUAL"),
  };
  // Worked: 40 NOTs is an even number, so 1 = 1 stays true and DUAL's row comes back; the OR chain
  // ends in ID = 2 and finds that row.
  const QString reasonable[] = {
      QStringLiteral("SELECT ") + rep("(", ok) + QStringLiteral("ID") + rep(")", ok) + QStringLiteral(" AS R FROM TBT"),
      QStringLiteral("SELECT ID FROM TBT WHERE ") + rep("ID = 0 OR ", ok) + QStringLiteral("ID = 2"),
      QStringLiteral("SELECT 'n'") + rep(" || 'a'", ok) + QStringLiteral(" AS R FROM DUAL"),
      QStringLiteral("SELECT 1 AS R FROM DUAL WHERE ") + rep("NOT ", 40) + QStringLiteral("1 = 1"),
  };
  // The parser and the translator run on a stack a quarter the size of the
  // server's workers: the limit holds well before that.
  QStringList failures;
  // The lambda captures by reference; failures is written only on this thread and read after wait
  // returns.
  QThread *t = QThread::create([&] {
    for (const QString &sql : hostile) {
      try {
        db.engine().query(sql);
        failures << QStringLiteral("accepted: ") + sql.left(60);
      } catch (const OraError &e) {
        if (e.code != u"ORA-00036")
          failures << sql.left(60) + QStringLiteral(" -> ") + e.message();
      }
    }
    for (const QString &sql : reasonable) {
      try {
        if (db.engine().query(sql).rows.isEmpty())
          failures << QStringLiteral("no rows: ") + sql.left(60);
      } catch (const OraError &e) {
        failures << sql.left(60) + QStringLiteral(" -> ") + e.message();
      }
    }
  });
  // 2 MiB for the worker: a recursive descent with no depth limit would exhaust it on the
  // 10,000-level statements, ending the process instead of failing a check.
  t->setStackSize(2 * 1024 * 1024);
  t->start();
  // At most two minutes; a thread still running then fails the test.
  ASSERT_TRUE(t->wait(120000));
  delete t;
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
  // Only ID 2 has QT 1, so the refused UPDATE changed nothing.
  EXPECT_EQ(q(QStringLiteral("SELECT COUNT(*) FROM TBT WHERE QT = 1")).rows[0][0].toInt(), 1);
}

// Flat chains and lists of up to 10,000 items must be answered on a 2 MiB thread, with the
// expected first value and row count. Worked: 0 plus 1, ten thousand times, is 10000. 0 with 5000
// rounds of + 3 - 1 is 10000. 10000 with 5000 rounds of - 1 + 0 is 5000. ID 3 with 5000 rounds of
// - ID + ID, then - 1, is 2. 'a', ten thousand || '', then ID and 'b' on ID 4 is a4b, since '' is
// NULL and || skips it.
TEST_F(SqlTest, LongFlatChainsAndListsAreAnswered) {
  const auto rep = [](const QString &piece, int n) { return piece.repeated(n); };
  // list puts from, from + 1, and so on into prefix's %1, count times, and joins the items with
  // sep.
  const auto list = [](const QString &prefix, int from, int count, const QString &sep) {
    QStringList items;
    for (int i = 0; i < count; ++i)
      items << prefix.arg(from + i);
    return items.join(sep);
  };
  const int n = 10000;
  // More worked cases. n UNION ALL copies of one row count n, while n UNIONs of the same row
  // collapse to 1 row. 299 UNIONs then 299 UNION ALLs, read left to right, give 1 + 299 = 300
  // rows. TBT's IDs minus 1, 600 times, leave 2, 3 and 4, so the first is 2. An IN list of 999
  // misses plus 2 counts the one row with ID 2.
  const QString one = QStringLiteral("SELECT 1 AS N FROM DUAL");
  // Each: the text, then the first value of its first row and its row count.
  const struct {
    QString sql;
    QVariant first;
    int rows;
  } cases[] = {
      {QStringLiteral("SELECT COUNT(*) AS R FROM TBT WHERE ") +
           list(QStringLiteral("ID = -%1"), 1, n, QStringLiteral(" OR ")) + QStringLiteral(" OR ID = 3"),
       1.0, 1},
      {QStringLiteral("SELECT COUNT(*) AS R FROM TBT WHERE ") + rep(QStringLiteral("ID > 0 AND "), n) +
           QStringLiteral("ID < 3"),
       2.0, 1},
      {QStringLiteral("SELECT 0") + rep(QStringLiteral(" + 1"), n) + QStringLiteral(" AS R FROM DUAL"), double(n), 1},
      // Runs of + and - past a few hundred go on in groups: the signs hold
      // whichever operator opens a group.
      {QStringLiteral("SELECT 0") + rep(QStringLiteral(" + 3 - 1"), n / 2) + QStringLiteral(" AS R FROM DUAL"),
       double(n), 1},
      {QStringLiteral("SELECT 10000") + rep(QStringLiteral(" - 1 + 0"), n / 2) + QStringLiteral(" AS R FROM DUAL"),
       double(n / 2), 1},
      {QStringLiteral("SELECT ID") + rep(QStringLiteral(" - ID + ID"), n / 2) +
           QStringLiteral(" - 1 AS R FROM TBT WHERE ID = 3"),
       2.0, 1},
      {QStringLiteral("SELECT TO_CHAR(DT") + rep(QStringLiteral(" + 1 - 1"), n / 2) +
           QStringLiteral(" + 1, 'dd/mm/yyyy') AS R FROM TBT WHERE ID = 2"),
       QStringLiteral("02/01/2025"), 1},
      {QStringLiteral("SELECT 'a'") + rep(QStringLiteral(" || ''"), n) +
           QStringLiteral(" || ID || 'b' AS R FROM TBT WHERE ID = 4"),
       QStringLiteral("a4b"), 1},
      {QStringLiteral("SELECT COUNT(*) AS R FROM (") + one + rep(QStringLiteral(" UNION ALL ") + one, n - 1) + u')',
       double(n), 1},
      {QStringLiteral("SELECT ID FROM TBT WHERE ID = 1") +
           rep(QStringLiteral(" UNION ALL SELECT ID FROM TBT WHERE ID = 1"), n - 1),
       1.0, n},
      {one + rep(QStringLiteral(" UNION ") + one, n - 1), 1.0, 1},
      // Operators that do not regroup are read left to right.
      {one + rep(QStringLiteral(" UNION ") + one, 299) + rep(QStringLiteral(" UNION ALL ") + one, 299), 1.0, 300},
      {QStringLiteral("SELECT ID FROM TBT") + rep(QStringLiteral(" MINUS SELECT 1 FROM DUAL"), 600) +
           QStringLiteral(" ORDER BY 1"),
       2.0, 3},
      // The console's lists of up to 1,000 values.
      {QStringLiteral("SELECT COUNT(*) AS R FROM TBT WHERE ID IN (") +
           list(QStringLiteral("-%1"), 1, 999, QStringLiteral(", ")) + QStringLiteral(", 2)"),
       1.0, 1},
      {QStringLiteral("SELECT COUNT(*) AS R FROM TBT WHERE NOME IN (") +
           list(QStringLiteral("'n%1'"), 1, 999, QStringLiteral(", ")) + QStringLiteral(", 'ana') OR ") +
           list(QStringLiteral("CNPJ = '%1'"), 1, n, QStringLiteral(" OR ")),
       1.0, 1},
  };
  // On the small stack of the nesting test: a long chain recurses nowhere.
  QStringList failures;
  QThread *t = QThread::create([&] {
    for (const auto &c : cases) {
      try {
        const DataPacket p = db.engine().query(c.sql);
        // isEmpty is tested before rows[0] is read, so a wrong empty result is reported rather
        // than read out of range.
        if (p.rows.size() != c.rows || p.rows.isEmpty() || p.rows[0][0] != c.first)
          failures << c.sql.left(70) + QStringLiteral(" -> %1 rows, first %2")
                                           .arg(p.rows.size())
                                           .arg(p.rows.isEmpty() ? QString() : p.rows[0][0].toString());
      } catch (const OraError &e) {
        failures << c.sql.left(70) + QStringLiteral(" -> ") + e.message();
      }
    }
  });
  t->setStackSize(2 * 1024 * 1024);
  t->start();
  ASSERT_TRUE(t->wait(120000));
  delete t;
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// A long AND chain runs whatever it is asked of: SQLite hands a view's or a
// subquery's conditions down to it term by term, which a chain's grouping
// must survive. Each source with every chain, its rows counted.
TEST_F(SqlTest, LongAndChainsRunOnEverySource) {
  // The view groups TBT by QT, and 3, 1, NULL, NULL make three groups, the two NULLs together;
  // hence the 3 rows below.
  db.engine().execute(QStringLiteral("CREATE VIEW VAZORO.VWTBT AS SELECT QT, COUNT(*) AS N FROM VAZORO.TBT GROUP BY QT"));
  // Row counts worked from the fixture: the join matches TBF's 3 rows, the UNION ALL adds DUAL's 1
  // row to TBT's 4, and TBT, DUAL is 4 times 1.
  const struct {
    const char *from;
    int rows; // what it holds
  } sources[] = {
      {"DUAL", 1},
      {"TBT", 4},
      {"VAZORO.VWTBT", 3},
      {"(SELECT ID FROM TBT)", 4},
      {"(SELECT DUMMY FROM DUAL)", 1},
      {"(SELECT NOME, COUNT(*) AS N FROM TBT GROUP BY NOME)", 4},
      {"(SELECT 1 AS M FROM DUAL UNION ALL SELECT ID FROM TBT)", 5},
      {"TBT JOIN TBF ON TBF.ID_T = TBT.ID", 3},
      {"TBT, DUAL", 4},
  };
  // chain gives n terms: term n - 1 times, each followed by AND, then last. chain(1 = 1, 1000, 1 =
  // 0) is 999 true terms ending in a false one.
  const auto chain = [](const QString &term, int n, const QString &last) {
    return (term + QStringLiteral(" AND ")).repeated(n - 1) + last;
  };
  // groups makes count parenthesised chains of size copies of term, joined by AND; groups(16, 64,
  // ...) is 1024 terms in 16 groups.
  const auto groups = [&](int count, int size, const QString &term) {
    QStringList g;
    for (int i = 0; i < count; ++i)
      g << u'(' + chain(term, size, term) + u')';
    return g.join(QStringLiteral(" AND "));
  };
  // Worked: true terms ending in NULL = 1 give NULL, and NOT of NULL is NULL, so no row passes;
  // ending in 1 = 0 the chain is false and its NOT is true. AND binds tighter than OR, so the OR
  // chain reads 1 = 0 OR (1 = 1 AND 1 = 0) OR ... OR (1 = 1 AND 1 = 1), which its last group makes
  // true.
  const struct {
    QString where;
    bool all; // every row passes, or none
  } chains[] = {
      {chain(QStringLiteral("1 = 1"), 1000, QStringLiteral("1 = 1")), true},
      {chain(QStringLiteral("1 = 1"), 10000, QStringLiteral("1 = 1")), true},
      {chain(QStringLiteral("1 = 1"), 1000, QStringLiteral("1 = 0")), false},
      {QStringLiteral("1 = 0 AND ") + chain(QStringLiteral("1 = 1"), 1000, QStringLiteral("1 = 1")), false},
      // A NULL term: the chain is NULL, and so is its negation.
      {QStringLiteral("NOT (") + chain(QStringLiteral("1 = 1"), 1000, QStringLiteral("NULL = 1")) + u')', false},
      {QStringLiteral("NOT (") + chain(QStringLiteral("1 = 1"), 1000, QStringLiteral("1 = 0")) + u')', true},
      {chain(QStringLiteral("'X' IS NOT NULL"), 3000, QStringLiteral("SYSDATE > TO_DATE('2000-01-01', 'yyyy-mm-dd')")),
       true},
      {chain(QStringLiteral("1 = 0 OR 1 = 1"), 1000, QStringLiteral("1 = 1")), true},
      // Written in groups of 64 by hand, and groups of groups.
      {groups(16, 64, QStringLiteral("1 = 1")), true},
      {QStringLiteral("(") + groups(4, 64, QStringLiteral("1 = 1")) + QStringLiteral(") AND (") +
           groups(4, 64, QStringLiteral("1 = 1")) + QStringLiteral(") AND 1 = 0"),
       false},
  };
  QStringList failures;
  for (const auto &src : sources)
    for (const auto &c : chains) {
      const QString sql = QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE ").arg(QLatin1String(src.from)) + c.where;
      try {
        const DataPacket p = q(sql);
        const int n = p.rows.isEmpty() ? -1 : p.rows[0][0].toInt();
        // Expected: src.rows when every row passes, 0 when none does; n is -1 when no row came
        // back.
        if (n != (c.all ? src.rows : 0))
          failures << sql.left(90) + QStringLiteral(" -> %1 rows").arg(n);
      } catch (const OraError &e) {
        failures << sql.left(90) + QStringLiteral(" -> ") + e.message();
      }
    }
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
  // A key among a long chain's first terms still finds its row by the index.
  const QString keyed = QStringLiteral("SELECT NOME FROM TBT WHERE ID = 3 AND ") +
                        chain(QStringLiteral("ID > 0"), 1000, QStringLiteral("QT IS NULL"));
  // The translated plan must show a SEARCH: the key ID = 3, written first, still uses TBT's key
  // despite the thousand terms after it. Carla is ID 3, and her NULL QT passes the last term.
  sqlite3_stmt *st = nullptr;
  const QByteArray plan = "EXPLAIN QUERY PLAN " + db.engine().translate(keyed).toUtf8();
  ASSERT_EQ(sqlite3_prepare_v2(db.engine().handle(), plan.constData(), -1, &st, nullptr), SQLITE_OK);
  QString steps;
  while (sqlite3_step(st) == SQLITE_ROW)
    steps += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + u'\n';
  sqlite3_finalize(st);
  EXPECT_TRUE(steps.contains(QStringLiteral("SEARCH"))) << steps.toStdString();
  const DataPacket found = q(keyed);
  ASSERT_EQ(found.rows.size(), 1);
  EXPECT_EQ(found.rows[0][0].toString(), QStringLiteral("Carla"));
}

// A nest of functions that each name an argument several times (DECODE's
// key in every comparison) is translated to a text as long as its own, give
// or take a factor, at every depth; and gives the values Oracle gives. QT is
// 3, 1, NULL, NULL for ID 1 to 4; each shape's value is worked out here.
TEST_F(SqlTest, NestedFunctionsTranslateLinearlyAndKeepTheirValues) {
  using F = std::function<std::optional<double>(std::optional<double>)>;
  // value maps the value one level below to this level's value, with nullopt standing for NULL; a
  // shape with no value is checked only for translation size and row count.
  const struct {
    const char *what;
    const char *pattern; // %1: the level below
    F value;
  } shapes[] = {
      {"DECODE, NULL matching NULL", "DECODE(%1, NULL, 7, 1, 2, 2, 3, 3, 4, 0)",
       [](std::optional<double> x) -> std::optional<double> {
         if (!x)
           return 7;
         // DECODE compares the key with each search value in turn and gives the default 0 when
         // none matches; a NULL key took the 7 above.
         return *x == 1 ? 2 : *x == 2 ? 3 : *x == 3 ? 4 : 0;
       }},
      {"DECODE without default", "DECODE(%1, 1, 2, 2, 3, 3, 1)",
       [](std::optional<double> x) -> std::optional<double> {
         if (!x)
           return std::nullopt;
         // With no default, a key matching nothing gives NULL.
         return *x == 1 ? 2 : *x == 2 ? 3 : *x == 3 ? std::optional<double>(1) : std::nullopt;
       }},
      {"DECODE of text", "TO_NUMBER(DECODE(TO_CHAR(%1), '1', '2', '2', '3', NULL, '9', '0'))",
       [](std::optional<double> x) -> std::optional<double> {
         // TO_CHAR of NULL is NULL, which the NULL search value matches, giving 9.
         if (!x)
           return 9;
         return *x == 1 ? 2 : *x == 2 ? 3 : 0;
       }},
      {"NVL2", "NVL2(%1, %1 + 1, 0)", nullptr}, // the user's own copy: checked for size only
      {"NVL2 once", "NVL2(%1, 2, NULL)",
       [](std::optional<double> x) -> std::optional<double> { return x ? std::optional<double>(2) : std::nullopt; }},
      {"CASE with a base", "CASE %1 WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 1 ELSE 5 END",
       [](std::optional<double> x) -> std::optional<double> {
         if (!x)
           return 5;
         return *x == 1 ? 2 : *x == 2 ? 3 : *x == 3 ? 1 : 5;
       }},
      {"GREATEST and LEAST", "LEAST(GREATEST(%1, 1, '2'), 6 - 1, '4')",
       [](std::optional<double> x) -> std::optional<double> {
         if (!x)
           return std::nullopt;
         // A NULL argument makes GREATEST and LEAST NULL. Otherwise the result is held between 2
         // and 4, the text arguments '2' and '4' being compared as numbers.
         return std::min(std::max(*x, 2.0), 4.0);
       }},
      // Copies the user wrote: deep enough, SQLite's parser refuses them (ORA-00036).
      {"a mix", "DECODE(NVL2(%1, CASE %1 WHEN 1 THEN 2 ELSE 3 END, NULL), NULL, 1, 2, 3, 4)", nullptr},
      {"dates",
       "MONTHS_BETWEEN(ADD_MONTHS(TO_DATE('2025-01-31', 'yyyy-mm-dd'), NVL(%1, 2)), "
       "TO_DATE('2025-01-31', 'yyyy-mm-dd'))",
       [](std::optional<double> x) -> std::optional<double> { return x ? *x : 2; }},
      {"LIKE in a CASE", "CASE WHEN TO_CHAR(%1) LIKE '1%' THEN 2 WHEN TO_CHAR(%1) IS NULL THEN 1 ELSE 3 END", nullptr},
  };
  // QT for ID 1 to 4; the 0 entries are never used as values, because qtNull marks those rows
  // NULL.
  const double qt[] = {3, 1, 0, 0};
  const bool qtNull[] = {false, false, true, true};
  QStringList failures;
  for (const auto &shape : shapes)
    for (int levels = 1; levels <= 8; ++levels) {
      // Worked, DECODE with NULL at 2 levels on ID 1: QT 3 gives 4 at the first level, and 4
      // matches nothing at the second, so 0.
      QString e = QStringLiteral("QT");
      for (int l = 0; l < levels; ++l)
        e = QString::fromLatin1(shape.pattern).arg(e);
      const QString sql = QStringLiteral("SELECT ") + e + QStringLiteral(" AS R FROM TBT ORDER BY ID");
      const QString what = QStringLiteral("%1, %2 levels").arg(QLatin1String(shape.what)).arg(levels);
      // The user's own copies (NVL2(x, x + 1, 0)) grow the text itself: the
      // translation is measured against that.
      const qsizetype translated = db.engine().translate(sql).size();
      // A translation longer than eight times the statement plus 200 characters is a failure, and
      // that level's values are not checked.
      if (translated > 8 * sql.size() + 200) {
        failures << what + QStringLiteral(": %1 characters for %2").arg(translated).arg(sql.size());
        continue;
      }
      try {
        const DataPacket p = q(sql);
        if (p.rows.size() != 4) {
          failures << what + QStringLiteral(": %1 rows").arg(p.rows.size());
          continue;
        }
        if (!shape.value)
          continue;
        for (int row = 0; row < 4; ++row) {
          std::optional<double> want = qtNull[row] ? std::nullopt : std::optional<double>(qt[row]);
          for (int l = 0; l < levels; ++l)
            want = shape.value(want);
          const QVariant got = p.rows[row][0];
          // An expected NULL needs a NULL cell; otherwise the cell must be non-null and exactly
          // equal as a double.
          const bool same = want ? (!got.isNull() && got.toDouble() == *want) : got.isNull();
          if (!same)
            failures << what + QStringLiteral(", row %1: %2, not %3")
                                   .arg(row)
                                   .arg(got.isNull() ? QStringLiteral("NULL") : got.toString(),
                                        want ? QString::number(*want) : QStringLiteral("NULL"));
        }
      } catch (const OraError &err) {
        // ORA-00036 passes only for shapes with no value function, the ones whose repeated %1 can
        // nest deep enough for SQLite to refuse.
        if (shape.value || err.code != u"ORA-00036")
          failures << what + QStringLiteral(": ") + err.message();
      }
    }
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// What a translation may grow to is bounded, and it looks at its stop while
// it works: past the bound the statement is refused with an ORA- error
// before anything is compiled, and a statement whose stop has come is
// stopped while it is translated.
TEST_F(SqlTest, ATranslationIsBoundedAndStopsWhenAsked) {
  // A Dictionary over the engine's handle lets translateSql run on its own, under limits the test
  // chooses.
  Dictionary dict(db.engine().handle());
  // A chain of dates as text: each term grows by its conversion.
  const QString grows =
      QStringLiteral("SELECT DT") + QStringLiteral(" || DT").repeated(50) + QStringLiteral(" AS R FROM TBT");
  // With perChar at 2 and floor at 0, fifty date concatenations must pass the bound and throw
  // ORA-04031. The same text translates under the default limits.
  TranslateLimits tight;
  tight.perChar = 2;
  tight.floor = 0;
  try {
    translateSql(grows, dict, {}, tight);
    ADD_FAILURE() << "a translation past its bound was made";
  } catch (const OraError &e) {
    EXPECT_EQ(e.code, QStringLiteral("ORA-04031")) << e.message().toStdString();
  }
  EXPECT_NO_THROW(translateSql(grows, dict, {})); // within the default bound
  int checks = 0;
  TranslateLimits watched;
  // check counts its calls and throws ORA-01013 on the third. checks ending at exactly 3 shows
  // that translateSql called it more than twice on a long text and stopped at the throw.
  watched.check = [&] {
    if (++checks == 3)
      throw OraError(QStringLiteral("ORA-01013"), QStringLiteral("user requested cancel of current operation"));
  };
  QString many = QStringLiteral("SELECT COUNT(*) AS N FROM TBT WHERE ID > 0");
  // 3000 NVL terms give the translation enough work to reach a third check.
  for (int i = 0; i < 3000; ++i)
    many += QStringLiteral(" AND NVL(QT, %1) >= 0").arg(i);
  EXPECT_THROW(translateSql(many, dict, {}, watched), OraError);
  EXPECT_EQ(checks, 3);
  // Through the engine: a statement whose deadline has passed is not compiled.
  Engine::Stop stop;
  // The deadline passed a second ago: the query must fail with ORA-01013, and statementsPrepared
  // must not move, so it was refused before any compile.
  stop.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const quint64 compiled = db.engine().statementsPrepared();
  db.engine().setStop(&stop);
  try {
    q(many);
    ADD_FAILURE() << "answered past its deadline";
  } catch (const OraError &e) {
    EXPECT_EQ(e.code, QStringLiteral("ORA-01013")) << e.message().toStdString();
  }
  db.engine().setStop(nullptr);
  EXPECT_EQ(db.engine().statementsPrepared(), compiled);
  // Worked: without the stop the text answers 4. Every ID is above 0, and NVL(QT, i) is either QT
  // or, for a NULL QT, i, never negative.
  EXPECT_EQ(q(many).rows[0][0].toInt(), 4);
}

// A key anywhere in a long chain finds its row by the index: last among
// ranges and tests the index could also serve, past any grouping the chain's
// length needs, written flat or in groups of a user's own, on a table or a
// view of it.
TEST_F(SqlTest, AKeyAnywhereInALongAndChainKeepsItsIndex) {
  // A view over TBT, so each chain is also planned through a view.
  db.engine().execute(QStringLiteral("CREATE VIEW VAZORO.VWTBTK AS SELECT ID, NOME, QT FROM VAZORO.TBT"));
  // plan returns SQLite's EXPLAIN QUERY PLAN detail column for the translated text, one step per
  // line, or the error text if the text does not prepare.
  const auto plan = [&](const QString &oracle) {
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "EXPLAIN QUERY PLAN " + db.engine().translate(oracle).toUtf8();
    if (sqlite3_prepare_v2(db.engine().handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
      return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db.engine().handle()));
    QString steps;
    while (sqlite3_step(st) == SQLITE_ROW)
      steps += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + u'\n';
    sqlite3_finalize(st);
    return steps;
  };
  // The fillers repeat in turn before ID = 3 as the last term; each holds for Carla's row, NVL(QT,
  // 0) < 10 included, since her QT is NULL.
  const QString fillers[] = {QStringLiteral("ID > 0"), QStringLiteral("NOME IS NOT NULL"), QStringLiteral("1 = 1"),
                             QStringLiteral("NVL(QT, 0) < 10")};
  // Lengths on each side of 64 and of 200, written flat and in parenthesised groups of 64; every
  // plan must look up by ID (ID=?), and the row found must be Carla's.
  for (const char *from : {"TBT", "VAZORO.VWTBTK"})
    for (const int n : {63, 64, 65, 200, 201, 1000})
      for (const bool grouped : {false, true}) {
        QStringList terms;
        for (int i = 0; i < n - 1; ++i)
          terms << fillers[i % 4];
        terms << QStringLiteral("ID = 3");
        QString where;
        if (grouped) { // (t1 ... t64) AND (t65 ...) ...
          QStringList g;
          for (qsizetype i = 0; i < terms.size(); i += 64)
            g << u'(' + terms.mid(i, 64).join(QStringLiteral(" AND ")) + u')';
          where = g.join(QStringLiteral(" AND "));
        } else {
          where = terms.join(QStringLiteral(" AND "));
        }
        const QString sql = QStringLiteral("SELECT NOME FROM %1 WHERE ").arg(QLatin1String(from)) + where;
        const QString what = QStringLiteral("%1, %2 terms%3")
                                 .arg(QLatin1String(from))
                                 .arg(n)
                                 .arg(grouped ? QStringLiteral(", grouped") : QString());
        // The second plan call is streamed into the message, which gtest evaluates only when the
        // check fails.
        EXPECT_TRUE(plan(sql).contains(QStringLiteral("(ID=?)"))) << what.toStdString() << "\n"
                                                                  << plan(sql).toStdString();
        try {
          const DataPacket found = q(sql);
          ASSERT_EQ(found.rows.size(), 1) << what.toStdString();
          EXPECT_EQ(found.rows[0][0].toString(), QStringLiteral("Carla")) << what.toStdString();
        } catch (const OraError &e) {
          ADD_FAILURE() << what.toStdString() << ": " << e.message().toStdString();
        }
      }
}

TEST_F(SqlTest, ALongStatementStopsWhenItsClientGoesOrItsDeadlinePasses) {
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.TBX (N NUMBER(5))"));
  // TBX gets 4^5 = 1024 rows, one for each combination of five copies of TBT's 4 rows; the triple
  // self-join below then has 1024^3 rows to count.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBX SELECT A.ID FROM TBT A, TBT B, TBT C, TBT D, TBT E"));
  // A billion rows: minutes, unless stopped.
  const QString endless = QStringLiteral("SELECT COUNT(*) AS N FROM TBX A, TBX B, TBX C");
  using Clock = std::chrono::steady_clock;
  const struct {
    const char *what;
    bool byClient; // the client goes after 300 ms; else the deadline is 300 ms away
  } cases[] = {{"the client goes", true}, {"the deadline passes", false}};
  for (const auto &c : cases) {
    auto gone = std::make_shared<std::atomic<bool>>(false);
    // Stop gets the shared gone flag and a deadline. When the client leaves, the deadline is never
    // and the helper thread sets gone after 300 ms; otherwise the deadline is 300 ms away and the
    // helper does nothing.
    Engine::Stop stop{gone, c.byClient ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(300)};
    db.engine().setStop(&stop);
    QThread *leaves = QThread::create([&] {
      if (c.byClient) {
        QThread::msleep(300);
        gone->store(true);
      }
    });
    leaves->start();
    // Its work until it stopped, in this thread's processor time: a busy
    // machine stretches the wait for the stop, not the work done meanwhile.
    ThreadCpuTimer t;
    try {
      q(endless);
      ADD_FAILURE() << c.what << ": not stopped";
    } catch (const OraError &e) {
      EXPECT_EQ(e.code, QStringLiteral("ORA-01013")) << c.what << ": " << e.message().toStdString();
    }
    // Under 5000 ms of this thread's CPU shows the stop was seen while counting, far short of what
    // the full count would take.
    EXPECT_LT(t.elapsed(), 5000) << c.what;
    // The helper is joined before the stop is cleared, so it never writes gone after its case
    // ends.
    leaves->wait();
    delete leaves;
    db.engine().setStop(nullptr);
    // The connection is free at once for the next statement.
    EXPECT_EQ(q(QStringLiteral("SELECT COUNT(*) FROM TBX")).rows[0][0].toInt(), 1024) << c.what;
  }
}

// A statement allowed to run only briefly (its Stop's yieldAt set) yields
// before its translation when that would be long: a long text, even one
// translated before, or a new short one of many expressions (told apart, as
// its making is what costs); a short one of few expressions runs, new or not,
// and so does a nest this connection has translated before.
TEST_F(SqlTest, AStatementAllowedABriefRunYieldsBeforeALongMaking) {
  // longText grows by AND NOME IS NOT NULL until it passes 5000 characters, with a single
  // parenthesis pair from COUNT(*).
  QString longText = QStringLiteral("SELECT COUNT(*) AS N FROM TBT WHERE ID > 0");
  while (longText.size() <= 5000)
    longText += QStringLiteral(" AND NOME IS NOT NULL");
  // known, longText and nest(1) run once below, with no Stop set, so each counts as translated
  // before on this connection.
  const QString known = QStringLiteral("SELECT NOME FROM TBT WHERE ID = 1");
  // Five levels of DECODE, 16 commas and a parenthesis each: 85 marks.
  const auto nest = [](int mark) {
    // mark changes only the WHERE's ID, so nest(2) is a new text even after nest(1) was
    // translated.
    QString e = QStringLiteral("ID");
    for (int l = 0; l < 5; ++l)
      e = QStringLiteral("DECODE(%1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 0)").arg(e);
    return QStringLiteral("SELECT %1 AS R FROM TBT WHERE ID = %2").arg(e).arg(mark);
  };
  // 1 plus 64 more values: 64 commas and one parenthesis, 65 marks, in a short text.
  QString inList = QStringLiteral("SELECT NOME FROM TBT WHERE ID IN (1");
  for (int i = 1; i <= 64; ++i)
    inList += QStringLiteral(", %1").arg(100 + i);
  inList += u')';
  // A record's read of 141 plain columns: the select list's commas are no
  // marks, and the read is made where it came.
  QString wide = QStringLiteral("SELECT ID AS C0");
  // 140 more columns after C0, alternating NOME and ID: 141 in all.
  for (int i = 1; i <= 140; ++i)
    wide += QStringLiteral(", %1 AS C%2").arg(i % 2 ? QStringLiteral("NOME") : QStringLiteral("ID")).arg(i);
  wide += QStringLiteral(" FROM TBT WHERE ID = 1");
  // The same marks in a literal, a quoted name and comments are not expressions.
  const QString quoted = QStringLiteral("SELECT NOME AS \"A,(B\" FROM TBT /* %1 */ WHERE NOME <> '%1' -- %1\n AND ID = 1")
                             .arg(QStringLiteral(",(").repeated(40));
  q(known);
  q(longText);
  q(nest(1));
  // Worked: ID = 2 and known have no marks and run. longText yields whether seen or not, and is
  // costly to make only when new. nest(2), with 85 marks, and inList, with 65, are new and yield
  // as costly. nest(1) has the same marks as nest(2) but was translated before, so it runs.
  // quoted's marks sit in a literal, a quoted name and comments, and wide's are select-list
  // commas, so both run.
  const struct {
    QString sql;
    bool yields;
    bool costlyToMake;
  } cases[] = {
      {QStringLiteral("SELECT NOME FROM TBT WHERE ID = 2"), false, false}, // never translated here
      {known, false, false},
      {longText, true, false},                                // translated before, but long
      {longText + QStringLiteral(" AND ID < 9"), true, true}, // long and new
      {nest(2), true, true},
      {inList, true, true},
      {nest(1), false, false}, // translated before
      {quoted, false, false},
      {wide, false, false},
  };
  for (const auto &c : cases) {
    Engine::Stop stop;
    // With yieldAt a minute away, the run cannot yield while it steps, so any yield seen comes
    // from the check before translation.
    stop.yieldAt = std::chrono::steady_clock::now() + std::chrono::seconds(60); // no yield while it steps
    const quint64 compiled = db.engine().statementsPrepared();
    db.engine().setStop(&stop);
    bool yielded = false;
    try {
      db.engine().query(c.sql);
    } catch (const OraError &e) {
      yielded = e.code == u"ORA-01013";
    }
    db.engine().setStop(nullptr);
    EXPECT_EQ(yielded, c.yields) << c.sql.left(60).toStdString();
    EXPECT_EQ(stop.yielded.load(), c.yields) << c.sql.left(60).toStdString();
    EXPECT_EQ(stop.costlyToMake.load(), c.costlyToMake) << c.sql.left(60).toStdString();
    // A yield must leave statementsPrepared unchanged: nothing was compiled.
    if (c.yields) {
      EXPECT_EQ(db.engine().statementsPrepared(), compiled) << c.sql.left(60).toStdString();
    }
    // Without the brief run's limit it is answered.
    EXPECT_EQ(q(c.sql).rows.size(), 1) << c.sql.left(60).toStdString();
  }
}

// A short text whose compile grows past its length tells (each level's
// column the one below it four times: SQLite copies each reference in, 4^D
// copies) is refused in words once the compile holds more than a client's
// statement may; and one slow to compile below the marks' line still yields a
// brief run, marked costly to make, whatever its text looks like.
TEST_F(SqlTest, ACompileThatGrowsIsBoundedAndASlowOneYieldsABriefRun) {
  // Each level selects C || C || C || C from the one below, so C's length is 2 × 4^depth, written
  // 2 << (2 × depth): 512 at depth 4. The text grows by one short line per level.
  const auto nest = [](int depth) {
    QString q = QStringLiteral("SELECT 'ab' AS C FROM DUAL");
    for (int i = 0; i < depth; ++i)
      q = QStringLiteral("SELECT C || C || C || C AS C FROM (%1)").arg(q);
    return QStringLiteral("SELECT LENGTH(C) AS N FROM (%1)").arg(q);
  };
  const auto later = [](int ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); };
  // Worked: depth 4 is answered with or without a brief run. Depths 9 and 10 fail with ORA-04031
  // and its exact words. Depth 7 under a brief run yields ORA-01013, at 1 ms and at a minute
  // alike.
  const struct {
    int depth;
    int briefMs;       // the brief run allowed; 0: none
    const char *code;  // the error, or none: answered
  } cases[] = {
      {4, 0, nullptr},
      {9, 0, "ORA-04031"},
      {10, 0, "ORA-04031"},
      {4, 60000, nullptr},      // quick to make: no yield
      {7, 1, "ORA-01013"},      // 10 marks, a few hundred ms to make: yields
      {7, 60000, "ORA-01013"},  // and yields at once, holding more than a short text's compile
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " deep, brief run " << c.briefMs << " ms");
    Engine::Stop stop;
    if (c.briefMs > 0)
      stop.yieldAt = later(c.briefMs);
    const quint64 compiled = db.engine().statementsPrepared();
    db.engine().setStop(&stop);
    QString code, text;
    qint64 n = 0;
    try {
      const DataPacket p = db.engine().query(nest(c.depth));
      n = p.rows.size() == 1 ? p.rows[0][0].toLongLong() : -1;
    } catch (const OraError &e) {
      code = e.code;
      text = e.message();
    }
    db.engine().setStop(nullptr);
    if (!c.code) {
      EXPECT_TRUE(code.isEmpty()) << text.toStdString();
      EXPECT_EQ(n, 2 << (2 * c.depth));
      continue;
    }
    EXPECT_EQ(code, QString::fromLatin1(c.code)) << text.toStdString();
    EXPECT_EQ(db.engine().statementsPrepared(), compiled); // nothing of it kept
    if (code == u"ORA-04031") {
      EXPECT_EQ(text, QStringLiteral("ORA-04031: unable to allocate memory for the statement"));
    }
    // A yield, and its costly-to-make mark, come only in the cases with a brief run; the ORA-04031
    // cases set neither.
    const bool yielded = c.briefMs > 0;
    EXPECT_EQ(stop.yielded.load(), yielded);
    EXPECT_EQ(stop.costlyToMake.load(), yielded);
    // The connection goes on: a lookup after it is answered.
    EXPECT_EQ(q(QStringLiteral("SELECT NOME FROM TBT WHERE ID = 1")).rows.size(), 1);
  }
}

// A write stopped part way, its client gone or its connection halted as the
// server ends, keeps nothing: a delta is undone whole however short each of
// its rows' statements, and so is one long statement.
TEST_F(SqlTest, AWriteStoppedPartWayKeepsNothing) {
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.TBLOTE (ID NUMBER(10) NOT NULL, NM VARCHAR2(20), "
                                     "CONSTRAINT PK_TBLOTE PRIMARY KEY (ID))"));
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.TBX (N NUMBER(5))"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBX SELECT A.ID FROM TBT A, TBT B, TBT C, TBT D, TBT E"));
  Delta delta;
  delta.fields = {FieldDef{QStringLiteral("ID"), FieldType::Integer, 0},
                  FieldDef{QStringLiteral("NM"), FieldType::String, 20}};
  // 300,000 inserts in one delta, far more than 50 ms can finish, so the stop comes part way.
  for (int i = 0; i < 300000; ++i)
    delta.rows.append(DeltaRow{DeltaRow::Insert, {}, {i, QStringLiteral("lote")}});
  const struct {
    const char *what;
    bool halt;  // the connection is halted; else its client goes
    bool apply; // a delta; else one long statement
  } cases[] = {
      {"a delta, its client gone", false, true},
      {"a delta, the server ending", true, true},
      {"a long statement, its client gone", false, false},
      {"a long statement, the server ending", true, false},
  };
  for (const auto &c : cases) {
    // A second Engine on the same file, so halting it leaves the fixture's own connection free for
    // the count below.
    Engine e; // halted for good in some cases
    e.open(db.dbPath());
    auto gone = std::make_shared<std::atomic<bool>>(false);
    Engine::Stop stop{gone};
    e.setStop(&stop);
    // After 50 ms this thread either halts the connection or sets gone, as when a client leaves.
    QThread *stops = QThread::create([&] {
      QThread::msleep(50);
      if (c.halt)
        e.halt();
      else
        gone->store(true);
    });
    stops->start();
    // The long statement's ROWNUM over TBX three times over has about 1.07e9 rows to insert, far
    // beyond what 50 ms allows.
    try {
      if (c.apply)
        e.applyUpdates(QStringLiteral("TBLOTE"), delta, -1);
      else
        e.execute(QStringLiteral("INSERT INTO VAZORO.TBLOTE (ID) SELECT ROWNUM FROM TBX A, TBX B, TBX C"));
      ADD_FAILURE() << c.what << ": not stopped";
    } catch (const OraError &err) {
      EXPECT_EQ(err.code, QStringLiteral("ORA-01013")) << c.what << ": " << err.message().toStdString();
    }
    stops->wait();
    delete stops;
    e.setStop(nullptr);
    // The count runs on the fixture's connection: zero rows shows the stopped write was undone
    // whole, not kept up to the stop.
    EXPECT_EQ(q(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBLOTE")).rows[0][0].toInt(), 0) << c.what;
    if (c.halt) { // and nothing more runs on that connection
      EXPECT_THROW(e.query(QStringLiteral("SELECT 1 FROM DUAL")), OraError) << c.what;
    }
  }
}

// SYSDATE (and SYSTIMESTAMP) is one value for every row of a run of a
// statement, as on Oracle: a read gives each row the same moment, and a write
// stamps its rows alike, however long it takes; the next run reads the clock
// again. The clock here moves a second for each row the statement reads: the
// engine's UPPER is replaced for the test by one that moves it.
TEST(Clock, SysdateIsOneValueForEveryRowOfARun) {
  TestDb db(false);
  Engine &e = db.engine();
  e.execute(QStringLiteral("CREATE TABLE VAZORO.TBR (ID NUMBER(10) NOT NULL, NOME VARCHAR2(10), DT DATE)"));
  // kRows must equal the 3000 that the recursive insert below counts to.
  constexpr int kRows = 3000;
  ASSERT_EQ(sqlite3_exec(e.handle(),
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO VAZORO.TBR (ID, NOME) SELECT i, 'n' || i FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // These are statics because the function given to SQLite below is a lambda with no captures,
  // convertible to a plain function pointer, and this is how it reaches the engine and the moving
  // time.
  static Engine *moved = nullptr;
  static QDateTime now;
  moved = &e;
  // setNow moves both this test's now and the engine's fixed clock.
  const auto setNow = [&](const QDateTime &t) {
    now = t;
    EngineClock c;
    c.fixed = t;
    e.setClock(c);
  };
  setNow(at(2025, 3, 14, 10, 15));
  // Each call adds a second to now, fixes the engine's clock there, and returns its argument
  // unchanged; with UPPER(NOME) in a WHERE, reading 3000 rows moves the clock 3000 seconds.
  ASSERT_EQ(sqlite3_create_function_v2(
                e.handle(), "voke_upper", 1, SQLITE_UTF8, nullptr,
                [](sqlite3_context *ctx, int, sqlite3_value **a) {
                  now = now.addSecs(1);
                  EngineClock c;
                  c.fixed = now;
                  moved->setClock(c);
                  sqlite3_result_value(ctx, a[0]);
                },
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  const QString moving = QStringLiteral(" WHERE UPPER(NOME) IS NOT NULL");

  // Reads: every row the same moment.
  for (const char *clock : {"SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE"}) {
    const QString text = QStringLiteral("SELECT COUNT(DISTINCT TO_CHAR(%1, 'HH24:MI:SS')), COUNT(*) FROM VAZORO.TBR")
                             .arg(QLatin1String(clock)) +
                         moving;
    // Two runs: the first makes the statement and the second reuses the kept one; both must give
    // one distinct time over 3000 rows.
    for (int run = 0; run < 2; ++run) { // made, then kept
      const DataPacket p = e.query(text);
      ASSERT_EQ(p.rows.size(), 1) << clock;
      EXPECT_EQ(p.rows[0][1].toInt(), kRows) << clock;
      EXPECT_EQ(p.rows[0][0].toInt(), 1) << clock << " run " << run;
    }
  }
  // Each run of a kept statement reads the clock anew, at its start.
  const QString earliest = QStringLiteral("SELECT MIN(SYSDATE), MAX(SYSDATE) FROM VAZORO.TBR") + moving;
  // Each run must give MIN equal to MAX, no earlier than now at its start and at most one second
  // after, allowing the second that the first row's UPPER can add.
  for (int run = 0; run < 3; ++run) {
    const QDateTime start = now;
    const DataPacket p = e.query(earliest);
    EXPECT_EQ(p.rows[0][0], p.rows[0][1]) << "run " << run;
    EXPECT_GE(p.rows[0][0].toDateTime(), start) << "run " << run;
    EXPECT_LE(p.rows[0][0].toDateTime(), start.addSecs(1)) << "run " << run << ": not the moment it started";
  }

  // Writes stamp their rows alike.
  QDateTime start = now;
  // Worked: the UPDATE stamps all 3000 rows alike and moves the clock 3000 seconds, so the INSERT
  // ... SELECT after it must stamp a moment more than 3000 seconds past start.
  EXPECT_EQ(e.execute(QStringLiteral("UPDATE VAZORO.TBR SET DT = SYSDATE") + moving), kRows);
  DataPacket p = e.query(QStringLiteral("SELECT COUNT(DISTINCT DT), MIN(DT) FROM VAZORO.TBR"));
  EXPECT_EQ(p.rows[0][0].toInt(), 1) << "an UPDATE";
  EXPECT_GE(p.rows[0][1].toDateTime(), start);
  EXPECT_LE(p.rows[0][1].toDateTime(), start.addSecs(1));
  EXPECT_EQ(e.execute(QStringLiteral("INSERT INTO VAZORO.TBR (ID, NOME, DT) SELECT ID + 100000, NOME, SYSDATE "
                                     "FROM VAZORO.TBR") +
                      moving),
            kRows);
  p = e.query(QStringLiteral("SELECT COUNT(DISTINCT DT), MIN(DT) FROM VAZORO.TBR WHERE ID > 100000"));
  EXPECT_EQ(p.rows[0][0].toInt(), 1) << "an INSERT ... SELECT";
  EXPECT_GT(p.rows[0][1].toDateTime(), start.addSecs(kRows)) << "the INSERT took the UPDATE's moment";

  // A read sent in batches, each sent before the next is read: the clock
  // moved between them too.
  setNow(at(2025, 3, 14, 11, 0));
  // Two columns and a limit of 200 cells give batches of 100 rows. The clock moves an hour after
  // each batch, yet every row must carry the opening moment.
  auto reader = e.openRows(QStringLiteral("SELECT ID, SYSDATE AS AGORA FROM VAZORO.TBR WHERE ID <= 1000"));
  ASSERT_TRUE(reader->batches());
  QSet<QDateTime> seen;
  int rows = 0;
  for (bool more = true; more;) {
    RowSet batch;
    more = reader->next(&batch, 200);
    const DataPacket part = batch.toPacket();
    for (const auto &row : part.rows)
      seen.insert(row[1].toDateTime());
    rows += int(part.rows.size());
    setNow(now.addSecs(3600));
  }
  // The reader is released before the next query; the SYSDATE after it must equal now, with all
  // the hours added.
  reader.reset();
  EXPECT_EQ(rows, 1000);
  EXPECT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen.contains(at(2025, 3, 14, 11, 0)));
  // The next statement reads the clock where it is now.
  EXPECT_EQ(e.query(QStringLiteral("SELECT SYSDATE FROM DUAL")).rows[0][0].toDateTime(), now);
}

// A read in batches: no batch's cells go past the limit asked (one row more
// would double the block they are kept in), a row wider than the limit comes
// alone, and every row comes once, in order.
TEST_F(SqlTest, BatchesNeverGoPastTheirCellsLimit) {
  // Adds IDs 101 to 1097, 997 rows, to the fixture's four: 1001 in all.
  ASSERT_EQ(sqlite3_exec(db.engine().handle(),
                         "INSERT INTO VAZORO.TBT (ID, NOME) WITH RECURSIVE c(x) AS (SELECT 101 UNION ALL SELECT x + 1 "
                         "FROM c WHERE x < 1097) SELECT x, 'n' || x FROM c",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  struct Case {
    const char *sql;
    int cols;
    qsizetype limit;
    qsizetype lastFull; // the cells of a full batch
  };
  // Worked: 3 columns under 200 cells fit 66 rows, 198 cells, since a 67th would make 201; a limit
  // of 201 takes exactly 67 rows. 2 columns under 7 fit 3 rows, 6 cells. A 6-column row is wider
  // than 4, so each batch is one row of 6 cells.
  const Case cases[] = {
      {"SELECT ID, NOME, QT FROM VAZORO.TBT ORDER BY ID", 3, 200, 198},
      {"SELECT ID, NOME, QT FROM VAZORO.TBT ORDER BY ID", 3, 201, 201},
      {"SELECT ID, NOME FROM VAZORO.TBT ORDER BY ID", 2, 7, 6},
      {"SELECT ID, NOME, CNPJ, DT, VL, QT FROM VAZORO.TBT ORDER BY ID", 6, 4, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 columns, limit %2").arg(c.cols).arg(c.limit).toStdString());
    auto reader = db.engine().openRows(QString::fromUtf8(c.sql));
    ASSERT_TRUE(reader->batches());
    std::vector<qint64> ids;
    for (bool more = true; more;) {
      RowSet batch;
      more = reader->next(&batch, c.limit);
      // Only batches followed by more are checked as full; the last one may hold fewer rows.
      if (more) {
        EXPECT_EQ(qsizetype(batch.cells.size()), c.lastFull);
        EXPECT_TRUE(qsizetype(batch.cells.size()) <= c.limit || batch.rowCount() == 1);
      }
      const DataPacket part = batch.toPacket();
      for (const auto &row : part.rows)
        ids.push_back(row[0].toLongLong());
    }
    // Every row once and in order: 1001 ids, sorted, with no two neighbours equal.
    ASSERT_EQ(ids.size(), 1001u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  }
}

// The dictionary views must list the schema's tables and none of the engine's own, named with
// VOKE_ or sqlite_ at the start; TBECF's columns and constraints come back with Oracle's type
// names and flags.
TEST(SchemaTest, DictionaryListsTheSchema) {
  TestDb db;
  const DataPacket p = db.engine().query(QStringLiteral("SELECT TABLE_NAME FROM ALL_ALL_TABLES WHERE OWNER='VAZORO'"));
  QStringList tables;
  for (const auto &row : p.rows)
    tables << row[0].toString();
  for (const char *t :
       {"TBEMPRESA_INTERVENTORA", "TBTECNICO_INTERVENTOR", "TBVOK_USUARIOS_QAL", "TBVOK_FABRICANTE",
        "TBVOK_FABRICANTE_LACRE", "TBEMPRESA_DESENVOLVEDORA", "TBVOK_MONITOR", "TBSEQUENCIA", "TBSITUACAO",
        "TBATO_HOMOLOGATORIO", "TBMARCA_ECF", "TBMARCA_ECF_CREDENCIADA", "TBECF", "TBHISTORICO_PAF_UAP",
        "TBVOK_ECF_FAB", "TBPAF_ECF", "TBVOKVERSAO_ERPAFECF", "TBVOK_INTERVENCOES", "TBVOK_ARQ_MF"})
    EXPECT_TRUE(tables.contains(QString::fromLatin1(t))) << t;
  for (const QString &t : tables)
    EXPECT_FALSE(t.startsWith(QStringLiteral("VOKE_")) || t.startsWith(QStringLiteral("sqlite_"))) << t.toStdString();

  const DataPacket cols = db.engine().query(QStringLiteral(
      "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE FROM ALL_TAB_COLUMNS "
      "WHERE OWNER = 'VAZORO' AND TABLE_NAME = 'TBECF' ORDER BY COLUMN_ID"));
  ASSERT_GE(cols.rows.size(), 3);
  // Worked: TBECF's first column is NR_ANO_AUTORIZACAO, a NUMBER of precision 4 with NULLABLE N;
  // its third is CHAR(14).
  EXPECT_EQ(cols.rows[0][0].toString(), QStringLiteral("NR_ANO_AUTORIZACAO"));
  EXPECT_EQ(cols.rows[0][1].toString(), QStringLiteral("NUMBER"));
  EXPECT_EQ(cols.rows[0][3].toInt(), 4);
  EXPECT_EQ(cols.rows[0][5].toString(), QStringLiteral("N"));
  EXPECT_EQ(cols.rows[2][1].toString(), QStringLiteral("CHAR"));
  EXPECT_EQ(cols.rows[2][2].toInt(), 14);

  const DataPacket k = db.engine().query(QStringLiteral(
      "SELECT C.CONSTRAINT_TYPE, CC.COLUMN_NAME, CC.POSITION FROM ALL_CONSTRAINTS C, ALL_CONS_COLUMNS CC "
      "WHERE C.CONSTRAINT_NAME = CC.CONSTRAINT_NAME AND C.OWNER = 'VAZORO' AND C.TABLE_NAME = 'TBECF' ORDER BY CC.POSITION"));
  // Exactly two constraint-column rows for TBECF; ordered by position, the first belongs to a
  // primary key and the second is NR_PROCESSAMENTO.
  ASSERT_EQ(k.rows.size(), 2);
  EXPECT_EQ(k.rows[0][0].toString(), QStringLiteral("P"));
  EXPECT_EQ(k.rows[1][1].toString(), QStringLiteral("NR_PROCESSAMENTO"));
  // The console's report of the schema's constraints.
  const DataPacket all = db.engine().query(QStringLiteral(
      "SELECT c.table_name, SUBSTR(cc.column_name, 1, 40) column_name, cc.position, c.status, c.owner, c.Constraint_Name, "
      "c.Constraint_Type, c.R_Owner, c.R_Constraint_Name, c.index_name, c.last_change, c.view_related "
      "FROM all_constraints c, all_cons_columns cc WHERE c.constraint_name = cc.constraint_name AND c.owner = cc.owner "
      "AND c.owner = 'VAZORO' AND c.constraint_type IN ('P','U','R') ORDER BY c.table_name, c.constraint_type, c.constraint_name"));
  // The console's report: position comes back as a Float, last_change as a DateTime, and
  // index_name upper-cased.
  ASSERT_GT(all.rows.size(), 20);
  EXPECT_EQ(all.fields[2].type, FieldType::Float);
  EXPECT_EQ(all.fields[10].type, FieldType::DateTime);
  EXPECT_EQ(all.fields[9].name, QStringLiteral("INDEX_NAME"));
  // FK_TBTECNICO_INTERVENTORA must point at the interventora table's primary key.
  const DataPacket fk = db.engine().query(QStringLiteral(
      "SELECT R_CONSTRAINT_NAME FROM ALL_CONSTRAINTS WHERE CONSTRAINT_NAME = 'FK_TBTECNICO_INTERVENTORA'"));
  ASSERT_EQ(fk.rows.size(), 1);
  EXPECT_EQ(fk.rows[0][0].toString(), QStringLiteral("PK_TBEMPRESA_INTERVENTORA"));
}

// A -1 in NR_ANO_AUTORIZACAO and NR_PROCESSAMENTO becomes the year of DT_AUTORIZACAO and that
// year's next E sequence number. A year with no TBSEQUENCIA row starts at 1, and its new row holds
// 1. Worked: two inserts in one year take first and first + 1. In TBHISTORICO_PAF_UAP, a -1 key
// and an omitted one are both numbered, consecutively. In TBMARCA_ECF_CREDENCIADA no key below 1
// stays.
TEST(SchemaTest, DatabaseAssignsKeysToRowsInsertedWithMinusOne) {
  TestDb db;
  Engine &e = db.engine();
  const QString ins = QStringLiteral(
      "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) "
      "VALUES (-1, -1, '1002003004642', '%1', TO_DATE('%2','dd/mm/yyyy'), 'S')");
  e.execute(ins.arg(QStringLiteral("NOVO1"), QStringLiteral("10/03/2025")));
  e.execute(ins.arg(QStringLiteral("NOVO2"), QStringLiteral("11/03/2025")));
  e.execute(ins.arg(QStringLiteral("NOVO3"), QStringLiteral("02/01/2031"))); // a year with no sequence row yet
  const DataPacket p = e.query(QStringLiteral(
      "SELECT NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO LIKE 'NOVO%' ORDER BY NR_SERIE_EQUIPAMENTO"));
  ASSERT_EQ(p.rows.size(), 3);
  const qlonglong first = p.rows[0][1].toLongLong();
  EXPECT_EQ(p.rows[0][0].toInt(), 2025);
  EXPECT_GE(first, 1);
  EXPECT_EQ(p.rows[1][0].toInt(), 2025);
  EXPECT_EQ(p.rows[1][1].toLongLong(), first + 1);
  EXPECT_EQ(p.rows[2][0].toInt(), 2031);
  EXPECT_EQ(p.rows[2][1].toLongLong(), 1);
  EXPECT_EQ(
      e.query(QStringLiteral("SELECT VL_SEQUENCIA FROM VAZORO.TBSEQUENCIA WHERE TP_SEQUENCIA = 'E' AND NR_ANO = 2031"))
          .rows[0][0]
          .toInt(),
      1);

  e.execute(
      QStringLiteral(
          "INSERT INTO VAZORO.TBHISTORICO_PAF_UAP (ID_HISTORICO_PAF_UAP, NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, TP_ACESSORIO) VALUES (-1, 2025, %1, 'PAF')")
          .arg(first));
  e.execute(
      QStringLiteral(
          "INSERT INTO VAZORO.TBHISTORICO_PAF_UAP (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, TP_ACESSORIO) VALUES (2025, %1, 'UAP')")
          .arg(first));
  const DataPacket h = e.query(
      QStringLiteral(
          "SELECT ID_HISTORICO_PAF_UAP FROM VAZORO.TBHISTORICO_PAF_UAP WHERE NR_PROCESSAMENTO = %1 AND NR_ANO_AUTORIZACAO = 2025 ORDER BY 1")
          .arg(first));
  ASSERT_EQ(h.rows.size(), 2);
  EXPECT_GT(h.rows[0][0].toLongLong(), 0);
  EXPECT_EQ(h.rows[1][0].toLongLong(), h.rows[0][0].toLongLong() + 1);
  e.execute(QStringLiteral(
      "INSERT INTO VAZORO.TBMARCA_ECF_CREDENCIADA (ID_MARCA_CREDENCIADA, CD_TCR_INTERVENTORA, ID_MARCA_ECF) VALUES (-1, '000026', 1)"));
  EXPECT_EQ(e.query(QStringLiteral("SELECT MIN(ID_MARCA_CREDENCIADA) FROM VAZORO.TBMARCA_ECF_CREDENCIADA"))
                .rows[0][0]
                .toInt(),
            1);
  EXPECT_EQ(
      e.query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE ID_MARCA_CREDENCIADA < 1"))
          .rows[0][0]
          .toInt(),
      0);
}

// The demo data must hold together. There is one monitor row, and no ECF authorization lacks the
// taxpayer, company, act or program it names. No act, brand, program or certificate is an orphan.
// No company has its access set, and every year's E sequence is at least that year's greatest
// NR_PROCESSAMENTO.
TEST(SchemaTest, DemoDataIsConsistent) {
  TestDb db;
  Engine &e = db.engine();
  const DataPacket m = e.query(QStringLiteral("SELECT CD_MODO_OPERACAO, DS_VERSAO FROM VAZORO.TBVOK_MONITOR"));
  ASSERT_EQ(m.rows.size(), 1);
  EXPECT_EQ(m.rows[0][0].toInt(), 1);
  EXPECT_EQ(m.rows[0][1].toString(), QStringLiteral("3.0.1.0"));
  // Every ECF authorization belongs to a taxpayer of the view and, when it
  // names one, to a known company, act and program.
  const char *orphans[] = {
      "SELECT COUNT(*) FROM VAZORO.TBECF E WHERE NOT EXISTS (SELECT 1 FROM VAZORO.VWUSUARIOS_ECF V WHERE V.IE_NUCLEO = SUBSTR(E.CD_IE,1,9) AND V.IE_FILIAL = SUBSTR(E.CD_IE,10,2) AND V.IE_DV = SUBSTR(E.CD_IE,12,2))",
      "SELECT COUNT(*) FROM VAZORO.TBECF E WHERE E.CD_TCR_INTERVENTORA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM VAZORO.TBEMPRESA_INTERVENTORA I WHERE I.CD_TCR = E.CD_TCR_INTERVENTORA)",
      "SELECT COUNT(*) FROM VAZORO.TBECF E WHERE NOT EXISTS (SELECT 1 FROM VAZORO.TBATO_HOMOLOGATORIO A WHERE A.CD_ATO_HOMOLOGATORIO = E.CD_ATO_HOMOLOGATORIO)",
      "SELECT COUNT(*) FROM VAZORO.TBECF E WHERE E.TP_ACESSORIO = 'PAF' AND NOT EXISTS (SELECT 1 FROM VAZORO.TBPAF_ECF P WHERE P.CD_MD5 = E.CD_MD5)",
      "SELECT COUNT(*) FROM VAZORO.TBPAF_ECF P WHERE NOT EXISTS (SELECT 1 FROM VAZORO.TBEMPRESA_DESENVOLVEDORA D WHERE D.CD_TCR = P.CD_TCR_EMP_DES)",
      "SELECT COUNT(*) FROM VAZORO.TBATO_HOMOLOGATORIO A WHERE NOT EXISTS (SELECT 1 FROM VAZORO.TBMARCA_ECF M WHERE M.DS_MARCA_ECF = A.DS_MARCA_ECF)",
      "SELECT COUNT(*) FROM VAZORO.TBMARCA_ECF M WHERE NOT EXISTS (SELECT 1 FROM VAZORO.TBVOK_FABRICANTE F WHERE F.CD_CNPJ = M.CD_CNPJ)",
      "SELECT COUNT(*) FROM VAZORO.TBVOK_INTERVENCOES I WHERE NOT EXISTS (SELECT 1 FROM VAZORO.TBECF E WHERE TRIM(E.NR_SERIE_EQUIPAMENTO) = TRIM(I.CD_ECF_NUMFAB))",
      "SELECT COUNT(*) FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE SN_ACESSO IS NOT NULL OR FL_ACESSO_INICIAL <> 'X'",
  };
  // The taxpayer check splits CD_IE into characters 1 to 9, 10 to 11 and 12 to 13, to match the
  // view's three parts.
  for (const char *sql : orphans)
    EXPECT_EQ(e.query(QString::fromUtf8(sql)).rows[0][0].toInt(), 0) << sql;
  // The year's 'E' sequence is at least the greatest number used.
  EXPECT_EQ(
      e.query(QStringLiteral(
                  "SELECT COUNT(*) FROM VAZORO.TBSEQUENCIA S WHERE S.TP_SEQUENCIA = 'E' AND S.VL_SEQUENCIA < "
                  "(SELECT NVL(MAX(NR_PROCESSAMENTO),0) FROM VAZORO.TBECF E WHERE E.NR_ANO_AUTORIZACAO = S.NR_ANO)"))
          .rows[0][0]
          .toInt(),
      0);
}

// Two processes, each with its own Engine on the same file, insert 150 rows each at the same time;
// every insert must succeed, and each origin must end with 150 rows.
TEST(ConcurrencyTest, TwoProcessesWriteTheSameDatabase) {
  TestDb db(false);
  db.engine().execute(QStringLiteral(
      "CREATE TABLE VAZORO.TBC (ID NUMBER(10) NOT NULL, ORIGEM VARCHAR2(5), CONSTRAINT PK_TBC PRIMARY KEY (ID))"));
  const int perProcess = 150;
  auto writer = [&](int base, const QString &who) {
    Engine e;
    e.open(db.dbPath());
    for (int i = 0; i < perProcess; ++i)
      e.execute(QStringLiteral("INSERT INTO VAZORO.TBC (ID, ORIGEM) VALUES (%1, '%2')").arg(base + i).arg(who));
  };
  // The child only opens its own Engine and never touches the parent's db.engine().
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int rc = 0;
    try {
      writer(100000, QStringLiteral("filho"));
    } catch (...) {
      rc = 1;
    }
    // _exit ends the child without running exit handlers or gtest's teardown, which belong to the
    // parent; status 1 reports any exception.
    _exit(rc);
  }
  EXPECT_NO_THROW(writer(0, QStringLiteral("pai")));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const DataPacket p =
      db.engine().query(QStringLiteral("SELECT ORIGEM, COUNT(*) FROM VAZORO.TBC GROUP BY ORIGEM ORDER BY ORIGEM"));
  ASSERT_EQ(p.rows.size(), 2);
  EXPECT_EQ(p.rows[0][1].toInt(), perProcess);
  EXPECT_EQ(p.rows[1][1].toInt(), perProcess);
}

// A statement that works this long in its thread hangs (AddressSanitizer's
// builds run several times slower). Processor time, not the wall clock: a
// loaded machine stretches a statement of milliseconds to seconds.
#ifdef __SANITIZE_ADDRESS__
constexpr int kEsperaMaximaMs = 5000;
#else
// Maximum CPU time of this thread per statement, in milliseconds.
constexpr int kEsperaMaximaMs = 1000;
#endif

// Random runs of 1 to 25 tokens from vocab, a third of them led by SELECT, go on for three seconds
// of this thread's CPU. Each run must be accepted or throw an ORA- code, within kEsperaMaximaMs.
// The fixed seed draws the same runs every time. vocab includes lone quotes, a semicolon, comments
// and :P, which every call binds to v.
TEST(RewriterFuzz, RandomTokenSequencesNeverCrashOrHang) {
  TestDb db(false);
  Engine &e = db.engine();
  e.execute(QStringLiteral("CREATE TABLE VAZORO.TBZ (A NUMBER(5), B VARCHAR2(10), C DATE)"));
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBZ VALUES (1, 'x', SYSDATE)"));
  const QStringList vocab = {
      QStringLiteral("SELECT"),     QStringLiteral("FROM"),   QStringLiteral("WHERE"),    QStringLiteral("TBZ"),
      QStringLiteral("VAZORO.TBZ"), QStringLiteral("DUAL"),   QStringLiteral("A"),        QStringLiteral("B"),
      QStringLiteral("C"),          QStringLiteral("*"),      QStringLiteral(","),        QStringLiteral("("),
      QStringLiteral(")"),          QStringLiteral("'txt'"),  QStringLiteral("''"),       QStringLiteral("\"Q x\""),
      QStringLiteral("1"),          QStringLiteral("2.5"),    QStringLiteral("NULL"),     QStringLiteral("||"),
      QStringLiteral("+"),          QStringLiteral("-"),      QStringLiteral("/"),        QStringLiteral("="),
      QStringLiteral("<="),         QStringLiteral("<>"),     QStringLiteral("AND"),      QStringLiteral("OR"),
      QStringLiteral("NOT"),        QStringLiteral("IN"),     QStringLiteral("LIKE"),     QStringLiteral("IS"),
      QStringLiteral("BETWEEN"),    QStringLiteral("ROWNUM"), QStringLiteral("SYSDATE"),  QStringLiteral("DECODE"),
      QStringLiteral("NVL"),        QStringLiteral("TRUNC"),  QStringLiteral("TO_DATE"),  QStringLiteral("TO_CHAR"),
      QStringLiteral("SUBSTR"),     QStringLiteral("CASE"),   QStringLiteral("WHEN"),     QStringLiteral("THEN"),
      QStringLiteral("ELSE"),       QStringLiteral("END"),    QStringLiteral("GROUP"),    QStringLiteral("BY"),
      QStringLiteral("ORDER"),      QStringLiteral("HAVING"), QStringLiteral("UNION"),    QStringLiteral("MINUS"),
      QStringLiteral("EXISTS"),     QStringLiteral("CAST"),   QStringLiteral("AS"),       QStringLiteral("INTEGER"),
      QStringLiteral("EXTRACT"),    QStringLiteral("YEAR"),   QStringLiteral("COUNT"),    QStringLiteral("MAX"),
      QStringLiteral("JOIN"),       QStringLiteral("ON"),     QStringLiteral("LEFT"),     QStringLiteral(":P"),
      QStringLiteral("--c\n"),      QStringLiteral("/*x*/"),  QStringLiteral("DISTINCT"), QStringLiteral("INSERT"),
      QStringLiteral("INTO"),       QStringLiteral("VALUES"), QStringLiteral("UPDATE"),   QStringLiteral("SET"),
      QStringLiteral("DELETE"),     QStringLiteral("'"),      QStringLiteral("\""),       QStringLiteral(";"),
      QStringLiteral("."),          QStringLiteral("TRIM"),   QStringLiteral("LEADING")};
  QRandomGenerator rng(20250314);
  int statements = 0, accepted = 0;
  // Three seconds of this thread's work, however busy the machine.
  for (const ThreadCpuTimer spent; spent.elapsed() < 3000; ++statements) {
    QStringList parts;
    if (rng.bounded(3) == 0)
      parts << QStringLiteral("SELECT");
    const int n = 1 + int(rng.bounded(25));
    for (int i = 0; i < n; ++i)
      parts << vocab[int(rng.bounded(vocab.size()))];
    const QString sql = parts.join(u' ');
    ThreadCpuTimer one;
    try {
      e.query(sql, {{QStringLiteral("P"), FieldType::String, QStringLiteral("v")}});
      ++accepted;
    } catch (const OraError &err) {
      EXPECT_TRUE(err.code.startsWith(QStringLiteral("ORA-"))) << sql.toStdString();
    }
    EXPECT_LT(one.elapsed(), kEsperaMaximaMs) << sql.toStdString();
  }
  // At least 1000 statements in three seconds, and the table still answers afterwards.
  EXPECT_GT(statements, 1000);
  EXPECT_EQ(e.query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBZ WHERE A IS NOT NULL")).rows.size(), 1);
  Q_UNUSED(accepted);
}

// Types are inferred through a view: TRUNC(DT) + 1 is a DateTime, midnight on the day after ID 1's
// DT, and NOME || '!' gives ana!. After CREATE OR REPLACE the view has two columns, and the
// dictionary reports DIA as DATE.
TEST_F(SqlTest, ViewsKeepInferredTypesAndCanBeReplaced) {
  Engine &e = db.engine();
  e.execute(QStringLiteral(
      "CREATE VIEW VAZORO.VWT AS SELECT ID, TRUNC(DT) + 1 AS DIA, NOME || '!' AS GRITO FROM VAZORO.TBT"));
  DataPacket p = q(QStringLiteral("SELECT DIA, GRITO FROM VAZORO.VWT WHERE ID = 1"));
  EXPECT_EQ(p.fields[0].type, FieldType::DateTime);
  EXPECT_EQ(p.rows[0][0].toDateTime(), at(2025, 3, 15));
  EXPECT_EQ(p.rows[0][1].toString(), QStringLiteral("ana!"));
  e.execute(QStringLiteral("CREATE OR REPLACE VIEW VAZORO.VWT AS SELECT ID, DT AS DIA FROM VAZORO.TBT"));
  p = q(QStringLiteral("SELECT * FROM VAZORO.VWT WHERE ID = 1"));
  ASSERT_EQ(p.fields.size(), 2);
  EXPECT_EQ(p.fields[1].type, FieldType::DateTime);
  EXPECT_EQ(p.rows[0][1].toDateTime(), at(2025, 3, 14, 10, 15));
  const DataPacket c =
      q(QStringLiteral("SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'VWT' AND COLUMN_NAME = 'DIA'"));
  ASSERT_EQ(c.rows.size(), 1);
  EXPECT_EQ(c.rows[0][0].toString(), QStringLiteral("DATE"));
}

// ORDER BY ID DESC orders by the alias of max(ID). Each of the four rows is its own group, ID 4's
// NULL NOME included, so the first row is 4 and the last 1. Two rows have a DT, both in one year.
TEST_F(SqlTest, GroupedQueriesAsTheClientWritesThem) {
  // The newest row of each group, ordered by the aggregate's alias.
  const DataPacket p = q(QStringLiteral(
      " SELECT   max(ID) as ID,  T.NOME, UPPER(NOME) N2 FROM VazORO.TBT T WHERE ID > 0 GROUP BY T.NOME, UPPER(NOME) ORDER BY ID DESC"));
  ASSERT_EQ(p.rows.size(), 4);
  EXPECT_EQ(p.rows[0][0].toInt(), 4);
  EXPECT_EQ(p.rows[3][0].toInt(), 1);
  EXPECT_EQ(p.fields[0].name, QStringLiteral("ID"));
  const DataPacket y = q(QStringLiteral("SELECT COUNT(*), EXTRACT(YEAR FROM DT) ANO FROM TBT WHERE DT IS NOT NULL "
                                        "GROUP BY EXTRACT(YEAR FROM DT)"));
  ASSERT_EQ(y.rows.size(), 1);
  EXPECT_EQ(y.rows[0][0].toInt(), 2);
  EXPECT_EQ(y.rows[0][1].toInt(), 2025);
}

// LIMIT, ACTION and KEY are plain names to Oracle but keywords to SQLite, so the translation must
// quote them in CREATE, INSERT, an aliased UPDATE and SELECT. KEY is CHAR(2), so k comes back as k
// plus a blank. SQLite can take an unknown double-quoted name as a string literal; here it must be
// an error.
TEST_F(SqlTest, NamesThatAreKeywordsOnlyToSQLite) {
  Engine &e = db.engine();
  e.execute(QStringLiteral("CREATE TABLE VAZORO.TBK (LIMIT NUMBER(3), ACTION VARCHAR2(5), KEY CHAR(2))"));
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBK (LIMIT, ACTION, KEY) VALUES (2, 'b', 'k')"));
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBK (LIMIT, ACTION, KEY) VALUES (1, 'a', 'k')"));
  e.execute(QStringLiteral("UPDATE VAZORO.TBK K SET K.ACTION = UPPER(K.ACTION) WHERE K.LIMIT = 1"));
  const DataPacket p = q(QStringLiteral("SELECT LIMIT, ACTION, KEY FROM VAZORO.TBK WHERE KEY = 'k' ORDER BY LIMIT"));
  ASSERT_EQ(p.rows.size(), 2);
  EXPECT_EQ(p.rows[0][0].toInt(), 1);
  EXPECT_EQ(p.rows[0][1].toString(), QStringLiteral("A"));
  EXPECT_EQ(p.rows[0][2].toString(), QStringLiteral("k "));
  // CHAR compares blank-padded: 'k' and 'k ' are the same value.
  e.execute(QStringLiteral("UPDATE VAZORO.TBK SET KEY = 'z ' WHERE LIMIT = 2"));
  // Worked: after the LIMIT 2 row is set to z plus a blank, KEY = 'z' matches it, and IN ('k ',
  // 'x') matches only the LIMIT 1 row, which still holds k.
  EXPECT_EQ(q(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK WHERE KEY = 'z'")).rows[0][0].toInt(), 1);
  EXPECT_EQ(q(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK WHERE KEY IN ('k ', 'x')")).rows[0][0].toInt(), 1);
  EXPECT_EQ(q(QStringLiteral("SELECT KEY FROM VAZORO.TBK WHERE LIMIT = 2")).rows[0][0].toString(),
            QStringLiteral("z "));
  // A double-quoted name is never taken for a text.
  EXPECT_THROW(q(QStringLiteral("SELECT \"NADA\" FROM VAZORO.TBK")), OraError);
}

// The schema name in any letter case, and a grouped query ordered by the
// alias of its max(): the groups come newest first (bruno's two rows are one group).
TEST_F(SqlTest, GroupedMaxOrderedByItsAliasInAnySchemaCase) {
  // Worked: grouping by NOME and QT gives ana/3 (ID 1), bruno/1 (IDs 2 and 6, max 6), Carla/NULL
  // (ID 3) and ana/9 (ID 5). ID 4's NULL NOME gives a NULL length, so it fails LENGTH(TRIM(NOME))
  // > 0. Descending by max, the order is 6, 5, 3, 1.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBT (ID, NOME, QT) VALUES (5, 'ana', 9)"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBT (ID, NOME, QT) VALUES (6, 'bruno', 1)"));
  const DataPacket p =
      q(QStringLiteral(" SELECT   max(ID) as ID,  NOME, QT FROM VazORO.TBT  WHERE LENGTH(TRIM(NOME))>0 "
                       "  GROUP BY NOME,QT   ORDER BY ID DESC"));
  ASSERT_EQ(p.fields.size(), 3);
  EXPECT_EQ(p.fields[0].name, QStringLiteral("ID"));
  QList<QPair<qint64, QString>> linhas;
  for (const auto &r : p.rows)
    linhas << qMakePair(r[0].toLongLong(), r[1].toString());
  const QList<QPair<qint64, QString>> esperado{{6, QStringLiteral("bruno")},
                                               {5, QStringLiteral("ana")},
                                               {3, QStringLiteral("Carla")},
                                               {1, QStringLiteral("ana")}};
  EXPECT_EQ(linhas, esperado);
}

// The seal checks' statements: a number between two columns, NOT IN and a
// prefix LIKE (case-sensitive, as Oracle's).
TEST_F(SqlTest, NumberBetweenTwoColumnsNotInAndPrefixLike) {
  // ids reads the first column of every row as a number, in the order the rows came.
  const auto ids = [this](const char *sql) {
    QList<qint64> r;
    for (const auto &row : q(QString::fromUtf8(sql)).rows)
      r << row[0].toLongLong();
    return r;
  };
  // Worked: 2 BETWEEN QT AND ID holds only for ID 2 (1 ≤ 2 ≤ 2); ID 1 fails 2 ≥ 3, and IDs 3 and 4
  // give NULL from their NULL QT. 3 BETWEEN QT AND ID holds for none. 1 BETWEEN ID AND QT holds
  // for ID 1 (1 ≤ 1 ≤ 3). NOT IN keeps Carla, and ID 4's NULL NOME is unknown, so it is left out.
  EXPECT_EQ(ids("SELECT ID FROM VAZORO.TBT WHERE 2 BETWEEN  QT AND ID ORDER BY ID"), QList<qint64>{2});
  EXPECT_EQ(ids("SELECT ID FROM VAZORO.TBT WHERE 3 BETWEEN  QT AND ID ORDER BY ID"), QList<qint64>{});
  EXPECT_EQ(ids("SELECT ID FROM VAZORO.TBT WHERE 1 BETWEEN ID AND QT ORDER BY ID"), QList<qint64>{1});
  EXPECT_EQ(ids("SELECT ID FROM VAZORO.TBT WHERE NOME NOT IN ('ana','bruno') ORDER BY ID"), QList<qint64>{3});
  EXPECT_EQ(ids("SELECT ID FROM VAZORO.TBT WHERE (NOME LIKE 'b%' OR NOME LIKE 'C%') ORDER BY ID"),
            (QList<qint64>{2, 3}));
  EXPECT_EQ(ids("SELECT ID FROM VAZORO.TBT WHERE NOME LIKE 'B%'"), QList<qint64>{});
}
