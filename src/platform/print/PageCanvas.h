#pragma once
// A printed document drawn in centimetres from the top-left corner of the
// paper, kept as a list of drawing steps per page so that the same document
// goes to a PDF file, the printer, the print preview or an image on screen,
// and tests can read what was drawn.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>

class QPainter;
class QPaintDevice;

struct CanvasFont {
  QString name = QStringLiteral("Arial");
  double size = 10; // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  QColor color = Qt::black;
};

struct DrawStep {
  enum Kind { Text, Line, Rect, Image };
  Kind kind = Text;
  double x = 0, y = 0;   // cm; for text, x is the left end and y the baseline
  double x2 = 0, y2 = 0; // cm; line end, or rectangle/image width and height
  QString text;
  CanvasFont font;
  QColor pen = Qt::black;
  double penWidth = 0.02; // cm
  QColor fill;            // invalid: not filled; for a text cell its background
  QImage image;
  // Text only: y is the top of the text's cell rather than its baseline, the
  // text turned counter-clockwise by `angle` degrees about (x, y), and, with
  // `fill` valid, its cell (advance by ascent plus descent) painted first.
  bool fromTop = false;
  double angle = 0;
};

class PageDocument {
 public:
  explicit PageDocument(const QPageSize &size = QPageSize(QPageSize::A4),
                        QPageLayout::Orientation orientation = QPageLayout::Portrait);

  double pageWidth() const;  // cm
  double pageHeight() const; // cm
  QPageLayout layout() const;

  // Text at x = Column, y = Row (the baseline), in the given font.
  void PrintString(double row, double column, const QString &text, const QString &fontName, double fontSize,
                   const QColor &color, bool bold);
  void drawText(double x, double y, const QString &text, const CanvasFont &font);
  // Text whose cell has its top-left corner at (left, top), turned by `angle`
  // degrees counter-clockwise about that corner; the cell is painted with
  // `background` first (an invalid colour leaves it transparent).
  void drawTextCell(double left, double top, const QString &text, const CanvasFont &font, double angle = 0,
                    const QColor &background = Qt::white);
  void drawLine(double x1, double y1, double x2, double y2, double width = 0.02, const QColor &color = Qt::black);
  void drawRect(double x, double y, double w, double h, double width = 0.02, const QColor &color = Qt::black,
                const QColor &fill = QColor());
  // A width or height that is not positive follows from the image's proportions.
  void drawImage(double x, double y, double w, double h, const QImage &image);
  void newPage();
  // Called with the number of each page begun after the first (a report's
  // status window follows the pages as they are made).
  std::function<void(int page)> pageStarted;

  int pageCount() const { return int(pages_.size()); }
  const QList<DrawStep> &page(int i) const { return pages_[i]; }
  QStringList texts(int page) const;

  // Draws page `index` on a painter whose origin is the paper's top-left
  // corner, at the resolution of the painter's device.
  void render(QPainter &p, int index) const;

  // Width of a text in cm, in the given font.
  static double textWidth(const QString &text, const CanvasFont &font);

 private:
  QPageLayout layout_;
  QList<QList<DrawStep>> pages_;
};

// The font family actually used for a Windows font name: Arial, Courier New
// and Arial Narrow are drawn with their Liberation metric twins.
QString canvasFontFamily(const QString &name);
QFont canvasFont(const CanvasFont &f);

// A Windows colour value (0x00BBGGRR).
QColor colorFromTColor(int tcolor);

// Targets. Each returns false and a Portuguese message in `error` on failure.
// The PDF is written whole to a temporary file and renamed; fonts embedded.
bool savePdf(const PageDocument &doc, const QString &fileName, const QString &title, QString *error = nullptr);
// Renders one page as an image (white paper) for the on-screen viewer.
QImage renderPage(const PageDocument &doc, int page, double dpi = 96);
// The printer's name the program prints on by default (empty when none).
QString defaultPrinterName();
