#pragma once
// One running program per user, display and name. The first start holds a
// lock file and listens on a local socket; a second start finds the lock
// taken, asks the first through the socket to bring its window to the front,
// and ends. The lock of a run that crashed is stale (its process is gone) and
// is taken over, so a crash never blocks the next start.
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLocalServer;
class QWidget;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `name` identifies the program ("VOKe"); `dir` is where the lock file
  // lives (the user's runtime folder when empty).
  explicit SingleInstance(const QString &name, const QString &dir = QString(), QObject *parent = nullptr);
  ~SingleInstance() override;

  // True for the first instance (keep running); false when another one runs
  // and was asked to come to the front (end this process).
  bool start(int notifyTimeoutMs = 3000);

  // `name` made unique per display: the same user may run the program on
  // two displays (two X servers, a Wayland and an X session), each with its
  // own windows. The display is the platform's: $DISPLAY without its screen
  // number for xcb, $WAYLAND_DISPLAY for Wayland, the platform's name alone
  // otherwise (offscreen).
  static QString perDisplayName(const QString &name);
  static QString perDisplayName(const QString &name, const QString &platform, const QString &x11Display,
                                const QString &waylandDisplay);

  // The window raised when a second start knocks.
  void setWindow(QWidget *w);
  QString lockFileName() const { return lockPath_; }
  QString serverName() const { return serverName_; }

 signals:
  void raiseRequested();

 private:
  void onConnection();
  void raiseWindow();
  QString lockPath_;
  QString serverName_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer *server_ = nullptr;
  QPointer<QWidget> window_;
};
