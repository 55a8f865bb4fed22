#pragma once
// What a person would find cut in a window: a window larger than the screen
// once its title bar is on, and a label, check box, radio button or push
// button whose text is wider (or, wrapped, taller) than the part of the
// widget that shows. Header only.
#include "platform/ui/StatusLine.h"
#include "platform/ui/WrappingRadioButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

namespace textos_cortados {

// The part of w its parents leave visible, in w's coordinates.
inline QRect ParteVisivel(const QWidget *w, const QWidget *janela) {
  QRect r = w->rect();
  for (const QWidget *p = w; p != janela && p->parentWidget(); p = p->parentWidget())
    r &= p->parentWidget()->rect().translated(-w->mapTo(p->parentWidget(), QPoint()));
  return r;
}

inline QString Nome(const QWidget *w) {
  const QString n = w->objectName();
  return n.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : n;
}

// The text's width as drawn (mnemonic ampersands hidden).
inline int LarguraDoTexto(const QWidget *w, const QString &texto) {
  int largura = 0;
  for (const QString &linha : texto.split(u'\n'))
    largura = std::max(largura, w->fontMetrics().size(Qt::TextShowMnemonic, linha).width());
  return largura;
}

} // namespace textos_cortados

// The title bar a window manager adds above a window (the test screen has
// none): about 30 px on the desktops the program runs on.
inline constexpr int kBarraDeTitulo = 30;

inline QStringList TextosCortados(const QWidget *janela, const QSize &tela = QSize(1366, 768)) {
  using namespace textos_cortados;
  QStringList ruins;
  const QSize tamanho = janela->frameGeometry().size();
  const int barra = janela->isMaximized() || janela->isFullScreen() ? 0 : kBarraDeTitulo;
  if (tamanho.width() > tela.width() || tamanho.height() + barra > tela.height())
    ruins << QStringLiteral("janela %1 x %2 (e a barra de título) maior que a tela")
                 .arg(tamanho.width())
                 .arg(tamanho.height());
  const auto corta = [&ruins](const QWidget *w, int precisa, int tem, const char *eixo) {
    if (precisa > tem)
      ruins << QStringLiteral("%1 \"%2\": %3 %4 px em %5")
                   .arg(Nome(w), w->property("text").toString().left(40), QString::fromLatin1(eixo))
                   .arg(precisa)
                   .arg(tem);
  };
  for (const QWidget *w : janela->findChildren<QWidget *>()) {
    if (!w->isVisibleTo(janela) || w->isWindow())
      continue;
    const QRect visivel = ParteVisivel(w, janela);
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
      if (l->text().isEmpty())
        continue;
      const int margens = 2 * l->margin() + l->frameWidth() * 2;
      if (l->wordWrap() || Qt::mightBeRichText(l->text())) {
        corta(l, l->heightForWidth(l->width()), visivel.height(), "de altura");
        corta(l, l->minimumSizeHint().width(), visivel.width(), "de largura");
      } else {
        corta(l, LarguraDoTexto(l, l->text()) + margens + std::max(0, l->indent()), visivel.width(), "de largura");
        corta(l, l->fontMetrics().height() * int(l->text().count(u'\n') + 1) + margens, visivel.height(),
              "de altura");
      }
      // A status line is one line high, give or take its padding.
      if (qobject_cast<const StatusLine *>(l))
        corta(l, l->height(), 3 * l->fontMetrics().height() + margens, "de altura da linha de status");
    } else if (const auto *r = dynamic_cast<const WrappingRadioButton *>(w)) {
      corta(r, r->heightForWidth(r->width()), visivel.height(), "de altura");
      corta(r, r->width(), visivel.width(), "de largura");
    } else if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
      if (b->text().isEmpty())
        continue;
      const int icone = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
      int folga = 4;
      // A push button draws its text inside its frame; blanks around it do not show.
      if (qobject_cast<const QPushButton *>(b))
        folga = 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
      else if (b->inherits("QCheckBox") || b->inherits("QRadioButton"))
        folga = b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
      corta(b, LarguraDoTexto(b, b->text().trimmed()) + icone + folga, visivel.width(), "de largura");
    }
  }
  return ruins;
}
