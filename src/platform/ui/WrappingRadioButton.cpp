#include "WrappingRadioButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace {
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// Wide enough for a short paragraph; narrower widths only add lines.
constexpr int kPreferredColumns = 70;
constexpr int kMinimumColumns = 45;
} // namespace

WrappingRadioButton::WrappingRadioButton(const QString &text, QWidget *parent) : QRadioButton(text, parent) {
  QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::RadioButton);
  p.setHeightForWidth(true);
  setSizePolicy(p);
}

int WrappingRadioButton::indicatorSpace() const {
  return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this) +
         style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
}

QRect WrappingRadioButton::textRect(int width) const {
  const int left = indicatorSpace();
  const QRect bounds =
      fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - left), 100000), kTextFlags, text());
  return QRect(left, 0, std::max(1, width - left), bounds.height());
}

int WrappingRadioButton::heightForWidth(int width) const {
  const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
  return std::max({indicator, fontMetrics().height(), textRect(width).height()}) + 2;
}

QSize WrappingRadioButton::sizeHint() const {
  const int full = fontMetrics().horizontalAdvance(text());
  const int width = indicatorSpace() + std::min(full, fontMetrics().averageCharWidth() * kPreferredColumns) + 2;
  return QSize(width, heightForWidth(width));
}

QSize WrappingRadioButton::minimumSizeHint() const {
  // Narrower than this a paragraph grows too tall to be read as one.
  const int full = fontMetrics().horizontalAdvance(text());
  const int width = indicatorSpace() + std::min(full, fontMetrics().averageCharWidth() * kMinimumColumns) + 2;
  return QSize(width, heightForWidth(width));
}

void WrappingRadioButton::paintEvent(QPaintEvent *) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.text.clear();
  // The indicator level with the first line of text.
  opt.rect.setHeight(std::max(fontMetrics().height(),
                              style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this)));
  opt.state &= ~QStyle::State_HasFocus;
  p.drawControl(QStyle::CE_RadioButton, opt);
  const QRect texto = textRect(width());
  p.drawItemText(texto, kTextFlags, palette(), isEnabled(), text(), QPalette::WindowText);
  if (hasFocus()) {
    QStyleOptionFocusRect foco;
    foco.initFrom(this);
    foco.rect = texto.adjusted(-1, 0, 1, 0);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, foco);
  }
}

bool WrappingRadioButton::hitButton(const QPoint &pos) const { return rect().contains(pos); }
