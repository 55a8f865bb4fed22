// The report runner: the output choice, the status window's page texts and
// the outputs, as a report's own settings give them.
#include "platform/print/ReportSystem.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/Modal.h"

#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A report of three pages, one line each.
ReportSystem relatorio(int *chamadas) {
  // The report sets only a status text with %p and a job title, with no printer and no
  // destination. Each test adds those itself, so one three-page body serves the file, printer and
  // preview runs.
  ReportSystem r;
  r.settings.statusFileText = QStringLiteral("Gerando página %p");
  r.settings.jobTitle = QStringLiteral("VOKe - Impressão");
  // The body counts its runs through the caller's counter. The file test then expects one run, and
  // the cancelled setup expects none.
  r.onPrint = [chamadas](PageDocument &doc) {
    ++*chamadas;
    // newPage is called only before pages 2 and 3, because the document already starts on a page;
    // the loop gives three pages, not four.
    for (int i = 1; i <= 3; ++i) {
      if (i > 1)
        doc.newPage();
      doc.PrintString(2, 1, QStringLiteral("Linha da página %1").arg(i), QStringLiteral("Courier New"), 10, Qt::black,
                      false);
    }
  };
  return r;
}
} // namespace

// Each case is a template, a page number and the text expected. %p becomes the number, so "Gerando
// página %p" at 12 gives "Gerando página 12"; a template without %p, such as "Sem número" at page
// 2, comes back unchanged.
TEST(ReportSystem, PageTextsNameThePage) {
  const struct {
    const char *text;
    int page;
    const char *shown;
  } cases[] = {{"Imprimindo  página %p", 3, "Imprimindo  página 3"},
               {"Gerando página %p", 12, "Gerando página 12"},
               {"Generando página %p", 1, "Generando página 1"},
               {"Sem número", 2, "Sem número"}};
  for (const auto &c : cases)
    EXPECT_EQ(ReportSystem::pageText(QString::fromUtf8(c.text), c.page), QString::fromUtf8(c.shown));
}

TEST(ReportSystem, FileOutputWithoutSetupFollowsThePagesAndTitlesThePdf) {
  QTemporaryDir dir;
  int chamadas = 0;
  ReportSystem r = relatorio(&chamadas);
  // With setup turned off, no window asks for the output, so defaultDestination alone decides
  // where the report goes.
  r.allowSetup = false;
  r.defaultDestination = ReportDestination::File;
  r.outputFileName = dir.filePath(QStringLiteral("r.pdf"));
  ASSERT_TRUE(r.Execute());
  EXPECT_EQ(chamadas, 1);
  // There is one status text per page, in page order, each made from statusFileText by the same %p
  // substitution.
  EXPECT_EQ(r.statusShown(), (QStringList{QStringLiteral("Gerando página 1"), QStringLiteral("Gerando página 2"),
                                          QStringLiteral("Gerando página 3")}));
  QProcess info;
  // pdfinfo runs as an outside program, so it must be on the path; the test waits up to 30 s for
  // it and fails if it does not finish.
  info.start(QStringLiteral("pdfinfo"), {r.outputFileName});
  ASSERT_TRUE(info.waitForFinished(30000));
  const QString saida = QString::fromUtf8(info.readAllStandardOutput());
  // The pattern accepts whatever spacing pdfinfo puts between "Pages:" and the count.
  EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Pages:\\s+3")))) << saida.toStdString();
  EXPECT_TRUE(saida.contains(QStringLiteral("VOKe - Impressão"))) << saida.toStdString();
}

TEST(ReportSystem, PrinterOutputShowsThePrinterTextPerPageAndNamesTheJob) {
  QTemporaryDir dir;
  int chamadas = 0;
  ReportSystem r = relatorio(&chamadas);
  // The template keeps its two spaces before "página", and the expected texts below match it
  // character for character.
  r.settings.statusPrinterText = QStringLiteral("Imprimindo  página %p");
  // A printer writing to a file stands for the spooler.
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setOutputFormat(QPrinter::PdfFormat);
  impressora.setOutputFileName(dir.filePath(QStringLiteral("spool.pdf")));
  r.printer = &impressora;
  r.allowSetup = false;
  r.defaultDestination = ReportDestination::Printer;
  ASSERT_TRUE(r.Execute());
  // mid(3) skips the first three status entries, which are not checked here. The rest must be
  // exactly the printer texts for pages 1 to 3.
  EXPECT_EQ(r.statusShown().mid(3),
            (QStringList{QStringLiteral("Imprimindo  página 1"), QStringLiteral("Imprimindo  página 2"),
                         QStringLiteral("Imprimindo  página 3")}));
  // The report's jobTitle becomes the printer's document name, which a spooler would show for the
  // job.
  EXPECT_EQ(impressora.docName(), QStringLiteral("VOKe - Impressão"));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {impressora.outputFileName()});
  ASSERT_TRUE(info.waitForFinished(30000));
  EXPECT_TRUE(
      QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
}

TEST(ReportSystem, PrintingFromThePreviewGoesToTheReportsPrinter) {
  QTemporaryDir dir;
  int chamadas = 0;
  ReportSystem r = relatorio(&chamadas);
  r.orientation = QPageLayout::Landscape;
  QPrinter impressora(QPrinter::HighResolution);
  impressora.setOutputFormat(QPrinter::PdfFormat);
  impressora.setOutputFileName(dir.filePath(QStringLiteral("spool.pdf")));
  r.printer = &impressora;
  // The handler runs on the setup window when it opens as a modal. It picks preview and confirms,
  // so Execute goes on to the preview.
  aoAbrirModal<ReportSetupDialog>([](ReportSetupDialog &s) {
    s.rbPreview->setChecked(true);
    s.btOK->click();
  });
  bool impresso = false;
  // An ASSERT inside this lambda returns only from the lambda. If the widget is missing, impresso
  // stays false and the check at 115 fails instead.
  aoAbrirModal<QPrintPreviewDialog>([&](QPrintPreviewDialog &dlg) {
    auto *w = dlg.findChild<QPrintPreviewWidget *>();
    ASSERT_NE(w, nullptr);
    w->print(); // what the window's print button does once the printer is confirmed
    impresso = true;
  });
  ASSERT_TRUE(r.Execute());
  ASSERT_TRUE(impresso);
  EXPECT_EQ(impressora.docName(), QStringLiteral("VOKe - Impressão"));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {impressora.outputFileName()});
  ASSERT_TRUE(info.waitForFinished(30000));
  const QString saida = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Pages:\\s+3")))) << saida.toStdString();
  // The page size reads wider than tall, which shows that the landscape orientation set at 98
  // reached the printed pages.
  EXPECT_TRUE(saida.contains(QStringLiteral("842 x 595"))) << saida.toStdString();
  EXPECT_TRUE(saida.contains(QStringLiteral("VOKe - Impressão"))) << saida.toStdString();
}

TEST(ReportSystem, SetupCancelledRunsNothingAndAFileNeedsAName) {
  ScriptedDialogs dialogs;
  int chamadas = 0;
  ReportSystem r = relatorio(&chamadas);
  r.settings.setupTitle = QStringLiteral("Opções de saída");
  QStringList vistos;
  aoAbrirModal<ReportSetupDialog>([&](ReportSetupDialog &s) {
    vistos << s.windowTitle();
    s.rbFile->setChecked(true);
    s.edFile->clear();
    // The empty name is refused before the window closes, so the visibility read next is still
    // "aberta".
    s.btOK->click(); // no file name: refused, the window stays
    vistos << (s.isVisible() ? QStringLiteral("aberta") : QStringLiteral("fechada"));
    s.btCancel->click();
  });
  EXPECT_FALSE(r.Execute());
  EXPECT_EQ(vistos, (QStringList{QStringLiteral("Opções de saída"), QStringLiteral("aberta")}));
  // ScriptedDialogs captures the message instead of showing it, so the refusal text can be
  // compared.
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Informe o nome do arquivo de saída!")});
  EXPECT_EQ(chamadas, 0);
  // Cancelling before any output leaves no page texts and no calls to the body.
  EXPECT_TRUE(r.statusShown().isEmpty());
}
