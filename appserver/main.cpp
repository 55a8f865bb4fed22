// voke-appserver: the application server the client talks to.
//
//   voke-appserver [--listen ADDR] [--port N] --data DIR --files DIR
//   voke-appserver --db FILE --sql "SELECT ..."      one statement, result printed
//     [--bind NAME=FILE ...]                         a blob parameter :NAME read from FILE
//   voke-appserver --create-db FILE --schema DIR     a new database from the schema folder
#include "soap/SoapServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
QTextStream &out() {
  static QTextStream s(stdout);
  return s;
}

// "NAME=FILE" as a blob parameter with the file's bytes.
bool readBindings(const QStringList &specs, QVector<Param> *params) {
  for (const QString &spec : specs) {
    const qsizetype eq = spec.indexOf(u'=');
    if (eq <= 0) {
      fprintf(stderr, "--bind espera NOME=ARQUIVO: %s\n", qPrintable(spec));
      return false;
    }
    QFile f(spec.mid(eq + 1));
    if (!f.open(QIODevice::ReadOnly)) {
      fprintf(stderr, "não foi possível ler %s: %s\n", qPrintable(f.fileName()), qPrintable(f.errorString()));
      return false;
    }
    params->append(Param{spec.left(eq), FieldType::Blob, f.readAll()});
  }
  return true;
}

// SIGTERM and SIGINT end the event loop instead of the process, so that the
// server stops its statements (a write undone whole), closes its connections
// and writes the log lines still waiting; the handler only writes to a pipe
// a thread of its own watches (the event loop may be the one that hangs: its
// log write blocked by a reader that stopped reading). A second signal while
// it ends changes nothing: the end is quick, and cutting it short would lose
// log lines. Should the end hang all the same, the process ends
// kStopDeadlineMs after the signal anyway, its log written as far as its
// reader takes it.
int quitPipe[2] = {-1, -1};
constexpr int kStopDeadlineMs = 1500;
// What the deadline's last lines may wait for the log's reader.
constexpr int kLastLinesMs = 200;

// Once set (steady-clock ms), writes to the log give up at that time.
std::atomic<qint64> logGivesUpAt{0};

qint64 steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What a pipe or terminal that reports room takes in one write without
// blocking; a file takes any write.
qsizetype writableChunk(qsizetype n) {
  static const bool regular = [] {
    struct stat st {};
    return ::fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  }();
  return regular ? n : qMin<qsizetype>(n, PIPE_BUF);
}

// The log's bytes to the standard error, as far as the reader takes them:
// each write waits for room first (never blocks the thread inside it), and
// gives up when `giveUp` says so between waits. False when it gave up.
bool writeLog(const char *p, qsizetype n, const std::function<bool()> &giveUp) {
  while (n > 0) {
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    int wait = 100;
    if (const qint64 until = logGivesUpAt.load(std::memory_order_relaxed))
      wait = int(qBound(qint64(0), until - steadyMs(), qint64(100)));
    const int ready = ::poll(&out, 1, wait);
    if (ready < 0 && errno != EINTR)
      return false;
    if (ready <= 0) {
      const qint64 until = logGivesUpAt.load(std::memory_order_relaxed);
      if ((until && steadyMs() >= until) || giveUp())
        return false;
      continue;
    }
    if (out.revents & (POLLERR | POLLNVAL))
      return false;
    const ssize_t w = ::write(STDERR_FILENO, p, size_t(writableChunk(n)));
    if (w < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (w <= 0)
      return false;
    p += w;
    n -= w;
  }
  return true;
}

// A log line with its local date and time, made once a second (each making
// reads the time zone again).
struct LogStamp {
  qint64 second = -1;
  QByteArray stamp;
  void append(QByteArray *into, const QString &line) {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 1000 != second) {
      second = ms / 1000;
      stamp = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    }
    char millis[8];
    snprintf(millis, sizeof millis, ".%03d ", int(ms % 1000));
    into->append(stamp).append(millis).append(line.toLocal8Bit()).append('\n');
  }
};

// The log written by a thread of its own, so that a reader who stops reading
// never holds up the server: a turn's lines wait here, up to kLogWaiting
// bytes; past that they are dropped and counted, and the count goes in the
// log, where they would have been, once the reader takes lines again.
class LogWriter {
 public:
  static constexpr qsizetype kLogWaiting = 256 * 1024;
  LogWriter() : thread_([this] { run(); }) {}
  ~LogWriter() { finish(); }
  void add(QByteArray &&bytes, qint64 lines) {
    {
      std::lock_guard g(lock_);
      if (ended_)
        return;
      if (waiting_.size() + bytes.size() > kLogWaiting) {
        dropped_ += lines;
        return;
      }
      if (dropped_ > 0) {
        stamp_.append(&waiting_, QStringLiteral("log: %1 lines dropped, its reader was not reading").arg(dropped_));
        dropped_ = 0;
      }
      waiting_.append(bytes);
    }
    cv_.notify_one();
  }
  // Writes what waits as far as the reader takes it, a reader that takes
  // nothing for kLastLinesMs left behind; the thread ends.
  void finish() {
    {
      std::lock_guard g(lock_);
      ending_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable())
      thread_.join();
  }
  // Whether what was added so far is written (or given up), within `ms`.
  bool drained(int ms) {
    std::unique_lock g(lock_);
    return cv_.wait_for(g, std::chrono::milliseconds(ms), [this] { return ended_ || (waiting_.isEmpty() && !writing_); });
  }

 private:
  void run() {
    std::unique_lock g(lock_);
    for (;;) {
      cv_.wait(g, [this] { return ending_ || !waiting_.isEmpty(); });
      if (waiting_.isEmpty() && ending_)
        break;
      QByteArray bytes = std::move(waiting_);
      waiting_ = QByteArray();
      writing_ = true;
      g.unlock();
      const qint64 since = steadyMs();
      // While the server runs, the reader may take its time; as it ends, a
      // reader that takes nothing for kLastLinesMs is left behind.
      const bool whole = writeLog(bytes.constData(), bytes.size(), [this, since] {
        std::lock_guard l(lock_);
        return ending_ && steadyMs() - since >= kLastLinesMs;
      });
      g.lock();
      writing_ = false;
      cv_.notify_all();
      if (!whole && ending_)
        break;
    }
    ended_ = true;
    cv_.notify_all();
  }
  std::mutex lock_;
  std::condition_variable cv_;
  QByteArray waiting_;
  qint64 dropped_ = 0;
  bool writing_ = false, ending_ = false, ended_ = false;
  LogStamp stamp_;
  std::thread thread_;
};

// From the first signal on, waits for the server's end; past the deadline
// writes its log and ends the process itself.
class StopDeadline {
 public:
  ~StopDeadline() {
    {
      std::lock_guard g(lock_);
      server_ = nullptr;
      ended_ = true;
    }
    cv_.notify_all();
    const char b = 0;
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &b, 1); // a watcher still waiting for a signal
    if (watch_.joinable())
      watch_.join();
  }
  void watch(SoapServer *server, LogWriter *writer) {
    std::lock_guard g(lock_);
    server_ = server;
    writer_ = writer;
  }
  // The server wrote its last line: only its members are left to destroy.
  void serverGone() {
    std::lock_guard g(lock_);
    server_ = nullptr;
  }
  // The log's writer ends: the deadline writes through it no more.
  void writerGone() {
    std::lock_guard g(lock_);
    writer_ = nullptr;
  }
  // Waits for a signal, then asks the event loop to end and keeps the time.
  void start(QCoreApplication *app) {
    watch_ = std::thread([this, app] {
      char b = 0;
      while (::read(quitPipe[0], &b, 1) < 0 && errno == EINTR) {
      }
      std::unique_lock g(lock_);
      if (ended_)
        return;
      QMetaObject::invokeMethod(app, [app] { app->quit(); }, Qt::QueuedConnection);
      if (cv_.wait_for(g, std::chrono::milliseconds(kStopDeadlineMs), [this] { return ended_; }))
        return;
      logGivesUpAt.store(steadyMs() + kLastLinesMs, std::memory_order_relaxed);
      if (server_ && writer_)
        server_->writeLogNow(
            QStringLiteral("stop: still ending after %1 ms; the process ends now").arg(kStopDeadlineMs),
            [this](const QStringList &lines) { // the server's thread is in the middle of handing its own
              LogStamp stamp;
              QByteArray bytes;
              for (const QString &l : lines)
                stamp.append(&bytes, l);
              writer_->add(std::move(bytes), lines.size());
            });
      if (writer_)
        writer_->drained(kLastLinesMs);
      ::_exit(0);
    });
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  SoapServer *server_ = nullptr;
  LogWriter *writer_ = nullptr; // outlives server_, not the watcher: cleared with it
  bool ended_ = false;
  std::thread watch_;
};

void onQuitSignal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &b, 1);
}

void quitOnSignals(QCoreApplication &app, StopDeadline &deadline) {
  if (::pipe2(quitPipe, O_CLOEXEC) != 0)
    return;
  ::fcntl(quitPipe[1], F_SETFL, O_NONBLOCK); // the handler never waits
  deadline.start(&app);
  struct sigaction sa = {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

int runSql(const QString &db, const QString &sql, const QString &clockText, const QStringList &bindings) {
  QVector<Param> params;
  if (!readBindings(bindings, &params))
    return 2;
  try {
    Engine e;
    e.open(db);
    EngineClock clock;
    if (!EngineClock::parse(clockText, &clock)) {
      fprintf(stderr, "relógio inválido: %s\n", qPrintable(clockText));
      return 2;
    }
    e.setClock(clock);
    const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
    if (head == u"SELECT" || head == u"WITH" || head.startsWith(u'(')) {
      const DataPacket p = e.query(sql, params);
      QStringList names;
      for (const auto &f : p.fields)
        names << f.name;
      out() << names.join(u'\t') << '\n';
      for (const auto &row : p.rows) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
          cells << (row[i].isNull() ? QStringLiteral("<null>") : valueToWire(p.fields[i].type, row[i]));
        out() << cells.join(u'\t') << '\n';
      }
      out() << "(" << p.rows.size() << " rows)\n";
    } else {
      out() << e.execute(sql, params) << " rows affected\n";
    }
    out().flush();
    return 0;
  } catch (const OraError &err) {
    out().flush();
    fprintf(stderr, "%s\n", qPrintable(err.message()));
    if (!err.detail.isEmpty())
      fprintf(stderr, "  (%s)\n", qPrintable(err.detail));
    return 1;
  }
}
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("voke-appserver"));
  QCommandLineParser p;
  p.addHelpOption();
  p.addOptions({
      {QStringLiteral("listen"), QStringLiteral("Address to listen on."), QStringLiteral("addr"),
       QStringLiteral("127.0.0.1")},
      {QStringLiteral("port"), QStringLiteral("Port (0 picks one)."), QStringLiteral("port"), QStringLiteral("8080")},
      {QStringLiteral("data"), QStringLiteral("Folder of the three databases."), QStringLiteral("dir"),
       QStringLiteral(".")},
      {QStringLiteral("files"), QStringLiteral("Folder served as the web files folder."), QStringLiteral("dir"),
       QStringLiteral("files")},
      {QStringLiteral("clock-producao"), QStringLiteral("Clock of production."), QStringLiteral("c")},
      {QStringLiteral("clock-treinamento"), QStringLiteral("Clock of training."), QStringLiteral("c")},
      {QStringLiteral("clock-desenvolvimento"), QStringLiteral("Clock of development."), QStringLiteral("c")},
      {QStringLiteral("max-body"), QStringLiteral("Largest request body in bytes."), QStringLiteral("n"),
       QStringLiteral("268435456")},
      {QStringLiteral("header-timeout"), QStringLiteral("Seconds a request's headers may take to arrive."),
       QStringLiteral("s"), QStringLiteral("10")},
      {QStringLiteral("idle-timeout"),
       QStringLiteral("Seconds a connection may wait for its next request, or pause inside one."), QStringLiteral("s"),
       QStringLiteral("30")},
      {QStringLiteral("max-connections-per-peer"), QStringLiteral("Open connections one address may hold."),
       QStringLiteral("n"), QStringLiteral("1024")},
      {QStringLiteral("query-timeout"),
       QStringLiteral("Seconds a statement may run before it is stopped (its client gone, at once)."),
       QStringLiteral("s"), QStringLiteral("300")},
      {QStringLiteral("min-send-rate"),
       QStringLiteral("KB a second a client must read of an answer waiting for it, over an idle timeout."),
       QStringLiteral("kb"), QStringLiteral("16")},
      {QStringLiteral("min-body-rate"),
       QStringLiteral("KB a second a request's body must arrive at, over an idle timeout."), QStringLiteral("kb"),
       QStringLiteral("1")},
      {QStringLiteral("memory-budget"), QStringLiteral("MB for all the requests being decoded and answered at once."),
       QStringLiteral("mb"), QStringLiteral("1024")},
      {QStringLiteral("max-connections"),
       QStringLiteral("Open connections in all (0: the descriptor limit less a margin)."), QStringLiteral("n"),
       QStringLiteral("0")},
      {QStringLiteral("db"), QStringLiteral("Database file for --sql."), QStringLiteral("file")},
      {QStringLiteral("sql"), QStringLiteral("One SQL text to run and print."), QStringLiteral("text")},
      {QStringLiteral("bind"), QStringLiteral("For --sql: the blob parameter :NAME read from FILE (repeatable)."),
       QStringLiteral("NAME=FILE")},
      {QStringLiteral("clock"), QStringLiteral("Clock for --sql: fixed 'yyyy-MM-dd HH:mm:ss' or +/-seconds."),
       QStringLiteral("c")},
      {QStringLiteral("create-db"), QStringLiteral("Create a database file."), QStringLiteral("file")},
      {QStringLiteral("schema"), QStringLiteral("Folder of *.sql files for --create-db."), QStringLiteral("dir")},
  });
  p.process(app);

  if (p.isSet(QStringLiteral("create-db"))) {
    try {
      Engine::createDatabase(p.value(QStringLiteral("create-db")), p.value(QStringLiteral("schema")));
      return 0;
    } catch (const OraError &err) {
      fprintf(stderr, "%s\n  (%s)\n", qPrintable(err.message()), qPrintable(err.detail));
      return 1;
    }
  }
  if (p.isSet(QStringLiteral("sql")))
    return runSql(p.value(QStringLiteral("db")), p.value(QStringLiteral("sql")), p.value(QStringLiteral("clock")),
                  p.values(QStringLiteral("bind")));

  SoapServerConfig cfg;
  cfg.dataDir = p.value(QStringLiteral("data"));
  cfg.filesDir = p.value(QStringLiteral("files"));
  cfg.clock[0] = p.value(QStringLiteral("clock-producao"));
  cfg.clock[1] = p.value(QStringLiteral("clock-treinamento"));
  cfg.clock[2] = p.value(QStringLiteral("clock-desenvolvimento"));
  cfg.maxBodyBytes = p.value(QStringLiteral("max-body")).toLongLong();
  cfg.headerTimeoutMs = int(p.value(QStringLiteral("header-timeout")).toDouble() * 1000);
  cfg.idleTimeoutMs = int(p.value(QStringLiteral("idle-timeout")).toDouble() * 1000);
  cfg.maxConnectionsPerPeer = p.value(QStringLiteral("max-connections-per-peer")).toInt();
  cfg.maxConnections = p.value(QStringLiteral("max-connections")).toInt();
  cfg.memoryBudgetBytes = p.value(QStringLiteral("memory-budget")).toLongLong() << 20;
  cfg.minSendRate = qint64(p.value(QStringLiteral("min-send-rate")).toDouble() * 1024);
  cfg.minBodyRate = qint64(p.value(QStringLiteral("min-body-rate")).toDouble() * 1024);
  cfg.queryTimeoutMs = int(qMin(p.value(QStringLiteral("query-timeout")).toDouble(), 86400.0) * 1000);
  if (cfg.maxBodyBytes <= 0 || cfg.headerTimeoutMs <= 0 || cfg.idleTimeoutMs <= 0 || cfg.maxConnectionsPerPeer <= 0 ||
      cfg.maxConnections < 0 || cfg.queryTimeoutMs <= 0 || cfg.minSendRate < 0 || cfg.minBodyRate < 0 ||
      cfg.memoryBudgetBytes <= 0) {
    fprintf(stderr, "--max-body, --header-timeout, --idle-timeout, --query-timeout, --memory-budget e "
                    "--max-connections-per-peer devem ser positivos\n");
    return 2;
  }
  // Every open connection is a descriptor: take all the system allows, so
  // that the per-peer limit, not the descriptor table, is what idle
  // connections meet first.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  QByteArray lines; // the log's, until its turn ends: outlives the server, which writes its last lines as it ends
  qint64 lineCount = 0;
  StopDeadline deadline; // outlives the server, whose end it watches from the signal on
  LogWriter writer;      // the same; ends (its last lines written) before the deadline does
  struct WriterEnds {
    LogWriter &w;
    StopDeadline &d;
    ~WriterEnds() {
      w.finish();
      d.writerGone();
    }
  } writerEnds{writer, deadline};
  try {
    SoapServer server(cfg);
    deadline.watch(&server, &writer);
    server.ended = [&deadline] { deadline.serverGone(); };
    // The lines of one turn go to the writer together.
    server.log = [&lines, &lineCount, stamp = LogStamp()](const QString &line) mutable {
      stamp.append(&lines, line);
      ++lineCount;
    };
    server.logWritten = [&lines, &lineCount, &writer] {
      writer.add(std::move(lines), lineCount);
      lines = QByteArray();
      lineCount = 0;
    };
    const QHostAddress addr(p.value(QStringLiteral("listen")));
    const quint16 port = server.listen(addr, quint16(p.value(QStringLiteral("port")).toUInt()));
    if (!port) {
      fprintf(stderr, "não foi possível escutar em %s:%s\n", qPrintable(addr.toString()),
              qPrintable(p.value(QStringLiteral("port"))));
      return 1;
    }
    fprintf(stderr, "voke-appserver listening on %s:%u\n", qPrintable(addr.toString()), port);
    quitOnSignals(app, deadline);
    return app.exec();
  } catch (const std::exception &e) {
    fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
