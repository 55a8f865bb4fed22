#include "SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");

// A display name as a piece of a file name: letters, digits, "." and "-";
// anything else (":" and "/" of X display names) becomes "_".
QString PedacoDeNome(const QString &s) {
  QString r = s;
  for (QChar &c : r)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-')
      c = u'_';
  return r;
}
} // namespace

QString SingleInstance::perDisplayName(const QString &name) {
  return perDisplayName(name, QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                        qEnvironmentVariable("WAYLAND_DISPLAY"));
}

QString SingleInstance::perDisplayName(const QString &name, const QString &platform, const QString &x11Display,
                                       const QString &waylandDisplay) {
  QString display;
  if (platform == QLatin1String("xcb") && !x11Display.isEmpty()) {
    // ":12.0" and ":12" are screens of one X server: one display.
    display = x11Display;
    const qsizetype dois = display.lastIndexOf(u':');
    const qsizetype ponto = display.indexOf(u'.', dois < 0 ? 0 : dois);
    if (dois >= 0 && ponto > dois)
      display.truncate(ponto);
    display = QStringLiteral("x11") + display;
  } else if (platform.startsWith(QLatin1String("wayland"))) {
    display = waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
  } else {
    display = platform.isEmpty() ? QStringLiteral("nenhum") : platform;
  }
  return name + u'-' + PedacoDeNome(display);
}

SingleInstance::SingleInstance(const QString &name, const QString &dir, QObject *parent) : QObject(parent) {
  QString base = dir;
  if (base.isEmpty())
    base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty())
    base = QDir::tempPath();
  lockPath_ = QDir(base).filePath(name + QStringLiteral(".lock"));
  // The socket lives beside the lock, so that what a crash leaves behind
  // stays in one place. Socket paths have a small length limit; past it, a
  // short name unique per folder goes to the system's default place.
  serverName_ = QDir(base).absoluteFilePath(name + QStringLiteral(".sock"));
  if (QFile::encodeName(serverName_).size() > 100) {
    const QByteArray id = QCryptographicHash::hash(serverName_.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    serverName_ = name + u'-' + QString::fromLatin1(id);
  }
}

SingleInstance::~SingleInstance() {
  if (server_)
    server_->close();
}

bool SingleInstance::start(int notifyTimeoutMs) {
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // The lock lasts as long as the program, however long that is; only a lock
  // whose process is gone is stale.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) {
      QLocalSocket sock;
      sock.connectToServer(serverName_);
      if (sock.waitForConnected(notifyTimeoutMs)) {
        sock.write(kRaise);
        sock.waitForBytesWritten(notifyTimeoutMs);
        sock.disconnectFromServer();
        if (sock.state() != QLocalSocket::UnconnectedState)
          sock.waitForDisconnected(notifyTimeoutMs);
      }
      lock_.reset();
      return false;
    }
    // The lock file cannot be made at all (no permission, no folder): run
    // without the guard rather than refuse to start.
    qWarning("SingleInstance: não foi possível criar %s", qPrintable(lockPath_));
    lock_.reset();
    return true;
  }
  // Holding the lock, a socket left behind by a crashed run is ours to remove.
  QLocalServer::removeServer(serverName_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(serverName_))
    qWarning("SingleInstance: %s", qPrintable(server_->errorString()));
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
  return true;
}

void SingleInstance::setWindow(QWidget *w) { window_ = w; }

void SingleInstance::onConnection() {
  while (QLocalSocket *s = server_->nextPendingConnection()) {
    auto read = [this, s] {
      if (s->readAll().contains(kRaise))
        raiseWindow();
    };
    connect(s, &QLocalSocket::readyRead, this, read);
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (s->bytesAvailable() > 0)
      read();
  }
}

void SingleInstance::raiseWindow() {
  // While a modal form is up, that form is what the user must get back.
  QWidget *w = QApplication::activeModalWidget();
  if (!w)
    w = window_;
  if (w) {
    if (w->isMinimized())
      w->showNormal();
    w->raise();
    w->activateWindow();
  }
  emit raiseRequested();
}
