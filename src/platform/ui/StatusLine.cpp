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

void StatusLine::showMessage(const QString &text) {
  setText(text);
  setWaitCursor(!text.isEmpty());
  repaint();
  // The text shows at once; what the user does meanwhile waits for the job.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }
