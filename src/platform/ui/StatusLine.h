#pragma once
// The forms' status line: one line of text at the bottom of a form, on its
// own background colour. While it holds a text the mouse shows the hourglass;
// emptying it gives the normal cursor back.
#include <QColor>
#include <QLabel>
#include <functional>

class StatusLine : public QLabel {
  Q_OBJECT
 public:
  explicit StatusLine(QWidget *parent = nullptr);
  ~StatusLine() override;

  // Sets the text and the cursor, then lets pending events other than the
  // user's run so that the text shows at once even inside a long loop.
  void showMessage(const QString &text);
  void clearMessage() { showMessage(QString()); }

  // Hints: the text a control of this line's window shows here while it has
  // the focus (`hints` of the control; empty: it has none). The focus going
  // to a control without one takes a hint shown away. A job's progress (a
  // text shown with the hourglass) is never replaced by a hint.
  void setHints(std::function<QString(const QWidget *)> hints);
  // Shows a hint now (the pointer resting on a control, a form's first
  // step): the focus going to a control without one takes it away too.
  void showHint(const QString &text);

  void setBackground(const QColor &c);
  QColor background() const { return background_; }
  bool holdsWaitCursor() const { return holdsCursor_; }

 private:
  void setWaitCursor(bool on);
  void focusMoved(QWidget *now);
  std::function<QString(const QWidget *)> hints_;
  QString hint_; // the hint shown, while the line shows it
  QColor background_;
  bool holdsCursor_ = false;
};

// The hourglass for the length of a scope.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;
};
