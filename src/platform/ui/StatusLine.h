#pragma once
// The forms' status line: one line of text at the bottom of a form, on its
// own background colour. While it holds a text the mouse shows the hourglass;
// emptying it gives the normal cursor back.
#include <QColor>
#include <QLabel>

class StatusLine : public QLabel {
  Q_OBJECT
 public:
  explicit StatusLine(QWidget *parent = nullptr);
  ~StatusLine() override;

  // Sets the text and the cursor, then lets pending events other than the
  // user's run so that the text shows at once even inside a long loop.
  void showMessage(const QString &text);
  void clearMessage() { showMessage(QString()); }

  void setBackground(const QColor &c);
  QColor background() const { return background_; }
  bool holdsWaitCursor() const { return holdsCursor_; }

 private:
  void setWaitCursor(bool on);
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
