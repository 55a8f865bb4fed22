#include "PrintTargets.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// The document's centimetres start at the paper's corner. Size and
// orientation are set one by one: a real printer refuses a whole layout
// whose margins are below its own.
void preparePrinter(QPrinter &printer, const PageDocument &doc) {
  printer.setFullPage(true);
  printer.setPageSize(doc.layout().pageSize());
  printer.setPageOrientation(doc.layout().orientation());
}
} // namespace

bool printDocument(const PageDocument &doc, QPrinter &printer, QString *error, const std::function<void(int)> &page) {
  preparePrinter(printer, doc);
  QPainter p;
  if (!p.begin(&printer)) {
    if (error)
      *error = QStringLiteral("Não foi possível iniciar a impressão em %1").arg(printer.printerName());
    return false;
  }
  for (int i = 0; i < doc.pageCount(); ++i) {
    if (page)
      page(i + 1);
    if (i > 0)
      printer.newPage();
    doc.render(p, i);
  }
  return p.end();
}

bool printOnDefaultPrinter(const PageDocument &doc, const QString &jobName, QString *error) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    if (error)
      *error = QStringLiteral("Nenhuma impressora padrão está definida!");
    return false;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(jobName);
  return printDocument(doc, printer, error);
}

QPrintPreviewDialog *createPreview(const PageDocument &doc, QPrinter *printer, QWidget *parent,
                                   const PreviewOptions &opt) {
  preparePrinter(*printer, doc);
  auto *dlg = new QPrintPreviewDialog(printer, parent);
  dlg->setWindowTitle(opt.title);
  QObject::connect(dlg, &QPrintPreviewDialog::paintRequested, dlg, [doc](QPrinter *pr) {
    QPainter p(pr);
    for (int i = 0; i < doc.pageCount(); ++i) {
      if (i > 0)
        pr->newPage();
      doc.render(p, i);
    }
  });
  if (auto *w = dlg->findChild<QPrintPreviewWidget *>())
    w->setZoomFactor(opt.zoom);
  if (opt.maximized)
    dlg->setWindowState(Qt::WindowMaximized);
  return dlg;
}

int showPreview(const PageDocument &doc, QWidget *parent, const PreviewOptions &opt) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog *dlg = createPreview(doc, &printer, parent, opt);
  const int r = dlg->exec();
  delete dlg;
  return r;
}
