/*
 * A maximised, read-only viewer dialog shows report text in a monospaced, non-wrapping QTextEdit,
 * with a toolbar to print or close and a status line underneath. Printing goes through RvSystem1,
 * whose onPrint callback runs RvSystem1Print: it walks the editor's text blocks, colours each
 * block by its content, cuts it into pieces of CaracteresPorLinha characters and opens a new page
 * past the bottom margin. Each time the dialog is shown, FormShow sets the font family again and
 * enables printing only when there is text. Editor events pass first through eventFilter, where
 * RecusaExclusao may consume them.
 */
#include "documents/uVisualizacao.h"

#include "core/uAplicativo.h"
#include "core/uFunString.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "core/uGridTools.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfVisualizacao *fVisualizacao = nullptr;

namespace {
const QString kFonte = QStringLiteral("Courier New");

// Text-only toolbar button at least 90 pixels wide, owned by the bar, so deleting the bar deletes
// it.
QToolButton *BotaoDaBarra(QToolBar *barra, const QString &nome, const QString &texto, const QString &dica) {
  auto *b = new QToolButton(barra);
  b->setObjectName(nome);
  b->setText(texto);
  b->setToolTip(dica);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumWidth(90);
  barra->addWidget(b);
  return b;
}
} // namespace

TfVisualizacao::TfVisualizacao(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fVisualizacao"));
  setWindowTitle(QStringLiteral("Visualizador"));
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowState(Qt::WindowMaximized);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(p);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto *barra = new QToolBar(this);
  barra->setObjectName(QStringLiteral("ToolBar1"));
  btImprimir = BotaoDaBarra(barra, QStringLiteral("btImprimir"), QStringLiteral("&Imprimir"),
                            QStringLiteral("Imprimir conteúdo da consulta"));
  btFechar =
      BotaoDaBarra(barra, QStringLiteral("btFechar"), QStringLiteral("&Fechar"), QStringLiteral("Fechar formulário"));
  layout->addWidget(barra);

  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setTabChangesFocus(false);
  RichEdit1->setMinimumSize(800, 500);
  RichEdit1->setFont(canvasFont(CanvasFont{kFonte, 10}));
  // Routes the editor's events through eventFilter before the editor handles them.
  RichEdit1->installEventFilter(this);
  layout->addWidget(RichEdit1, 1);

  StaticText1 = new StatusLine(this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setAlignment(Qt::AlignCenter);
  layout->addWidget(StaticText1);

  // The report system of the printout: the runner's titles, its own printer
  // text (two blanks) and job title; landscape centimetres, the preview by
  // default at 125 %, maximised.
  RvSystem1.settings.statusPrinterText = QStringLiteral("Imprimindo  página %p");
  RvSystem1.settings.jobTitle = QStringLiteral("VOKe - Impressão");
  RvSystem1.orientation = QPageLayout::Landscape;
  // The callback fills the document handed in by RvSystem1; the other overload builds one with the
  // same page size and orientation.
  RvSystem1.onPrint = [this](PageDocument &doc) { RvSystem1Print(doc); };

  connect(btImprimir, &QToolButton::clicked, this, [this] { btImprimirClick(); });
  connect(btFechar, &QToolButton::clicked, this, [this] { btFecharClick(); });
}

void TfVisualizacao::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  FormShow();
}

void TfVisualizacao::FormShow() {
  QFont f = RichEdit1->font();
  // The family is resolved again on each show; only the family changes, and the size set in the
  // constructor stays.
  f.setFamily(canvasFontFamily(kFonte));
  RichEdit1->setFont(f);
  // An empty document leaves Imprimir disabled until the dialog is shown again with text.
  btImprimir->setEnabled(!RichEdit1->document()->isEmpty());
}

bool TfVisualizacao::eventFilter(QObject *watched, QEvent *event) {
  // Returning true consumes the event whenever RecusaExclusao accepts it; all other events take
  // the default path.
  if (watched == RichEdit1 && RecusaExclusao(event))
    return true;
  return QDialog::eventFilter(watched, event);
}

PageDocument TfVisualizacao::RvSystem1Print() {
  PageDocument doc(RvSystem1.pageSize, RvSystem1.orientation);
  RvSystem1Print(doc);
  return doc;
}

void TfVisualizacao::RvSystem1Print(PageDocument &doc) {
  MostraMensagem(StaticText1, QStringLiteral("Gerando relatório. Aguarde..."));
  // The destructor clears the status message on every exit from the method, including an
  // exception.
  struct Limpa {
    StatusLine *s;
    ~Limpa() { MostraMensagem(s, QString()); }
  } limpa{StaticText1};

  double y = LinhaInicial;
  for (QTextBlock b = RichEdit1->document()->begin(); b.isValid(); b = b.next()) {
    QString resto = b.text();
    // A block containing "Erro" prints red; otherwise one containing "Aviso" prints blue; the test
    // is case-sensitive.
    QColor cor = Qt::black;
    if (resto.contains(QStringLiteral("Erro")))
      cor = QColor(255, 0, 0);
    else if (resto.contains(QStringLiteral("Aviso")))
      cor = QColor(0, 0, 255);
    // Long blocks are cut into fixed-width pieces; e.g. 250 characters with a width of 100 print
    // as three pieces and advance y three times.
    while (!EstaEmBranco(resto)) {
      doc.PrintString(y + DeslocamentoDaLinha, MargemEsquerda, resto.left(CaracteresPorLinha), kFonte, 8, cor, true);
      resto = resto.mid(CaracteresPorLinha);
      y += Entrelinha;
    }
    // Only between lines: a long line stays whole on its page.
    if (y > doc.pageHeight() - MargemInferior) {
      doc.newPage();
      y = LinhaInicial;
    }
  }
}

void TfVisualizacao::btImprimirClick() {
  // The preview proposes its PDF in the program's folder.
  RvSystem1.settings.saveFolder = PastaAplicativo;
  RvSystem1.Execute(this);
}
