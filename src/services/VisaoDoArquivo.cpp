/*
 * A scroll area that paints the lines of a LinhasDoArquivo in a fixed-pitch font, with the
 * cursor's line shaded, the search's hits in red bold and a text cursor, and moves that cursor by
 * mouse and keys. DefineLinhas resets hits, cursor and scroll and measures the longest line.
 * AtualizaBarras sizes both scroll bars from that and the viewport. paintEvent draws only the rows
 * and columns in view. Every cursor move goes through MoveCursor, which clamps it and scrolls it
 * into view, and clicks and keys then emit clicado.
 */
#include "services/VisaoDoArquivo.h"

#include "services/LeiauteArquivosFabricante.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

VisaoDoArquivo::VisaoDoArquivo(QWidget *parent) : QAbstractScrollArea(parent) {
  QFont fonte(QStringLiteral("Courier New"));
  fonte.setStyleHint(QFont::Monospace);
  fonte.setPixelSize(13);
  setFont(fonte);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
  // The vertical bar counts whole lines, not pixels: its value is the index of the top visible
  // line.
  verticalScrollBar()->setSingleStep(1);
  AtualizaBarras();
}

// At least 1, so LinhasVisiveis and the mouse mapping never divide by zero.
int VisaoDoArquivo::AlturaDaLinha() const { return std::max(1, fontMetrics().lineSpacing()); }
// The advance as the text is laid out, fractions kept: rounded to whole pixels
// it drifts a column from the drawn text every few dozen characters.
qreal VisaoDoArquivo::LarguraDoCaractere() const {
  return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')));
}
// Only whole rows count: a 100-pixel viewport with 15-pixel lines gives 6.
int VisaoDoArquivo::LinhasVisiveis() const { return std::max(1, viewport()->height() / AlturaDaLinha()); }
int VisaoDoArquivo::QuantidadeDeLinhas() const { return linhas_ ? linhas_->Quantidade() : 0; }
int VisaoDoArquivo::PrimeiraLinhaVisivel() const { return verticalScrollBar()->value(); }

void VisaoDoArquivo::DefineMarcas(const QVector<Marca> &marcas) {
  marcas_ = marcas;
  viewport()->update();
}

void VisaoDoArquivo::Sublinha(const Marca &m) {
  sublinhada_ = m;
  viewport()->update();
}

void VisaoDoArquivo::DefineLinhas(const LinhasDoArquivo *linhas) {
  marcas_.clear();
  sublinhada_ = Marca();
  // An empty set is held as none, so QuantidadeDeLinhas gives 0 and painting and cursor moves do
  // nothing.
  linhas_ = linhas && !linhas->Vazio() ? linhas : nullptr;
  linha_ = coluna_ = 0;
  maiorLinha_ = 0;
  for (int i = 0; i < QuantidadeDeLinhas(); ++i)
    maiorLinha_ = std::max<int>(maiorLinha_, int(linhas_->Tamanho(i)));
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  AtualizaBarras();
  viewport()->update();
}

QString VisaoDoArquivo::TextoDaLinha(int indice) const {
  if (indice < 0 || indice >= QuantidadeDeLinhas())
    return QString();
  return TextoParaExibicao(linhas_->Linha(indice));
}

void VisaoDoArquivo::AtualizaBarras() {
  const int visiveis = LinhasVisiveis();
  // With 100 lines and 20 visible the range is 0..80, so the last page is full.
  verticalScrollBar()->setRange(0, std::max(0, QuantidadeDeLinhas() - visiveis));
  verticalScrollBar()->setPageStep(visiveis);
  // One column more than the longest line leaves room for the cursor after its last character: 80
  // characters at 7.8 pixels give ceil(631.8) = 632.
  const int largura = int(std::ceil((maiorLinha_ + 1) * LarguraDoCaractere()));
  horizontalScrollBar()->setRange(0, std::max(0, largura - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(int(std::ceil(LarguraDoCaractere())));
}

void VisaoDoArquivo::resizeEvent(QResizeEvent *e) {
  QAbstractScrollArea::resizeEvent(e);
  AtualizaBarras();
}

QColor VisaoDoArquivo::FundoDaLinha(int linha) const {
  return palette().color(linha == linha_ ? QPalette::AlternateBase : QPalette::Base);
}

void VisaoDoArquivo::paintEvent(QPaintEvent *) {
  QPainter p(viewport());
  const int altura = AlturaDaLinha();
  const qreal largura = LarguraDoCaractere();
  // A 2-pixel left margin, shifted by the horizontal bar's pixel value.
  const qreal x0 = 2 - horizontalScrollBar()->value();
  const auto x = [&](int coluna) { return x0 + coluna * largura; };
  const int primeira = PrimeiraLinhaVisivel();
  // One row past the whole rows, so a partly shown bottom row is painted too.
  const int ultima = std::min(QuantidadeDeLinhas() - 1, primeira + LinhasVisiveis());
  const int ascendente = fontMetrics().ascent();
  p.setFont(font());
  for (int i = primeira; i <= ultima; ++i) {
    const int y = (i - primeira) * altura;
    if (i == linha_)
      p.fillRect(QRect(0, y, viewport()->width(), altura), FundoDaLinha(i));
    p.setPen(palette().color(QPalette::Text));
    // Only the visible columns are drawn (the font is fixed-pitch).
    const QString texto = TextoDaLinha(i);
    // Scrolled 80 pixels at 8 per character, x0 is -78, so the first drawn column is 9. The "+ 2"
    // covers the partial cells at both edges.
    const int de = std::max(0, int(-x0 / largura));
    const int ate = std::min<int>(int(texto.size()), de + int(viewport()->width() / largura) + 2);
    if (ate > de)
      p.drawText(QPointF(x(de), y + ascendente), texto.mid(de, ate - de));
  }
  // The search's hits over the plain text, red and bold, each kept to its
  // own columns so that it never covers a neighbour.
  if (!marcas_.isEmpty()) {
    QFont negrito = font();
    negrito.setBold(true);
    p.setFont(negrito);
    p.setPen(Qt::red);
    // Needs marcas_ sorted by line: lower_bound jumps to the first hit on the top visible line.
    auto it = std::lower_bound(marcas_.cbegin(), marcas_.cend(), primeira,
                               [](const Marca &m, int l) { return m.linha < l; });
    for (; it != marcas_.cend() && it->linha <= ultima; ++it) {
      const int y = (it->linha - primeira) * altura;
      const QString trecho = TextoDaLinha(it->linha).mid(it->coluna, it->tamanho);
      const QRectF celulas(x(it->coluna), y, it->tamanho * largura, altura);
      p.save();
      p.setClipRect(celulas);
      // The background is painted first so the plain glyphs under the hit are hidden.
      p.fillRect(celulas, FundoDaLinha(it->linha));
      p.drawText(QPointF(celulas.left(), y + ascendente), trecho);
      p.restore();
      // The underlined hit is matched by line and column only, not by its size.
      if (it->linha == sublinhada_.linha && it->coluna == sublinhada_.coluna)
        p.drawLine(QPointF(celulas.left(), y + ascendente + 2), QPointF(celulas.right(), y + ascendente + 2));
    }
    p.setFont(font());
  }
  // The cursor is shown only with focus, as a 1-pixel bar at the left edge of its column.
  if (hasFocus() && linha_ >= primeira && linha_ <= ultima) {
    const int y = (linha_ - primeira) * altura;
    p.fillRect(QRectF(x(coluna_), y, 1, altura), palette().color(QPalette::Text));
  }
}

void VisaoDoArquivo::MoveCursor(int linha, int coluna) {
  const int n = QuantidadeDeLinhas();
  if (n == 0)
    return;
  linha_ = std::clamp(linha, 0, n - 1);
  // The column may equal the line's length: the place after its last character.
  coluna_ = std::clamp(coluna, 0, int(linhas_->Tamanho(linha_)));
  const int primeira = PrimeiraLinhaVisivel(), visiveis = LinhasVisiveis();
  // Scrolls only when the cursor leaves the view. Above it, the cursor's line becomes the top row;
  // below it, the bottom row.
  if (linha_ < primeira)
    verticalScrollBar()->setValue(linha_);
  else if (linha_ >= primeira + visiveis)
    verticalScrollBar()->setValue(linha_ - visiveis + 1);
  viewport()->update();
}

void VisaoDoArquivo::SelecionaInicioDaLinha(int indice) {
  MoveCursor(indice, 0);
  horizontalScrollBar()->setValue(0);
}

void VisaoDoArquivo::LinhaNoTopo(int indice) {
  if (Vazia())
    return;
  // The bar clamps this value, so a line near the end may not reach the top. MoveCursor then finds
  // it visible and leaves the scroll alone.
  verticalScrollBar()->setValue(indice);
  MoveCursor(indice, 0);
}

void VisaoDoArquivo::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton || Vazia())
    return;
  const QPoint p = e->position().toPoint();
  // Rows below the last line are clamped by MoveCursor.
  const int linha = PrimeiraLinhaVisivel() + p.y() / AlturaDaLinha();
  // Removes the 2-pixel margin and adds half a character, so a click past the middle of a cell
  // puts the cursor after it.
  const int coluna = int((p.x() + horizontalScrollBar()->value() - 2 + LarguraDoCaractere() / 2) / LarguraDoCaractere());
  MoveCursor(linha, coluna);
  emit clicado();
}

void VisaoDoArquivo::mouseDoubleClickEvent(QMouseEvent *e) {
  // The press is handled first, so the cursor is on the clicked spot before duploClique.
  mousePressEvent(e);
  emit duploClique();
}

void VisaoDoArquivo::keyPressEvent(QKeyEvent *e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  switch (e->key()) {
    case Qt::Key_Up: MoveCursor(linha_ - 1, coluna_); break;
    case Qt::Key_Down: MoveCursor(linha_ + 1, coluna_); break;
    case Qt::Key_Left: MoveCursor(linha_, coluna_ - 1); break;
    case Qt::Key_Right: MoveCursor(linha_, coluna_ + 1); break;
    case Qt::Key_PageUp: MoveCursor(linha_ - LinhasVisiveis(), coluna_); break;
    case Qt::Key_PageDown: MoveCursor(linha_ + LinhasVisiveis(), coluna_); break;
    case Qt::Key_Home: ctrl ? MoveCursor(0, 0) : MoveCursor(linha_, 0); break;
    // 1 << 30 is clamped by MoveCursor to the line's length, the end of the line. Ctrl+End goes to
    // the start of the last line.
    case Qt::Key_End: ctrl ? MoveCursor(QuantidadeDeLinhas() - 1, 0) : MoveCursor(linha_, 1 << 30); break;
    // Other keys go to the base class, and clicado is not emitted for them.
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
  emit clicado();
}
