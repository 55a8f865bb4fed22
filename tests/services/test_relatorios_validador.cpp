// The validator's printouts: the findings and the act table through the
// preview to a PDF, page by page; the sending's notification on a printer.
#include "validador_fixture.h"

#include "core/uDataModulo.h"
#include "platform/print/PrintTargets.h"
#include "platform/print/ReportSystem.h"
#include "platform/ui/Clock.h"

#include <QAction>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTextEdit>

using namespace arquivos;

namespace {

// Extracts the text of one page of a PDF with pdftotext, keeping the layout and writing to
// standard output ("-"), which is read back; when the tool cannot start, the result is empty, so
// every contains check built on it fails.
QString PaginaDoPdf(const QString &arquivo, int pagina) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(pagina),
                                        QStringLiteral("-l"), QString::number(pagina), arquivo, QStringLiteral("-")});
  // Waits at most 20 seconds; whatever output was produced by then is what is returned.
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Validator fixture plus a fixed clock, so every "Emissão" stamp the reports draw reads
// 13/03/2026-10:05:09, and two flags captured from the print preview when it opens.
class RelatoriosTest : public ValidadorTest {
 protected:
  void SetUp() override {
    ValidadorTest::SetUp();
    // Installed after the base SetUp and before any print, so the emission stamp uses the fixed
    // time.
    Clock::setInstance(&relogio);
  }
  void TearDown() override {
    // Cleared before the base TearDown, so nothing reads the clock after this fixture has gone.
    Clock::setInstance(nullptr);
    ValidadorTest::TearDown();
  }
  // Runs a report action into the preview and saves the PDF from there.
  void ImprimeParaPdf(QAction *item, const QString &arquivo) {
    // Sets arquivo as the answer to the file prompt raised by the preview's PDF action, so the
    // export goes to that path without anyone choosing it.
    dlg.file(arquivo);
    bool salvo = false;
    // The hook runs when the preview opens modally. It records whether the preview is maximized
    // and in landscape, then triggers the PDF export action found by its object name; without that
    // action salvo stays false and the last assertion fails.
    aoAbrirModal<QPrintPreviewDialog>([&](QPrintPreviewDialog &preview) {
      previewMaximizado = preview.windowState() & Qt::WindowMaximized;
      previewPaisagem = preview.printer()->pageLayout().orientation() == QPageLayout::Landscape;
      if (QAction *pdf = preview.findChild<QAction *>(QStringLiteral("RvRenderPDF1"))) {
        pdf->trigger();
        salvo = true;
      }
    });
    // A disabled action would not run, so its state is asserted before it is triggered.
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_TRUE(salvo);
  }
  // Every text of a page lies inside the paper, the ruler's width included.
  void DentroDaPagina(const PageDocument &doc) {
    // For each draw step, the right edge is measured in the step's own font, and the bottom keeps
    // 1.5 clear of the page height.
    for (int p = 0; p < doc.pageCount(); ++p)
      for (const DrawStep &s : doc.page(p)) {
        // Trailing blanks are padding: only what is drawn counts.
        QString visivel = s.text;
        while (visivel.endsWith(u' '))
          visivel.chop(1);
        EXPECT_LE(s.x + PageDocument::textWidth(visivel, s.font), doc.pageWidth()) << p << " " << s.text.toStdString();
        EXPECT_LE(s.y, doc.pageHeight() - 1.5) << p << " " << s.text.toStdString();
      }
  }

  // The time the reports print as their emission stamp.
  FixedClock relogio{QDateTime(QDate(2026, 3, 13), QTime(10, 5, 9))};
  // Set by ImprimeParaPdf from the preview's window state and its printer's orientation.
  bool previewMaximizado = false, previewPaisagem = false;
};

// Forty S2 records between S1 and S9 give more findings than one page holds, so the header is
// checked on every page.
TEST_F(RelatoriosTest, InconsistenciasEmDuasPaginasComOCabecalhoRepetido) {
  QList<QByteArray> linhas{S1()};
  for (int i = 0; i < 40; ++i)
    linhas << S2("FT01000090" + QByteArray::number(i).rightJustified(2, '0')).em(29, 14, "00000000000000");
  linhas << S9();
  QByteArray bytes;
  for (const QByteArray &l : linhas)
    bytes += l + "\r\n";
  Abre(0, Grava(QStringLiteral("erros.txt"), bytes));
  // Nothing to print before the scan.
  EXPECT_FALSE(form->ImprimirInconsistencias->isEnabled());
  EXPECT_FALSE(form->ImprimirAsInconsistencias->isEnabled());
  form->btValidar->click();
  // The findings the scan produced; each record becomes one printed row.
  ClientDataSet *t = form->cdsInconsistencias;
  const int achados = t->RecordCount();
  ASSERT_GE(achados, 40);
  // The cursor is moved off the first row, so the check after printing shows that the report puts
  // it back where it was.
  t->setRecNo(5);
  const QString arquivo = pasta.filePath(QStringLiteral("inconsistencias.pdf"));
  ImprimeParaPdf(form->ImprimirInconsistencias, arquivo);
  EXPECT_TRUE(previewMaximizado);
  EXPECT_TRUE(previewPaisagem);
  EXPECT_EQ(t->RecNo(), 5);

  const PageDocument &doc = form->RvSystem1.document();
  // 33 rows per page, rounded up: for example, 42 findings give (42 + 32) / 33 = 2 pages.
  ASSERT_EQ(doc.pageCount(), (achados + 32) / 33);
  DentroDaPagina(doc);
  for (int p = 0; p < doc.pageCount(); ++p) {
    const QStringList textos = doc.texts(p);
    EXPECT_EQ(textos.value(0), QStringLiteral("CNPJ: 12.345678/0001-95 - FISCALTEC INDUSTRIA DE EQUIPAMENTOS LTDA"));
    EXPECT_TRUE(textos.value(1).startsWith(QStringLiteral("Demonstrativo das inconsistências do ") +
                                           form->windowTitle() + QStringLiteral(" - Página: %1 ").arg(p + 1)));
    EXPECT_EQ(textos.value(1).size(), 245);
    EXPECT_EQ(textos.value(3), QStringLiteral("Emissão: 13/03/2026-10:05:09"));
    // Every line at 3 cm, the rows from 8 line heights below the top.
    for (const DrawStep &s : doc.page(p))
      EXPECT_DOUBLE_EQ(s.x, 3);
    EXPECT_DOUBLE_EQ(doc.page(p).value(7).y, 3);
    // The next line would fall within 2 cm of the end: none is below it.
    EXPECT_LE(doc.page(p).last().y, doc.pageHeight() - 2 + 0.25 + 1e-9);
  }
  // One row as it lines up under the titles.
  const QStringList primeira = doc.texts(0);
  // In the titles "Erro/Aviso|Tipo Reg|", the first bar sits at 10 and the next bar after 11 sits
  // at 19. The data row below must put its bars in the same places.
  EXPECT_EQ(primeira.value(5).indexOf(u'|', 11), 19);
  // The table's first record is the first row on page one, whose message is matched below.
  t->First();
  const QString linha = primeira.value(7);
  EXPECT_TRUE(linha.startsWith(QStringLiteral("Erro      |   S2   |    2   |   29   |   14   | 00000000000000"))) << linha.toStdString();
  // The message column starts exactly under the "| Descrição" title.
  EXPECT_EQ(linha.indexOf(QStringLiteral("| ") + t->FieldByName(QStringLiteral("MENSAGEM"))->AsString()),
            primeira.value(5).indexOf(QStringLiteral("| Descrição")));

  // The PDF itself: the header again on page 2.
  const QString pagina2 = PaginaDoPdf(arquivo, 2);
  EXPECT_TRUE(pagina2.contains(QStringLiteral("Demonstrativo das inconsistências do "))) << pagina2.toStdString();
  EXPECT_TRUE(pagina2.contains(QStringLiteral("Página: 2")));
  EXPECT_TRUE(PaginaDoPdf(arquivo, 1).contains(QStringLiteral("Erro/Aviso|Tipo Reg|")));

  // The grid's own item draws the same report.
  dlg.file(QString());
  aoAbrirModal<QPrintPreviewDialog>([](QPrintPreviewDialog &preview) { preview.reject(); });
  form->ImprimirAsInconsistencias->trigger();
  // The page count matches even though the preview was rejected, so the document is fully built
  // before the preview shows.
  EXPECT_EQ(form->RvSystem1.document().pageCount(), doc.pageCount());
}

// The act table's print action stays off until the table file exists; forty acts then spread over
// at least two pages.
TEST_F(RelatoriosTest, TabelaCNIEEHabilitadaPeloArquivoEDesenhadaPorPagina) {
  // Activated before the table file exists, so both print controls start disabled.
  form->FormActivate();
  EXPECT_FALSE(form->btImprimir->isEnabled());
  EXPECT_FALSE(form->ImprimirTabelaCNIEE->isEnabled());
  // Writing the table file, then activating the form again and refreshing its controls, turns the
  // print button on.
  Grava(QStringLiteral("Tabela_CNIEE.bin"), QByteArray(16, '\0'));
  // Enough acts for a second page; one without MFD.
  for (int i = 0; i < 40; ++i)
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, TP_ATO_HOMOLOGATORIO, "
                       "DS_MARCA_ECF, DS_MODELO_ECF, DS_VERSAO_SOFTWARE_BASICO, CD_FORMATO_NUM_FABRICACAO, DS_MFD, "
                       "DS_PROTECAO_MFD, QT_LACRES_EXT, CD_CNI) VALUES ('%1/2030', 'ECF-IF', 'FISCALTEC', "
                       "'MODELO MUITO LONGO DEMAIS X', '01.00', 'ZZ99999999', '%2', '%2', 3, 'ZZ%3')")
            .arg(100 + i)
            .arg(i == 0 ? QStringLiteral("NÃO POSSUI") : QStringLiteral("MFD INTERNA"))
            .arg(i, 4, 10, QLatin1Char('0')));
  // The acts inserted above have codes 100/2030 to 139/2030 and a CNI of "ZZ" plus four digits; i
  // = 0 gives "ZZ0000", and that act is the only one without MFD.
  form->FormActivate();
  form->AtualizaControles();
  EXPECT_TRUE(form->btImprimir->isEnabled());
  ClientDataSet *t = form->cdsTabCNIEE;
  const int atos = t->RecordCount();
  ASSERT_GE(atos, 40);
  // The cursor is left on the last act; printing leaves it on the first record, as checked after.
  t->Last();
  const QString arquivo = pasta.filePath(QStringLiteral("tabela.pdf"));
  ImprimeParaPdf(form->ImprimirTabelaCNIEE, arquivo);
  EXPECT_EQ(t->RecNo(), 1);

  const PageDocument &doc = form->RvSystem1.document();
  ASSERT_GE(doc.pageCount(), 2);
  DentroDaPagina(doc);
  int linhas = 0;
  for (int p = 0; p < doc.pageCount(); ++p) {
    const QStringList textos = doc.texts(p);
    EXPECT_EQ(textos.value(0), QStringLiteral("TABELA NACIONAL DE CÓDIGOS DE IDENTIFICAÇÃO DE ECF - Página: %1 - "
                                              "Emissão: 13/03/2026-10:05:09")
                                   .arg(p + 1));
    // The header at 1.5, then the next two steps at 1 and 2, on each page alike.
    EXPECT_DOUBLE_EQ(doc.page(p).value(0).x, 1.5);
    EXPECT_DOUBLE_EQ(doc.page(p).value(1).x, 1);
    EXPECT_DOUBLE_EQ(doc.page(p).value(2).x, 2);
    // The sixth draw step sits six steps of 0.22 below y 2.
    EXPECT_DOUBLE_EQ(doc.page(p).value(5).y, 2 + 6 * 0.22);
    // A data row has a bar at index 6, right after the CNI part. The titles row starting with
    // "Marca " also has one and is excluded, so the count equals the acts printed.
    for (const QString &s : textos)
      if (s.size() > 6 && s.at(6) == u'|' && !s.startsWith(QStringLiteral("Marca ")))
        ++linhas;
  }
  EXPECT_EQ(linhas, atos);
  // The acts in code order; the columns as the titles place them.
  const QStringList primeira = doc.texts(0);
  const QString titulo = primeira.value(2);
  QString zz;
  // Stops at the first page holding the row for CNI "ZZ0000", which prints it split as "ZZ", "00"
  // and "00".
  for (int p = 0; p < doc.pageCount() && zz.isEmpty(); ++p)
    for (const QString &s : doc.texts(p))
      if (s.startsWith(QStringLiteral("  ZZ  |  00  |  00  |")))
        zz = s;
  ASSERT_FALSE(zz.isEmpty());
  // The model cut to its 20 columns, the manufacturer's seal count blank, no MFD.
  EXPECT_EQ(zz, QStringLiteral("  ZZ  |  00  |  00  |ECF-IF      | FISCALTEC            | MODELO MUITO LONGO D | 01.00      "
                               "|      3       |              |  NÃO  |  NÃO  | 100/2030                  | ZZ99999999    "
                               "      "));
  // The MFD column lines up under the "| Tem" title.
  EXPECT_EQ(zz.indexOf(QStringLiteral("|  NÃO")), titulo.indexOf(QStringLiteral("| Tem")));
  // A rule of 200 dashes closes the table on its last page.
  EXPECT_EQ(doc.page(doc.pageCount() - 1).last().text, QString(200, u'-'));

  // Both pages are checked again in the exported file.
  const QString pagina1 = PaginaDoPdf(arquivo, 1);
  EXPECT_TRUE(pagina1.contains(QStringLiteral("TABELA NACIONAL DE CÓDIGOS DE IDENTIFICAÇÃO DE ECF - Página: 1")))
      << pagina1.toStdString();
  EXPECT_TRUE(PaginaDoPdf(arquivo, 2).contains(QStringLiteral("Página: 2")));
}

// The text holds a title line, a line of over 300 characters, and a rejection line.
TEST_F(RelatoriosTest, NotificacaoNaImpressoraComSeuTituloELinhasLongasPartidas) {
  EXPECT_FALSE(form->ImprimirNotificacoes->isEnabled());
  // 300 X's lie between the prefix and "FIM", so the end only reaches the page if the long line is
  // broken and continued.
  const QString longa = QStringLiteral("Linha     1      : S1") + QString(300, u'X') + QStringLiteral("FIM");
  form->RichEdit2->setPlainText(QStringLiteral("Informações inerentes ao Convênio 09/09 destinadas à QAL/QZ\n") + longa +
                                QStringLiteral("\nLinha     2 Tipo S2 ECF FT0100000123 já autorizado -> Rejeitado"));
  // The print item turns on only once there is text and the controls are refreshed.
  form->AtualizaControles();
  ASSERT_TRUE(form->ImprimirNotificacoes->isEnabled());
  // A high-resolution printer writing PDF to spool.pdf is handed to the form as the printer for
  // the sending.
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setOutputFormat(QPrinter::PdfFormat);
  const QString arquivo = pasta.filePath(QStringLiteral("spool.pdf"));
  impressora.setOutputFileName(arquivo);
  form->ImpressoraDoEnvio = &impressora;

  // No: nothing printed.
  dlg.no(QStringLiteral("Destino da impressão: "));
  // Answering No to the destination question prints nothing, so the PDF file is never created.
  form->ImprimirNotificacoes->trigger();
  // No is also the default button of that question.
  EXPECT_EQ(dlg.shown().last().defaultButton, int(mbNo));
  EXPECT_EQ(dlg.shown().last().caption, QStringLiteral("Impressão"));
  EXPECT_FALSE(QFileInfo::exists(arquivo));

  dlg.yes(QStringLiteral("Destino da impressão: "));
  // Answering Yes prints to the given printer under the title "Resultados do envio".
  form->ImprimirNotificacoes->trigger();
  EXPECT_EQ(impressora.docName(), QStringLiteral("Resultados do envio"));
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Concluído.\n\nImpressão disponível em ") + impressora.printerName());
  // The same page document the notification prints, checked for text overflowing the page.
  const PageDocument doc = form->DocumentoDaNotificacao();
  DentroDaPagina(doc);
  const QString texto = PaginaDoPdf(arquivo, 1);
  EXPECT_TRUE(texto.contains(QStringLiteral("Informações inerentes ao Convênio 09/09"))) << texto.toStdString();
  // "XXXFIM" shows that the tail of the long line was printed.
  EXPECT_TRUE(texto.contains(QStringLiteral("XXXFIM")));
  EXPECT_TRUE(texto.contains(QStringLiteral("FT0100000123 já autorizado -> Rejeitado")));
  // The form must not keep a pointer to this printer, which is destroyed when the test ends.
  form->ImpressoraDoEnvio = nullptr;
}

} // namespace
