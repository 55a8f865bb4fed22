#pragma once
// The printer and the print preview for a PageDocument.
#include "PageCanvas.h"

#include <QString>
#include <functional>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

// Prints every page on `printer` (already set up), as one job; `page` is
// told each page number before the page goes out.
bool printDocument(const PageDocument &doc, QPrinter &printer, QString *error = nullptr,
                   const std::function<void(int)> &page = nullptr);
// One job on the default printer; false with a message when there is none.
bool printOnDefaultPrinter(const PageDocument &doc, const QString &jobName, QString *error = nullptr);

struct PreviewOptions {
  QString title = QStringLiteral("Pré-visualização");
  double zoom = 1.25;
  bool maximized = true;
};
// The preview window for `doc` (not yet shown); from it the user prints or
// saves. The caller owns it and its printer.
QPrintPreviewDialog *createPreview(const PageDocument &doc, QPrinter *printer, QWidget *parent,
                                   const PreviewOptions &opt = {});
// Creates, shows modally and frees the preview; returns the dialog result.
int showPreview(const PageDocument &doc, QWidget *parent, const PreviewOptions &opt = {});
