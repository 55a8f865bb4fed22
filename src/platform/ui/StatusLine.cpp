#include "StatusLine.h"

#include <QApplication>
#include <QCoreApplication>

StatusLine::StatusLine(QWidget *parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setTextFormat(Qt::PlainText);
  setBackground(QColor(255, 255, 0));
  // One line high in a layout, whatever room the window has to spare.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

StatusLine::~StatusLine() { setWaitCursor(false); }

void StatusLine::setBackground(const QColor &c) {
  background_ = c;
  QPalette p = palette();
  p.setColor(QPalette::Window, c);
  setPalette(p);
}

void StatusLine::setWaitCursor(bool on) {
  if (on == holdsCursor_)
    return;
  holdsCursor_ = on;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void StatusLine::setHints(std::function<QString(const QWidget *)> hints) {
  if (!hints_)
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
  hints_ = std::move(hints);
}

void StatusLine::showHint(const QString &text) {
  setText(text);
  hint_ = text;
}

void StatusLine::focusMoved(QWidget *now) {
  if (!now || now->window() != window() || !hints_ || holdsCursor_)
    return;
  const QString hint = hints_(now);
  if (!hint.isEmpty())
    showHint(hint);
  else if (!hint_.isEmpty() && text() == hint_)
    showHint(QString());
}

void StatusLine::showMessage(const QString &text) {
  setText(text);
  setWaitCursor(!text.isEmpty());
  repaint();
  // The text shows at once; what the user does meanwhile waits for the job.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }
