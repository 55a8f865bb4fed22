#pragma once
// Which keys are down, for long loops that poll Esc between steps. An
// application event filter follows every key press and release; losing the
// application's focus forgets them all, so a release that went to another
// program does not leave a key stuck. A loop whose step blocks (a server
// request) sees the press and the release of a short touch only together
// afterwards: the press is kept until the loop takes it.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>

class KeyState : public QObject {
  Q_OBJECT
 public:
  // Installs the tracker on the application once; later calls do nothing.
  static void install();
  static bool isKeyDown(int qtKey);
  // True once for a press of the key made in the last `withinMs`
  // milliseconds and not taken yet (held or already released).
  static bool takePress(int qtKey, int withinMs);
  // The Qt key for a Windows virtual-key code (VK_ESCAPE 0x1B gives
  // Qt::Key_Escape; letters and digits keep their codes); 0 when unknown.
  static int qtKeyForVirtualKey(int vk);
  // Marks a key without an event (tests, and code that consumed the event);
  // marking it up also drops its press not taken.
  static void setKeyDown(int qtKey, bool down);
  static void releaseAll();
  // Posts a key press (and, when `release`, its release) to the focused
  // widget or to the application, as a keyboard would.
  static void postKey(int qtKey, bool release = false);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  explicit KeyState(QObject *parent) : QObject(parent) { clock_.start(); }
  static KeyState *self_;
  QSet<int> down_;
  QHash<int, qint64> pressedAt_; // presses not taken, by the clock below
  QElapsedTimer clock_;
};
