#include "PrintTargets.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

bool printDocument(const PageDocument &doc, QPrinter &printer, QString *error) {
  printer.setFullPage(true); // the document's centimetres start at the paper's corner
  printer.setPageLayout(doc.layout());
  QPainter p;
  if (!p.begin(&printer)) {
    if (error)
      *error = QStringLiteral("Não foi possível iniciar a impressão em %1").arg(printer.printerName());
    return false;
  }
  for (int i = 0; i < doc.pageCount(); ++i) {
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
  printer->setFullPage(true);
  printer->setPageLayout(doc.layout());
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
