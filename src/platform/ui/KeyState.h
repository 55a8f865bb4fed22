#pragma once
// Which keys are down, for long loops that poll Esc between steps. An
// application event filter follows every key press and release, and the
// window each press went into. A press belongs to its window: when that
// window hides or loses the focus (a box closed by the key, another program
// in front) the press is forgotten, since its release goes elsewhere or
// nowhere. A loop whose step blocks (a server request) sees the press and
// the release of a short touch only together afterwards: the press is kept
// until the loop takes it.
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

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
  // marking it up also drops its press not taken. A key marked down belongs
  // to no window, and stands for a key held now: a job that starts keeps it.
  static void setKeyDown(int qtKey, bool down);
  static void releaseAll();
  // Posts a key press (and, when `release`, its release) to the focused
  // widget or to the application, as a keyboard would.
  static void postKey(int qtKey, bool release = false);
  // Follows a key event that does not reach its receiver (refused during a
  // job of its window) as if it had.
  static void observa(QObject *receiver, QEvent *event);
  // How many times a job has found the key down or taken its press: an Esc
  // typed during a job and taken as its cancel is not typed again after it.
  static quint64 vezesTomada(int qtKey);

  // The span of a long job that polls keys between its steps. It starts with
  // no key pressed before it held or pending, and while it lasts only the presses made into
  // its window count: one made into a box the job showed, or into another
  // form, is not the job's. Jobs nest; the innermost one counts.
  class Job {
   public:
    explicit Job(const QWidget *window);
    ~Job();
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

   private:
    int depth_;
  };

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  explicit KeyState(QObject *parent) : QObject(parent) { clock_.start(); }
  struct Press {
    qint64 at = 0;
    QPointer<QWidget> window; // the window it went into
    bool windowed = false;    // false: marked, or sent to no window
    bool down = false;
    bool pending = false; // not taken yet
    bool marked = false;  // by setKeyDown, not by an event
  };
  struct JobSpan {
    QPointer<const QWidget> window;
    bool windowed = false;
  };
  bool counts(const Press &p) const;
  void forgetWindow(const QWidget *window);
  static KeyState *self_;
  QHash<int, Press> keys_;
  QList<JobSpan> jobs_;
  // The press event last seen and where, met again on its way to the parents.
  // A later press may be made at the same address (the platform's events live
  // on the stack), so the key, its time and the way it goes tell them apart.
  struct Sight {
    const QEvent *event = nullptr;
    int key = 0;
    quint64 timestamp = 0;
    int modifiers = 0;
    const QObject *receiver = nullptr;
  };
  bool sameDelivery(const QKeyEvent *k, const QObject *watched) const;
  Sight lastPress_;
  QElapsedTimer clock_;
  QHash<int, quint64> tomadas_;
};
