#include "PageCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace {
constexpr double kCmPerInch = 2.54;
} // namespace

QString canvasFontFamily(const QString &name) {
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("arial"))
    return QStringLiteral("Liberation Sans");
  if (n == QLatin1String("arial narrow"))
    return QStringLiteral("Liberation Sans Narrow");
  if (n == QLatin1String("courier new") || n == QLatin1String("courier"))
    return QStringLiteral("Liberation Mono");
  if (n == QLatin1String("times new roman"))
    return QStringLiteral("Liberation Serif");
  return name;
}

QFont canvasFont(const CanvasFont &f) {
  QFont font(canvasFontFamily(f.name));
  font.setPointSizeF(f.size > 0 ? f.size : 10);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  return font;
}

QColor colorFromTColor(int tcolor) { return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF); }

PageDocument::PageDocument(const QPageSize &size, QPageLayout::Orientation orientation)
    : layout_(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter) {
  pages_.append(QList<DrawStep>());
}

QPageLayout PageDocument::layout() const { return layout_; }

double PageDocument::pageWidth() const { return layout_.fullRect(QPageLayout::Millimeter).width() / 10.0; }

double PageDocument::pageHeight() const { return layout_.fullRect(QPageLayout::Millimeter).height() / 10.0; }

void PageDocument::PrintString(double row, double column, const QString &text, const QString &fontName, double fontSize,
                               const QColor &color, bool bold) {
  CanvasFont f;
  f.name = fontName;
  f.size = fontSize;
  f.color = color;
  f.bold = bold;
  drawText(column, row, text, f);
}

void PageDocument::drawText(double x, double y, const QString &text, const CanvasFont &font) {
  DrawStep s;
  s.kind = DrawStep::Text;
  s.x = x;
  s.y = y;
  s.text = text;
  s.font = font;
  pages_.last().append(s);
}

void PageDocument::drawTextCell(double left, double top, const QString &text, const CanvasFont &font, double angle,
                                const QColor &background) {
  DrawStep s;
  s.kind = DrawStep::Text;
  s.x = left;
  s.y = top;
  s.text = text;
  s.font = font;
  s.fromTop = true;
  s.angle = angle;
  s.fill = background;
  pages_.last().append(s);
}

void PageDocument::drawLine(double x1, double y1, double x2, double y2, double width, const QColor &color) {
  DrawStep s;
  s.kind = DrawStep::Line;
  s.x = x1;
  s.y = y1;
  s.x2 = x2;
  s.y2 = y2;
  s.penWidth = width;
  s.pen = color;
  pages_.last().append(s);
}

void PageDocument::drawRect(double x, double y, double w, double h, double width, const QColor &color,
                            const QColor &fill) {
  DrawStep s;
  s.kind = DrawStep::Rect;
  s.x = x;
  s.y = y;
  s.x2 = w;
  s.y2 = h;
  s.penWidth = width;
  s.pen = color;
  s.fill = fill;
  pages_.last().append(s);
}

void PageDocument::drawImage(double x, double y, double w, double h, const QImage &image) {
  if (image.isNull())
    return;
  if (w <= 0 && h <= 0) {
    // The image's own size at its resolution (96 dpi when it has none).
    const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96;
    const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96;
    w = image.width() / dpiX * kCmPerInch;
    h = image.height() / dpiY * kCmPerInch;
  } else if (w <= 0) {
    w = h * image.width() / image.height();
  } else if (h <= 0) {
    h = w * image.height() / image.width();
  }
  DrawStep s;
  s.kind = DrawStep::Image;
  s.x = x;
  s.y = y;
  s.x2 = w;
  s.y2 = h;
  s.image = image;
  pages_.last().append(s);
}

void PageDocument::newPage() {
  pages_.append(QList<DrawStep>());
  if (pageStarted)
    pageStarted(int(pages_.size()));
}

QStringList PageDocument::texts(int page) const {
  QStringList out;
  for (const DrawStep &s : pages_.value(page))
    if (s.kind == DrawStep::Text)
      out << s.text;
  return out;
}

void PageDocument::render(QPainter &p, int index) const {
  if (index < 0 || index >= pages_.size())
    return;
  const double kx = p.device()->logicalDpiX() / kCmPerInch;
  const double ky = p.device()->logicalDpiY() / kCmPerInch;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const DrawStep &s : pages_[index]) {
    switch (s.kind) {
    case DrawStep::Text: {
      const QFont font = canvasFont(s.font);
      p.setFont(font);
      const QFontMetricsF fm(font, p.device());
      p.save();
      p.translate(s.x * kx, s.y * ky);
      if (s.angle != 0)
        p.rotate(-s.angle); // counter-clockwise on paper, whose y grows downwards
      const double baseline = s.fromTop ? fm.ascent() : 0;
      if (s.fill.isValid())
        p.fillRect(QRectF(0, baseline - fm.ascent(), fm.horizontalAdvance(s.text), fm.ascent() + fm.descent()), s.fill);
      p.setPen(s.font.color);
      p.drawText(QPointF(0, baseline), s.text);
      p.restore();
      break;
    }
    case DrawStep::Line:
      p.setPen(QPen(s.pen, qMax(1.0, s.penWidth * kx)));
      p.drawLine(QPointF(s.x * kx, s.y * ky), QPointF(s.x2 * kx, s.y2 * ky));
      break;
    case DrawStep::Rect:
      p.setPen(s.penWidth > 0 ? QPen(s.pen, qMax(1.0, s.penWidth * kx)) : QPen(Qt::NoPen));
      p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
      p.drawRect(QRectF(s.x * kx, s.y * ky, s.x2 * kx, s.y2 * ky));
      break;
    case DrawStep::Image:
      p.drawImage(QRectF(s.x * kx, s.y * ky, s.x2 * kx, s.y2 * ky), s.image);
      break;
    }
  }
  p.restore();
}

double PageDocument::textWidth(const QString &text, const CanvasFont &font) {
  static QImage device = [] {
    QImage img(1, 1, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(1200 / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(1200 / 0.0254 + 0.5));
    return img;
  }();
  const QFontMetricsF fm(canvasFont(font), &device);
  return fm.horizontalAdvance(text) / device.logicalDpiX() * kCmPerInch;
}

bool savePdf(const PageDocument &doc, const QString &fileName, const QString &title, QString *error) {
  QSaveFile file(fileName);
  auto fail = [&](const QString &why) {
    if (error)
      *error = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, why);
    file.cancelWriting();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly))
    return fail(file.errorString());
  {
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("VOKe"));
    if (!writer.setPageLayout(doc.layout()))
      return fail(QStringLiteral("página inválida"));
    QPainter p;
    if (!p.begin(&writer))
      return fail(QStringLiteral("falha ao iniciar o PDF"));
    for (int i = 0; i < doc.pageCount(); ++i) {
      if (i > 0)
        writer.newPage();
      doc.render(p, i);
    }
    p.end();
  }
  if (!file.commit())
    return fail(file.errorString());
  return true;
}

QImage renderPage(const PageDocument &doc, int page, double dpi) {
  const QSize size(qRound(doc.pageWidth() / kCmPerInch * dpi), qRound(doc.pageHeight() / kCmPerInch * dpi));
  QImage img(size, QImage::Format_RGB32);
  img.setDotsPerMeterX(qRound(dpi / 0.0254));
  img.setDotsPerMeterY(qRound(dpi / 0.0254));
  img.fill(Qt::white);
  QPainter p(&img);
  doc.render(p, page);
  return img;
}

QString defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }
