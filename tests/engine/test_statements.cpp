// Compiled statements are kept per connection and reused with new values;
// a schema change, made on this connection or by the writer of the same
// database, drops them, so no statement compiled against the old schema runs.
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sqlite3.h>

namespace {
const char kTable[] = "CREATE TABLE VAZORO.TBK (ID NUMBER(10) NOT NULL, NOME VARCHAR2(10), "
                      "CONSTRAINT PK_TBK PRIMARY KEY (ID))";

QStringList names(const DataPacket &p) {
  QStringList out;
  for (const FieldDef &f : p.fields)
    out << f.name;
  return out;
}

// A writer and a reader on one file, the writer telling the reader of its
// schema changes as the server's lanes do.
struct TwoConnections {
  TestDb db{false};
  Engine reader;
  TwoConnections() {
    db.engine().execute(QString::fromLatin1(kTable));
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBK VALUES (1, 'um')"));
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBK VALUES (2, 'dois')"));
    reader.open(db.dbPath());
    db.engine().onSchemaChange = [this] { reader.schemaChanged(); };
  }
  Engine &writer() { return db.engine(); }
};

// A read of `columns` numbered columns, distinct for each i.
QString wideText(int i, int columns) {
  QString q = QStringLiteral("SELECT %1 AS N").arg(i);
  for (int c = 1; c < columns; ++c)
    q += QStringLiteral(", %1 + %2 AS C%2").arg(i).arg(c);
  return q + QStringLiteral(" FROM DUAL");
}

// A flat CASE of `branches` plain branches, distinct for each salt: a long
// text of no nesting (some 28 characters a branch).
QString flatCase(int branches, int salt) {
  QString q = QStringLiteral("SELECT CASE");
  for (int b = 0; b < branches; ++b)
    q += QStringLiteral(" WHEN ID = %1 THEN %2").arg(qint64(salt) * 1000000 + b).arg(b);
  return q + QStringLiteral(" END AS N FROM VAZORO.TBK WHERE ID = 1");
}

// Five NOT IN lists of 900 keys no row has: 4,500 constants that leave
// every row in.
QString pastTheConstantsBound() {
  QString q;
  for (int l = 0; l < 5; ++l) {
    q += QStringLiteral(" AND ID NOT IN (-1");
    for (int i = 1; i < 900; ++i)
      q += QStringLiteral(", %1").arg(-1000000 * (l + 1) - i);
    q += u')';
  }
  return q;
}

// What the heap holds in use (glibc's count), or -1 where another allocator
// serves it (the sanitizers' builds).
qint64 heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return -1;
#else
  return qint64(mallinfo2().uordblks);
#endif
}
} // namespace

TEST(KeptStatements, ARepeatedTextIsCompiledOnceAndRunsWithEachCallsValues) {
  TwoConnections c;
  const QString byKey = QStringLiteral("SELECT NOME FROM VAZORO.TBK WHERE ID = :ID");
  const quint64 before = c.reader.statementsPrepared();
  for (int id : {1, 2, 1, 3}) {
    const DataPacket p = c.reader.query(byKey, {{QStringLiteral("ID"), FieldType::Integer, id}});
    ASSERT_EQ(p.rows.size(), id == 3 ? 0 : 1) << id;
    if (id != 3) {
      EXPECT_EQ(p.rows[0][0].toString(), id == 1 ? QStringLiteral("um") : QStringLiteral("dois"));
    }
  }
  EXPECT_EQ(c.reader.statementsPrepared(), before + 1);
  // A bind left out of a later call is not taken from the call before.
  EXPECT_THROW(c.reader.query(byKey), OraError);

  // A write that fails leaves its statement fit for the next values and no
  // transaction open behind it.
  const QString insert = QStringLiteral("INSERT INTO VAZORO.TBK (ID, NOME) VALUES (:ID, 'x')");
  const quint64 writes = c.writer().statementsPrepared();
  EXPECT_THROW(c.writer().execute(insert, {{QStringLiteral("ID"), FieldType::Integer, 1}}), OraError);
  EXPECT_EQ(c.writer().execute(insert, {{QStringLiteral("ID"), FieldType::Integer, 7}}), 1);
  EXPECT_EQ(c.writer().statementsPrepared(), writes + 1);
  // The reader, whose statement ran before the insert, sees it: a kept
  // statement holds no snapshot between calls.
  EXPECT_EQ(c.reader.query(byKey, {{QStringLiteral("ID"), FieldType::Integer, 7}}).rows.size(), 1);
}

TEST(KeptStatements, ASchemaChangeByTheWriterDropsTheReadersStatements) {
  struct Case {
    const char *what;
    QStringList ddl; // by the writer
    const char *query;
    QStringList fields;
    QVariant first; // the first row's first value after the change
  };
  const Case cases[] = {
      {"a column added", {QStringLiteral("ALTER TABLE VAZORO.TBK ADD (OBS VARCHAR2(5))")},
       "SELECT * FROM VAZORO.TBK WHERE ID = 1", {QStringLiteral("ID"), QStringLiteral("NOME"), QStringLiteral("OBS")},
       1LL},
      {"the table made again with other columns",
       {QStringLiteral("DROP TABLE VAZORO.TBK"),
        QStringLiteral("CREATE TABLE VAZORO.TBK (NOME VARCHAR2(10), ID NUMBER(10))"),
        QStringLiteral("INSERT INTO VAZORO.TBK VALUES ('novo', 1)")},
       "SELECT * FROM VAZORO.TBK WHERE ID = 1", {QStringLiteral("NOME"), QStringLiteral("ID")}, QStringLiteral("novo")},
      {"a view over the table", {QStringLiteral("CREATE VIEW VAZORO.VWK AS SELECT NOME AS N FROM VAZORO.TBK")},
       "SELECT COUNT(*) AS Q FROM VAZORO.TBK", {QStringLiteral("Q")}, 2.0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    TwoConnections c;
    const QString query = QString::fromLatin1(k.query);
    c.reader.query(query);
    c.reader.query(query);
    const quint64 compiled = c.reader.statementsPrepared();
    for (const QString &ddl : k.ddl)
      c.writer().execute(ddl);
    const DataPacket p = c.reader.query(query);
    EXPECT_EQ(c.reader.statementsPrepared(), compiled + 1) << "the statement of the old schema ran again";
    EXPECT_EQ(names(p), k.fields);
    ASSERT_FALSE(p.rows.isEmpty());
    EXPECT_EQ(p.rows[0][0], k.first);
    // Kept again under the new schema.
    c.reader.query(query);
    EXPECT_EQ(c.reader.statementsPrepared(), compiled + 1);
  }
}

TEST(KeptStatements, DefinitionsOnTheSameConnectionDropItsOwnStatements) {
  TestDb db(false);
  Engine &e = db.engine();
  e.execute(QString::fromLatin1(kTable));
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBK VALUES (1, 'um')"));
  const QString query = QStringLiteral("SELECT * FROM VAZORO.TBK");
  e.query(query);
  const quint64 compiled = e.statementsPrepared();
  e.execute(QStringLiteral("CREATE INDEX VAZORO.IX_TBK_NOME ON VAZORO.TBK (NOME)"));
  e.query(query);
  EXPECT_EQ(e.statementsPrepared(), compiled + 1);
}

TEST(KeptStatements, OnlyTheMostRecentlyUsedTextsAreKept) {
  TestDb db(false);
  Engine &e = db.engine();
  // Forty columns: a thousand of them are more than a connection keeps.
  auto text = [](int i) { return wideText(i, 40); };
  e.query(text(0));
  for (int i = 1; i < 1000; ++i) {
    e.query(text(i));
    if (i % 50 == 0)
      e.query(text(0)); // used all along: never the oldest
  }
  const quint64 compiled = e.statementsPrepared();
  e.query(text(0));
  e.query(text(999));
  EXPECT_EQ(e.statementsPrepared(), compiled);
  e.query(text(1)); // long unused
  EXPECT_EQ(e.statementsPrepared(), compiled + 1);
  EXPECT_EQ(e.query(text(1)).rows[0][0].toInt(), 1);
}

// What is kept for reuse is weighed in bytes: a text too large to be worth
// keeping is made again each time it comes and leaves nothing behind (each
// new text of 20,000 branches used to leave its text, its translation and
// its compiled statement, some 7 MB, until 500 of them were kept).
TEST(KeptStatements, ALongTextIsNotKeptAndLeavesNothingBehind) {
  TestDb db(false);
  Engine &e = db.engine();
  e.execute(QString::fromLatin1(kTable));
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBK VALUES (1, 'um')"));
  e.query(flatCase(20000, 0)); // the heap's arenas grown once
  const qint64 before = heapInUse();
  for (int salt = 1; salt <= 12; ++salt)
    ASSERT_EQ(e.query(flatCase(20000, salt)).rows.size(), 1);
  const qint64 after = heapInUse();
  if (before >= 0) {
    EXPECT_LT(after - before, qint64(8) << 20) << "held after twelve new long texts";
  }
  const quint64 compiled = e.statementsPrepared();
  EXPECT_EQ(e.query(flatCase(20000, 12)).rows[0][0].toInt(), 0);
  EXPECT_EQ(e.statementsPrepared(), compiled + 1) << "a long text was kept";
  // A lookup beside them still is.
  const QString lookup = QStringLiteral("SELECT NOME FROM VAZORO.TBK WHERE ID = 1");
  e.query(lookup);
  const quint64 lookedUp = e.statementsPrepared();
  EXPECT_EQ(e.query(lookup).rows[0][0].toString(), QStringLiteral("um"));
  EXPECT_EQ(e.statementsPrepared(), lookedUp);
}

// Each connection keeps up to its room and the connections of the process
// together up to theirs, whatever their number (there is one for each
// thread that reads, and one for each large answer waiting for its reader):
// sixteen connections each of more texts than it keeps hold 64 MB at most,
// each still reusing what it keeps.
TEST(KeptStatements, EveryConnectionTogetherKeepsAtMostTheirRoom) {
  TestDb db(false);
  db.engine().execute(QString::fromLatin1(kTable));
  constexpr qint64 kTotalRoom = qint64(64) << 20;
  const qint64 before = Engine::keptBytesInAll();
  std::vector<std::unique_ptr<Engine>> readers;
  for (int r = 0; r < 16; ++r) {
    readers.push_back(std::make_unique<Engine>());
    readers.back()->open(db.dbPath());
  }
  for (int r = 0; r < 16; ++r) {
    Engine &e = *readers[size_t(r)];
    for (int i = 0; i < 500; ++i)
      ASSERT_EQ(e.query(wideText(r * 1000 + i, 60)).rows[0][59].toInt(), r * 1000 + i + 59);
    EXPECT_LE(e.keptBytes(), kTotalRoom / 16) << "connection " << r;
    EXPECT_GT(e.keptBytes(), kTotalRoom / 32) << "connection " << r;
    EXPECT_LE(Engine::keptBytesInAll() - before, kTotalRoom) << "after connection " << r;
    const quint64 compiled = e.statementsPrepared();
    e.query(wideText(r * 1000 + 499, 60));
    EXPECT_EQ(e.statementsPrepared(), compiled) << "connection " << r << " kept not even its last text";
  }
  readers.clear();
  EXPECT_EQ(Engine::keptBytesInAll(), before) << "closed connections still count what they kept";
}

// A constant made of functions (an RPAD of 4,000 characters) is made once a
// run, before the rows are read, in a text of any length and of any number
// of constants: a translation over 64K characters, and then one of more than
// 4,096 constants, used to be compiled without SQLite's factoring of
// constants, and made it again for each row. Counted by the calls of the
// engine's RPAD, replaced for the test by one that counts them.
TEST(KeptStatements, AConstantIsMadeOnceARunInALongTextToo) {
  TestDb db(false);
  Engine &e = db.engine();
  e.execute(QString::fromLatin1(kTable));
  for (int id = 1; id <= 300; ++id)
    e.execute(QStringLiteral("INSERT INTO VAZORO.TBK VALUES (%1, 'n%1')").arg(id));
  static int calls = 0;
  ASSERT_EQ(sqlite3_create_function_v2(
                e.handle(), "voke_rpad", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                [](sqlite3_context *ctx, int, sqlite3_value **) {
                  ++calls;
                  sqlite3_result_text(ctx, "x", 1, SQLITE_STATIC);
                },
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  const QString query = QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK WHERE NOME <> RPAD('x', 4000, 'y')");
  struct Case {
    const char *name;
    QString text;
    qsizetype translated; // its translation's length, at least
  };
  const auto terms = [&](int n) {
    QString q = query;
    for (int i = 0; i < n; ++i)
      q += QStringLiteral(" AND ID <> %1").arg(-1000000 - i);
    return q;
  };
  const Case cases[] = {
      {"short", query, 0},
      {"padded past 64K characters by a literal", query + QStringLiteral(" AND NOME <> '%1'").arg(QString(70000, u'z')),
       65536},
      {"padded past 64K characters by 3,000 terms", terms(3000), 65536},
      {"padded past 4,096 constants by 5,000 terms", terms(5000), 65536},
      {"padded past 4,096 constants by lists", query + pastTheConstantsBound(), 0},
      {"in a condition of constants alone, past 4,096 constants",
       QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK WHERE LENGTH(RPAD('x', 4000, 'y')) > 0") +
           pastTheConstantsBound(),
       0},
      {"in a condition of constants alone in a subquery run for each row, past 4,096 constants",
       QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK a WHERE EXISTS (SELECT 1 FROM VAZORO.TBK b WHERE b.ID = a.ID "
                      "AND LENGTH(RPAD('x', 4000, 'y')) > 0)") +
           pastTheConstantsBound(),
       0},
  };
  for (const Case &c : cases) {
    ASSERT_GE(e.translate(c.text).size(), c.translated) << c.name;
    calls = 0;
    EXPECT_EQ(e.query(c.text).rows[0][0].toInt(), 300) << c.name;
    EXPECT_EQ(calls, 1) << c.name << ": the constant made for each row";
  }
}

// Past 4,096 constants a call of constants alone is made by a subquery of
// its own: wherever it stands (a column, a condition, a list, an aggregate,
// beside a column, a write) it keeps the value and the type it has in a text
// under the bound.
TEST(KeptStatements, ACallOfConstantsPastTheBoundKeepsItsValueAndType) {
  TestDb db(false);
  Engine &e = db.engine();
  e.execute(QString::fromLatin1(kTable));
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBK VALUES (1, 'um')"));
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBK VALUES (2, 'dois')"));
  const QString past = pastTheConstantsBound();
  const QVector<Param> params = {Param{QStringLiteral("P"), FieldType::String, QVariant()},
                                 Param{QStringLiteral("D"), FieldType::String, QStringLiteral("15/03/2025")}};
  const char *items[] = {
      "RPAD('ab', 5, '*')",
      "UPPER(SUBSTR('abcdef', 2, 3)) || ID",
      "NVL(:P, 'vazio')",
      "TO_CHAR(ADD_MONTHS(TO_DATE(:D, 'DD/MM/YYYY'), 1), 'YYYY-MM-DD')",
      "TO_DATE(:D, 'DD/MM/YYYY')",
      "DECODE(ID, 1, LPAD('7', 3, '0'), 'outro')",
      "LENGTH(RPAD('x', 4000, 'y')) + ID",
      "ROUND(POWER(2, 10) / 3, 2)",
      "CASE WHEN NOME = LOWER('UM') THEN TRIM(' s ') ELSE NULL END",
  };
  for (const char *item : items) {
    const QString text = QStringLiteral("SELECT %1 AS R FROM VAZORO.TBK WHERE ID > 0").arg(QLatin1String(item));
    const DataPacket under = e.query(text + QStringLiteral(" ORDER BY ID"), params);
    const DataPacket over = e.query(text + past + QStringLiteral(" ORDER BY ID"), params);
    ASSERT_EQ(under.rows.size(), 2) << item;
    EXPECT_EQ(over.fields, under.fields) << item;
    ASSERT_EQ(over.rows.size(), 2) << item;
    for (int r = 0; r < 2; ++r)
      EXPECT_EQ(over.rows[r][0], under.rows[r][0])
          << item << " row " << r << ": " << over.rows[r][0].toString().toStdString();
  }
  const struct {
    const char *text;
    qint64 count;
  } conditions[] = {
      {"SELECT COUNT(*) AS R FROM VAZORO.TBK WHERE NOME IN (LOWER('UM'), UPPER('x'))", 1},
      {"SELECT COUNT(*) AS R FROM VAZORO.TBK WHERE NOME LIKE SUBSTR('xdo%', 2) AND ID > 0", 1},
      {"SELECT MAX(ABS(-3)) + COUNT(TRIM(' x ')) AS R FROM VAZORO.TBK WHERE ID > 0", 5},
      {"SELECT COUNT(*) AS R FROM VAZORO.TBK WHERE ID = (SELECT MIN(ID) FROM VAZORO.TBK WHERE NOME = INITCAP('um'))",
       0},
  };
  for (const auto &c : conditions) {
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(e.query(text, params).rows[0][0].toLongLong(), c.count) << c.text;
    EXPECT_EQ(e.query(text + past, params).rows[0][0].toLongLong(), c.count) << c.text;
  }
  // A write.
  EXPECT_EQ(e.execute(QStringLiteral("UPDATE VAZORO.TBK SET NOME = RPAD('z', 3, 'w') WHERE ID = 2") + past), 1);
  EXPECT_EQ(e.query(QStringLiteral("SELECT NOME FROM VAZORO.TBK WHERE ID = 2")).rows[0][0].toString(),
            QStringLiteral("zww"));
}

// Past 4,096 constants a text does the work of the same text under the bound,
// wherever its calls of constants stand: a WHERE of 500 conditions on such
// calls (tested once, before the rows are read, under the bound; they were
// tested on each row past it, 2 to 7 s over 200,000 rows against 0.1 s), the
// calls in the select list, beside a column. The work is SQLite's
// operations, counted by a progress handler of the test's (in place of the
// engine's, which looks at the statement's stop), so a busy machine changes
// nothing. Both texts are padded by NOT IN lists of the same number, which
// cost the same on each row, to 2,000 constants and to 4,500.
TEST(KeptStatements, PastTheConstantsBoundATextDoesTheWorkOfTheSameTextUnder) {
  TestDb db(false);
  Engine &e = db.engine();
  e.execute(QString::fromLatin1(kTable));
  ASSERT_EQ(sqlite3_exec(e.handle(),
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                         "INSERT INTO VAZORO.TBK SELECT i, 'n' || i FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  static qint64 steps = 0;
  constexpr int kEvery = 16;
  sqlite3_progress_handler(
      e.handle(), kEvery,
      [](void *) {
        ++steps;
        return 0;
      },
      nullptr);
  const auto padding = [](int constants, const char *column) {
    QString q;
    for (int l = 0; l < 5; ++l) {
      q += QStringLiteral(" AND %1 NOT IN (-1").arg(QLatin1String(column));
      for (int i = 1; i < constants / 5; ++i)
        q += QStringLiteral(", %1").arg(-1000000 * (l + 1) - i);
      q += u')';
    }
    return q;
  };
  const auto terms = [](const char *term, int n) {
    QString q;
    for (int i = 1; i <= n; ++i)
      q += QString::fromLatin1(term).arg(i);
    return q;
  };
  // The padding goes after the text, before its tail, on the column named.
  const struct {
    const char *name;
    QString text;
    qint64 count;
    QString tail = QString();
    const char *column = "ID";
  } cases[] = {
      {"500 conditions on calls of constants",
       QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK WHERE NOME <> RPAD('x', 40, 'y')") +
           terms(" AND LENGTH(RPAD('a', %1)) > 0", 500),
       4000},
      {"the same conditions before a column's",
       QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK WHERE ") + terms("LENGTH(RPAD('a', %1)) > 0 AND ", 500) +
           QStringLiteral("NOME <> RPAD('x', 40, 'y')"),
       4000},
      {"one condition on calls of constants",
       QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK WHERE LENGTH(RPAD('a', 7)) > 0 AND ID > 0"), 4000},
      {"calls of constants in the select list",
       QStringLiteral("SELECT MAX(NOME || RPAD('x', 40, 'y') || LPAD('z', 9, 'w')) FROM VAZORO.TBK WHERE ID > 0"), -1},
      {"calls of constants beside a column",
       QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK WHERE ID > 0") +
           terms(" AND ID + LENGTH(RPAD('a', %1)) > 0", 50),
       4000},
      {"a sum of 500 calls of constants in the select list",
       QStringLiteral("SELECT SUM(0") + terms(" + LENGTH(RPAD('a', %1))", 500) +
           QStringLiteral(") FROM VAZORO.TBK WHERE ID > 0"),
       4000 * 125250},
      {"500 conditions on calls of constants in an inner join's ON",
       QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK a JOIN VAZORO.TBK b ON a.ID = b.ID") +
           terms(" AND LENGTH(RPAD('a', %1)) > 0", 500) + QStringLiteral(" WHERE a.ID > 0"),
       4000, QString(), "a.ID"},
      {"500 conditions on calls of constants in a HAVING over 4,000 groups",
       QStringLiteral("SELECT COUNT(*) FROM (SELECT ID FROM VAZORO.TBK WHERE ID > 0"), 4000,
       QStringLiteral(" GROUP BY ID HAVING COUNT(*) > 0") + terms(" AND LENGTH(RPAD('a', %1)) > 0", 500) + u')'},
      {"a CASE on 200 conditions on calls of constants",
       QStringLiteral("SELECT SUM(CASE WHEN ID > 0") + terms(" AND LENGTH(RPAD('a', %1)) > 0", 200) +
           QStringLiteral(" THEN 1 ELSE 0 END) FROM VAZORO.TBK WHERE ID > 0"),
       4000},
      {"calls of constants in ORDER BY and GROUP BY",
       QStringLiteral("SELECT COUNT(*) FROM (SELECT ID + LENGTH(RPAD('a', 1)) AS K FROM VAZORO.TBK WHERE ID > 0"), 4000,
       QStringLiteral(" GROUP BY ID + LENGTH(RPAD('a', 1)) ORDER BY 1") + terms(", ID + LENGTH(RPAD('a', %1))", 50) +
           u')'},
      {"500 conditions on calls of constants in a subquery run for each row",
       QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBK a WHERE a.ID > 0"), 4000,
       QStringLiteral(" AND EXISTS (SELECT 1 FROM VAZORO.TBK b WHERE b.ID = a.ID") +
           terms(" AND LENGTH(RPAD('a', %1)) > 0", 500) + u')',
       "a.ID"},
  };
  for (const auto &c : cases) {
    qint64 work[2] = {0, 0};
    QVariant answer[2];
    for (int past = 0; past < 2; ++past) {
      const QString text = c.text + padding(past ? 4500 : 2000, c.column) + c.tail;
      e.query(text); // made and kept: the run is what is counted
      steps = 0;
      const DataPacket p = e.query(text);
      work[past] = steps * kEvery;
      ASSERT_EQ(p.rows.size(), 1) << c.name;
      answer[past] = p.rows[0][0];
    }
    if (c.count >= 0) {
      EXPECT_EQ(answer[0].toLongLong(), c.count) << c.name;
    }
    EXPECT_EQ(answer[1], answer[0]) << c.name;
    EXPECT_LE(work[1], 2 * work[0]) << c.name << ": " << work[1] << " operations past the bound, " << work[0]
                                    << " under it";
    std::printf("  %s: %lld operations past the bound, %lld under it\n", c.name, qlonglong(work[1]),
                qlonglong(work[0]));
  }
}

// A term of constants alone gives the same answer past 4,096 constants as
// under them, wherever it stands, and fails alike: a condition SQLite tests
// before its loop (a WHERE's, an inner join's ON, a HAVING's) fails before
// any row is read, so over no rows too; a value fails only where a row
// reaches it. Each text is run over three rows and over none, with a term
// that holds and one that fails (ORA-01722), under the bound and padded
// past it by NOT IN lists that leave every row in.
TEST(KeptStatements, ATermOfConstantsAnswersAlikeEitherSideOfTheBoundWhereverItStands) {
  TestDb db(false);
  Engine &e = db.engine();
  e.execute(QString::fromLatin1(kTable));
  e.execute(QStringLiteral("CREATE TABLE VAZORO.TBV (ID NUMBER(10) NOT NULL, NOME VARCHAR2(10))"));
  for (int id = 1; id <= 3; ++id)
    e.execute(QStringLiteral("INSERT INTO VAZORO.TBK VALUES (%1, 'n%1')").arg(id));
  // {T} the table, {V} a value of constants, {C} a condition of them, {P}
  // the padding (a condition on the column named before it).
  const struct {
    const char *place;
    const char *text;
    bool testedFirst = false; // a condition tested before any row is read
  } places[] = {
      {"WHERE", "SELECT COUNT(*) FROM VAZORO.{T} WHERE ID > 0 AND {C} {P:ID}", true},
      {"WHERE, alone", "SELECT ID FROM VAZORO.{T} WHERE {C} {P:ID} ORDER BY ID", true},
      {"inner join's ON",
       "SELECT COUNT(*) FROM VAZORO.{T} a JOIN VAZORO.{T} b ON a.ID = b.ID AND {C} WHERE a.ID > 0 {P:a.ID}", true},
      {"outer join's ON",
       "SELECT a.ID, b.ID FROM VAZORO.{T} a LEFT JOIN VAZORO.{T} b ON a.ID = b.ID AND {C} WHERE a.ID > 0 {P:a.ID} "
       "ORDER BY a.ID"},
      {"HAVING over groups",
       "SELECT ID FROM VAZORO.{T} WHERE ID > 0 {P:ID} GROUP BY ID HAVING COUNT(*) > 0 AND {C} ORDER BY ID", true},
      {"HAVING over the whole", "SELECT COUNT(*) FROM VAZORO.{T} WHERE ID > 0 {P:ID} HAVING {C}", true},
      {"select list", "SELECT ID, {V} AS R FROM VAZORO.{T} WHERE ID > 0 {P:ID} ORDER BY ID"},
      {"select list, in an aggregate", "SELECT SUM({V} + {V}) FROM VAZORO.{T} WHERE ID > 0 {P:ID}"},
      {"select list, beside a column", "SELECT ID + {V} FROM VAZORO.{T} WHERE ID > 0 {P:ID} ORDER BY ID"},
      {"CASE's condition", "SELECT CASE WHEN {C} THEN 'S' ELSE 'N' END FROM VAZORO.{T} WHERE ID > 0 {P:ID} ORDER BY ID"},
      {"CASE's value, on rows that reach it",
       "SELECT CASE WHEN ID > 1 THEN {V} ELSE 0 END FROM VAZORO.{T} WHERE ID > 0 {P:ID} ORDER BY ID"},
      {"CASE's value, on no row that reaches it",
       "SELECT CASE WHEN ID > 100 THEN {V} ELSE 0 END FROM VAZORO.{T} WHERE ID > 0 {P:ID} ORDER BY ID"},
      {"ORDER BY", "SELECT ID FROM VAZORO.{T} WHERE ID > 0 {P:ID} ORDER BY {V}, ID"},
      {"GROUP BY", "SELECT COUNT(*) FROM VAZORO.{T} WHERE ID > 0 {P:ID} GROUP BY {V}"},
      {"IN list", "SELECT COUNT(*) FROM VAZORO.{T} WHERE ID IN ({V}, 1) {P:ID}"},
      {"a subquery run for each row",
       "SELECT COUNT(*) FROM VAZORO.{T} a WHERE EXISTS (SELECT 1 FROM VAZORO.{T} b WHERE b.ID = a.ID AND {C}) "
       "{P:a.ID}"},
      {"a scalar subquery",
       "SELECT ID, (SELECT MAX(b.ID) FROM VAZORO.{T} b WHERE b.ID <= a.ID AND {C}) FROM VAZORO.{T} a WHERE a.ID > 0 "
       "{P:a.ID} ORDER BY ID"},
      {"a subquery in FROM", "SELECT COUNT(*) FROM (SELECT ID FROM VAZORO.{T} WHERE {C}) s WHERE ID > 0 {P:ID}"},
      {"a member of a UNION",
       "SELECT ID FROM VAZORO.{T} WHERE {C} {P:ID} UNION SELECT ID FROM VAZORO.{T} WHERE ID = 1 ORDER BY 1"},
      {"ORDER BY of a UNION, by a select item's expression",
       "SELECT ID, {V} AS R FROM VAZORO.{T} WHERE ID > 0 {P:ID} UNION SELECT ID, {V} FROM VAZORO.{T} WHERE ID = 1 "
       "ORDER BY {V}, 1"},
      {"UPDATE", "UPDATE VAZORO.{T} SET NOME = NOME WHERE ID > 0 AND {C} {P:ID}", true},
      {"UPDATE's value", "UPDATE VAZORO.{T} SET NOME = SUBSTR(NOME || {V}, 1, 2) WHERE ID > 0 {P:ID}"},
      {"DELETE", "DELETE FROM VAZORO.{T} WHERE ID < 0 AND {C} {P:ID}", true},
  };
  const struct {
    const char *name;
    const char *value;
    const char *condition;
  } terms[] = {
      {"a term that holds", "LENGTH(RPAD(:P, 3, 'c'))", "LENGTH(RPAD('a', 2)) > 0"},
      {"a term that fails", "TO_NUMBER('abc')", "TO_NUMBER('abc') = 1"},
  };
  const QVector<Param> params = {Param{QStringLiteral("P"), FieldType::String, QStringLiteral("ab")}};
  const auto padding = [](const QString &column) {
    QString q;
    for (int l = 0; l < 5; ++l) {
      q += QStringLiteral(" AND %1 NOT IN (-1").arg(column);
      for (int i = 1; i < 900; ++i)
        q += QStringLiteral(", %1").arg(-1000000 * (l + 1) - i);
      q += u')';
    }
    return q;
  };
  // The answer as one text: its rows, or its error's code.
  const auto answer = [&](const QString &text) {
    try {
      if (text.startsWith(u'U') || text.startsWith(u'D'))
        return QStringLiteral("%1 rows").arg(e.execute(text, params));
      const DataPacket p = e.query(text, params);
      QStringList rows;
      for (const auto &row : p.rows) {
        QStringList cells;
        for (const QVariant &v : row)
          cells << (v.isNull() ? QStringLiteral("null") : v.toString());
        rows << cells.join(u',');
      }
      return rows.join(u';');
    } catch (const OraError &err) {
      return err.code;
    }
  };
  for (const auto &place : places)
    for (const auto &term : terms)
      for (const char *table : {"TBK", "TBV"}) {
        QString text[2];
        for (int past = 0; past < 2; ++past) {
          QString t = QString::fromLatin1(place.text)
                          .replace(QStringLiteral("{T}"), QLatin1String(table))
                          .replace(QStringLiteral("{V}"), QLatin1String(term.value))
                          .replace(QStringLiteral("{C}"), QLatin1String(term.condition));
          const qsizetype p = t.indexOf(QStringLiteral("{P:"));
          const qsizetype end = t.indexOf(u'}', p);
          t.replace(p, end - p + 1, past ? padding(t.mid(p + 3, end - p - 3)) : QString());
          text[past] = t;
        }
        const QString where = QStringLiteral("%1, %2, over %3").arg(place.place, term.name, table);
        const QString under = answer(text[0]);
        EXPECT_EQ(answer(text[1]), under) << qPrintable(where);
        if (place.testedFirst && term.condition[0] == 'T') {
          EXPECT_EQ(under, QStringLiteral("ORA-01722")) << qPrintable(where);
        }
      }
}
