#include "platform/print/PageCanvas.h"
#include "platform/print/PrintTargets.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
QString run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
  return QString::fromUtf8(p.readAllStandardOutput());
}

constexpr double kPtPerCm = 72.0 / 2.54;

PageDocument sample() {
  PageDocument doc;
  doc.PrintString(3, 2, QStringLiteral("Posição"), QStringLiteral("Arial"), 10, Qt::black, false);
  doc.PrintString(5, 2, QStringLiteral("TERMO DE RESPONSABILIDADE"), QStringLiteral("Courier New"), 10, Qt::red, true);
  doc.PrintString(7, 2, QStringLiteral("Inscrição Estadual"), QStringLiteral("Arial Narrow"), 9, Qt::blue, false);
  doc.drawRect(1, 1, 19, 27.7);
  doc.newPage();
  doc.PrintString(1.8, 1, QStringLiteral("Segunda página"), QStringLiteral("Courier New"), 8, Qt::black, true);
  return doc;
}
} // namespace

TEST(PageCanvas, PdfHasSearchableTextEmbeddedFontsAndPositionsInCentimetres) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
  QString error;
  ASSERT_TRUE(savePdf(sample(), pdf, QStringLiteral("Teste"), &error)) << error.toStdString();

  const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Posição"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("TERMO DE RESPONSABILIDADE")));
  EXPECT_TRUE(text.contains(QStringLiteral("Inscrição Estadual")));
  EXPECT_TRUE(text.contains(QStringLiteral("Segunda página")));

  // Every font embedded (emb) with a Unicode map (uni), and the Windows
  // names drawn with their Liberation twins.
  const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
  const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_GE(rows.size(), 3) << fonts.toStdString();
  for (const QString &row : rows) {
    const QStringList cols = row.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_GE(cols.size(), 7) << row.toStdString();
    // name type [subtype] encoding emb sub uni object ID: emb/sub/uni are the
    // three yes/no columns before the object number.
    const int n = int(cols.size());
    EXPECT_EQ(cols[n - 5], QStringLiteral("yes")) << row.toStdString();
    EXPECT_EQ(cols[n - 3], QStringLiteral("yes")) << row.toStdString();
  }
  EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("(?m)^LiberationSans\\s")))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationMono-Bold")));
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSansNarrow")));

  const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">Posição</word>"));
  const auto m = word.match(bbox);
  ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
  EXPECT_NEAR(m.captured(1).toDouble(), 2 * kPtPerCm, 1.0);
  // y = 3 cm is the baseline: inside the word's box, near its bottom.
  const double baseline = 3 * kPtPerCm;
  EXPECT_LT(m.captured(2).toDouble(), baseline);
  EXPECT_GT(m.captured(4).toDouble(), baseline);
  EXPECT_LT(m.captured(4).toDouble() - baseline, 4.0);

  const QString info = run(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();
}

TEST(PageCanvas, PageSizeFollowsOrientation) {
  PageDocument portrait;
  EXPECT_NEAR(portrait.pageWidth(), 21.0, 0.01);
  EXPECT_NEAR(portrait.pageHeight(), 29.7, 0.01);
  PageDocument landscape(QPageSize(QPageSize::A4), QPageLayout::Landscape);
  EXPECT_NEAR(landscape.pageWidth(), 29.7, 0.01);
  EXPECT_NEAR(landscape.pageHeight(), 21.0, 0.01);
}

TEST(PageCanvas, FailedPdfReportsAndLeavesNoFile) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("nao/existe/doc.pdf"));
  QString error;
  EXPECT_FALSE(savePdf(sample(), pdf, QString(), &error));
  EXPECT_TRUE(error.contains(pdf)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST(PageCanvas, ImageForTheViewerHasTheDrawingInPlace) {
  PageDocument doc;
  doc.drawRect(2, 3, 1, 1, 0, Qt::black, QColor(0, 128, 255));
  QImage img(QSize(20, 10), QImage::Format_RGB32);
  img.fill(QColor(255, 0, 0));
  doc.drawImage(10, 10, 2, 0, img); // height from the proportions: 1 cm
  const double dpi = 96;
  const QImage page = renderPage(doc, 0, dpi);
  EXPECT_EQ(page.size(), QSize(qRound(21.0 / 2.54 * dpi), qRound(29.7 / 2.54 * dpi)));
  auto px = [&](double xcm, double ycm) { return page.pixelColor(int(xcm / 2.54 * dpi), int(ycm / 2.54 * dpi)); };
  EXPECT_EQ(px(2.5, 3.5), QColor(0, 128, 255));
  EXPECT_EQ(px(1.5, 3.5), QColor(Qt::white));
  EXPECT_EQ(px(11, 10.5), QColor(255, 0, 0));
  EXPECT_EQ(px(11, 11.3), QColor(Qt::white));
}

TEST(PrintTargets, PrinterAndPreviewGetEveryPage) {
  QTemporaryDir dir;
  const PageDocument doc = sample();
  // A printer printing to a file stands in for a real one.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
  QString error;
  ASSERT_TRUE(printDocument(doc, printer, &error)) << error.toStdString();
  const QString text =
      run(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("printed.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Segunda página"))) << text.toStdString();

  QPrinter previewPrinter(QPrinter::HighResolution);
  PreviewOptions opt;
  opt.title = QStringLiteral("Pré-visualização");
  std::unique_ptr<QPrintPreviewDialog> dlg(createPreview(doc, &previewPrinter, nullptr, opt));
  auto *w = dlg->findChild<QPrintPreviewWidget *>();
  ASSERT_NE(w, nullptr);
  w->updatePreview();
  EXPECT_EQ(w->pageCount(), 2);
  EXPECT_DOUBLE_EQ(w->zoomFactor(), 1.25);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Pré-visualização"));
}

TEST(PageCanvas, WindowsColourValues) {
  EXPECT_EQ(colorFromTColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(colorFromTColor(0xFF8000), QColor(0, 128, 255));
}

TEST(PrintTargets, LandscapeReachesThePrinter) {
  QTemporaryDir dir;
  PageDocument doc(QPageSize(QPageSize::A4), QPageLayout::Landscape);
  doc.PrintString(1.8, 1, QStringLiteral("Visualizador"), QStringLiteral("Courier New"), 8, Qt::black, true);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("paisagem.pdf")));
  ASSERT_TRUE(printDocument(doc, printer));
  const QString info = run(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("paisagem.pdf"))});
  EXPECT_TRUE(info.contains(QStringLiteral("842 x 595"))) << info.toStdString();
}

namespace {
// Centre of the dark pixels of an image, and how many there are.
struct Tinta {
  double x = 0, y = 0;
  int n = 0;
};
Tinta tinta(const QImage &img, const QRect &area) {
  Tinta t;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        t.x += x;
        t.y += y;
        ++t.n;
      }
  if (t.n) {
    t.x /= t.n;
    t.y /= t.n;
  }
  return t;
}
} // namespace

// A text cell placed by its top-left corner covers what lies under it when
// opaque and lets it show when not; at 2.54 cm per inch and 100 dpi one cm is
// 100 / 2.54 pixels.
TEST(PageCanvas, TextCellIsPlacedByItsTopAndPaintsItsBackground) {
  struct Caso {
    QColor fundo;
    bool cobre;
  } casos[] = {{Qt::white, true}, {QColor(), false}};
  for (const Caso &c : casos) {
    PageDocument doc;
    doc.drawRect(0, 0, doc.pageWidth(), doc.pageHeight(), 0, Qt::black, Qt::black);
    CanvasFont f;
    f.name = QStringLiteral("Courier New");
    f.size = 20;
    f.color = Qt::red;
    doc.drawTextCell(2.54, 2.54, QStringLiteral("__  __"), f, 0, c.fundo);
    const QImage img = renderPage(doc, 0, 100);
    // Inside the cell, between the glyphs (the blanks), just below its top.
    EXPECT_EQ(img.pixelColor(100 + 30, 102) == QColor(Qt::white), c.cobre) << c.cobre;
    // Above the cell's top and left of its left edge the page stays black.
    EXPECT_EQ(img.pixelColor(130, 97), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(97, 110), QColor(Qt::black));
    // The underscores sit low in the cell: red ink below the middle of a 20 pt cell.
    bool vermelho = false;
    for (int y = 110; y < 130 && !vermelho; ++y)
      vermelho = img.pixelColor(105, y).red() > 200 && img.pixelColor(105, y).green() < 80;
    EXPECT_TRUE(vermelho);
  }
}

// Turned by 45 degrees, a line of text climbs to the right of its corner as
// far as it runs; unturned it runs flat below the corner.
TEST(PageCanvas, TextCellTurnsCounterClockwiseAboutItsCorner) {
  struct Caso {
    double angulo;
  } casos[] = {{0}, {45}, {90}};
  for (const Caso &c : casos) {
    PageDocument doc;
    CanvasFont f;
    f.name = QStringLiteral("Arial");
    f.size = 20;
    f.bold = true;
    doc.drawTextCell(5.08, 10.16, QStringLiteral("SEM VALOR LEGAL"), f, c.angulo, QColor());
    const QImage img = renderPage(doc, 0, 100);
    const Tinta t = tinta(img, img.rect());
    ASSERT_GT(t.n, 0);
    const double dx = t.x - 200, dy = t.y - 400; // from the corner
    const double rad = c.angulo * M_PI / 180;
    // Along the text's direction the centre is far; across it, within the cell.
    const double along = dx * std::cos(rad) - dy * std::sin(rad);
    const double across = dx * std::sin(rad) + dy * std::cos(rad);
    EXPECT_GT(along, 100) << c.angulo;
    EXPECT_GT(across, 0) << c.angulo;
    EXPECT_LT(across, 30) << c.angulo;
  }
}
