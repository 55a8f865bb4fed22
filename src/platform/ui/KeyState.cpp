#include "KeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

KeyState *KeyState::self_ = nullptr;

void KeyState::install() {
  if (self_ || !QCoreApplication::instance())
    return;
  self_ = new KeyState(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(self_);
  connect(self_, &QObject::destroyed, [] { self_ = nullptr; });
}

bool KeyState::isKeyDown(int qtKey) { return self_ && self_->down_.contains(qtKey); }

bool KeyState::takePress(int qtKey, int withinMs) {
  if (!self_)
    return false;
  const auto it = self_->pressedAt_.constFind(qtKey);
  if (it == self_->pressedAt_.constEnd())
    return false;
  const bool recente = self_->clock_.elapsed() - it.value() <= withinMs;
  self_->pressedAt_.erase(it);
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
  if (down) {
    self_->down_.insert(qtKey);
  } else {
    self_->down_.remove(qtKey);
    self_->pressedAt_.remove(qtKey);
  }
}

void KeyState::releaseAll() {
  if (self_) {
    self_->down_.clear();
    self_->pressedAt_.clear();
  }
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

bool KeyState::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress: {
    // A key event reaches the filter once per object it passes through; the
    // set makes the repeats harmless.
    auto *k = static_cast<QKeyEvent *>(event);
    if (!down_.contains(k->key()))
      pressedAt_.insert(k->key(), clock_.elapsed());
    down_.insert(k->key());
    break;
  }
  case QEvent::KeyRelease: {
    auto *k = static_cast<QKeyEvent *>(event);
    if (!k->isAutoRepeat())
      down_.remove(k->key());
    break;
  }
  case QEvent::ApplicationDeactivate:
    down_.clear();
    pressedAt_.clear();
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}
