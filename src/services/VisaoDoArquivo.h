#pragma once
// The validator's read-only view of a fixed-column file: it draws the lines
// straight from the window's bytes (Windows-1252, a control byte as "?"), a
// fixed-pitch font, no wrap, one caret. A file of a million lines shows at
// once and takes no second copy of its text.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QVector>

class LinhasDoArquivo;

class VisaoDoArquivo : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit VisaoDoArquivo(QWidget *parent = nullptr);

  // The lines shown; nullptr or empty clears the view. Not owned: the
  // window keeps them while they are shown.
  void DefineLinhas(const LinhasDoArquivo *linhas);
  void Limpa() { DefineLinhas(nullptr); }
  int QuantidadeDeLinhas() const;
  bool Vazia() const { return QuantidadeDeLinhas() == 0; }
  // One line's text as shown.
  QString TextoDaLinha(int indice) const;

  // The caret: line and column, 0-based.
  int LinhaDoCursor() const { return linha_; }
  int ColunaDoCursor() const { return coluna_; }
  // Puts the caret at the start of a line and scrolls it into view.
  void SelecionaInicioDaLinha(int indice);
  // Scrolls so that the line is the first one shown; the caret goes there.
  void LinhaNoTopo(int indice);
  int PrimeiraLinhaVisivel() const;

  // Hits of a text search, drawn red and bold; one of them underlined.
  struct Marca {
    int linha = -1, coluna = 0, tamanho = 0;
  };
  void DefineMarcas(const QVector<Marca> &marcas);
  const QVector<Marca> &Marcas() const { return marcas_; }
  void Sublinha(const Marca &m);
  const Marca &Sublinhada() const { return sublinhada_; }

 signals:
  void clicado();      // the caret moved by a click
  void duploClique();  // double click: the caret's line

 protected:
  void paintEvent(QPaintEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void AtualizaBarras();
  void MoveCursor(int linha, int coluna);
  int AlturaDaLinha() const;
  int LinhasVisiveis() const;
  qreal LarguraDoCaractere() const;
  QColor FundoDaLinha(int linha) const;

  const LinhasDoArquivo *linhas_ = nullptr;
  int linha_ = 0;
  int coluna_ = 0;
  int maiorLinha_ = 0; // columns of the longest line
  QVector<Marca> marcas_; // in line order
  Marca sublinhada_;
};
