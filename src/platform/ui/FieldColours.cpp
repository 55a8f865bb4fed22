/*
 * Sets a widget's base colour in each palette group. Each group keeps its own text colour unless
 * that colour's WCAG contrast on the new base is below the minimum; then it gets a dark or light
 * grey (disabled group only) or black or white.
 */
#include "FieldColours.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

double relativeLuminance(const QColor &c) {
  // sRGB channel linearisation: 0.5 gives (0.555/1.055)^2.4 ≈ 0.214.
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// A disabled field's text stays grey, only dark (or light) enough to read.
QColor readableText(const QColor &text, const QColor &base, bool disabled) {
  if (contrastRatio(text, base) >= kMinimumTextContrast)
    return text;
  // The base counts as light when black stands out more on it than white: a white base gives 21
  // against black and 1 against white.
  const bool lightBase = contrastRatio(base, Qt::black) >= contrastRatio(base, Qt::white);
  if (disabled) {
    const QColor grey = lightBase ? QColor(0x40, 0x40, 0x40) : QColor(0xD0, 0xD0, 0xD0);
    if (contrastRatio(grey, base) >= kMinimumTextContrast)
      return grey;
  }
  return lightBase ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The 0.05 offsets keep the ratio finite for black: black on white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void setFieldBackground(QWidget *w, const QColor &base) {
  if (!w)
    return;
  QPalette p = w->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Base, base);
    p.setColor(group, QPalette::Text, readableText(p.color(group, QPalette::Text), base, group == QPalette::Disabled));
  }
  // Only a real change: the forms' rules repaint their fields on every event.
  if (p != w->palette())
    w->setPalette(p);
}
