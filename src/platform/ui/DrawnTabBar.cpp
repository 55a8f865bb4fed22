/*
 * Paints each visible tab itself as a framed box, the current one yellow with black text, the rest
 * in the palette's button colours, its text left-aligned or centred by caption_.
 */
#include "platform/ui/DrawnTabBar.h"

#include <QPainter>

void DrawnTabBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  for (int i = 0; i < count(); ++i) {
    if (!isTabVisible(i))
      continue;
    // One pixel off the right and bottom so the outline drawRect adds stays inside the tab.
    const QRect r = tabRect(i).adjusted(0, 0, -1, -1);
    const bool ativa = i == currentIndex();
    p.fillRect(r, ativa ? QColor(Qt::yellow) : palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r);
    p.setPen(ativa ? QColor(Qt::black) : palette().color(QPalette::ButtonText));
    // Every '&' is dropped, so mnemonic markers are neither drawn nor underlined.
    const QString texto = QString(tabText(i)).remove(u'&');
    if (caption_ == Caption::Left)
      p.drawText(r.adjusted(5, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, texto);
    else
      p.drawText(r.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop, texto);
  }
}
