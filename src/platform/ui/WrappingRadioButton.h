#pragma once
// A radio button whose text wraps to the width the layout gives it: a long
// option reads as a paragraph beside its indicator instead of widening its
// window past the screen. The text stays the button's own (text()).
#include <QRadioButton>

class WrappingRadioButton : public QRadioButton {
 public:
  explicit WrappingRadioButton(const QString &text, QWidget *parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // The rectangle the text wraps in, for a button of the given width.
  QRect textRect(int width) const;

 protected:
  void paintEvent(QPaintEvent *e) override;
  bool hitButton(const QPoint &pos) const override;

 private:
  int indicatorSpace() const;
};
