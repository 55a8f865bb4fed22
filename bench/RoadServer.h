#pragma once
// The server's data folder for the benchmarks, and voke-appserver as its own
// process over it, as it runs for a user: the client's memory and threads are
// measured alone.
#include "Bench.h"
#include "common/Endpoints.h"
#include "engine/Engine.h"
#include "soap/SoapServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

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

struct ServerProcess {
  QProcess proc;
  quint16 port = 0;
  // Serves the three databases of dataDir, whose files/ is the web folder,
  // on a port it picks.
  explicit ServerProcess(const QString &dataDir, const QStringList &more = {}) {
    proc.setReadChannel(QProcess::StandardError);
    // VOKE_BENCH_SERVER names another build's server, to compare two side by side.
    proc.start(qEnvironmentVariable("VOKE_BENCH_SERVER", QStringLiteral(VOKE_BINARY_DIR "/voke-appserver")),
               QStringList{QStringLiteral("--data"), dataDir, QStringLiteral("--files"),
                           QDir(dataDir).filePath(QStringLiteral("files")), QStringLiteral("--port"),
                           QStringLiteral("0")} +
                   more);
    QByteArray err;
    const QRegularExpression re(QStringLiteral("listening on [^:]+:(\\d+)"));
    while (!port && proc.waitForReadyRead(10000)) {
      err += proc.readAllStandardError();
      const auto m = re.match(QString::fromUtf8(err));
      if (m.hasMatch())
        port = quint16(m.captured(1).toUInt());
    }
    // The log goes on being read (and dropped) so the server never blocks on it.
    QObject::connect(&proc, &QProcess::readyReadStandardError, &proc, [this] { proc.readAllStandardError(); });
  }
  ~ServerProcess() {
    proc.terminate();
    proc.waitForFinished(5000);
  }
  // Keeps reading the log while another thread works, until done() says so:
  // a server whose log is not read stops at its next line.
  template <class Done>
  void drainUntil(Done done) {
    for (int i = 0; i < 600000 && !done(); ++i) {
      proc.waitForReadyRead(20);
      proc.readAllStandardError();
    }
  }
  QString url() const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(endpointPath(Ambiente::Producao));
  }
  // A line of the server's /proc status in kB.
  qint64 statusKb(const char *key) const { return procStatusKb(QString::number(proc.processId()), key); }
  // Whether the server is listening; when not, says so as the bench's result.
  bool startedOrReported() const {
    if (!port)
      benchReport("server started", 0, "", "yes", false);
    return port != 0;
  }
};
