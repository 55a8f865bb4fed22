#pragma once
// voke-appserver as its own process for the road's benchmarks, as it runs for
// a user: the client's memory and threads are measured alone.
#include "common/Endpoints.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cstring>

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
};
