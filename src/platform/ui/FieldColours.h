#pragma once
// The background of a data field, with a text colour that stays readable on
// it in every state: a disabled read-only field still shows a value the user
// must read, so its text keeps a contrast of at least 4.5:1 (WCAG AA).
#include <QColor>

class QWidget;

inline constexpr double kMinimumTextContrast = 4.5;

// Paints the field's background (every colour group) and, where the text of
// a group would not stand out enough on it, gives that group a readable text.
void setFieldBackground(QWidget *w, const QColor &base);

// The WCAG 2 contrast ratio of two colours: 1 (same luminance) to 21.
double contrastRatio(const QColor &a, const QColor &b);
