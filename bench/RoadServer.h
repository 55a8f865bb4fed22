#pragma once
// The server's data folder for the benchmarks, and voke-appserver as its own
// process over it, as it runs for a user: the client's memory and threads are
// measured alone.
#include "Bench.h"
#include "common/Endpoints.h"
#include "engine/Engine.h"
#include "soap/SoapServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <cstring>
#include <memory>
#include <sys/resource.h>

// A temporary data folder as the server expects it: the three databases made
// from the schema and the web folder files/, with any other folders the bench
// asks for beside them.
struct ServerDataDir {
  QTemporaryDir tmp;
  explicit ServerDataDir(const QStringList &folders = {}) {
    QDir(tmp.path()).mkpath(QStringLiteral("files"));
    for (const QString &f : folders)
      QDir(tmp.path()).mkpath(f);
    for (int i = 0; i < 3; ++i)
      Engine::createDatabase(database(Ambiente(i)), QStringLiteral(VOKE_SOURCE_DIR "/appserver/schema"));
  }
  QString dir() const { return tmp.path(); }
  QString filePath(const QString &name) const { return QDir(tmp.path()).filePath(name); }
  QString database(Ambiente a) const { return filePath(SoapServer::databaseFileName(a)); }
  // The server inside this process over the folder, listening on a port of
  // its own on loopback; the port is left in *port.
  std::unique_ptr<SoapServer> startInProcess(quint16 *port) const {
    SoapServerConfig cfg;
    cfg.dataDir = tmp.path();
    cfg.filesDir = filePath(QStringLiteral("files"));
    auto server = std::make_unique<SoapServer>(cfg);
    *port = server->listen(QHostAddress::LocalHost, 0);
    return server;
  }
};

// A line of a process's /proc status in kB ("VmRSS:", "VmHWM:"); "self"
// for this process.
inline qint64 procStatusKb(const QString &pid, const char *key) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// This process's peak resident size (VmHWM) starts again from its present size.
inline void restartPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
}

// The machine's load (the one-minute average), to read beside the figures:
// the machine is shared.
inline QString machineLoad() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0)) : QStringLiteral("?");
}

struct ServerProcess {
  QTemporaryFile log; // the server's log goes here: a pipe left unread would stop it
  QProcess proc;
  quint16 port = 0;
  // Serves the three databases of dataDir, whose files/ is the web folder,
  // on a port it picks; with addressSpace, the server's address space is
  // capped there (what it cannot allocate past it, it answers busy).
  explicit ServerProcess(const QString &dataDir, const QStringList &more = {}, qint64 addressSpace = 0) {
    log.open();
    proc.setStandardErrorFile(log.fileName());
    if (addressSpace > 0)
      proc.setChildProcessModifier([addressSpace] {
        const rlimit cap{rlim_t(addressSpace), rlim_t(addressSpace)};
        ::setrlimit(RLIMIT_AS, &cap);
      });
    // VOKE_BENCH_SERVER names another build's server, to compare two side by side.
    proc.start(qEnvironmentVariable("VOKE_BENCH_SERVER", QStringLiteral(VOKE_BINARY_DIR "/voke-appserver")),
               QStringList{QStringLiteral("--data"), dataDir, QStringLiteral("--files"),
                           QDir(dataDir).filePath(QStringLiteral("files")), QStringLiteral("--port"),
                           QStringLiteral("0")} +
                   more);
    const QRegularExpression re(QStringLiteral("listening on [^:]+:(\\d+)"));
    QElapsedTimer waited;
    waited.start();
    while (!port && waited.elapsed() < 10000 && proc.state() != QProcess::NotRunning) {
      QThread::msleep(5);
      QFile f(log.fileName());
      if (!f.open(QIODevice::ReadOnly))
        continue;
      const auto m = re.match(QString::fromUtf8(f.read(4096)));
      if (m.hasMatch())
        port = quint16(m.captured(1).toUInt());
    }
  }
  ~ServerProcess() {
    proc.terminate();
    proc.waitForFinished(5000);
  }
  // Waits while other threads work, until done() says so.
  template <class Done>
  void drainUntil(Done done) {
    for (int i = 0; i < 6000000 && !done(); ++i)
      QThread::usleep(200);
  }
  QString url() const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(endpointPath(Ambiente::Producao));
  }
  // The server's log so far.
  QString logText() const {
    QFile f(log.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // A line of the server's /proc status in kB.
  qint64 statusKb(const char *key) const { return procStatusKb(QString::number(proc.processId()), key); }
  // The server's peak resident size starts again from its present size.
  void restartPeak() const {
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(proc.processId()));
    if (clear.open(QIODevice::WriteOnly))
      clear.write("5");
  }
  // Whether the server is listening; when not, says so as the bench's result.
  bool startedOrReported() const {
    if (!port)
      benchReport("server started", 0, "", "yes", false);
    return port != 0;
  }
};
