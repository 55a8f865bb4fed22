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

void KeyState::setKeyDown(int qtKey, bool down) {
  install();
  if (!self_)
    return;
  if (down)
    self_->down_.insert(qtKey);
  else
    self_->down_.remove(qtKey);
}

void KeyState::releaseAll() {
  if (self_)
    self_->down_.clear();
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
  case QEvent::KeyPress:
    // A key event reaches the filter once per object it passes through; the
    // set makes the repeats harmless.
    down_.insert(static_cast<QKeyEvent *>(event)->key());
    break;
  case QEvent::KeyRelease: {
    auto *k = static_cast<QKeyEvent *>(event);
    if (!k->isAutoRepeat())
      down_.remove(k->key());
    break;
  }
  case QEvent::ApplicationDeactivate:
    down_.clear();
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}
