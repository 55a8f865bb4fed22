#include "KeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <iterator>

KeyState *KeyState::self_ = nullptr;

void KeyState::install() {
  if (self_ || !QCoreApplication::instance())
    return;
  self_ = new KeyState(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(self_);
  connect(self_, &QObject::destroyed, [] { self_ = nullptr; });
}

bool KeyState::isKeyDown(int qtKey) {
  if (!self_)
    return false;
  const auto it = self_->keys_.constFind(qtKey);
  const bool down = it != self_->keys_.constEnd() && it->down && self_->counts(*it);
  if (down)
    ++self_->tomadas_[qtKey];
  return down;
}

quint64 KeyState::vezesTomada(int qtKey) { return self_ ? self_->tomadas_.value(qtKey) : 0; }

bool KeyState::takePress(int qtKey, int withinMs) {
  if (!self_)
    return false;
  const auto it = self_->keys_.find(qtKey);
  if (it == self_->keys_.end() || !it->pending)
    return false;
  const bool recente = self_->clock_.elapsed() - it->at <= withinMs && self_->counts(*it);
  it->pending = false;
  if (!it->down)
    self_->keys_.erase(it);
  if (recente)
    ++self_->tomadas_[qtKey];
  return recente;
}

int KeyState::qtKeyForVirtualKey(int vk) {
  if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
    return vk; // Qt::Key_0..9 and Qt::Key_A..Z share the codes
  if (vk >= 0x70 && vk <= 0x87)
    return Qt::Key_F1 + (vk - 0x70);
  switch (vk) {
  case 0x08:
    return Qt::Key_Backspace;
  case 0x09:
    return Qt::Key_Tab;
  case 0x0D:
    return Qt::Key_Return;
  case 0x10:
    return Qt::Key_Shift;
  case 0x11:
    return Qt::Key_Control;
  case 0x12:
    return Qt::Key_Alt;
  case 0x1B:
    return Qt::Key_Escape;
  case 0x20:
    return Qt::Key_Space;
  case 0x21:
    return Qt::Key_PageUp;
  case 0x22:
    return Qt::Key_PageDown;
  case 0x23:
    return Qt::Key_End;
  case 0x24:
    return Qt::Key_Home;
  case 0x25:
    return Qt::Key_Left;
  case 0x26:
    return Qt::Key_Up;
  case 0x27:
    return Qt::Key_Right;
  case 0x28:
    return Qt::Key_Down;
  case 0x2D:
    return Qt::Key_Insert;
  case 0x2E:
    return Qt::Key_Delete;
  default:
    return 0;
  }
}

void KeyState::setKeyDown(int qtKey, bool down) {
  install();
  if (!self_)
    return;
  if (!down) {
    self_->keys_.remove(qtKey);
    return;
  }
  Press &p = self_->keys_[qtKey];
  if (!p.down) {
    p = Press();
    p.at = self_->clock_.elapsed();
    p.down = true;
    p.marked = true;
  }
}

void KeyState::releaseAll() {
  if (self_)
    self_->keys_.clear();
}

void KeyState::postKey(int qtKey, bool release) {
  install();
  QObject *target = QApplication::focusWidget();
  if (!target)
    target = QApplication::activeWindow();
  if (!target)
    target = QCoreApplication::instance();
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier));
  if (release)
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier));
}

void KeyState::observa(QObject *receiver, QEvent *event) {
  if (self_)
    self_->eventFilter(receiver, event);
}

KeyState::Job::Job(const QWidget *window) : depth_(0) {
  install();
  if (!self_)
    return;
  for (auto it = self_->keys_.begin(); it != self_->keys_.end();)
    it = it->marked ? std::next(it) : self_->keys_.erase(it);
  depth_ = int(self_->jobs_.size());
  JobSpan span;
  span.window = window ? window->window() : nullptr;
  span.windowed = window != nullptr;
  self_->jobs_.append(span);
}

KeyState::Job::~Job() {
  if (self_ && self_->jobs_.size() > depth_)
    self_->jobs_.resize(depth_);
}

bool KeyState::counts(const Press &p) const {
  if (p.windowed && (!p.window || !p.window->isVisible()))
    return false;
  if (!jobs_.isEmpty()) {
    const JobSpan &job = jobs_.last();
    if (job.windowed && p.windowed && p.window != job.window)
      return false;
  }
  return true;
}

void KeyState::forgetWindow(const QWidget *window) {
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (it->windowed && (!it->window || it->window == window))
      it = keys_.erase(it);
    else
      ++it;
  }
}

namespace {
// The window a key event is on its way to: the widget's, or the one whose
// platform window received it; none for the application itself.
QWidget *JanelaDoEvento(QObject *receptor) {
  if (auto *w = qobject_cast<QWidget *>(receptor))
    return w->window();
  if (auto *janela = qobject_cast<QWindow *>(receptor)) {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->windowHandle() == janela)
        return w;
  }
  return nullptr;
}
} // namespace

// The press seen last, met again on its way: the same event, key and time,
// and a receiver after the last one on the road from the platform window to
// the focused widget and up its parents. A new press starts again at a
// platform window or at the widget it is sent to.
bool KeyState::sameDelivery(const QKeyEvent *k, const QObject *watched) const {
  const Sight &s = lastPress_;
  if (s.event != k || s.key != k->key() || s.timestamp != k->timestamp() || s.modifiers != int(k->modifiers()) ||
      !s.receiver || watched == s.receiver)
    return false;
  const auto *w = qobject_cast<const QWidget *>(watched);
  if (!w)
    return false;
  if (qobject_cast<const QWindow *>(s.receiver))
    return true;
  const auto *antes = qobject_cast<const QWidget *>(s.receiver);
  return antes && w->isAncestorOf(antes);
}

bool KeyState::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress: {
    auto *k = static_cast<QKeyEvent *>(event);
    auto it = keys_.find(k->key());
    // A key event reaches the filter once per object it passes through (the
    // platform window, the focused widget, its parents): the press is new
    // only at its first sight.
    if (sameDelivery(k, watched)) {
      if (it != keys_.end() && !it->windowed) {
        it->window = JanelaDoEvento(watched);
        it->windowed = it->window != nullptr;
      }
      lastPress_.receiver = watched;
      break;
    }
    lastPress_ = {event, k->key(), k->timestamp(), int(k->modifiers()), watched};
    // The repeats of a held key are not presses of their own: a key held
    // since before its press was forgotten stays forgotten.
    if (k->isAutoRepeat())
      break;
    Press p;
    p.at = clock_.elapsed();
    p.window = JanelaDoEvento(watched);
    p.windowed = p.window != nullptr;
    p.down = true;
    p.pending = true;
    keys_.insert(k->key(), p);
    break;
  }
  case QEvent::KeyRelease: {
    auto *k = static_cast<QKeyEvent *>(event);
    lastPress_ = Sight();
    if (k->isAutoRepeat())
      break;
    const auto it = keys_.find(k->key());
    if (it != keys_.end()) {
      it->down = false;
      if (!it->pending)
        keys_.erase(it);
    }
    break;
  }
  case QEvent::Hide:
  case QEvent::WindowDeactivate: {
    // The release of a key pressed into a window that closes or loses the
    // focus goes elsewhere, or nowhere.
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && w->isWindow())
      forgetWindow(w);
    break;
  }
  case QEvent::ApplicationDeactivate:
    keys_.clear();
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}
