// The road as a database server's users meet it: lookups by key one after
// another next to a bare HTTP exchange of the same bytes, many keep-alive
// clients at once, and the memory a million-row answer takes on each side.
#include "Bench.h"
#include "RoadServer.h"
#include "RoadSockets.h"
#include "common/PacketCodec.h"
#include "common/Soap.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "soap/SoapServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kLookupRows = 10000;
const char kLookup[] = "SELECT * FROM VAZORO.TBCHAVE WHERE ID = :ID";

// The three databases; production gets a table of 20 columns keyed by ID,
// filled with `rows` rows (numbers and short texts, as in the large query).
struct RoadData : ServerDataDir {
  explicit RoadData(const char *table, int rows, bool keyed) {
    Engine e;
    e.open(database(Ambiente::Producao));
    QString cols = QStringLiteral("ID NUMBER(10) NOT NULL");
    for (int c = 1; c < 20; ++c)
      cols += QStringLiteral(", C%1 %2").arg(c).arg(c % 3 == 1 ? QStringLiteral("VARCHAR2(20)")
                                                   : c % 3 == 2 ? QStringLiteral("NUMBER(15,2)")
                                                                : QStringLiteral("NUMBER(10)"));
    if (keyed)
      cols += QStringLiteral(", CONSTRAINT PK_%1 PRIMARY KEY (ID)").arg(QString::fromLatin1(table));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.%1 (%2)").arg(QString::fromLatin1(table), cols));
    sqlite3_exec(e.handle(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    QByteArray q = "INSERT INTO VAZORO." + QByteArray(table) + " VALUES (?";
    for (int c = 1; c < 20; ++c)
      q += ",?";
    q += ')';
    sqlite3_prepare_v2(e.handle(), q.constData(), -1, &ins, nullptr);
    for (int r = 0; r < rows; ++r) {
      sqlite3_bind_int64(ins, 1, r);
      for (int c = 1; c < 20; ++c) {
        if (c % 3 == 1) {
          const QByteArray s = "texto " + QByteArray::number(r);
          sqlite3_bind_text(ins, c + 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        } else if (c % 3 == 2) {
          sqlite3_bind_double(ins, c + 1, r * 1.25);
        } else {
          sqlite3_bind_int64(ins, c + 1, qint64(r) * 20 + c);
        }
      }
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(e.handle(), "COMMIT", nullptr, nullptr, nullptr);
  }
};

// The HTTP request the client sends for a lookup of `key`.
QByteArray lookupRequest(quint16 port, int key) {
  SoapRequest req;
  req.operation = SoapOperation::GetRecords;
  req.provider = QStringLiteral("dspConsulta");
  req.commandText = QString::fromLatin1(kLookup);
  req.params = {{QStringLiteral("ID"), FieldType::Integer, key}};
  const QByteArray body = encodeRequest(req);
  return "POST " + endpointPath(Ambiente::Producao).toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
         QByteArray::number(port) +
         "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"urn:Midas-IAppServer#AS_GetRecords\"\r\n"
         "Connection: keep-alive\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The floor: a bare HTTP server on loopback that answers each request with
// the same bytes the real server sent, on a thread of its own.
struct ReplayServer {
  int listener = -1;
  quint16 port = 0;
  std::thread thread;
  explicit ReplayServer(QByteArray answer) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this, answer = std::move(answer)] {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0)
        return;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      QByteArray pending, request;
      while (readMessage(fd, pending, &request) && sendAll(fd, answer)) {
      }
      ::close(fd);
    });
  }
  ~ReplayServer() {
    ::shutdown(listener, SHUT_RDWR);
    thread.join();
    ::close(listener);
  }
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Lookups by key from `clients` keep-alive connections at once for about
// `secs`: answers a second, and the exchanges that failed.
struct Throughput {
  double perSec = 0;
  qint64 failed = 0;
};
Throughput lookupsAtOnce(ServerProcess &server, int clients, double secs) {
  std::vector<QByteArray> requests;
  for (int k = 0; k < 64; ++k)
    requests.push_back(lookupRequest(server.port, (k * 7919) % kLookupRows));
  std::atomic<qint64> ok{0}, failed{0};
  std::atomic<int> running{clients};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  QElapsedTimer t;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      RawClient client(server.port);
      QByteArray answer;
      while (!go)
        std::this_thread::yield();
      for (qint64 i = c; t.nsecsElapsed() < qint64(secs * 1e9) && i < 100000000; ++i) {
        if (client.exchange(requests[size_t(i % 64)], &answer))
          ++ok;
        else
          ++failed;
      }
      --running;
    });
  t.start();
  go = true;
  server.drainUntil([&] { return running == 0; });
  for (auto &th : threads)
    th.join();
  return {double(ok) / (t.nsecsElapsed() / 1e9), failed};
}

// The calling thread's processor time so far, user and kernel.
double threadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

qint64 selfKb(const char *key) { return procStatusKb(QStringLiteral("self"), key); }

// A table of the production database made and filled by one statement.
void FillTable(RoadData &data, const char *create, const char *fill) {
  Engine e;
  e.open(data.database(Ambiente::Producao));
  e.execute(QString::fromLatin1(create));
  sqlite3_exec(e.handle(), fill, nullptr, nullptr, nullptr);
}

} // namespace

VOKE_BENCH(road_lookups) {
  RoadData data("TBCHAVE", kLookupRows, true);
  ServerProcess server(data.dir());
  ServerConnection conn;
  conn.setURL(server.url());
  conn.Open();
  ClientDataSet ds;
  ds.setRemoteServer(&conn);
  ds.ProviderName = QStringLiteral("dspConsulta");
  ds.CommandText = QString::fromLatin1(kLookup);
  // VOKE_LOOKUPS runs more of them, for a profile made mostly of lookups.
  const int n = qEnvironmentVariableIntValue("VOKE_LOOKUPS") > 0 ? qEnvironmentVariableIntValue("VOKE_LOOKUPS") : 1000;
  std::vector<double> client;
  bool found = true;
  QElapsedTimer all;
  for (int i = -100; i < n; ++i) { // the first hundred warm both ends
    if (i == 0)
      all.start();
    QElapsedTimer t;
    t.start();
    ds.setParam(QStringLiteral("ID"), FieldType::Integer, ((i + 100) * 7919) % kLookupRows);
    ds.Open();
    if (found && (ds.RecordCount() != 1 || ds.FieldCount() != 20))
      printf("  lookup %d: %d rows, %d fields\n", i, ds.RecordCount(), ds.FieldCount());
    found = found && ds.RecordCount() == 1 && ds.FieldCount() == 20;
    ds.Close();
    if (i >= 0)
      client.push_back(t.nsecsElapsed() / 1e3);
  }
  const double total = all.nsecsElapsed() / 1e9;

  // The same request's bytes and its answer's, exchanged with a bare server.
  const QByteArray request = lookupRequest(server.port, 4242);
  QByteArray answer;
  {
    RawClient raw(server.port);
    if (!raw.exchange(request, &answer))
      printf("  no answer to the raw request: %s\n", answer.left(200).constData());
  }
  std::vector<double> floor;
  double floorCpu = 0;
  {
    ReplayServer replay(answer);
    RawClient raw(replay.port);
    QByteArray back;
    for (int i = -100; i < n; ++i) {
      if (i == 0)
        floorCpu = threadCpuUs();
      QElapsedTimer t;
      t.start();
      found = found && raw.exchange(request, &back) && back.size() == answer.size();
      if (i >= 0)
        floor.push_back(t.nsecsElapsed() / 1e3);
    }
    floorCpu = (threadCpuUs() - floorCpu) / n;
  }
  // The dataset's lookups against the bare server: what the client's own
  // process adds to the exchange, without the real server's time.
  std::vector<double> replayed;
  double replayedCpu = 0;
  {
    ReplayServer replay(answer);
    ServerConnection toReplay;
    toReplay.setURL(QStringLiteral("http://127.0.0.1:%1%2").arg(replay.port).arg(endpointPath(Ambiente::Producao)));
    toReplay.Open();
    ds.setRemoteServer(&toReplay);
    for (int i = -100; i < n; ++i) {
      if (i == 0)
        replayedCpu = threadCpuUs();
      QElapsedTimer t;
      t.start();
      ds.setParam(QStringLiteral("ID"), FieldType::Integer, 4242);
      ds.Open();
      found = found && ds.RecordCount() == 1 && ds.FieldCount() == 20;
      ds.Close();
      if (i >= 0)
        replayed.push_back(t.nsecsElapsed() / 1e3);
    }
    replayedCpu = (threadCpuUs() - replayedCpu) / n;
    ds.setRemoteServer(&conn);
  }
  const double p50 = percentile(client, 0.5), p99 = percentile(client, 0.99);
  const double f50 = percentile(floor, 0.5), r50 = percentile(replayed, 0.5);
  printf("  request %lld bytes, answer %lld bytes\n", qlonglong(request.size()), qlonglong(answer.size()));
  benchReport("1,000 lookups by key (open, one row, close)", total, "s", "-", found);
  benchReport("lookup p50", p50, "us", "-", found);
  benchReport("lookup p99", p99, "us", "-", found);
  benchReport("bare keep-alive HTTP exchange of the same bytes, p50", f50, "us", "-", found);
  benchReport("bare exchange p99", percentile(floor, 0.99), "us", "-", found);
  benchReport("lookup against the bare server (the client's part), p50", r50, "us", "-", found);
  benchReport("the client's part above the bare exchange, p50", r50 - f50, "us", "-", found);
  // The processor's time is steadier than the wall clock's when the cores are shared.
  benchReport("the client's thread CPU a lookup (against the bare server)", replayedCpu, "us", "-", found);
  benchReport("the bare client's thread CPU an exchange", floorCpu, "us", "-", found);
  benchReport("ratio lookup p50 / bare exchange p50", p50 / f50, "x", "<= 2.5", found && p50 / f50 <= 2.5);
  benchReport("ratio lookup p99 / p50", p99 / p50, "x", "<= 4", found && p99 / p50 <= 4);
}

VOKE_BENCH(road_concurrency) {
  RoadData data("TBCHAVE", kLookupRows, true);
  // Many clients from one address: as many connections as they open.
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256")});
  lookupsAtOnce(server, 8, 0.5); // warm: every reading connection opened
  Throughput r[4];
  const int counts[4] = {1, 8, 32, 128};
  for (int i = 0; i < 4; ++i) {
    r[i] = lookupsAtOnce(server, counts[i], 2.0);
    const QByteArray what = QByteArray::number(counts[i]) + " keep-alive clients, lookups by key";
    benchReport(what.constData(), r[i].perSec, "per s", "-", r[i].failed == 0);
  }
  benchReport("ratio 8 clients / 1 client", r[1].perSec / r[0].perSec, "x", ">= 4", r[1].perSec >= 4 * r[0].perSec);
  benchReport("ratio 32 clients / 8 clients", r[2].perSec / r[1].perSec, "x", ">= 1", r[2].perSec >= r[1].perSec);
  benchReport("failed exchanges, 128 clients", double(r[3].failed), "", "0", r[3].failed == 0);
  benchReport("ratio 128 clients / 32 clients", r[3].perSec / r[2].perSec, "x", ">= 0.8",
              r[3].perSec >= 0.8 * r[2].perSec);
  // The same 128 from one address with the server's default limit per peer.
  ServerProcess limited(data.dir());
  const Throughput d = lookupsAtOnce(limited, 128, 2.0);
  benchReport("128 clients, default limit per peer", d.perSec, "per s", "-", true);
  benchReport("failed exchanges, 128 clients, default limit", double(d.failed), "", "0", d.failed == 0);
}

namespace {
// A statement of some 57 KB whose translation and compilation take long but
// whose run does not (its key finds no row): a chain of conditions on the key
// table's columns, each checked against the dictionary and typed. `mark`
// makes the text one never seen before.
QString slowStatement(qint64 mark) {
  QString sql = QStringLiteral("SELECT ID, C1 FROM VAZORO.TBCHAVE WHERE ID = -%1 AND (1 = 0").arg(mark);
  for (int i = 0; sql.size() < 57 * 1024; ++i)
    sql += QStringLiteral(" OR (C%1 = %2 AND NVL(C1, 'x') || '%3' = UPPER(TRIM(C%4)))")
               .arg(1 + 3 * (i % 6) + 1)
               .arg(i)
               .arg(i % 97)
               .arg(1 + 3 * (i % 6));
  return sql + u')';
}


struct Victims {
  std::vector<double> us; // each lookup's time
  qint64 failed = 0;
  qint64 heavy = 0; // statements the others had answered meanwhile
  qint64 faults = 0; // and refused with a fault
  qint64 busy = 0;   // and refused busy (503)
};

// `victims` clients look rows up by key for `secs` while `heavy` others send
// the long statement over and over: each time a new text (`fresh`), or the
// same one, whose translation the server keeps.
Victims lookupsBeside(ServerProcess &server, int victims, int heavy, bool fresh, double secs,
                      const std::function<QString(qint64)> &text = slowStatement) {
  std::vector<QByteArray> requests;
  for (int k = 0; k < 64; ++k)
    requests.push_back(lookupRequest(server.port, (k * 7919) % kLookupRows));
  const QByteArray same = readRequest(server.port, text(0));
  std::atomic<bool> stop{false};
  std::atomic<qint64> marks{1}, heavyDone{0}, heavyFaults{0}, heavyBusy{0}, failed{0};
  std::mutex lock;
  Victims out;
  std::vector<std::thread> threads;
  for (int h = 0; h < heavy; ++h)
    threads.emplace_back([&] {
      RawClient client(server.port, 60);
      QByteArray answer;
      while (!stop) {
        const QByteArray req = fresh ? readRequest(server.port, text(marks++)) : same;
        if (client.exchange(req, &answer))
          ++heavyDone;
        else if (answer.startsWith("HTTP/1.1 500"))
          ++heavyFaults;
        else if (answer.startsWith("HTTP/1.1 503"))
          ++heavyBusy;
      }
    });
  QThread::msleep(300); // the long statements under way
  std::vector<std::thread> lookers;
  for (int v = 0; v < victims; ++v)
    lookers.emplace_back([&, v] {
      RawClient client(server.port);
      QByteArray answer;
      std::vector<double> mine;
      QElapsedTimer all;
      all.start();
      for (qint64 i = v; all.nsecsElapsed() < qint64(secs * 1e9); ++i) {
        QElapsedTimer t;
        t.start();
        if (client.exchange(requests[size_t(i % 64)], &answer))
          mine.push_back(t.nsecsElapsed() / 1e3);
        else
          ++failed;
      }
      std::lock_guard g(lock);
      out.us.insert(out.us.end(), mine.begin(), mine.end());
    });
  for (auto &th : lookers)
    th.join();
  out.heavy = heavyDone;
  out.faults = heavyFaults;
  out.busy = heavyBusy;
  stop = true;
  for (auto &th : threads)
    th.join();
  out.failed = failed;
  return out;
}
} // namespace

// Small lookups beside clients sending a long statement slow to translate and
// compile: the lookups' threads must not wait behind that work.
VOKE_BENCH(road_slow_statements) {
  RoadData data("TBCHAVE", kLookupRows, true);
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    QElapsedTimer t;
    t.start();
    const QString sql = slowStatement(1);
    e.query(sql);
    printf("  the long statement: %lld characters, translated, compiled and run in %.1f ms alone\n",
           qlonglong(sql.size()), t.nsecsElapsed() / 1e6);
  }
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256")});
  if (!server.startedOrReported())
    return;
  lookupsAtOnce(server, 8, 0.5); // warm: every reading connection opened
  const int victims = 8, heavy = 16;
  const double secs = 2.0;
  const Victims alone = lookupsBeside(server, victims, 0, false, secs);
  const Victims control = lookupsBeside(server, victims, heavy, false, secs);
  const Victims slow = lookupsBeside(server, victims, heavy, true, secs);
  const bool ok = alone.failed == 0 && control.failed == 0 && slow.failed == 0;
  printf("  lookups: %zu alone, %zu beside the known statement (%lld of them answered), %zu beside new ones (%lld)\n",
         alone.us.size(), control.us.size(), qlonglong(control.heavy), slow.us.size(), qlonglong(slow.heavy));
  benchReport("lookup p50 / p99 alone", percentile(alone.us, 0.5), "us", "-", ok);
  benchReport("  p99", percentile(alone.us, 0.99), "us", "-", ok);
  benchReport("lookup p50 beside 16 clients sending a known 57 KB statement", percentile(control.us, 0.5), "us", "-",
              ok);
  benchReport("  p99 (the control)", percentile(control.us, 0.99), "us", "-", ok);
  benchReport("lookup p50 beside 16 clients sending new 57 KB statements", percentile(slow.us, 0.5), "us", "-", ok);
  benchReport("  p99", percentile(slow.us, 0.99), "us", "-", ok);
  const double ratio = percentile(slow.us, 0.99) / percentile(control.us, 0.99);
  benchReport("ratio lookup p99 beside new statements / beside the known one", ratio, "x", "<= 1.5",
              ok && ratio <= 1.5);
}

namespace {
// Short statements that grew when translated: each level names the one
// below once (DECODE's key, CASE's base) or as often as the user wrote it.
const struct {
  const char *what;
  const char *pattern;
} kNests[] = {
    {"DECODE of 8 pairs", "DECODE(%1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 0)"},
    {"NVL2", "NVL2(%1, %1 + 1, 0)"},
    {"CASE with a base, 8 branches",
     "CASE %1 WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 4 WHEN 4 THEN 5 WHEN 5 THEN 6 WHEN 6 THEN 7 WHEN 7 THEN 8 WHEN 8 "
     "THEN 9 ELSE 0 END"},
    {"searched CASE", "CASE WHEN %1 = 1 THEN 2 WHEN %1 IS NULL THEN 3 ELSE 0 END"},
    {"nested functions", "GREATEST(LEAST(NVL(%1, 0), 9), TO_NUMBER(SUBSTR(TO_CHAR(%1), 1, 1)), 0)"},
};

// A nest of `levels` of shape `k`, over a key that finds nothing: `mark`
// makes the text new.
QString nestStatement(int k, int levels, qint64 mark) {
  QString e = QStringLiteral("C1");
  for (int l = 0; l < levels; ++l)
    e = QString::fromLatin1(kNests[k].pattern).arg(e);
  return QStringLiteral("SELECT ID, %1 AS R FROM VAZORO.TBCHAVE WHERE ID = -%2").arg(e).arg(mark + 1);
}
} // namespace

// Short statements whose translation grew (a DECODE's key copied into each
// of its comparisons, level after level): each shape at 1 to 8 levels is
// answered or refused in time and memory, lookups beside them keep their
// pace, and a stop signal while they run ends the server in time.
VOKE_BENCH(road_nests) {
  RoadData data("TBCHAVE", kLookupRows, true);
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256")});
  if (!server.startedOrReported())
    return;
  const rlimit cap{rlim_t(4) << 30, rlim_t(4) << 30};
  const bool capped = ::prlimit(pid_t(server.proc.processId()), RLIMIT_AS, &cap, nullptr) == 0;
  const qint64 idleKb = server.statusKb("VmRSS:");
  server.restartPeak();
  double slowestMs = 0;
  int answered = 0, refused = 0, none = 0;
  qint64 mark = 1;
  for (int k = 0; k < int(sizeof kNests / sizeof kNests[0]); ++k)
    for (int levels = 1; levels <= 8; ++levels) {
      RawClient client(server.port, 120);
      QByteArray a;
      QElapsedTimer t;
      t.start();
      const QString sql = nestStatement(k, levels, mark++);
      const bool ok = client.exchange(readRequest(server.port, sql), &a);
      const double ms = t.nsecsElapsed() / 1e6;
      slowestMs = std::max(slowestMs, ms);
      if (!a.contains("faultstring") && !ok)
        ++none;
      else if (a.contains("faultstring"))
        ++refused;
      else
        ++answered;
      if (levels == 8 || ms > 1000)
        printf("  %s, %d levels (%lld characters): %.1f ms, %s\n", kNests[k].what, levels, qlonglong(sql.size()), ms,
               a.contains("faultstring") ? "refused"
               : !ok                     ? "no answer"
                                         : "answered");
      if (a.contains("faultstring") && (levels == 8 || refused == 1))
        printf("    %s\n", a.mid(a.indexOf("<faultstring>"), 200).constData());
    }
  const double peakMb = (server.statusKb("VmHWM:") - idleKb) / 1024.0;
  printf("  address space capped at 4 GiB: %s; %d answered, %d refused, %d without an answer\n", capped ? "yes" : "no",
         answered, refused, none);
  benchReport("slowest nest answered or refused", slowestMs, "ms", "<= 1000", none == 0 && slowestMs <= 1000);
  benchReport("server's peak above idle", peakMb, "MB", "<= 1324", none == 0 && peakMb <= 1324);
  // Lookups beside 8 clients sending 6-level DECODEs, the same text or new ones.
  lookupsAtOnce(server, 8, 0.5);
  const auto decode6 = [](qint64 m) { return nestStatement(0, 6, m); };
  const Victims control = lookupsBeside(server, 8, 8, false, 2.0, decode6);
  const Victims fresh = lookupsBeside(server, 8, 8, true, 2.0, decode6);
  const bool lookedUp = control.failed == 0 && fresh.failed == 0;
  printf("  lookups: %zu beside the known nest (%lld answered), %zu beside new ones (%lld answered)\n",
         control.us.size(), qlonglong(control.heavy), fresh.us.size(), qlonglong(fresh.heavy));
  benchReport("lookup p99 beside 8 clients sending a known 6-level DECODE", percentile(control.us, 0.99), "us", "-",
              lookedUp);
  benchReport("  beside new ones", percentile(fresh.us, 0.99), "us", "-", lookedUp);
  const double ratio = percentile(fresh.us, 0.99) / percentile(control.us, 0.99);
  benchReport("ratio lookup p99 beside new nests / beside the known one", ratio, "x", "<= 1.5",
              lookedUp && ratio <= 1.5);
  // SIGTERM while 8 clients send 8-level nests.
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int c = 0; c < 8; ++c)
    senders.emplace_back([&, c] {
      RawClient client(server.port, 10);
      QByteArray a;
      for (qint64 m = 1000000 * (c + 1); !stop && client.exchange(readRequest(server.port, nestStatement(0, 8, m)), &a);
           ++m) {
      }
    });
  QThread::msleep(300);
  QElapsedTimer ending;
  ending.start();
  ::kill(pid_t(server.proc.processId()), SIGTERM);
  const bool ended = server.proc.waitForFinished(30000);
  const double endSecs = ending.nsecsElapsed() / 1e9;
  stop = true;
  for (auto &t : senders)
    t.join();
  benchReport("SIGTERM while 8 clients send 8-level nests: the server ended in", endSecs, "s", "<= 2",
              ended && endSecs <= 2);
}

namespace {
// The processor time of each of a process's threads so far, in clock ticks,
// by thread id: its name and its ticks.
std::map<QString, QPair<QString, qint64>> threadTicks(qint64 pid) {
  std::map<QString, QPair<QString, qint64>> out;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks + u'/' + tid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
      continue;
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' '); // from the state on
    if (open < 0 || close < 0 || fields.size() < 13)
      continue;
    out[tid] = {QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                fields[11].toLongLong() + fields[12].toLongLong()}; // utime + stime
  }
  return out;
}

// A short text whose compile grows 4^depth (each level's column the one below
// it four times: SQLite copies each reference in); `mark` makes it new, and
// `marks` pads it with expressions' marks up to that many.
QString growingStatement(int depth, qint64 mark, int marks = 0) {
  QString q = QStringLiteral("SELECT 'm%1' AS C FROM DUAL").arg(mark);
  for (int i = 0; i < depth; ++i)
    q = QStringLiteral("SELECT C || C || C || C AS C FROM (%1)").arg(q);
  QString pad; // a mark each: the select list's own commas are none
  for (int i = depth + 1; i < marks; ++i)
    pad += QStringLiteral(", (%1) AS P%1").arg(i);
  return QStringLiteral("SELECT LENGTH(C) AS N%1 FROM (%2)").arg(pad, q);
}
} // namespace

// Short texts whose compile grows exponentially: refused in words, in time
// and memory, alone and four at once; a slow compile below the marks' line
// leaves the connection's thread as one above it does; a flood of new texts
// slow to make is bounded, lookups beside it keep their pace.
VOKE_BENCH(road_growing_compiles) {
  RoadData data("TBCHAVE", kLookupRows, true);
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("512")});
  if (!server.startedOrReported())
    return;
  const rlimit cap{rlim_t(4) << 30, rlim_t(4) << 30};
  const bool capped = ::prlimit(pid_t(server.proc.processId()), RLIMIT_AS, &cap, nullptr) == 0;
  lookupsAtOnce(server, 8, 0.5);
  const qint64 idleKb = server.statusKb("VmRSS:");
  server.restartPeak();
  auto send = [&](const QString &sql, double *ms) {
    RawClient client(server.port, 120);
    QByteArray a;
    QElapsedTimer t;
    t.start();
    client.exchange(readRequest(server.port, sql), &a);
    *ms = t.nsecsElapsed() / 1e6;
    return a;
  };
  bool inWords = true;
  double slowest = 0;
  for (const int depth : {9, 10}) {
    double ms = 0;
    const QByteArray a = send(growingStatement(depth, depth), &ms);
    inWords = inWords && a.contains("ORA-04031: unable to allocate memory for the statement");
    slowest = std::max(slowest, ms);
    printf("  %d deep alone: %.0f ms, %s\n", depth, ms, a.contains("ORA-04031") ? "ORA-04031" : "not refused");
  }
  std::vector<double> four(4);
  std::vector<QByteArray> fourAnswers(4);
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i)
    senders.emplace_back([&, i] { fourAnswers[size_t(i)] = send(growingStatement(10, 100 + i), &four[size_t(i)]); });
  for (auto &t : senders)
    t.join();
  for (int i = 0; i < 4; ++i) {
    inWords = inWords && fourAnswers[size_t(i)].contains("ORA-04031");
    slowest = std::max(slowest, four[size_t(i)]);
  }
  printf("  four 10 deep at once: %.0f / %.0f / %.0f / %.0f ms; address space capped at 4 GiB: %s\n", four[0],
         four[1], four[2], four[3], capped ? "yes" : "no");
  const double peakMb = (server.statusKb("VmHWM:") - idleKb) / 1024.0;
  benchReport("slowest growing compile refused (alone, four at once)", slowest, "ms", "<= 2000",
              inWords && slowest <= 2000);
  benchReport("server's peak above idle", peakMb, "MB", "<= 324", inWords && peakMb <= 324);
  // Lookups beside 8 clients sending new 9-deep texts: at 65 marks (above the
  // line: made on the lowered threads from the start) and at 64 (below it).
  const auto above = [](qint64 m) { return growingStatement(9, m, 65); };
  const auto below = [](qint64 m) { return growingStatement(9, m, 64); };
  const Victims control = lookupsBeside(server, 8, 8, true, 2.0, above);
  const Victims under = lookupsBeside(server, 8, 8, true, 2.0, below);
  const bool lookedUp = control.failed == 0 && under.failed == 0;
  printf("  lookups: %zu beside new texts of 65 marks, %zu beside 64 marks\n", control.us.size(), under.us.size());
  benchReport("lookup p99 beside 8 clients sending new 9-deep texts of 65 marks", percentile(control.us, 0.99), "us",
              "-", lookedUp);
  benchReport("  of 64 marks", percentile(under.us, 0.99), "us", "-", lookedUp);
  const double ratio = percentile(under.us, 0.99) / percentile(control.us, 0.99);
  benchReport("ratio lookup p99 below the marks' line / above it", ratio, "x", "<= 1.5", lookedUp && ratio <= 1.5);
  // Lookups beside 4 clients sending new 9-deep texts, each refused in words
  // (ORA-04031), against the same lookups alone.
  const auto nine = [](qint64 m) { return growingStatement(9, m); };
  const Victims quiet = lookupsBeside(server, 8, 0, true, 2.0, nine);
  const Victims attacked = lookupsBeside(server, 8, 4, true, 2.0, nine);
  const bool bothAnswered = quiet.failed == 0 && attacked.failed == 0;
  printf("  lookups: %zu alone, %zu beside 4 clients sending new 9-deep texts (%lld of theirs refused in words)\n",
         quiet.us.size(), attacked.us.size(), qlonglong(attacked.faults));
  benchReport("lookup p99 alone", percentile(quiet.us, 0.99), "us", "-", bothAnswered);
  benchReport("  beside 4 clients sending new 9-deep texts", percentile(attacked.us, 0.99), "us", "-", bothAnswered);
  const double attackRatio = percentile(attacked.us, 0.99) / percentile(quiet.us, 0.99);
  benchReport("ratio lookup p99 beside them / alone", attackRatio, "x", "<= 1.5", bothAnswered && attackRatio <= 1.5);
  // A flood of new 5-level DECODEs (85 marks) from 128 clients beside 32
  // lookup clients; the controls are the same 128 sending one known text,
  // the lookups alone, and the lookups beside 128 threads of this process
  // that only spin (what the flood's clients may take of the processors
  // without a request to the server).
  const auto decode5 = [](qint64 m) { return nestStatement(0, 5, m); };
  const Victims alone = lookupsBeside(server, 32, 0, false, 2.0, decode5);
  std::atomic<bool> spinning{true};
  std::vector<std::thread> spinners;
  for (int i = 0; i < 128; ++i)
    spinners.emplace_back([&] {
      for (volatile qint64 x = 0; spinning.load(std::memory_order_relaxed);)
        x = x + 1;
    });
  const Victims spun = lookupsBeside(server, 32, 0, false, 2.0, decode5);
  spinning = false;
  for (auto &t : spinners)
    t.join();
  const Victims known = lookupsBeside(server, 32, 128, false, 2.0, decode5);
  server.restartPeak();
  const qint64 beforeKb = server.statusKb("VmRSS:");
  const auto ticksBefore = threadTicks(server.proc.processId());
  QElapsedTimer flooding;
  flooding.start();
  const Victims flood = lookupsBeside(server, 32, 128, true, 2.0, decode5);
  const double floodSecs = flooding.nsecsElapsed() / 1e9;
  const auto ticksAfter = threadTicks(server.proc.processId());
  const double floodMb = (server.statusKb("VmHWM:") - beforeKb) / 1024.0;
  // The share of a processor each of the server's threads took meanwhile:
  // the main thread (it accepts the connections), the busiest I/O thread.
  const double tick = double(::sysconf(_SC_CLK_TCK));
  double mainShare = 0, ioShare = 0, allShare = 0;
  for (const auto &[tid, after] : ticksAfter) {
    const auto before = ticksBefore.find(tid);
    const double share =
        double(after.second - (before == ticksBefore.end() ? 0 : before->second.second)) / tick / floodSecs;
    allShare += share;
    if (tid == QString::number(server.proc.processId()))
      mainShare = share;
    else if (after.first.startsWith(QStringLiteral("http-")))
      ioShare = std::max(ioShare, share);
  }
  printf("  lookups: %zu alone, %zu beside 128 spinning threads, %zu beside the known text, %zu beside 128 clients "
         "flooding new texts (%lld of theirs answered, %lld refused busy); refused %lld; server's peak %.0f MB above\n",
         alone.us.size(), spun.us.size(), known.us.size(), flood.us.size(), qlonglong(flood.heavy),
         qlonglong(flood.busy), qlonglong(flood.failed), floodMb);
  printf("  during the flood the server took %.0f %% of a processor: its main thread %.0f %%, its busiest I/O thread "
         "%.0f %%\n",
         100 * allShare, 100 * mainShare, 100 * ioShare);
  const bool aloneOk = alone.failed == 0 && spun.failed == 0;
  benchReport("lookup p99, 32 clients alone", percentile(alone.us, 0.99), "us", "-", aloneOk);
  benchReport("  beside 128 threads that only spin", percentile(spun.us, 0.99), "us", "-", aloneOk);
  benchReport("  beside 128 clients sending a known text", percentile(known.us, 0.99), "us", "-", known.failed == 0);
  benchReport("  beside 128 clients flooding new texts", percentile(flood.us, 0.99), "us", "-", flood.failed == 0);
  const double floodRatio = percentile(flood.us, 0.99) / percentile(known.us, 0.99);
  benchReport("ratio lookup p99 beside the flood / beside the known text", floodRatio, "x", "<= 1.5",
              flood.failed == 0 && floodRatio <= 1.5);
  const double aloneRatio = percentile(flood.us, 0.99) / percentile(alone.us, 0.99);
  benchReport("ratio lookup p99 beside the flood / alone", aloneRatio, "x", "<= 2",
              flood.failed == 0 && aloneOk && aloneRatio <= 2);
}

// Connections opened, asked one request and closed by 8 clients for 2 s,
// beside 10 and beside 2,000 idle connections of the same address: the
// server's main thread accepts each, and its time for one must not grow with
// the connections the address already holds.
VOKE_BENCH(road_accepts) {
  RoadData data("TBCHAVE", kLookupRows, true);
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("4096")});
  if (!server.startedOrReported())
    return;
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096 && files.rlim_max >= 4096) {
    files.rlim_cur = 4096;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  const QByteArray request = lookupRequest(server.port, 4242);
  const QString mainTid = QString::number(server.proc.processId());
  const double tick = double(::sysconf(_SC_CLK_TCK));
  std::vector<double> usEach;
  bool ok = true;
  for (const int idle : {10, 2000}) {
    std::vector<int> held;
    for (int i = 0; i < idle; ++i)
      if (const int fd = connectTo(server.port); fd >= 0)
        held.push_back(fd);
    QThread::msleep(500); // each taken in by its I/O thread
    std::atomic<qint64> exchanges{0}, failed{0};
    const qint64 before = threadTicks(server.proc.processId())[mainTid].second;
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
      clients.emplace_back([&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000) {
          RawClient once(server.port);
          QByteArray answer;
          ++(once.exchange(request, &answer) ? exchanges : failed);
        }
      });
    for (auto &t : clients)
      t.join();
    const qint64 after = threadTicks(server.proc.processId())[mainTid].second;
    for (const int fd : held)
      ::close(fd);
    const double us = exchanges > 0 ? double(after - before) / tick * 1e6 / double(exchanges) : 0;
    printf("  beside %zu idle connections: %lld connections answered (%lld failed), the main thread's time %.1f us "
           "each\n",
           held.size(), qlonglong(exchanges), qlonglong(failed), us);
    ok = ok && failed == 0 && int(held.size()) == idle && exchanges > 0;
    usEach.push_back(us);
    QThread::msleep(300); // the idle ones closed
  }
  const double ratio = usEach[0] > 0 ? usEach[1] / usEach[0] : 0;
  benchReport("main thread's time an accepted connection beside 2,000 open / beside 10", ratio, "x", "<= 1.3",
              ok && ratio <= 1.3);
}

// A table of 40 columns, 10 of them filled with a character and 30 empty,
// read whole by the client; and an answer of 200 MB of rows that leave every
// field out, refused without an abort.
VOKE_BENCH(road_sparse_answer) {
  // VOKE_SPARSE_ROWS reads another count (1,000,000 for the docs' second figure).
  const int rows = qEnvironmentVariableIsSet("VOKE_SPARSE_ROWS") ? qEnvironmentVariableIntValue("VOKE_SPARSE_ROWS")
                                                                 : 300000;
  ServerDataDir data;
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    QString cols = QStringLiteral("C0 VARCHAR2(1)");
    for (int c = 1; c < 40; ++c)
      cols += QStringLiteral(", C%1 VARCHAR2(1)").arg(c);
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBESPARSA (%1)").arg(cols));
    sqlite3_exec(e.handle(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(e.handle(),
                       "INSERT INTO VAZORO.TBESPARSA (C0,C1,C2,C3,C4,C5,C6,C7,C8,C9) "
                       "VALUES ('a','a','a','a','a','a','a','a','a','a')",
                       -1, &ins, nullptr);
    for (int r = 0; r < rows; ++r) {
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(e.handle(), "COMMIT", nullptr, nullptr, nullptr);
  }
  ServerProcess server(data.dir());
  if (!server.startedOrReported())
    return;
  ServerConnection conn;
  conn.setURL(server.url());
  conn.Open();
  ClientDataSet ds;
  ds.setRemoteServer(&conn);
  ds.ProviderName = QStringLiteral("dspConsulta");
  ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBESPARSA");
  const qint64 before = selfKb("VmRSS:");
  restartPeak();
  QElapsedTimer t;
  t.start();
  QString error;
  try {
    ds.Open();
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what());
  }
  const double secs = t.nsecsElapsed() / 1e9;
  const bool read = error.isEmpty() && ds.RecordCount() == rows;
  if (!error.isEmpty())
    printf("  %s\n", qPrintable(error));
  printf("  client's peak while loading %.0f MB, its dataset %.0f MB above idle\n",
         (selfKb("VmHWM:") - before) / 1024.0, (selfKb("VmRSS:") - before) / 1024.0);
  benchReport(qPrintable(QStringLiteral("%1 rows of 40 columns, 30 empty, read by the client")
                             .arg(QLocale(QLocale::English).toString(rows))),
              read ? secs : 0, "s", "read", read);
  ds.Close();
  // The same answer through the transport alone (`HttpTransport::call`, its
  // `SoapResponse` holding the packet): the road of a caller that is no
  // dataset, measured apart from the dataset's.
  {
    HttpTransport transport;
    transport.setUrl(server.url());
    SoapRequest req;
    req.provider = QStringLiteral("dspConsulta");
    req.commandText = QStringLiteral("SELECT * FROM VAZORO.TBESPARSA");
    const qint64 rssBefore = selfKb("VmRSS:");
    restartPeak();
    t.restart();
    const SoapResponse resp = transport.call(req);
    const double roadSecs = t.nsecsElapsed() / 1e9;
    const bool whole = !resp.fault && resp.packet.rows.size() == rows;
    if (resp.fault)
      printf("  %s\n", qPrintable(resp.faultString));
    printf("  the transport's road: the client's peak %.0f MB above idle\n", (selfKb("VmHWM:") - rssBefore) / 1024.0);
    benchReport("  the same through HttpTransport alone (its SoapResponse)", whole ? roadSecs : 0, "s", "read",
                whole);
  }
  // 200 MB of "<ROW/>" over 12 fields: refused, the client alive.
  QByteArray xml = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (int f = 0; f < 12; ++f)
    xml += "<FIELD attrname=\"C" + QByteArray::number(f) + "\" fieldtype=\"string\" WIDTH=\"5\"/>";
  xml += "</FIELDS></METADATA><ROWDATA>" + QByteArray("<ROW/>").repeated(200 * 1000 * 1000 / 6) +
         "</ROWDATA></DATAPACKET>";
  const qint64 rss = selfKb("VmRSS:");
  restartPeak();
  DataPacket p;
  QString err;
  t.restart();
  const bool taken = parsePacketXml(xml.constData(), xml.constData() + xml.size(), &p, &err);
  printf("  200 MB of <ROW/>: %s in %.2f s (%s), the client's peak %.0f MB above\n", taken ? "read" : "refused",
         t.nsecsElapsed() / 1e9, qPrintable(err), (selfKb("VmHWM:") - rss) / 1024.0);
  benchReport("200 MB of <ROW/> over 12 fields refused", taken ? 0 : 1, "", "1", !taken);
}

VOKE_BENCH(road_memory) {
  const int rows = 1000000;
  RoadData data("TBMILHAO", rows, false);
  ServerProcess server(data.dir());
  ServerConnection conn;
  conn.setURL(server.url());
  conn.Open();
  conn.GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT ID FROM VAZORO.TBMILHAO WHERE ID = 1"));
  const qint64 serverIdle = server.statusKb("VmRSS:");
  double first = 0, warm = 1e9, clientPerRow = 0;
  bool ok = true;
  for (int run = 0; run < 2; ++run) {
    ClientDataSet ds;
    ds.setRemoteServer(&conn);
    ds.ProviderName = QStringLiteral("dspConsulta");
    ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBMILHAO");
    const qint64 before = selfKb("VmRSS:");
    restartPeak();
    QElapsedTimer t;
    t.start();
    ds.Open();
    const double secs = t.nsecsElapsed() / 1e9;
    ok = ok && ds.RecordCount() == rows;
    if (run == 0) {
      first = secs;
      clientPerRow = (selfKb("VmRSS:") - before) * 1024.0 / rows;
      printf("  client's peak while loading: %.0f bytes a row\n", (selfKb("VmHWM:") - before) * 1024.0 / rows);
    } else {
      warm = secs;
    }
  }
  const double serverPeakMb = (server.statusKb("VmHWM:") - serverIdle) / 1024.0;
  benchReport("1,000,000 x 20 to an open dataset, first", first, "s", "-", ok);
  benchReport("the same, warm", warm, "s", "-", ok);
  benchReport("ratio first / warm", first / warm, "x", "<= 1.5", ok && first / warm <= 1.5);
  benchReport("server's peak above idle", serverPeakMb, "MB", "<= 64", ok && serverPeakMb <= 64);
  benchReport("client's dataset above idle", clientPerRow, "B/row", "<= 512", ok && clientPerRow <= 512);
}

namespace {
// An AS_ApplyUpdates request whose delta has `fields` fields and `rows`
// inserts, each `row` (the bytes of one ROW element).
QByteArray deltaRequest(quint16 port, int fields, qint64 rows, const QByteArray &row) {
  SoapRequest req;
  req.operation = SoapOperation::ApplyUpdates;
  req.provider = QStringLiteral("dspConsulta");
  req.tableName = QStringLiteral("VAZORO.TBMILHAO");
  for (int f = 0; f < fields; ++f)
    req.delta.fields.append(FieldDef{QStringLiteral("C%1").arg(f), FieldType::WideString, 20, 0, 0, false});
  DeltaRow one;
  one.kind = DeltaRow::Insert;
  one.newValues.resize(fields);
  req.delta.rows.append(one);
  QByteArray body = encodeRequest(req);
  const qsizetype at = body.indexOf("<ROW ");
  const qsizetype end = body.indexOf("/>", at) + 2;
  QByteArray rowsXml;
  rowsXml.reserve(qsizetype(rows) * row.size());
  for (qint64 r = 0; r < rows; ++r)
    rowsXml += row;
  body.replace(at, end - at, rowsXml);
  return "POST " + endpointPath(Ambiente::Producao).toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
         QByteArray::number(port) +
         "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"urn:Midas-IAppServer#AS_ApplyUpdates\"\r\n"
         "Connection: keep-alive\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The slowest of five small queries, in ms (-1 when one went unanswered),
// the server's log read meanwhile.
double slowestSmallQuery(ServerProcess &server) {
  std::atomic<bool> done{false};
  double worst = 0;
  std::thread probe([&] {
    RawClient client(server.port);
    const QByteArray request = queryRequest(QStringLiteral("SELECT 1 AS N FROM DUAL"));
    QByteArray answer;
    for (int i = 0; i < 5 && worst >= 0; ++i) {
      QElapsedTimer t;
      t.start();
      answer.clear();
      worst = client.exchange(request, &answer) ? std::max(worst, t.nsecsElapsed() / 1e6) : -1;
      printf("  small query %d: %.1f ms\n", i + 1, t.nsecsElapsed() / 1e6);
      if (worst < 0)
        printf("  small query unanswered after %.0f ms: %s\n", t.nsecsElapsed() / 1e6,
               answer.isEmpty() ? "no answer" : answer.left(answer.indexOf("\r\n")).constData());
    }
    done = true;
  });
  server.drainUntil([&] { return done.load(); });
  probe.join();
  return worst;
}
} // namespace

// The server as a hostile or broken peer meets it: readers that stop reading
// a million-row answer, a delta of millions of empty rows under a capped
// address space, several large bodies at once. It answers, lives, and keeps
// its memory within its budget.
VOKE_BENCH(road_hostile_memory) {
  RoadData data("TBMILHAO", 1000000, false);
  ServerProcess server(data.dir());
  const qint64 idle = server.statusKb("VmRSS:");

  // 32 readers ask for the million rows and read nothing.
  const QByteArray request = queryRequest(QStringLiteral("SELECT * FROM VAZORO.TBMILHAO"));
  std::vector<int> stalled;
  for (int i = 0; i < 32; ++i) {
    const int fd = connectTo(server.port);
    if (fd >= 0 && sendAll(fd, request))
      stalled.push_back(fd);
  }
  QElapsedTimer wait;
  wait.start();
  server.drainUntil([&] { return wait.elapsed() > 3000; });
  const double during = slowestSmallQuery(server);
  const double stalledMb = (server.statusKb("VmHWM:") - idle) / 1024.0;
  for (int fd : stalled)
    ::close(fd);
  benchReport("32 stalled readers of 1,000,000 rows: server's peak above idle", stalledMb, "MB", "<= 1024",
              stalled.size() == 32 && stalledMb <= 1024);
  benchReport("a small query meanwhile, slowest of 5", during, "ms", "<= 1000", during >= 0 && during <= 1000);

  // Deltas sent at once, each on its own connection: how many were answered
  // (a result or a fault), the first answer's status line and error count,
  // and the server's peak over them above its size before.
  double wholePeakMb = stalledMb;
  auto deltas = [&](const char *what, const QByteArray &body, int count) {
    const qint64 before = server.statusKb("VmRSS:");
    server.restartPeak();
    std::atomic<int> answers{0}, running{count};
    QByteArray first;
    std::mutex firstLock;
    QElapsedTimer took;
    took.start();
    std::vector<std::thread> senders;
    for (int i = 0; i < count; ++i)
      senders.emplace_back([&] {
        RawClient client(server.port, 120); // a delta applied row by row may take long
        QByteArray a;
        client.exchange(body, &a);
        answers += a.isEmpty() ? 0 : 1;
        if (!a.isEmpty()) {
          std::lock_guard g(firstLock);
          if (first.isEmpty())
            first = a;
        }
        --running;
      });
    server.drainUntil([&] { return running == 0; });
    for (auto &t : senders)
      t.join();
    const double peakMb = (server.statusKb("VmHWM:") - before) / 1024.0;
    wholePeakMb = std::max(wholePeakMb, (server.statusKb("VmHWM:") - idle) / 1024.0);
    const qsizetype at = first.indexOf("<ErrorCount>");
    printf("  %s (%.1f MB each): %s in %.1f s%s%s\n", what, body.size() / 1048576.0,
           first.left(first.indexOf("\r\n")).constData(), took.nsecsElapsed() / 1e9, at >= 0 ? ", errors " : "",
           at >= 0 ? first.mid(at + 12, first.indexOf('<', at + 12) - at - 12).constData() : "");
    return std::pair(int(answers), peakMb);
  };

  // A 66 MB delta of 38 fields and 3,500,000 empty inserts, the server's
  // address space capped at 4 GiB.
  const rlimit cap{rlim_t(4) << 30, rlim_t(4) << 30};
  const bool capped = ::prlimit(pid_t(server.proc.processId()), RLIMIT_AS, &cap, nullptr) == 0;
  const auto [huge, hugePeak] =
      deltas("delta of 3,500,000 empty rows", deltaRequest(server.port, 38, 3500000, "<ROW RowState=\"4\"/>"), 1);
  const bool alive = server.proc.state() != QProcess::NotRunning && slowestSmallQuery(server) >= 0;
  benchReport("66 MB delta under a 4 GiB cap: answered, and the server lives", huge == 1 && alive ? 1 : 0, "", "1",
              capped && huge == 1 && alive);
  benchReport("the same: server's peak above its size before", hugePeak, "MB", "<= 600", hugePeak <= 600);
  const double after = (server.statusKb("VmRSS:") - idle) / 1024.0;
  benchReport("the same: server's resident size above idle after it", after, "MB", "<= 600", after <= 600);

  // One 10 MB delta of empty rows (550,000 of them), applied: every row fails
  // (ID may not be null), so its answer holds an error for each.
  const auto [one, onePeak] =
      deltas("one delta of empty rows", deltaRequest(server.port, 38, (10 << 20) / 19, "<ROW RowState=\"4\"/>"), 1);
  benchReport("one 10 MB delta of empty rows: answered", one, "of 1", "1", one == 1);
  benchReport("the same: server's peak above its size before", onePeak, "MB", "<= 600", onePeak <= 600);

  // Six bodies of 10 MB at once, rows of values.
  QByteArray row = "<ROW RowState=\"4\"";
  for (int f = 0; f < 38; ++f)
    row += " c" + QByteArray::number(f) + "=\"abcdefgh\"";
  row += "/>";
  const auto [six, sixPeak] =
      deltas("six deltas of values at once", deltaRequest(server.port, 38, (10 << 20) / row.size(), row), 6);
  const bool lives = server.proc.state() != QProcess::NotRunning && slowestSmallQuery(server) >= 0;
  benchReport("six 10 MB deltas at once: answered, and the server lives", six, "of 6", "6", six == 6 && lives);
  benchReport("the same: server's peak above its size before", sixPeak, "MB", "<= 1024", sixPeak <= 1024);
  const double peakMb = wholePeakMb;
  benchReport("server's peak above idle over the whole bench", peakMb, "MB", "<= 1024", peakMb <= 1024);
}

namespace {
// Sends a request on a connection of its own while reading its answer, as a
// client does: a refusal made before the body is read is read while the body
// still goes. The answer's head and body (empty when none came).
QByteArray sendWhileReading(quint16 port, const QByteArray &request, int timeoutSecs) {
  const int fd = connectTo(port, timeoutSecs);
  if (fd < 0)
    return {};
  std::thread sender([fd, &request] { sendAll(fd, request); });
  QByteArray pending, answer;
  readMessage(fd, pending, &answer);
  ::shutdown(fd, SHUT_RDWR);
  sender.join();
  ::close(fd);
  return answer;
}

// An AS_GetRecords whose string parameter makes the body `bytes` long.
QByteArray textRequest(qint64 bytes) {
  SoapRequest req;
  req.provider = QStringLiteral("dspConsulta");
  req.commandText = QStringLiteral("SELECT LENGTH(:B) AS N FROM DUAL");
  req.params.append(Param{QStringLiteral("B"), FieldType::String, QString()});
  const qsizetype bare = encodeRequest(req).size() + 4;
  req.params[0].value = QString(qsizetype(bytes - bare), u'b');
  const QByteArray body = encodeRequest(req);
  return "POST " + endpointPath(Ambiente::Producao).toLatin1() +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
} // namespace

// Large bodies sent together, the server's address space capped at 4 GiB: a
// body takes its share of the memory budget (1,024 MB) as it arrives, and
// one that does not fit is refused as busy before more of it is read. The
// server lives, its resident size stays within the budget and 300 MB, every
// request is answered or refused as busy, and small queries sent meanwhile
// are answered within a second.
VOKE_BENCH(road_hostile_bodies) {
  RoadData data("TBMILHAO", 1000, false);
  ServerProcess server(data.dir());
  if (!server.startedOrReported())
    return;
  const rlimit cap{rlim_t(4) << 30, rlim_t(4) << 30};
  const bool capped = ::prlimit(pid_t(server.proc.processId()), RLIMIT_AS, &cap, nullptr) == 0;
  constexpr double kBudgetMb = 1024;

  auto burst = [&](const char *what, const QByteArray &request, int count) {
    std::atomic<int> answered{0}, busy{0}, none{0}, running{count};
    QElapsedTimer took;
    took.start();
    std::vector<std::thread> senders;
    for (int i = 0; i < count; ++i)
      senders.emplace_back([&] {
        const QByteArray a = sendWhileReading(server.port, request, 300);
        if (a.contains("servidor ocupado, tente novamente"))
          ++busy;
        else if (a.startsWith("HTTP/1.1 "))
          ++answered;
        else
          ++none;
        --running;
      });
    // Small queries, one after another, while the bodies go.
    std::atomic<double> slowest{0};
    std::atomic<int> smalls{0}, smallsFailed{0};
    std::thread probe([&] {
      RawClient client(server.port);
      const QByteArray small = queryRequest(QStringLiteral("SELECT 1 AS N FROM DUAL"));
      while (running > 0) {
        QElapsedTimer t;
        t.start();
        QByteArray a;
        const bool ok = client.exchange(small, &a);
        const double ms = t.nsecsElapsed() / 1e6;
        slowest = std::max(slowest.load(), ms);
        ++smalls;
        smallsFailed += ok ? 0 : 1;
        QThread::msleep(50);
      }
    });
    qint64 peakKb = 0;
    server.drainUntil([&] {
      peakKb = std::max(peakKb, server.statusKb("VmRSS:"));
      return running == 0;
    });
    for (auto &t : senders)
      t.join();
    probe.join();
    const bool alive = server.proc.state() != QProcess::NotRunning;
    peakKb = std::max(peakKb, server.statusKb("VmHWM:"));
    printf("  %s: %.1f s; answered %d, refused busy %d, no answer %d; %d small queries, %d failed\n", what,
           took.nsecsElapsed() / 1e9, answered.load(), busy.load(), none.load(), smalls.load(), smallsFailed.load());
    const QString name = QString::fromLatin1(what);
    benchReport(qPrintable(name + QStringLiteral(": the server lives, each answered or refused as busy")),
                alive && none == 0 ? 1 : 0, "", "1", capped && alive && none == 0);
    benchReport(qPrintable(name + QStringLiteral(": server's peak resident size")), peakKb / 1024.0, "MB",
                "<= 1324", peakKb / 1024.0 <= kBudgetMb + 300);
    benchReport(qPrintable(name + QStringLiteral(": slowest small query meanwhile")), slowest.load(), "ms", "<= 1000",
                smallsFailed == 0 && slowest.load() <= 1000);
  };
  burst("16 x 64 MB texts at once", textRequest(64 << 20), 16);
  burst("8 x 256 MB texts at once", textRequest((256 << 20) - 4096), 8);
  QByteArray row = "<ROW RowState=\"4\"";
  for (int f = 0; f < 38; ++f)
    row += " c" + QByteArray::number(f) + "=\"abcdefgh\"";
  row += "/>";
  burst("16 x 64 MB deltas at once", deltaRequest(server.port, 38, (64 << 20) / row.size(), row), 16);
  burst("8 x 256 MB deltas at once", deltaRequest(server.port, 38, ((256 << 20) - 4096) / row.size(), row), 8);
}

namespace {
// Lookups by key on a keep-alive connection of their own, one every `gapMs`,
// until `stop`: each one's time, and those refused or unanswered.
struct Paced {
  std::vector<double> us;
  qint64 failed = 0;
};
Paced pacedLookups(quint16 port, int gapMs, const std::atomic<bool> &stop) {
  Paced out;
  RawClient client(port, 10);
  QByteArray answer;
  for (int i = 0; !stop; ++i) {
    QElapsedTimer t;
    t.start();
    if (client.exchange(lookupRequest(port, (i * 7919) % kLookupRows), &answer))
      out.us.push_back(t.nsecsElapsed() / 1e3);
    else
      ++out.failed;
    QThread::msleep(gapMs);
  }
  return out;
}

// Asks for `request`'s answer on a connection of its own and reads it at
// `bytesPerSec` (0: reads nothing) until `stop` or the server closes it: the
// ms from the request to that close (-1: still open), and the bytes read.
struct Reader {
  double closedAfterMs = -1;
  qint64 bytes = 0;
  int status = 0;
};
Reader readSlowly(quint16 port, const QByteArray &request, qint64 bytesPerSec, const std::atomic<bool> &stop) {
  Reader out;
  const int fd = connectTo(port, 1);
  if (fd < 0 || !sendAll(fd, request)) {
    if (fd >= 0)
      ::close(fd);
    return out;
  }
  QElapsedTimer t;
  t.start();
  char buf[2048];
  if (bytesPerSec == 0) { // the status looked at, nothing taken
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) > 0 && ::recv(fd, buf, 12, MSG_PEEK) == 12)
      out.status = QByteArray(buf + 9, 3).toInt();
    while (!stop)
      QThread::msleep(50);
  }
  while (!stop) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      out.closedAfterMs = t.nsecsElapsed() / 1e6;
      break;
    }
    if (n > 0) {
      if (out.bytes == 0 && n >= 12)
        out.status = QByteArray(buf + 9, 3).toInt();
      out.bytes += n;
    }
    QThread::usleep(useconds_t(1e6 * double(sizeof buf) / double(bytesPerSec)));
  }
  ::close(fd);
  return out;
}
} // namespace

// Readers that take large answers slowly, or not at all: what an answer
// waiting for its reader holds in the memory budget is what it has unsent,
// so lookups and small requests beside 48 of them are answered; an answer
// whose reader takes nothing ends, and its share goes back, by its query's
// deadline (--query-timeout) + 10 s.
VOKE_BENCH(road_slow_readers) {
  RoadData data("TBCHAVE", kLookupRows, true);
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    QString cols = QStringLiteral("ID NUMBER(10) NOT NULL");
    for (int c = 1; c < 20; ++c)
      cols += QStringLiteral(", C%1 %2").arg(c).arg(c % 3 == 1 ? QStringLiteral("VARCHAR2(20)")
                                                   : c % 3 == 2 ? QStringLiteral("NUMBER(15,2)")
                                                                : QStringLiteral("NUMBER(10)"));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBLENTA (%1)").arg(cols));
    for (int i = 0; i < 40; ++i) // 400,000 rows of the key table's
      e.execute(QStringLiteral("INSERT INTO VAZORO.TBLENTA SELECT * FROM VAZORO.TBCHAVE"));
  }
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256"),
                                    QStringLiteral("--query-timeout"), QStringLiteral("5")});
  if (!server.startedOrReported())
    return;
  const QByteArray large = queryRequest(QStringLiteral("SELECT * FROM VAZORO.TBLENTA"));
  const QByteArray hundredKb = textRequest(100 << 10);
  lookupsAtOnce(server, 4, 0.3);
  for (const qint64 rate : {qint64(20 * 1024), qint64(0)}) {
    std::atomic<bool> stop{false};
    std::vector<Reader> readers(48);
    std::vector<std::thread> threads;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 48; ++i)
      threads.emplace_back([&, i] { readers[size_t(i)] = readSlowly(server.port, large, rate, stop); });
    QThread::msleep(2000); // the answers under way
    std::atomic<bool> lookupsDone{false};
    Paced lookups;
    std::thread looker([&] { lookups = pacedLookups(server.port, 100, lookupsDone); });
    int bigRefused = 0;
    double bigMs = 0;
    for (int i = 0; i < 3; ++i) {
      RawClient c(server.port, 20);
      QByteArray a;
      QElapsedTimer b;
      b.start();
      bigRefused += c.exchange(hundredKb, &a) ? 0 : 1;
      bigMs = std::max(bigMs, b.nsecsElapsed() / 1e6);
      QThread::msleep(1000);
    }
    // Never-reading readers: until the server has cut their answers (5 s +
    // 10 s, and a margin), as its log says; slow ones: a few seconds more of
    // their reading.
    const auto cut = [&] {
      QFile f(server.log.fileName());
      return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("its answer still being made")) : 0;
    };
    const int cutBefore = cut();
    double allCutMs = -1;
    qint64 lookedAt = 0;
    server.drainUntil([&] {
      if (rate > 0)
        return t.elapsed() > 8000;
      if (t.elapsed() - lookedAt >= 100) {
        lookedAt = t.elapsed();
        if (cut() - cutBefore >= 48)
          allCutMs = double(lookedAt);
      }
      return t.elapsed() > 25000 || allCutMs >= 0;
    });
    lookupsDone = true;
    looker.join();
    stop = true;
    for (auto &th : threads)
      th.join();
    const bool answered = lookups.failed == 0 && bigRefused == 0;
    if (rate > 0) {
      int reading = 0;
      for (const Reader &r : readers)
        reading += r.status == 200 ? 1 : 0;
      printf("  48 readers at 20 KB/s (%d of them answered 200): %zu lookups, %lld refused; 100 KB requests: %d "
             "refused, slowest %.0f ms\n",
             reading, lookups.us.size(), qlonglong(lookups.failed), bigRefused, bigMs);
      benchReport("lookup p99 beside 48 readers at 20 KB/s", percentile(lookups.us, 0.99) / 1e3, "ms", "< 1000",
                  answered && reading == 48 && percentile(lookups.us, 0.99) < 1e6);
    } else {
      int streamed = 0;
      for (const Reader &r : readers)
        streamed += r.status == 200 ? 1 : 0;
      printf("  48 readers that read nothing, --query-timeout 5 (%d of them answered 200): %zu lookups, %lld refused; "
             "100 KB requests: %d refused, slowest %.0f ms\n",
             streamed, lookups.us.size(), qlonglong(lookups.failed), bigRefused, bigMs);
      benchReport("lookup p99 beside 48 readers that read nothing", percentile(lookups.us, 0.99) / 1e3, "ms",
                  "< 1000", answered && percentile(lookups.us, 0.99) < 1e6);
      benchReport("all 48 answers cut, from their requests", allCutMs / 1e3, "s", "<= 15.5",
                  allCutMs >= 0 && allCutMs <= 15500);
    }
  }
}

namespace {
// The certificate record's read as the forms send it: every column of the
// record by name, keyed by a literal; `key` makes the text new.
QString recordRead(const QStringList &columns, qint64 key) {
  return QStringLiteral("SELECT %1 FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO = %2")
      .arg(columns.join(QStringLiteral(", ")))
      .arg(key);
}
} // namespace

// Ordinary wide reads arriving together on a cold server, beside 12 processes
// that spin: 100 different reads of a record's 141 columns at once, twice,
// none refused; the queue of costly new texts stays bounded (see
// road_growing_compiles).
VOKE_BENCH(road_wide_reads) {
  RoadData data("TBCHAVE", kLookupRows, true);
  QStringList columns;
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    const DataPacket p = e.query(QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = "
                                                "'TBVOK_INTERVENCOES' ORDER BY COLUMN_ID"));
    for (const auto &row : p.rows)
      columns << row[0].toString();
  }
  while (columns.size() < 141) // the record's width, whatever the schema holds
    columns << QStringLiteral("ID_ATESTADO AS K%1").arg(columns.size());
  std::vector<pid_t> spinners;
  for (int i = 0; i < 12; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0)
      for (;;) {
      }
    if (pid > 0)
      spinners.push_back(pid);
  }
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256")});
  bool ok = server.startedOrReported();
  for (int round = 0; ok && round < 2; ++round) {
    std::vector<QByteArray> answers(100);
    std::vector<double> ms(100);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < 100; ++i)
      threads.emplace_back([&, i] {
        const QByteArray request = readRequest(server.port, recordRead(columns, 1000 * round + i + 1));
        RawClient client(server.port, 30);
        client.fd = connectTo(server.port, 30);
        while (!go)
          std::this_thread::yield();
        QElapsedTimer t;
        t.start();
        client.exchange(request, &answers[size_t(i)]);
        ms[size_t(i)] = t.nsecsElapsed() / 1e6;
      });
    go = true;
    for (auto &th : threads)
      th.join();
    int refused = 0, answered = 0;
    for (const QByteArray &a : answers) {
      refused += a.startsWith("HTTP/1.1 503") ? 1 : 0;
      answered += a.startsWith("HTTP/1.1 200") ? 1 : 0;
    }
    printf("  round %d: %d answered, %d refused, slowest %.0f ms, median %.0f ms (%lld columns, %lld characters)\n",
           round + 1, answered, refused, *std::max_element(ms.begin(), ms.end()), percentile(ms, 0.5),
           qlonglong(columns.size()), qlonglong(recordRead(columns, 1).size()));
    benchReport(round == 0 ? "100 new wide reads at once beside 12 spinning processes: refused"
                           : "  again, other texts: refused",
                refused, "", "0", refused == 0 && answered == 100);
  }
  for (const pid_t pid : spinners) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

namespace {
// The key table, and beside it tables of its rows over again (its 20
// columns, about 50 bytes a row in an answer): TBLENTA of 400,000 and TBMEDIA
// of 80,000.
struct LargeData : RoadData {
  LargeData() : RoadData("TBCHAVE", kLookupRows, true) {
    Engine e;
    e.open(database(Ambiente::Producao));
    QString cols = QStringLiteral("ID NUMBER(10) NOT NULL");
    for (int c = 1; c < 20; ++c)
      cols += QStringLiteral(", C%1 %2")
                  .arg(c)
                  .arg(c % 3 == 1   ? QStringLiteral("VARCHAR2(20)")
                       : c % 3 == 2 ? QStringLiteral("NUMBER(15,2)")
                                    : QStringLiteral("NUMBER(10)"));
    for (const auto &[table, times] : {std::pair{"TBLENTA", 40}, std::pair{"TBMEDIA", 8}}) {
      e.execute(QStringLiteral("CREATE TABLE VAZORO.%1 (%2)").arg(QLatin1String(table), cols));
      for (int i = 0; i < times; ++i)
        e.execute(QStringLiteral("INSERT INTO VAZORO.%1 SELECT * FROM VAZORO.TBCHAVE").arg(QLatin1String(table)));
    }
  }
};
} // namespace

// Large answers asked for all at once by small requests (no body to trickle
// first), beside lookups sent from the same moment and three 100 KB requests:
// the large answers past the room wait their turn or are refused busy, the
// lookups and small requests are answered, p99 under 1 s. Three shapes: 48
// and 200 readers at 20 KB/s, and 500 clients that never read with
// --query-timeout 15.
VOKE_BENCH(road_answers_at_once) {
  LargeData data;
  const QByteArray large = queryRequest(QStringLiteral("SELECT * FROM VAZORO.TBLENTA"));
  const QByteArray hundredKb = textRequest(100 << 10);
  struct Shape {
    const char *what;
    int readers;
    qint64 rate;
    int queryTimeout;
    int secs;
  };
  for (const Shape &s :
       {Shape{"48 readers at 20 KB/s", 48, 20 * 1024, 300, 8}, Shape{"200 readers at 20 KB/s", 200, 20 * 1024, 300, 10},
        Shape{"500 clients that never read, --query-timeout 15", 500, 0, 15, 10}}) {
    ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("2048"),
                                      QStringLiteral("--query-timeout"), QString::number(s.queryTimeout)});
    if (!server.startedOrReported())
      return;
    lookupsAtOnce(server, 4, 0.3);
    const qint64 idleKb = server.statusKb("VmRSS:");
    server.restartPeak();
    std::atomic<bool> stop{false}, lookupsDone{false};
    std::vector<Reader> readers(size_t(s.readers));
    std::vector<std::thread> threads;
    Paced lookups;
    std::thread looker([&] { lookups = pacedLookups(server.port, 20, lookupsDone); });
    for (int i = 0; i < s.readers; ++i)
      threads.emplace_back([&, i] { readers[size_t(i)] = readSlowly(server.port, large, s.rate, stop); });
    int bigRefused = 0;
    double bigMs = 0;
    for (int i = 0; i < 3; ++i) {
      RawClient c(server.port, 20);
      QByteArray a;
      QElapsedTimer b;
      b.start();
      bigRefused += c.exchange(hundredKb, &a) ? 0 : 1;
      bigMs = std::max(bigMs, b.nsecsElapsed() / 1e6);
      QThread::msleep(1000);
    }
    QElapsedTimer t;
    t.start();
    server.drainUntil([&] { return t.elapsed() > (s.secs - 3) * 1000; });
    lookupsDone = true;
    looker.join();
    stop = true;
    for (auto &th : threads)
      th.join();
    int ok = 0, busy = 0;
    for (const Reader &r : readers) {
      ok += r.status == 200 ? 1 : 0;
      busy += r.status == 503 ? 1 : 0;
    }
    const double peakMb = (server.statusKb("VmHWM:") - idleKb) / 1024.0;
    printf("  %s: %d answered 200, %d refused busy; %zu lookups, %lld refused or unanswered; 100 KB requests: %d "
           "refused, slowest %.0f ms; server's peak %.0f MB above idle\n",
           s.what, ok, busy, lookups.us.size(), qlonglong(lookups.failed), bigRefused, bigMs, peakMb);
    const double p99 = percentile(lookups.us, 0.99) / 1e3;
    benchReport(qPrintable(QStringLiteral("lookup p99 beside %1").arg(QLatin1String(s.what))), p99, "ms",
                "< 1000, none refused", lookups.failed == 0 && bigRefused == 0 && p99 < 1000);
  }
}

// Clients that ask for answers of 80,000 rows (about 4 MB, made whole while
// they wait) and never read: what the server holds for them counts in the
// budget, so its resident size stays within the budget and 300 MB, and each is
// let go by its query's deadline + 10 s. Then readers that begin to read
// just before their streamed answers are cut at that deadline: each answer
// ends with its fault.
VOKE_BENCH(road_unread_answers) {
  LargeData data;
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("2048"),
                                    QStringLiteral("--query-timeout"), QStringLiteral("5")});
  if (!server.startedOrReported())
    return;
  lookupsAtOnce(server, 4, 0.3);
  const qint64 idleKb = server.statusKb("VmRSS:");
  server.restartPeak();
  // About 4 MB: made whole while its reader takes nothing.
  const QByteArray medium = queryRequest(QStringLiteral("SELECT ID, C1, C2, C3 FROM VAZORO.TBMEDIA"));
  std::atomic<bool> stop{false}, lookupsDone{false};
  const int clients = 600;
  std::vector<Reader> readers(clients);
  std::vector<std::thread> threads;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] { readers[size_t(i)] = readSlowly(server.port, medium, 0, stop); });
  Paced lookups;
  std::thread looker([&] { lookups = pacedLookups(server.port, 100, lookupsDone); });
  qint64 peakKb = 0;
  server.drainUntil([&] {
    peakKb = std::max(peakKb, server.statusKb("VmRSS:"));
    return t.elapsed() > 22000;
  });
  lookupsDone = true;
  looker.join();
  stop = true;
  for (auto &th : threads)
    th.join();
  peakKb = std::max(peakKb, server.statusKb("VmHWM:"));
  int ok = 0, busy = 0;
  for (const Reader &r : readers) {
    ok += r.status == 200 ? 1 : 0;
    busy += r.status == 503 ? 1 : 0;
  }
  // Each answer's connection dropped (its answer cut, or its reader that
  // took nothing let go), as the log says: the latest from its request.
  int dropped = 0;
  double lastMs = -1;
  {
    QFile f(server.log.fileName());
    if (f.open(QIODevice::ReadOnly))
      for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains(" dropped: ")) {
          ++dropped;
          const qsizetype at = line.indexOf(" ms after its request");
          const qsizetype from = line.lastIndexOf(' ', at - 1) + 1;
          lastMs = std::max(lastMs, line.mid(from, at - from).toDouble());
        }
  }
  printf("  %d clients reading nothing (%d answered 200, %d refused busy): server's peak %.0f MB (%.0f above idle); "
         "%d dropped, the last %.1f s after its request; %zu lookups, %lld refused\n",
         clients, ok, busy, peakKb / 1024.0, (peakKb - idleKb) / 1024.0, dropped, lastMs / 1e3, lookups.us.size(),
         qlonglong(lookups.failed));
  benchReport("600 unread answers: server's peak resident size", peakKb / 1024.0, "MB", "<= 1324",
              peakKb / 1024.0 <= 1024 + 300);
  benchReport("  all let go, from their requests", lastMs / 1e3, "s", "<= 15.5",
              dropped >= ok && lastMs >= 0 && lastMs <= 15500);

  // 30 readers of 400,000 rows that begin to read within half a second of
  // their answers' cut (5 s + 10 s): each body ends with its fault trailer.
  const QByteArray large = queryRequest(QStringLiteral("SELECT * FROM VAZORO.TBLENTA"));
  std::vector<int> ended(30); // 1: the trailer, 0: no end, -1: no answer
  std::vector<std::thread> late;
  for (int i = 0; i < 30; ++i)
    late.emplace_back([&, i] {
      const int fd = connectTo(server.port, 30);
      if (fd < 0 || !sendAll(fd, large)) {
        ended[size_t(i)] = -1;
        if (fd >= 0)
          ::close(fd);
        return;
      }
      QThread::msleep(14500 + 33 * i); // from half a second before the cut to half a second after
      HttpAnswerReader reader(HttpAnswerReader::fromSocket(fd));
      HttpAnswer answer;
      const bool read = reader.next(&answer);
      ::close(fd);
      ended[size_t(i)] = read && answer.whole && answer.trailer.startsWith("X-Soap-Fault: ORA-01013") ? 1 : 0;
    });
  for (auto &th : late)
    th.join();
  const int withFault = int(std::count(ended.begin(), ended.end(), 1));
  printf("  30 readers beginning within 0.5 s of the cut: %d ended with the fault trailer, %d without, %d unanswered\n",
         withFault, int(std::count(ended.begin(), ended.end(), 0)), int(std::count(ended.begin(), ended.end(), -1)));
  benchReport("answers cut as their readers begin: ended with their fault", withFault, "of 30", "30", withFault == 30);
}

namespace {
// Clients asking at once for `request` and never reading: the server's peak
// resident size while their answers wait (until `secs`), the answers begun
// (200) and refused busy, and the log's lines that say memory ran out.
struct Unread {
  int ok = 0, busy = 0, outOfMemory = 0;
  double peakMb = 0, idleMb = 0;
  QString budgetSaid; // "N of M MB in use", as its last busy line had it
};
Unread unreadAtOnce(ServerProcess &server, const QByteArray &request, int clients, int secs) {
  Unread u;
  u.idleMb = server.statusKb("VmRSS:") / 1024.0;
  server.restartPeak();
  std::atomic<bool> stop{false};
  std::vector<Reader> readers(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] { readers[size_t(i)] = readSlowly(server.port, request, 0, stop); });
  qint64 peakKb = 0;
  server.drainUntil([&] {
    peakKb = std::max(peakKb, server.statusKb("VmRSS:"));
    return t.elapsed() > secs * 1000;
  });
  peakKb = std::max(peakKb, server.statusKb("VmHWM:"));
  stop = true;
  for (auto &th : threads)
    th.join();
  for (const Reader &r : readers) {
    u.ok += r.status == 200 ? 1 : 0;
    u.busy += r.status == 503 ? 1 : 0;
  }
  const QString log = server.logText();
  u.outOfMemory = int(log.count(QStringLiteral("out of memory")) + log.count(QStringLiteral("memória")));
  // What the budget said it held when the last one was refused.
  const qsizetype inUse = log.lastIndexOf(QStringLiteral(" MB in use"));
  if (inUse >= 0)
    u.budgetSaid = log.mid(log.lastIndexOf(u',', inUse) + 2, inUse - log.lastIndexOf(u',', inUse) - 2 + 10);
  u.peakMb = peakKb / 1024.0;
  return u;
}
} // namespace

// 500 clients that ask at once for 400,000 rows each (streamed) and never
// read: what a stream holds waiting for its reader (its output, every byte
// reserved for it, and the batches being written) is what the budget counts
// for it, so the server's peak resident size stays within the budget and
// 300 MB, huge pages or not, and no answer runs out of memory.
VOKE_BENCH(road_unread_streams) {
  LargeData data;
  ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("2048"),
                                    QStringLiteral("--query-timeout"), QStringLiteral("15")});
  if (!server.startedOrReported())
    return;
  lookupsAtOnce(server, 4, 0.3);
  const Unread u = unreadAtOnce(server, queryRequest(QStringLiteral("SELECT * FROM VAZORO.TBLENTA")), 500, 12);
  printf("  500 streams never read: %d answered 200, %d refused busy (the last: %s); server's peak %.0f MB (%.0f "
         "above idle); %d lines of memory run out\n",
         u.ok, u.busy, qPrintable(u.budgetSaid), u.peakMb, u.peakMb - u.idleMb, u.outOfMemory);
  benchReport("500 unread streams: server's peak resident size", u.peakMb, "MB", "<= 1324, none out of memory",
              u.peakMb <= 1024 + 300 && u.outOfMemory == 0);
}

// Rows each heavier than a batch (a blob of 32 MB, or 12 MB: about 4/3 more
// once written as base64) read by 40 streams at once that never read: each
// such row takes its weight (its copies on the way and what it takes
// written) from the budget before it is held, or its answer waits and is
// refused busy, so the server's peak resident size stays within the budget
// and 300 MB, none out of memory; and one reader that reads gets its rows
// whole.
VOKE_BENCH(road_heavy_rows) {
  struct Shape {
    int megabytes, rows;
  };
  for (const Shape s : {Shape{32, 8}, Shape{12, 16}}) {
    RoadData data("TBCHAVE", kLookupRows, true);
    const QByteArray fill = QStringLiteral("INSERT INTO VAZORO.TBBLOB WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                           "SELECT x + 1 FROM c WHERE x < %1) SELECT x, randomblob(%2) FROM c")
                                .arg(s.rows)
                                .arg(s.megabytes << 20)
                                .toLatin1();
    FillTable(data, "CREATE TABLE VAZORO.TBBLOB (ID NUMBER(10), B BLOB)", fill.constData());
    ServerProcess server(data.dir(),
                         {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256"),
                          QStringLiteral("--query-timeout"), QStringLiteral("15")},
                         qint64(6) << 30);
    if (!server.startedOrReported())
      return;
    lookupsAtOnce(server, 4, 0.3);
    const QByteArray request = queryRequest(QStringLiteral("SELECT ID, B FROM VAZORO.TBBLOB"));
    const Unread u = unreadAtOnce(server, request, 40, 10);
    // Past their deadline (15 s + 10 s), one that reads.
    QElapsedTimer since;
    since.start();
    server.drainUntil(
        [&] { return since.elapsed() > 30000 || server.logText().count(QStringLiteral(" dropped: ")) >= u.ok; });
    RawClient reader(server.port, 60);
    QByteArray whole;
    const bool read = reader.exchange(request, &whole);
    const bool all = read && whole.contains("<RecsOut>" + QByteArray::number(s.rows) + "</RecsOut>");
    printf("  40 streams of %d rows of %d MB never read: %d answered 200, %d refused busy; server's peak %.0f MB "
           "(%.0f above idle); %d lines of memory run out; one reader then: %s (%lld MB)\n",
           s.rows, s.megabytes, u.ok, u.busy, u.peakMb, u.peakMb - u.idleMb, u.outOfMemory,
           all ? "every row" : "not whole", qlonglong(whole.size() >> 20));
    benchReport(qPrintable(QStringLiteral("%1 MB rows, 40 unread streams: server's peak").arg(s.megabytes)), u.peakMb,
                "MB", "<= 1324, none out of memory, a reader gets all",
                u.peakMb <= 1024 + 300 && u.outOfMemory == 0 && all);
  }
}

// Long flat texts (a CASE of plain WHEN branches: no marks) beside ordinary
// reads: eight new 40,000-branch texts at once leave an ordinary read
// answered within a second; and a text whose making outlasts its deadline
// (--query-timeout 5) is stopped within 0.5 s of it.
VOKE_BENCH(road_long_texts) {
  RoadData data("TBCHAVE", kLookupRows, true);
  const auto flat = [](int branches, int salt) {
    QString q = QStringLiteral("SELECT CASE");
    for (int i = 0; i < branches; ++i)
      q += QStringLiteral(" WHEN ID = %1 THEN %2").arg(i + salt).arg(i);
    return q + QStringLiteral(" END AS N FROM VAZORO.TBCHAVE WHERE ID = 1");
  };
  {
    ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256")});
    if (!server.startedOrReported())
      return;
    lookupsAtOnce(server, 4, 0.3);
    const QByteArray ordinary = queryRequest(QStringLiteral("SELECT * FROM VAZORO.TBCHAVE WHERE ID < 2000"));
    std::vector<double> texts(8);
    std::vector<std::thread> senders;
    std::atomic<int> running{8};
    for (int i = 0; i < 8; ++i)
      senders.emplace_back([&, i] {
        RawClient c(server.port, 120);
        QByteArray a;
        QElapsedTimer t;
        t.start();
        c.exchange(readRequest(server.port, flat(40000, 1000000 * (i + 1))), &a);
        texts[size_t(i)] = t.nsecsElapsed() / 1e6;
        --running;
      });
    std::vector<double> reads;
    qint64 failed = 0;
    {
      RawClient c(server.port, 20);
      while (running > 0) {
        QByteArray a;
        QElapsedTimer t;
        t.start();
        failed += c.exchange(ordinary, &a) ? 0 : 1;
        reads.push_back(t.nsecsElapsed() / 1e6);
        QThread::msleep(50);
      }
    }
    for (auto &th : senders)
      th.join();
    const double slowest = reads.empty() ? -1 : *std::max_element(reads.begin(), reads.end());
    printf("  eight 40,000-branch texts: slowest %.2f s; %zu ordinary reads (2,000 rows) beside them, %lld failed, "
           "slowest %.0f ms, median %.0f ms\n",
           *std::max_element(texts.begin(), texts.end()) / 1e3, reads.size(), qlonglong(failed), slowest,
           percentile(reads, 0.5));
    benchReport("slowest ordinary read beside eight new 40,000-branch texts", slowest, "ms", "<= 1000",
                failed == 0 && slowest >= 0 && slowest <= 1000);
  }
  ServerProcess server(data.dir(), {QStringLiteral("--query-timeout"), QStringLiteral("5")});
  if (!server.startedOrReported())
    return;
  for (const int branches : {80000, 600000}) {
    // Timed from its last byte sent: its deadline runs from its arrival.
    const int fd = connectTo(server.port, 60);
    QByteArray a, pending;
    QElapsedTimer t;
    if (fd >= 0 && sendAll(fd, readRequest(server.port, flat(branches, 7)))) {
      t.start();
      readMessage(fd, pending, &a);
    }
    if (fd >= 0)
      ::close(fd);
    const double s = t.isValid() ? t.nsecsElapsed() / 1e9 : -1;
    const bool stopped = a.contains("ORA-01013");
    printf("  a %d-branch text, --query-timeout 5: %s after %.2f s\n", branches,
           stopped                        ? "stopped (ORA-01013)"
           : a.startsWith("HTTP/1.1 200") ? "answered"
                                          : "other",
           s);
    if (stopped)
      benchReport("a text still being made at its deadline: stopped after it", s - 5, "s", "<= 0.5", s - 5 <= 0.5);
  }
}

// `clients` connections ask for `request` at once, each looking at its
// answer's status (once there is one) and reading nothing, with lookups every
// 50 ms beside them, for 14 s: the answers' statuses, the server's peak
// resident size over that time and the lookups.
struct UnreadAnswers {
  int ok = 0, busy = 0;
  qint64 peakKb = 0;
  Paced lookups;
};
UnreadAnswers unreadAnswers(ServerProcess &server, const QByteArray &request, int clients) {
  server.restartPeak();
  std::atomic<bool> stop{false}, lookupsDone{false};
  std::vector<int> status(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  UnreadAnswers out;
  std::thread looker([&] { out.lookups = pacedLookups(server.port, 50, lookupsDone); });
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      const int fd = connectTo(server.port, 1);
      if (fd < 0 || !sendAll(fd, request)) {
        if (fd >= 0)
          ::close(fd);
        return;
      }
      pollfd p{fd, POLLIN, 0};
      char head[12];
      if (::poll(&p, 1, 13000) > 0 && ::recv(fd, head, sizeof head, MSG_PEEK) == qsizetype(sizeof head))
        status[size_t(i)] = QByteArray(head + 9, 3).toInt();
      while (!stop)
        QThread::msleep(50);
      ::close(fd);
    });
  QElapsedTimer t;
  t.start();
  server.drainUntil([&] {
    out.peakKb = std::max(out.peakKb, server.statusKb("VmRSS:"));
    return t.elapsed() > 14000;
  });
  lookupsDone = true;
  looker.join();
  stop = true;
  for (auto &th : threads)
    th.join();
  out.peakKb = std::max(out.peakKb, server.statusKb("VmHWM:"));
  for (const int st : status) {
    out.ok += st == 200 ? 1 : 0;
    out.busy += st == 503 ? 1 : 0;
  }
  return out;
}

// Rows that widen after the first batch: 400,000 rows of two columns whose
// first 65,536 hold 8 characters and the rest 2,000. Twenty streamed reads of
// them that are never read, twenty reads of 65,000 of them (45,000 wide,
// about 90 MB) that the server may make whole, and twenty such that it must
// (a column typed by its values), each beside paced lookups: the server's
// resident size stays within its budget (1,024 MB) and 300 MB, the reads past
// the room wait or are refused busy, the lookups are answered.
VOKE_BENCH(road_widening_rows) {
  RoadData data("TBCHAVE", kLookupRows, true);
  {
    Engine e;
    e.open(data.database(Ambiente::Producao));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBLARGA (ID NUMBER(10), T VARCHAR2(2000))"));
    sqlite3_exec(e.handle(),
                 "INSERT INTO VAZORO.TBLARGA WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < "
                 "399999) SELECT x, CASE WHEN x < 65536 THEN printf('%08d', x) ELSE replace(hex(zeroblob(1000)), '0', "
                 "'w') END FROM c",
                 nullptr, nullptr, nullptr);
  }
  struct Shape {
    const char *what;
    const char *sql;
  };
  for (const Shape &s :
       {Shape{"20 streamed reads of 400,000 widening rows, never read", "SELECT ID, T FROM VAZORO.TBLARGA"},
        Shape{"20 reads of 65,000 rows (45,000 of 2,000 characters), never read",
              "SELECT ID, T FROM VAZORO.TBLARGA WHERE ID >= 45536 AND ID < 110536"},
        Shape{"the same with a column typed by its values (made whole)",
              "SELECT ID, T, NULL AS N FROM VAZORO.TBLARGA WHERE ID >= 45536 AND ID < 110536"}}) {
    ServerProcess server(data.dir(), {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256"),
                                      QStringLiteral("--query-timeout"), QStringLiteral("15")});
    if (!server.startedOrReported())
      return;
    lookupsAtOnce(server, 4, 0.3);
    const qint64 idleKb = server.statusKb("VmRSS:");
    const UnreadAnswers u = unreadAnswers(server, queryRequest(QString::fromLatin1(s.sql)), 20);
    printf("  %s: %d answered 200, %d refused busy, %d without an answer yet at 13 s; server's peak %.0f MB (%.0f "
           "above idle); %zu lookups, %lld refused, p99 %.1f ms\n",
           s.what, u.ok, u.busy, 20 - u.ok - u.busy, u.peakKb / 1024.0, (u.peakKb - idleKb) / 1024.0,
           u.lookups.us.size(), qlonglong(u.lookups.failed), percentile(u.lookups.us, 0.99) / 1e3);
    benchReport(qPrintable(QStringLiteral("%1: server's peak resident size").arg(QLatin1String(s.what))),
                u.peakKb / 1024.0, "MB", "<= 1324, lookups answered",
                u.peakKb / 1024.0 <= 1024 + 300 && u.lookups.failed == 0);
  }
}

// Rows whose texts take six times their bytes written: 200,000 rows of 2,000
// quotes (each '"' goes out as &quot;). Eight reads at once of 30,000 of them
// made whole (60 MB of rows, 358 MB written, each) and forty streamed reads
// of all of them, none of which reads its answer, each beside paced lookups,
// under a 6 GiB address-space cap: the server's resident size stays within
// its budget (1,024 MB) and 300 MB, what does not fit waits or is refused
// busy, none is answered "out of memory" and the lookups are answered.
VOKE_BENCH(road_escaped_rows) {
  RoadData data("TBCHAVE", kLookupRows, true);
  FillTable(data, "CREATE TABLE VAZORO.TBASPAS (ID NUMBER(10), T VARCHAR2(2000))",
            "INSERT INTO VAZORO.TBASPAS WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < "
            "199999) SELECT x, replace(hex(zeroblob(1000)), '0', '\"') FROM c");
  struct Shape {
    const char *what;
    const char *sql;
    int clients;
  };
  for (const Shape &s : {Shape{"8 reads of 30,000 rows of 2,000 quotes made whole, never read",
                               "SELECT ID, T, NULL AS N FROM VAZORO.TBASPAS WHERE ID < 30000", 8},
                         Shape{"40 streamed reads of 200,000 rows of 2,000 quotes, never read",
                               "SELECT ID, T FROM VAZORO.TBASPAS", 40}}) {
    ServerProcess server(data.dir(),
                         {QStringLiteral("--max-connections-per-peer"), QStringLiteral("256"),
                          QStringLiteral("--query-timeout"), QStringLiteral("15")},
                         qint64(6) << 30);
    if (!server.startedOrReported())
      return;
    lookupsAtOnce(server, 4, 0.3);
    const QString loadBefore = machineLoad();
    const qint64 idleKb = server.statusKb("VmRSS:");
    const UnreadAnswers u = unreadAnswers(server, queryRequest(QString::fromLatin1(s.sql)), s.clients);
    const qsizetype outOfMemory = server.logText().count(QStringLiteral("out of memory"));
    printf("  %s: %d answered 200, %d refused busy, %d without an answer yet at 13 s, %lld out of memory; server's "
           "peak %.0f MB (%.0f above idle); %zu lookups, %lld refused, p99 %.1f ms; load %s before, %s after\n",
           s.what, u.ok, u.busy, s.clients - u.ok - u.busy, qlonglong(outOfMemory), u.peakKb / 1024.0,
           (u.peakKb - idleKb) / 1024.0, u.lookups.us.size(), qlonglong(u.lookups.failed),
           percentile(u.lookups.us, 0.99) / 1e3, qPrintable(loadBefore), qPrintable(machineLoad()));
    benchReport(qPrintable(QStringLiteral("%1: server's peak resident size").arg(QLatin1String(s.what))),
                u.peakKb / 1024.0, "MB", "<= 1324, none out of memory, lookups answered",
                u.peakKb / 1024.0 <= 1024 + 300 && outOfMemory == 0 && u.lookups.failed == 0);
  }
}

// Readers of whole answers with --query-timeout 5 (their deadline at 15 s,
// long before a slow reader is through), each answer larger than what the
// sockets' buffers take (about 4 MB here, so the server still holds some of it
// at the deadline): one at 50 KB/s and one at 30 KB/s (above the 16 KB/s
// minimum) of 5.6 MB get all of it; one at 4 KB/s and one that reads nothing,
// of 8.3 MB, are dropped at the deadline, as the log says.
VOKE_BENCH(road_honest_slow_readers) {
  RoadData data("TBCHAVE", kLookupRows, true);
  FillTable(data, "CREATE TABLE VAZORO.TBTEXTO (ID NUMBER(10), T VARCHAR2(80))",
            "INSERT INTO VAZORO.TBTEXTO WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < "
            "44999) SELECT x, printf('%070d', x) FROM c");
  ServerProcess server(data.dir(), {QStringLiteral("--query-timeout"), QStringLiteral("5")});
  if (!server.startedOrReported())
    return;
  // Made whole, whatever their size, by a column typed by its values.
  const QByteArray requests[] = {
      queryRequest(QStringLiteral("SELECT ID, T, NULL AS N FROM VAZORO.TBTEXTO UNION ALL SELECT ID, T, NULL AS N "
                                  "FROM VAZORO.TBTEXTO WHERE ID < 15000")),
      queryRequest(QStringLiteral(
          "SELECT ID, T, NULL AS N FROM VAZORO.TBTEXTO UNION ALL SELECT ID, T, NULL AS N FROM VAZORO.TBTEXTO"))};
  qint64 sizes[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    RawClient c(server.port, 30);
    QByteArray whole;
    c.exchange(requests[k], &whole);
    sizes[k] = whole.size();
  }
  if (sizes[0] == 0 || sizes[1] == 0) {
    benchReport("the answers read at once", 0, "", "yes", false);
    return;
  }
  const qint64 rates[] = {50 * 1024, 30 * 1024, 4 * 1024, 0};
  const int asks[] = {0, 0, 1, 1};
  std::vector<qint64> got(std::size(rates));
  std::vector<double> doneS(std::size(rates), -1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  QElapsedTimer t;
  t.start();
  for (size_t i = 0; i < std::size(rates); ++i)
    threads.emplace_back([&, i] {
      const qint64 size = sizes[asks[i]];
      const int fd = connectTo(server.port, 1);
      if (fd < 0 || !sendAll(fd, requests[asks[i]])) {
        if (fd >= 0)
          ::close(fd);
        return;
      }
      QElapsedTimer r;
      r.start();
      char buf[2048];
      while (!stop && got[i] < size) {
        if (rates[i] == 0) {
          QThread::msleep(50);
          continue;
        }
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
          break;
        if (n > 0)
          got[i] += n;
        const qint64 wait = got[i] * 1000000 / rates[i] - r.nsecsElapsed() / 1000;
        if (wait > 0)
          QThread::usleep(useconds_t(wait));
      }
      if (got[i] >= size)
        doneS[i] = r.nsecsElapsed() / 1e9;
      ::close(fd);
    });
  // The 30 KB/s reader's time, and a margin.
  const qint64 untilMs = sizes[0] * 1000 / (30 * 1024) + 15000;
  server.drainUntil([&] { return t.elapsed() > untilMs || (got[0] >= sizes[0] && got[1] >= sizes[0]); });
  stop = true;
  for (auto &th : threads)
    th.join();
  int dropped = 0;
  {
    QFile f(server.log.fileName());
    if (f.open(QIODevice::ReadOnly))
      for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains(" dropped: ")) {
          dropped += line.contains("before its answer's deadline") ? 1 : 0;
          printf("  log: %s\n", line.constData());
        }
  }
  int whole2 = 0;
  for (size_t i = 0; i < std::size(rates); ++i) {
    printf("  reader at %lld KB/s: %lld of %lld bytes%s\n", qlonglong(rates[i] / 1024), qlonglong(got[i]),
           qlonglong(sizes[asks[i]]),
           doneS[i] >= 0 ? qPrintable(QStringLiteral(", whole in %1 s").arg(doneS[i], 0, 'f', 1)) : "");
    whole2 += i < 2 && got[i] >= sizes[0] ? 1 : 0;
  }
  printf("  the log: %d readers dropped at their answer's deadline\n", dropped);
  benchReport("readers at 50 and 30 KB/s of a 5.6 MB answer, --query-timeout 5: got it whole", whole2, "of 2", "2",
              whole2 == 2);
  benchReport("  readers dropped at the deadline (the two slow ones only)", dropped, "", "2", dropped == 2);
}
