/*
 * Runs a field's exit handler. When a mouse click moved the focus to a button, an EarlyRelease
 * filter watches that button while the handler runs. A release that reached it while it was not
 * down leads to a queued call, which releases the button and clicks it if the button still has the
 * focus and is enabled and visible.
 */
#include "FocusClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Notes a release that reaches the button before its press did.
class EarlyRelease : public QObject {
 public:
  explicit EarlyRelease(QAbstractButton *button) : button_(button) { button_->installEventFilter(this); }
  ~EarlyRelease() override {
    if (button_)
      button_->removeEventFilter(this);
  }
  bool seen() const { return seen_; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == button_ && event->type() == QEvent::MouseButtonRelease && !button_->isDown())
      seen_ = true;
    return false;
  }

 private:
  QPointer<QAbstractButton> button_;
  bool seen_ = false;
};

} // namespace

void runExitHandler(const QEvent *focusOut, const std::function<void()> &handler) {
  const auto *e = focusOut && focusOut->type() == QEvent::FocusOut ? static_cast<const QFocusEvent *>(focusOut)
                                                                  : nullptr;
  auto *button =
      e && e->reason() == Qt::MouseFocusReason ? qobject_cast<QAbstractButton *>(QApplication::focusWidget()) : nullptr;
  if (!button) {
    handler();
    return;
  }
  bool lost = false;
  {
    EarlyRelease watch(button);
    handler();
    lost = watch.seen();
  }
  if (!lost)
    return;
  // Queued: the press being delivered now must reach the button first.
  QTimer::singleShot(0, button, [b = QPointer<QAbstractButton>(button)] {
    if (!b)
      return;
    b->setDown(false);
    if (QApplication::focusWidget() == b && b->isEnabled() && b->isVisible())
      b->click();
  });
}
