#include "ScreenScale.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cfenv>
#include <cmath>

static_assert(sizeof(long double) > sizeof(double), "the rescale needs x87 extended precision");

namespace {
int g_screenHeight = 0;
}

int referenceHeight(int h) {
  const long double H = h;
  if (h < 768)
    return int(std::trunc(H * 1.18L));
  if (h > 800)
    return int(std::trunc(H * 0.95L));
  return h;
}

int scaleToScreen(int value, int h, int r) {
  if (r == 0 || h == r)
    return value;
  // nearbyint under the default rounding mode sends halves to even.
  return int(std::nearbyintl((long double)value * h / r));
}

double scaleToScreen(double value, int h, int r) {
  if (r == 0 || h == r)
    return value;
  return double(std::nearbyintl((long double)value * h / r));
}

int screenHeight() {
  if (g_screenHeight > 0)
    return g_screenHeight;
  const QScreen *s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 768;
}

void setScreenHeightOverride(int height) { g_screenHeight = height; }

void rescaleWidgets(QWidget *form, int h) {
  const int r = referenceHeight(h);
  if (!form || r == h)
    return;
  const auto children = form->findChildren<QWidget *>();
  for (QWidget *w : children) {
    if (w->isWindow())
      continue;
    QRect g = w->geometry();
    const int top = scaleToScreen(g.top(), h, r);
    if (qobject_cast<QLabel *>(w)) {
      w->move(g.left(), top);
    } else {
      const int height = scaleToScreen(g.height(), h, r);
      w->setGeometry(g.left(), top, g.width(), height);
    }
  }
  QFont f = form->font();
  if (f.pointSize() > 0) {
    f.setPointSize(scaleToScreen(f.pointSize(), h, r));
    form->setFont(f);
  }
  form->update();
}
