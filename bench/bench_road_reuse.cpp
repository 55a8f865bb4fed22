// What the server keeps for reuse, over the road: many distinct long texts one
// after another must not stay behind in its memory, and a long text must not
// cost more for being past 64K characters.
#include "Bench.h"
#include "RoadServer.h"
#include "RoadSockets.h"
#include "common/Soap.h"

#include <QFile>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
// The three databases; production gets VAZORO.<table> (ID, NOME) with `rows`
// rows, NOME a short text.
struct ReuseData : ServerDataDir {
  ReuseData(const char *table, int rows) {
    Engine e;
    e.open(database(Ambiente::Producao));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.%1 (ID NUMBER(10) NOT NULL, NOME VARCHAR2(20))")
                  .arg(QString::fromLatin1(table)));
    sqlite3_exec(e.handle(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    const QByteArray q = "INSERT INTO VAZORO." + QByteArray(table) + " VALUES (?, ?)";
    sqlite3_prepare_v2(e.handle(), q.constData(), -1, &ins, nullptr);
    for (int r = 0; r < rows; ++r) {
      const QByteArray nome = "n" + QByteArray::number(r);
      sqlite3_bind_int64(ins, 1, r);
      sqlite3_bind_text(ins, 2, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(e.handle(), "COMMIT", nullptr, nullptr, nullptr);
  }
};

int fromEnvironment(const char *name, int otherwise) {
  const int v = qEnvironmentVariableIntValue(name);
  return v > 0 ? v : otherwise;
}

// The one value a COUNT answered (-1 when the answer holds no such row).
qint64 countIn(const QByteArray &answer) {
  SoapResponse resp;
  QString error;
  const qsizetype body = answer.indexOf("\r\n\r\n");
  if (body < 0 || !decodeResponse(answer.mid(body + 4), SoapOperation::GetRecords, &resp, &error) || resp.fault ||
      resp.packet.rows.size() != 1)
    return -1;
  return resp.packet.rows.at(0).value(0).toLongLong();
}

double mib(qint64 kb) { return kb / 1024.0; }

// Sends `text`, a COUNT of `rows`, `runs` times: the slowest, in seconds, and
// each time in *times; *counted turns false when one is not counted.
double slowestCount(RawClient &client, quint16 port, const QString &text, qint64 rows, int runs, bool *counted,
                    QString *times) {
  const QByteArray request = readRequest(port, text);
  double slowest = 0;
  for (int run = 0; run < runs; ++run) {
    QByteArray a;
    QElapsedTimer t;
    t.start();
    const bool ok = client.exchange(request, &a) && countIn(a) == rows;
    const double s = t.nsecsElapsed() / 1e9;
    if (!ok)
      printf("  a text of %lld characters not counted: %s\n", qlonglong(text.size()), a.left(300).constData());
    *counted = *counted && ok;
    slowest = std::max(slowest, s);
    *times += QStringLiteral("%1%2").arg(run ? QStringLiteral(", ") : QString()).arg(s, 0, 'f', 3);
  }
  return slowest;
}
} // namespace

// Distinct long texts (flat CASEs of 200,000 plain WHEN branches, some 6 MB
// each) sent one after another: each is answered, and what the server keeps
// of them for reuse is bounded by its bytes, so that its resident size ten
// seconds after the last stays within the memory budget (1,024 MB) and 300 MB.
// VOKE_KEPT_TEXTS and VOKE_KEPT_BRANCHES send fewer or shorter texts, for a
// quicker run.
VOKE_BENCH(road_kept_texts) {
  const int texts = fromEnvironment("VOKE_KEPT_TEXTS", 40);
  const int branches = fromEnvironment("VOKE_KEPT_BRANCHES", 200000);
  ReuseData data("TBTEXTOS", 10);
  ServerProcess server(data.dir());
  if (!server.startedOrReported())
    return;
  const QString loadBefore = machineLoad();
  const qint64 idleKb = server.statusKb("VmRSS:");
  const auto flat = [branches](int salt) {
    QString q = QStringLiteral("SELECT CASE");
    for (int i = 0; i < branches; ++i)
      q += QStringLiteral(" WHEN ID = %1 THEN %2").arg(qint64(salt) * 10000000 + i).arg(i);
    return q + QStringLiteral(" END AS N FROM VAZORO.TBTEXTOS WHERE ID = 1");
  };
  int answered = 0;
  double slowest = 0, fastest = 1e9;
  qint64 halfKb = 0, allKb = 0;
  qsizetype textBytes = 0;
  {
    RawClient client(server.port, 300);
    for (int k = 0; k < texts; ++k) {
      const QString text = flat(k + 1);
      textBytes = std::max(textBytes, text.toUtf8().size());
      const QByteArray request = readRequest(server.port, text);
      QByteArray a;
      QElapsedTimer t;
      t.start();
      const bool ok = client.exchange(request, &a) && !a.contains("Fault>");
      const double s = t.nsecsElapsed() / 1e9;
      answered += ok ? 1 : 0;
      slowest = std::max(slowest, s);
      fastest = std::min(fastest, s);
      if (!ok)
        printf("  text %d not answered after %.1f s: %s\n", k + 1, s, a.left(300).constData());
      if (k + 1 == (texts + 1) / 2)
        halfKb = server.statusKb("VmRSS:");
    }
    allKb = server.statusKb("VmRSS:");
  }
  QThread::sleep(10);
  const qint64 restKb = server.statusKb("VmRSS:");
  printf("  %d texts of %d branches (texts of %.1f MB), each answered in %.1f-%.1f s; server's RSS idle %.0f "
         "MiB, after %d texts %.0f MiB, after %d %.0f MiB, ten seconds after the last %.0f MiB; load %s before, "
         "%s after\n",
         texts, branches, textBytes / 1e6, fastest, slowest, mib(idleKb), (texts + 1) / 2, mib(halfKb), texts,
         mib(allKb), mib(restKb), qPrintable(loadBefore), qPrintable(machineLoad()));
  benchReport("long distinct texts answered", answered, qPrintable(QStringLiteral("of %1").arg(texts)),
              qPrintable(QString::number(texts)), answered == texts);
  benchReport("server's RSS ten seconds after the last", mib(restKb), "MiB", "<= 1324",
              answered == texts && mib(restKb) <= 1324);
}

// A COUNT over the 200,000 rows of TBRPAD, each compared with a constant made
// by a call: an RPAD of 4,000 characters.
const QString kCountAgainstRpad =
    QStringLiteral("SELECT COUNT(*) AS N FROM VAZORO.TBRPAD WHERE NOME <> RPAD('x', 4000, 'y')");

// The same COUNT over 200,000 rows, each compared with an RPAD of 4,000
// characters, as a text of 59,959 characters and padded by a literal to 69,948:
// the constant is made once a run either side of 64K characters, so both cost
// about the same. Each is sent three times; the slowest of each counts.
VOKE_BENCH(road_long_text_constants) {
  constexpr int kRows = 200000;
  ReuseData data("TBRPAD", kRows);
  ServerProcess server(data.dir());
  if (!server.startedOrReported())
    return;
  const QString loadBefore = machineLoad();
  const QString query = kCountAgainstRpad;
  const auto padded = [&](int length) {
    const QString head = query + QStringLiteral(" AND NOME <> '");
    return head + QString(length - head.size() - 1, u'z') + u'\'';
  };
  double slowest[2] = {0, 0};
  bool counted = true;
  const int lengths[2] = {59959, 69948};
  RawClient client(server.port, 120);
  for (int i = 0; i < 2; ++i) {
    const QString text = padded(lengths[i]);
    QString times;
    slowest[i] = slowestCount(client, server.port, text, kRows, 3, &counted, &times);
    printf("  a text of %lld characters: %s s\n", qlonglong(text.size()), qPrintable(times));
  }
  printf("  load %s before, %s after\n", qPrintable(loadBefore), qPrintable(machineLoad()));
  benchReport("COUNT against an RPAD of 4,000, text of 59,959 characters", slowest[0], "s", "-", counted);
  benchReport("  the same padded to 69,948 characters", slowest[1], "s", "-", counted);
  const double more = slowest[1] - slowest[0];
  benchReport("the padded text's extra time", more, "s", "<= 0.5", counted && more <= 0.5);
}

// The same COUNT padded by NOT IN lists to 3,000 and 4,090 constants (counted
// in the text sent; its translation adds a few), and past 4,096, where SQLite's
// factoring of constants is off, to 4,100, 4,200 and 8,000: the RPAD is made
// once a run whatever their number, so each is counted within 2.5 s. Each is
// sent twice (made, then kept); the slowest counts.
VOKE_BENCH(road_many_constants) {
  constexpr int kRows = 200000;
  ReuseData data("TBRPAD", kRows);
  ServerProcess server(data.dir());
  if (!server.startedOrReported())
    return;
  const QString loadBefore = machineLoad();
  const QString query = kCountAgainstRpad;
  // The RPAD's three constants, then lists of up to 1,000 that leave every row in.
  const auto padded = [&](int constants) {
    QString q = query;
    for (int c = 3, list = 0; c < constants; ++list) {
      q += QStringLiteral(" AND ID NOT IN (");
      for (int i = 0; i < 1000 && c < constants; ++i, ++c)
        q += QStringLiteral("%1%2").arg(i ? QStringLiteral(", ") : QString()).arg(-1000000 * (list + 1) - i);
      q += u')';
    }
    return q;
  };
  bool counted = true;
  double slowest = 0;
  RawClient client(server.port, 120);
  for (const int constants : {3000, 4090, 4100, 4200, 8000}) {
    const QString text = padded(constants);
    QString times;
    const double worst = slowestCount(client, server.port, text, kRows, 2, &counted, &times);
    slowest = std::max(slowest, worst);
    printf("  %d constants (%lld characters): %s s; load %s\n", constants, qlonglong(text.size()), qPrintable(times),
           qPrintable(machineLoad()));
    benchReport(qPrintable(QStringLiteral("COUNT against an RPAD of 4,000, %1 constants").arg(constants)), worst, "s",
                "-", counted);
  }
  printf("  load %s before, %s after\n", qPrintable(loadBefore), qPrintable(machineLoad()));
  benchReport("the slowest of them", slowest, "s", "<= 2.5", counted && slowest <= 2.5);
}

// The same COUNT with N conditions on calls of constants alone
// (`LENGTH(RPAD('a', k)) > 0`, three constants each) for N of 500, 1,000 and
// 2,000, padded by NOT IN lists to 4,000 constants (under the bound, where
// there is room) and to 4,200 and 8,000 (past it): SQLite tests such a
// condition once, before its loop, so past the bound the text costs what it
// costs under it: at 4,200 within 2x of 4,000 (0.05 s allowed beside), the
// others (more lists, each looked into on every row) within 2.5 s. Then the
// same terms outside the WHERE (the select list, an ON, a HAVING), under and
// past the bound. Each sent twice (made, then kept); the slowest counts.
VOKE_BENCH(road_constant_terms) {
  constexpr int kRows = 200000;
  ReuseData data("TBRPAD", kRows);
  ServerProcess server(data.dir());
  if (!server.startedOrReported())
    return;
  const QString loadBefore = machineLoad();
  const auto text = [](int terms, int constants) {
    QString q = kCountAgainstRpad;
    for (int k = 1; k <= terms; ++k)
      q += QStringLiteral(" AND LENGTH(RPAD('a', %1)) > 0").arg(k);
    for (int c = 3 + 3 * terms, list = 0; c < constants; ++list) {
      q += QStringLiteral(" AND ID NOT IN (");
      for (int i = 0; i < 1000 && c < constants; ++i, ++c)
        q += QStringLiteral("%1%2").arg(i ? QStringLiteral(", ") : QString()).arg(-1000000 * (list + 1) - i);
      q += u')';
    }
    return q;
  };
  bool counted = true, within = true;
  RawClient client(server.port, 120);
  for (const int terms : {500, 1000, 2000}) {
    double under = -1;
    for (const int constants : {4000, 4200, 8000}) {
      if (3 + 3 * terms > constants)
        continue;
      const QString t = text(terms, constants);
      QString times;
      const double worst = slowestCount(client, server.port, t, kRows, 2, &counted, &times);
      printf("  %d conditions, %d constants (%lld characters): %s s; load %s\n", terms, constants, qlonglong(t.size()),
             qPrintable(times), qPrintable(machineLoad()));
      benchReport(
          qPrintable(QStringLiteral("COUNT with %1 constant conditions, %2 constants").arg(terms).arg(constants)),
          worst, "s", "-", counted);
      if (constants < 4096)
        under = worst;
      else if (constants == 4200 && under >= 0) // the same lists, a few longer
        within = within && worst <= 2 * under + 0.05;
      else
        within = within && worst <= 2.5;
    }
  }
  // The same terms where SQLite does not test them in its WHERE: a sum of
  // 500 calls of constants in the select list, 500 conditions in an inner
  // join's ON, 1,000 in a HAVING over the 200,000 groups of ID. Each padded
  // to 4,000 constants (under the bound) and to 4,200 (past it): within 2x
  // (0.05 s allowed beside).
  const auto padded = [](QString q, int have, int constants, const char *column) {
    for (int c = have, list = 0; c < constants; ++list) {
      q += QStringLiteral(" AND %1 NOT IN (").arg(QLatin1String(column));
      for (int i = 0; i < 1000 && c < constants; ++i, ++c)
        q += QStringLiteral("%1%2").arg(i ? QStringLiteral(", ") : QString()).arg(-1000000 * (list + 1) - i);
      q += u')';
    }
    return q;
  };
  const auto terms = [](const char *term, int n) {
    QString q;
    for (int k = 1; k <= n; ++k)
      q += QString::fromLatin1(term).arg(k);
    return q;
  };
  const struct {
    const char *name;
    QString head; // padded after it, on `column`
    int constants; // its own
    QString tail;
    const char *column;
  } places[] = {
      {"a sum of 500 calls of constants in the select list",
       QStringLiteral("SELECT SUM(0") + terms(" + LENGTH(RPAD('a', %1))", 500) +
           QStringLiteral(") / 125250 AS N FROM VAZORO.TBRPAD WHERE NOME <> RPAD('x', 4000, 'y')"),
       1005, QString(), "ID"},
      {"500 conditions in an inner join's ON",
       QStringLiteral("SELECT COUNT(*) AS N FROM VAZORO.TBRPAD a JOIN VAZORO.TBRPAD b ON a.ID = b.ID") +
           terms(" AND LENGTH(RPAD('a', %1)) > 0", 500) + QStringLiteral(" WHERE a.NOME <> RPAD('x', 4000, 'y')"),
       1503, QString(), "a.ID"},
      {"1,000 conditions in a HAVING over 200,000 groups",
       QStringLiteral("SELECT COUNT(*) AS N FROM (SELECT ID FROM VAZORO.TBRPAD WHERE NOME <> RPAD('x', 4000, 'y')"), 3004,
       QStringLiteral(" GROUP BY ID HAVING COUNT(*) > 0") + terms(" AND LENGTH(RPAD('a', %1)) > 0", 1000) + u')',
       "ID"},
  };
  bool placed = true;
  for (const auto &p : places) {
    double worst[2] = {0, 0};
    for (int past = 0; past < 2; ++past) {
      const QString t = padded(p.head, p.constants, past ? 4200 : 4000, p.column) + p.tail;
      QString times;
      worst[past] = slowestCount(client, server.port, t, kRows, 2, &counted, &times);
      printf("  %s, %d constants (%lld characters): %s s; load %s\n", p.name, past ? 4200 : 4000,
             qlonglong(t.size()), qPrintable(times), qPrintable(machineLoad()));
      benchReport(qPrintable(QStringLiteral("%1, %2 constants").arg(QLatin1String(p.name)).arg(past ? 4200 : 4000)),
                  worst[past], "s", "-", counted);
    }
    placed = placed && worst[1] <= 2 * worst[0] + 0.05;
  }
  printf("  load %s before, %s after\n", qPrintable(loadBefore), qPrintable(machineLoad()));
  benchReport("past the bound within 2x of under, or 2.5 s", within ? 1 : 0, "", "1", counted && within);
  benchReport("outside WHERE, past the bound within 2x of under", placed ? 1 : 0, "", "1", counted && placed);
}

namespace {
// The server's processor time so far (user and system), in ms.
double serverCpuMs(const ServerProcess &server) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(server.proc.processId()));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray stat = f.readAll();
  // Fields 14 and 15, counted after the command's closing parenthesis.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}
} // namespace

// Lookups whose key is written into their text, each text new (as a client
// that does not bind its values sends them), beside the same lookup repeated:
// a new text is translated and compiled, and pushes out the one unused
// longest once the connection's room is full. Five rounds of 2,000 of each,
// in turn on one connection; the server's processor time and the wall time
// per lookup, the median round of each.
VOKE_BENCH(road_distinct_texts) {
  constexpr int kRows = 100000, kRounds = 5, kEach = 2000;
  ReuseData data("TBDISTINTOS", kRows);
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    e.execute(QStringLiteral("CREATE UNIQUE INDEX VAZORO.IX_TBDISTINTOS ON VAZORO.TBDISTINTOS (ID)"));
  }
  ServerProcess server(data.dir());
  if (!server.startedOrReported())
    return;
  const QString loadBefore = machineLoad();
  RawClient client(server.port, 30);
  const QByteArray repeated =
      readRequest(server.port, QStringLiteral("SELECT ID, NOME FROM VAZORO.TBDISTINTOS WHERE ID = 4242"));
  int key = 0;
  bool answered = true;
  std::vector<double> distinctUs, repeatedUs, distinctCpuUs, repeatedCpuUs;
  const auto round = [&](bool distinct, std::vector<double> *wall, std::vector<double> *cpu) {
    std::vector<QByteArray> requests;
    for (int i = 0; i < kEach; ++i)
      requests.push_back(distinct ? readRequest(server.port, QStringLiteral("SELECT ID, NOME FROM VAZORO.TBDISTINTOS "
                                                                            "WHERE ID = %1")
                                                                 .arg(key++ % kRows))
                                  : repeated);
    const double cpuBefore = serverCpuMs(server);
    QElapsedTimer t;
    t.start();
    QByteArray a;
    for (const QByteArray &r : requests)
      answered = client.exchange(r, &a) && answered;
    wall->push_back(t.nsecsElapsed() / 1e3 / kEach);
    cpu->push_back((serverCpuMs(server) - cpuBefore) * 1e3 / kEach);
  };
  round(true, &distinctUs, &distinctCpuUs); // the connection's room filled first
  distinctUs.clear();
  distinctCpuUs.clear();
  for (int r = 0; r < kRounds; ++r) {
    round(true, &distinctUs, &distinctCpuUs);
    round(false, &repeatedUs, &repeatedCpuUs);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  printf("  a new text each: %.0f us a lookup, %.0f us of the server's processor; the same text: %.0f us, %.0f us; "
         "load %s before, %s after\n",
         median(distinctUs), median(distinctCpuUs), median(repeatedUs), median(repeatedCpuUs), qPrintable(loadBefore),
         qPrintable(machineLoad()));
  benchReport("lookup, a new text each", median(distinctUs), "us", "-", answered);
  benchReport("  its server's processor time", median(distinctCpuUs), "us", "-", answered);
  benchReport("lookup, the same text", median(repeatedUs), "us", "-", answered);
  benchReport("  its server's processor time", median(repeatedCpuUs), "us", "-", answered);
}
