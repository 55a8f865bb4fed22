// The server's memory budget against what its answers cost: large reads
// taken whole by one fast reader (the server's processor time, its page
// faults and its peak), many readers that take their answers at a pace the
// budget can hold (how many are refused), and a lone reader of rows heavier
// than a batch whose answer fits the budget.
//
// VOKE_BENCH_SERVERS="label=path,label=path" runs each case against each of
// those builds' voke-appserver in turn, round after round, so that builds
// compared share the machine's load; without it, against this build's (or
// VOKE_BENCH_SERVER's). VOKE_BENCH_ROUNDS sets the rounds (3).
#include "Bench.h"
#include "RoadServer.h"
#include "RoadSockets.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {
struct Build {
  QString label, path;
};
std::vector<Build> builds() {
  std::vector<Build> out;
  for (const QString &item : qEnvironmentVariable("VOKE_BENCH_SERVERS").split(u',', Qt::SkipEmptyParts)) {
    const qsizetype eq = item.indexOf(u'=');
    out.push_back(eq > 0 ? Build{item.left(eq), item.mid(eq + 1)} : Build{item, item});
  }
  if (out.empty())
    out.push_back({QStringLiteral("this"), qEnvironmentVariable("VOKE_BENCH_SERVER")});
  return out;
}
int rounds() { return qMax(1, qEnvironmentVariableIntValue("VOKE_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("VOKE_BENCH_ROUNDS") : 3); }

// The server of that build over dataDir (ServerProcess reads the build from
// VOKE_BENCH_SERVER).
std::unique_ptr<ServerProcess> startBuild(const Build &b, const QString &dataDir, const QStringList &more = {}) {
  if (b.path.isEmpty())
    qunsetenv("VOKE_BENCH_SERVER");
  else
    qputenv("VOKE_BENCH_SERVER", b.path.toLocal8Bit());
  return std::make_unique<ServerProcess>(dataDir, more);
}

// A process's processor time (user, kernel, in ms) and minor page faults, from /proc.
struct Usage {
  double userMs = 0, sysMs = 0;
  qint64 faults = 0;
};
Usage usageOf(qint64 pid) {
  Usage u;
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return u;
  const QByteArray line = f.readAll();
  // The fields after the command's closing parenthesis, from the state (3rd).
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
  u.faults = fields.value(7).toLongLong();        // minflt, field 10
  u.userMs = fields.value(11).toDouble() * tick;  // utime, field 14
  u.sysMs = fields.value(12).toDouble() * tick;   // stime, field 15
  return u;
}

void fill(const ServerDataDir &data, const char *sql) {
  Engine e;
  e.open(data.database(Ambiente::Producao));
  char *error = nullptr;
  if (sqlite3_exec(e.handle(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
    printf("  fill failed: %s\n", error ? error : "?");
    sqlite3_free(error);
  }
}

// One whole answer read as fast as this client can over its own socket:
// whether it came whole with status 200, and its bytes.
struct Read {
  bool whole = false;
  int status = 0;
  qint64 bytes = 0;
  QByteArray trailer;
};
Read readWhole(quint16 port, const QByteArray &request, int timeoutSecs = 120) {
  Read r;
  const int fd = connectTo(port, timeoutSecs);
  if (fd < 0)
    return r;
  if (sendAll(fd, request)) {
    HttpAnswerReader reader(HttpAnswerReader::fromSocket(fd));
    HttpAnswer a;
    r.whole = reader.next(&a) && a.whole;
    r.status = a.head.mid(9, 3).toInt();
    r.bytes = a.body.size();
    r.trailer = a.trailer;
  }
  ::close(fd);
  return r;
}

struct Figures {
  std::vector<double> cpuMs, sysShare, faults, peakMb, wallMs;
  int failed = 0;
};
double median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
} // namespace

// Five large reads, each taken whole by one reader as fast as it reads,
// against each build in turn: the server's processor time (user and kernel)
// over the read, its minor page faults and its peak resident size.
VOKE_BENCH(road_big_reads) {
  ServerDataDir data;
  printf("  filling the tables (load %s)...\n", qPrintable(machineLoad()));
  QString cols = QStringLiteral("ID NUMBER(10) NOT NULL");
  for (int c = 1; c < 20; ++c)
    cols += QStringLiteral(", C%1 %2").arg(c).arg(c % 3 == 1   ? QStringLiteral("VARCHAR2(20)")
                                                 : c % 3 == 2 ? QStringLiteral("NUMBER(15,2)")
                                                              : QStringLiteral("NUMBER(10)"));
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBMILHAO (%1)").arg(cols));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBLARGA (ID NUMBER(10), T VARCHAR2(2000))"));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBESCAPE (ID NUMBER(10), T VARCHAR2(2000))"));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBBLOB1 (ID NUMBER(10), B BLOB)"));
  }
  QByteArray values = "x";
  for (int c = 1; c < 20; ++c)
    values += c % 3 == 1 ? ", 'texto ' || x" : c % 3 == 2 ? ", x * 1.25" : ", x * 20 + " + QByteArray::number(c);
  fill(data, "INSERT INTO VAZORO.TBMILHAO WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < 999999) "
             "SELECT " + values + " FROM c");
  fill(data, "INSERT INTO VAZORO.TBLARGA WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < 199999) "
             "SELECT x, printf('%02000d', x) FROM c");
  fill(data, "INSERT INTO VAZORO.TBESCAPE WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < 19999) "
             "SELECT x, replace(hex(zeroblob(500)), '0', '\"<') FROM c");
  fill(data, "INSERT INTO VAZORO.TBBLOB1 WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 64) "
             "SELECT x, randomblob(1048576) FROM c");
  struct Case {
    const char *what, *sql;
  };
  const Case cases[] = {
      {"1,000,000 rows x 20", "SELECT * FROM VAZORO.TBMILHAO"},
      {"100,000 rows x 20", "SELECT * FROM VAZORO.TBMILHAO WHERE ID < 100000"},
      {"200,000 rows of 2,000 characters", "SELECT ID, T FROM VAZORO.TBLARGA"},
      {"20,000 rows of 2,000 '\"<'", "SELECT ID, T FROM VAZORO.TBESCAPE"},
      {"64 rows of 1 MB blobs", "SELECT ID, B FROM VAZORO.TBBLOB1"},
  };
  const std::vector<Build> bs = builds();
  // VOKE_BENCH_READS=1,3 reads only the first and the third.
  const QStringList only = qEnvironmentVariable("VOKE_BENCH_READS").split(u',', Qt::SkipEmptyParts);
  std::vector<std::vector<Figures>> figs(bs.size(), std::vector<Figures>(std::size(cases)));
  for (int round = 0; round < rounds(); ++round)
    for (size_t b = 0; b < bs.size(); ++b) {
      auto server = startBuild(bs[b], data.dir());
      if (!server->startedOrReported())
        return;
      readWhole(server->port, queryRequest(QStringLiteral("SELECT * FROM VAZORO.TBMILHAO WHERE ID < 1000")));
      for (size_t k = 0; k < std::size(cases); ++k) {
        if (!only.isEmpty() && !only.contains(QString::number(k + 1)))
          continue;
        const QByteArray request = queryRequest(QString::fromUtf8(cases[k].sql));
        server->restartPeak();
        const qint64 pid = server->proc.processId();
        const double fromMb = server->statusKb("VmRSS:") / 1024.0; // what earlier reads left resident
        const Usage before = usageOf(pid);
        QElapsedTimer t;
        t.start();
        const Read r = readWhole(server->port, request);
        const double wall = t.nsecsElapsed() / 1e6;
        // The server's last pieces are let go as the reader takes them.
        const Usage after = usageOf(pid);
        Figures &f = figs[b][k];
        if (!r.whole || r.status != 200) {
          ++f.failed;
          continue;
        }
        const double cpu = after.userMs + after.sysMs - before.userMs - before.sysMs;
        f.cpuMs.push_back(cpu);
        f.sysShare.push_back(cpu > 0 ? (after.sysMs - before.sysMs) / cpu : 0);
        f.faults.push_back(double(after.faults - before.faults));
        f.peakMb.push_back(server->statusKb("VmHWM:") / 1024.0);
        f.wallMs.push_back(wall);
        printf("  round %d, %s, %s: %.0f ms of processor (%.0f%% kernel), %lld faults, peak %.0f MB (from %.0f), %.0f "
               "ms (load %s)\n",
               round + 1, qPrintable(bs[b].label), cases[k].what, cpu, 100 * f.sysShare.back(),
               qlonglong(after.faults - before.faults), f.peakMb.back(), fromMb, wall, qPrintable(machineLoad()));
      }
    }
  for (size_t k = 0; k < std::size(cases); ++k)
    for (size_t b = 0; b < bs.size(); ++b) {
      const Figures &f = figs[b][k];
      const double cpu = median(f.cpuMs);
      printf("  %s, %s (medians of %zu): processor %.0f ms (%.0f%% kernel), %.0f faults, peak %.0f MB, %.0f ms%s\n",
             cases[k].what, qPrintable(bs[b].label), f.cpuMs.size(), cpu, 100 * median(f.sysShare), median(f.faults),
             median(f.peakMb), median(f.wallMs), f.failed ? qPrintable(QStringLiteral(", %1 failed").arg(f.failed)) : "");
      if (b > 0 && !figs[0][k].cpuMs.empty() && cpu > 0)
        printf("    processor %s / %s: %.2fx\n", qPrintable(bs[b].label), qPrintable(bs[0].label),
               cpu / median(figs[0][k].cpuMs));
      benchReport(qPrintable(QStringLiteral("%1, %2: server's processor").arg(QLatin1String(cases[k].what), bs[b].label)),
                  cpu, "ms", "whole", f.failed == 0);
    }
}

// Readers that take their answers at a pace the budget can hold: 400 clients
// arriving over 5 s, each asking for 100,000 rows (about 5.5 MB, streamed)
// and reading them at 4 MB/s, four of them at 1 MB/s, lookups beside. None is
// refused busy while the server's resident size is far from its budget.
VOKE_BENCH(road_paced_readers) {
  ServerDataDir data;
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBTEXTO (ID NUMBER(10) NOT NULL, T VARCHAR2(80), CONSTRAINT "
                             "PK_TBTEXTO PRIMARY KEY (ID))"));
  }
  fill(data, "INSERT INTO VAZORO.TBTEXTO WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < 99999) "
             "SELECT x, printf('%040d', x) FROM c");
  const QByteArray request = queryRequest(QStringLiteral("SELECT ID, T FROM VAZORO.TBTEXTO"));
  const QByteArray lookup = queryRequest(QStringLiteral("SELECT T FROM VAZORO.TBTEXTO WHERE ID = 4242"));
  const int clients = 404;
  for (const Build &b : builds())
    for (int round = 0; round < rounds(); ++round) {
      auto server = startBuild(b, data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("2048")});
      if (!server->startedOrReported())
        return;
      qint64 size = 0;
      {
        const Read r = readWhole(server->port, request);
        size = r.bytes;
      }
      server->restartPeak();
      const QString loadBefore = machineLoad();
      std::vector<int> status(clients, 0); // 200 whole, 503 refused, 1 cut by its trailer, 0 otherwise
      std::atomic<int> lookupsFailed{0}, lookupsDone{0};
      std::atomic<bool> stop{false};
      std::thread lookups([&] {
        RawClient c(server->port, 30);
        QByteArray answer;
        while (!stop) {
          if (c.exchange(lookup, &answer))
            ++lookupsDone;
          else
            ++lookupsFailed;
          QThread::msleep(20);
        }
      });
      std::vector<std::thread> threads;
      for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
          QThread::usleep(useconds_t(5000000LL * i / clients)); // arriving over 5 s
          const qint64 rate = i % 100 == 0 ? (1 << 20) : (4 << 20);
          const int fd = connectTo(server->port, 60);
          if (fd < 0 || !sendAll(fd, request)) {
            if (fd >= 0)
              ::close(fd);
            return;
          }
          QElapsedTimer t;
          t.start();
          qint64 got = 0;
          HttpAnswerReader reader([&](char *p, qint64 n) -> qint64 {
            // At its pace: what it has taken so far is due no earlier than now.
            const qint64 wait = got * 1000000 / rate - t.nsecsElapsed() / 1000;
            if (wait > 0)
              QThread::usleep(useconds_t(wait));
            const ssize_t k = ::recv(fd, p, size_t(qMin<qint64>(n, 64 * 1024)), 0);
            if (k > 0)
              got += k;
            return k;
          });
          HttpAnswer a;
          const bool whole = reader.next(&a) && a.whole;
          const int code = a.head.mid(9, 3).toInt();
          status[size_t(i)] = code == 503 ? 503 : whole && code == 200 && a.trailer.isEmpty() ? 200
                                                  : !a.trailer.isEmpty()                        ? 1
                                                                                                : 0;
          ::close(fd);
        });
      std::atomic<bool> joined{false};
      std::thread joiner([&] {
        for (auto &th : threads)
          th.join();
        joined = true;
      });
      qint64 peakKb = 0;
      server->drainUntil([&] {
        peakKb = std::max(peakKb, server->statusKb("VmRSS:"));
        return joined.load();
      });
      joiner.join();
      stop = true;
      lookups.join();
      peakKb = std::max(peakKb, server->statusKb("VmHWM:"));
      const int ok = int(std::count(status.begin(), status.end(), 200));
      const int busy = int(std::count(status.begin(), status.end(), 503));
      const int cut = int(std::count(status.begin(), status.end(), 1));
      int slowOk = 0;
      for (int i = 0; i < clients; i += 100)
        slowOk += status[size_t(i)] == 200 ? 1 : 0;
      const QString log = server->logText();
      const qsizetype said = log.lastIndexOf(QStringLiteral(" MB in use"));
      const QString budgetSaid = said >= 0 ? log.mid(log.lastIndexOf(u'\n', said) + 1, said - log.lastIndexOf(u'\n', said) + 9) : QString();
      printf("  %s, round %d: %d readers of %.1f MB: %d whole, %d refused busy, %d cut by the fault trailer, %d "
             "otherwise; the four at 1 MB/s: %d whole; server's peak %.0f MB; lookups %d, %d failed; load %s before, "
             "%s after%s%s\n",
             qPrintable(b.label), round + 1, clients, size / 1048576.0, ok, busy, cut, clients - ok - busy - cut,
             slowOk, peakKb / 1024.0, lookupsDone.load(), lookupsFailed.load(), qPrintable(loadBefore),
             qPrintable(machineLoad()), budgetSaid.isEmpty() ? "" : "; the log: ", qPrintable(budgetSaid.trimmed()));
      benchReport(qPrintable(QStringLiteral("%1: paced readers refused or cut").arg(b.label)), busy + cut, "of 404",
                  "0", busy + cut == 0 && ok == clients);
    }
}

// A lone reader of rows heavier than a batch whose whole answer fits the
// budget (1,024 MB): 7 rows of 48 MB blobs, about 450 MB once written, made
// whole (a column typed by its values) and streamed. Both are served.
VOKE_BENCH(road_lone_heavy_rows) {
  ServerDataDir data;
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBPESADA (ID NUMBER(10), B BLOB)"));
  }
  fill(data, "INSERT INTO VAZORO.TBPESADA WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 7) "
             "SELECT x, randomblob(48 * 1048576) FROM c");
  struct Case {
    const char *what, *sql;
  };
  for (const Build &b : builds())
    for (const Case &c : {Case{"made whole", "SELECT ID, B, NULL AS N FROM VAZORO.TBPESADA"},
                          Case{"streamed", "SELECT ID, B FROM VAZORO.TBPESADA"}}) {
      auto server = startBuild(b, data.dir());
      if (!server->startedOrReported())
        return;
      server->restartPeak();
      const Read r = readWhole(server->port, queryRequest(QString::fromUtf8(c.sql)), 300);
      const double peak = server->statusKb("VmHWM:") / 1024.0;
      const QString log = server->logText();
      const qsizetype busyAt = log.indexOf(QStringLiteral("busy"));
      printf("  %s, 7 rows of 48 MB %s: status %d, %s, %.0f MB; server's peak %.0f MB%s%s\n", qPrintable(b.label), c.what,
             r.status, r.whole && r.trailer.isEmpty() ? "whole" : "not whole", r.bytes / 1048576.0, peak,
             busyAt >= 0 ? "; the log: " : "",
             busyAt >= 0 ? qPrintable(log.mid(log.lastIndexOf(u'\n', busyAt) + 1, 160).section(u'\n', 0, 0)) : "");
      benchReport(qPrintable(QStringLiteral("%1: a lone reader of 7 rows of 48 MB, %2").arg(b.label, QLatin1String(c.what))),
                  peak, "MB", "served whole, <= 1324",
                  r.status == 200 && r.whole && r.trailer.isEmpty() && r.bytes > 7 * 64 * 1000000LL && peak <= 1324);
    }
}
