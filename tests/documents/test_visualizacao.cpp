// The text viewer: its printout (rows of 150 characters, colours by the words
// Erro and Aviso, page breaks between lines only) and its protection against
// editing.
#include "documents/uVisualizacao.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/Modal.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

void Tecla(QWidget *w, int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier, const QString &texto = QString()) {
  QKeyEvent press(QEvent::KeyPress, tecla, mod, texto);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, tecla, mod, texto);
  QApplication::sendEvent(w, &release);
}

struct Linha {
  double y;
  QString texto;
  QColor cor;
};

QList<Linha> Linhas(const PageDocument &doc, int pagina) {
  QList<Linha> r;
  for (const DrawStep &s : doc.page(pagina))
    if (s.kind == DrawStep::Text)
      r << Linha{s.y, s.text, s.font.color};
  return r;
}

class Visualizacao : public ::testing::Test {
 protected:
  TfVisualizacao v;
  PageDocument imprime(const QStringList &linhas) {
    v.RichEdit1->setPlainText(linhas.join(u'\n'));
    return v.RvSystem1Print();
  }
};

TEST_F(Visualizacao, LongLineIsCutInRowsOf150) {
  QString linha;
  for (int i = 0; i < 400; ++i)
    linha += QChar(u'a' + i % 26);
  const PageDocument doc = imprime({linha, QStringLiteral("fim")});
  const auto l = Linhas(doc, 0);
  ASSERT_EQ(l.size(), 4);
  EXPECT_EQ(l[0].texto, linha.left(150));
  EXPECT_EQ(l[1].texto, linha.mid(150, 150));
  EXPECT_EQ(l[2].texto, linha.mid(300));
  EXPECT_EQ(l[2].texto.size(), 100);
  EXPECT_NEAR(l[0].y, 1.8, 1e-9);
  EXPECT_NEAR(l[1].y, 2.2, 1e-9);
  EXPECT_NEAR(l[2].y, 2.6, 1e-9);
  EXPECT_NEAR(l[3].y, 3.0, 1e-9);
  for (const DrawStep &s : doc.page(0)) {
    EXPECT_EQ(s.font.name, QStringLiteral("Courier New"));
    EXPECT_EQ(s.font.size, 8);
    EXPECT_TRUE(s.font.bold);
    EXPECT_NEAR(s.x, 1.0, 1e-9);
  }
  EXPECT_EQ(doc.layout().orientation(), QPageLayout::Landscape);
}

TEST_F(Visualizacao, ColoursFollowTheWordsAsWritten) {
  const struct {
    QString linha;
    QColor cor;
  } casos[] = {
      {QStringLiteral("  Erro - lacre inválido"), QColor(255, 0, 0)},
      {QStringLiteral("  Aviso - data próxima"), QColor(0, 0, 255)},
      {QStringLiteral("Aviso e Erro na mesma linha"), QColor(255, 0, 0)},
      {QStringLiteral("ERRO em maiúsculas não conta"), QColor(Qt::black)},
      {QStringLiteral("linha comum"), QColor(Qt::black)},
  };
  QStringList linhas;
  for (const auto &c : casos)
    linhas << c.linha;
  const auto l = Linhas(imprime(linhas), 0);
  ASSERT_EQ(l.size(), int(std::size(casos)));
  for (int i = 0; i < l.size(); ++i)
    EXPECT_EQ(l[i].cor, casos[i].cor) << l[i].texto.toStdString();
}

TEST_F(Visualizacao, BlankLinesTakeNoRoom) {
  const auto l = Linhas(imprime({QStringLiteral("um"), QString(), QStringLiteral("     "), QStringLiteral("dois")}), 0);
  ASSERT_EQ(l.size(), 2);
  EXPECT_NEAR(l[1].y - l[0].y, 0.4, 1e-9);
}

TEST_F(Visualizacao, PageBreaksBetweenLinesOnly) {
  PageDocument vazio(QPageSize(QPageSize::A4), QPageLayout::Landscape);
  const double limite = vazio.pageHeight() - 2;
  // Enough short lines to pass the limit, then one long line, then one more.
  QStringList linhas;
  double y = 1.0;
  while (y <= limite - 0.4) {
    linhas << QStringLiteral("linha %1").arg(linhas.size());
    y += 0.4;
  }
  // This long line starts under the limit and its rows pass it: it stays whole.
  linhas << QString(320, u'x');
  linhas << QStringLiteral("seguinte");
  const PageDocument doc = imprime(linhas);
  ASSERT_EQ(doc.pageCount(), 2);
  const auto p0 = Linhas(doc, 0);
  EXPECT_EQ(p0.last().texto, QString(20, u'x'));
  EXPECT_GT(p0.last().y, limite);
  const auto p1 = Linhas(doc, 1);
  ASSERT_EQ(p1.size(), 1);
  EXPECT_EQ(p1[0].texto, QStringLiteral("seguinte"));
  EXPECT_NEAR(p1[0].y, 1.8, 1e-9);
}

TEST_F(Visualizacao, PrintButtonOnlyWithText) {
  v.RichEdit1->clear();
  v.show();
  EXPECT_FALSE(v.btImprimir->isEnabled());
  v.hide();
  v.RichEdit1->setPlainText(QStringLiteral("texto"));
  v.show();
  EXPECT_TRUE(v.btImprimir->isEnabled());
  v.hide();
}

TEST_F(Visualizacao, DeleteIsRefusedAndTheTextStays) {
  ScriptedDialogs d;
  v.RichEdit1->setPlainText(QStringLiteral("não apague"));
  v.RichEdit1->selectAll();
  Tecla(v.RichEdit1, Qt::Key_Delete);
  Tecla(v.RichEdit1, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(d.texts(), QStringList(2, QStringLiteral("Exclusão não permitida com esse recurso!")));
  EXPECT_EQ(v.RichEdit1->toPlainText(), QStringLiteral("não apague"));
  // Typing does not change it either.
  Tecla(v.RichEdit1, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  Tecla(v.RichEdit1, Qt::Key_Backspace);
  EXPECT_EQ(v.RichEdit1->toPlainText(), QStringLiteral("não apague"));
}

TEST_F(Visualizacao, PrintoutLeavesTheStatusLineEmptyAndTheTextUnchanged) {
  const QString texto = QStringLiteral("  Erro - um\n  Aviso - dois");
  v.RichEdit1->setPlainText(texto);
  v.RvSystem1Print();
  EXPECT_TRUE(v.StaticText1->text().isEmpty());
  EXPECT_EQ(v.RichEdit1->toPlainText(), texto);
}

TEST_F(Visualizacao, PrinterGetsTheReportsOwnPageTextJobTitleAndLandscape) {
  QTemporaryDir pasta;
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setOutputFormat(QPrinter::PdfFormat);
  impressora.setOutputFileName(pasta.filePath(QStringLiteral("spool.pdf")));
  v.RvSystem1.printer = &impressora;
  v.RvSystem1.allowSetup = false;
  v.RvSystem1.defaultDestination = ReportDestination::Printer;
  v.RichEdit1->setPlainText(QStringLiteral("  Erro - Lacre não informado"));
  v.btImprimirClick();
  EXPECT_EQ(v.RvSystem1.statusShown(),
            (QStringList{QStringLiteral("Gerando página 1"), QStringLiteral("Imprimindo  página 1")}));
  EXPECT_EQ(impressora.docName(), QStringLiteral("VOKe - Impressão"));
  EXPECT_EQ(impressora.pageLayout().orientation(), QPageLayout::Landscape);
}

} // namespace

namespace {
TEST_F(Visualizacao, PreviewSavesThePrintoutAsPdf) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath(QStringLiteral("relatorio.pdf"));
  ScriptedDialogs d;
  d.file(arquivo);
  v.RichEdit1->setPlainText(QStringLiteral("  Erro - Lacre não informado\n  Aviso - Versão do software básico"));
  bool acionou = false;
  QString titulo, trabalho;
  // First the output choice, the preview proposed; then the preview itself.
  aoAbrirModal<ReportSetupDialog>([&](ReportSetupDialog &s) {
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Opções de saída"));
    EXPECT_TRUE(s.rbPreview->isChecked());
    aoAbrirModal<QPrintPreviewDialog>([&](QPrintPreviewDialog &preview) {
      titulo = preview.windowTitle();
      trabalho = preview.printer()->docName();
      if (QAction *pdf = preview.findChild<QAction *>(QStringLiteral("RvRenderPDF1"))) {
        pdf->trigger();
        acionou = true;
      }
    });
    s.btOK->click();
  });
  v.btImprimirClick();
  ASSERT_TRUE(acionou);
  EXPECT_EQ(titulo, QStringLiteral("Pré-visualização"));
  EXPECT_EQ(trabalho, QStringLiteral("VOKe - Impressão"));
  EXPECT_EQ(v.RvSystem1.statusShown(), QStringList{QStringLiteral("Gerando página 1")});
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString texto = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(texto.contains(QStringLiteral("Erro - Lacre não informado"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("Aviso - Versão do software básico")));
}
} // namespace
