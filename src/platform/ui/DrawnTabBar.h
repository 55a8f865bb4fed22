#pragma once
// Page tabs drawn by the window instead of the style: the current tab on
// yellow with black text, every caption without its "&" and 4 pixels under
// the tab's top, either 5 pixels from its left edge or centred.
#include <QTabBar>
#include <QTabWidget>

class DrawnTabBar : public QTabBar {
 public:
  enum class Caption { Left, Centred };
  explicit DrawnTabBar(Caption caption, QWidget *parent = nullptr) : QTabBar(parent), caption_(caption) {}

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  Caption caption_;
};

// A page control whose tabs are drawn so.
class DrawnTabWidget : public QTabWidget {
 public:
  explicit DrawnTabWidget(DrawnTabBar::Caption caption, QWidget *parent = nullptr) : QTabWidget(parent) {
    setTabBar(new DrawnTabBar(caption, this));
  }
};
