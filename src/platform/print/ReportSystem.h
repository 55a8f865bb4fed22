#pragma once
// The report runner of the page canvas: a report's print event draws its
// pages; running it first offers the output choice ("Opções de saída":
// preview, printer or file), shows the page being made or printed in a
// "Status" window, and sends the pages to the preview, the printer or a PDF
// file. Each report sets its own titles and texts.
#include "PageCanvas.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPrintPreviewDialog;
class QPrinter;
class QPushButton;
class QRadioButton;

enum class ReportDestination { Preview, Printer, File };

struct ReportSettings {
  QString setupTitle = QStringLiteral("Opções de saída");
  QString statusTitle = QStringLiteral("Status");
  QString previewTitle = QStringLiteral("Pré-visualização");
  // Page texts of the status window; %p stands for the page number.
  QString statusFileText = QStringLiteral("Gerando página %p");
  QString statusPrinterText = QStringLiteral("Imprimindo página %p");
  QString jobTitle = QStringLiteral("Relatório"); // print job and PDF title
  double previewZoom = 1.25;
  bool previewMaximized = true;
  bool allowSaveFromPreview = true;
  QString saveFolder; // where the preview proposes its PDF
  QString saveName = QStringLiteral("Relatorio.pdf");
};

// The set-up dialog: where the pages go.
class ReportSetupDialog : public QDialog {
  Q_OBJECT
 public:
  ReportSetupDialog(const ReportSettings &settings, ReportDestination destination, const QString &fileName,
                    QWidget *parent = nullptr);

  ReportDestination destination() const;
  QString fileName() const;

  QRadioButton *rbPreview;
  QRadioButton *rbPrinter;
  QRadioButton *rbFile;
  QLabel *lbPrinter;
  QLineEdit *edFile;
  QPushButton *btFile;
  QPushButton *btOK;
  QPushButton *btCancel;

  void done(int r) override;

 private:
  QString saveFolder_;
};

class ReportSystem {
 public:
  ReportSettings settings;
  ReportDestination defaultDestination = ReportDestination::Preview;
  bool allowSetup = true; // the set-up dialog is shown before the report runs
  QString outputFileName; // the PDF of the file destination
  QPageSize pageSize = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  // The print event: draws every page on the document it is given.
  std::function<void(PageDocument &)> onPrint;
  // The printer of the printer destination, already set up (not owned);
  // null: the default printer.
  QPrinter *printer = nullptr;

  // Runs the report; false when the user cancelled the set-up or the output
  // failed (its message already shown).
  bool Execute(QWidget *parent = nullptr);

  // The document the last run drew, and the status texts it showed.
  const PageDocument &document() const { return doc_; }
  const QStringList &statusShown() const { return statusShown_; }

  // `text` with %p replaced by the page number.
  static QString pageText(const QString &text, int page);

 private:
  void showStatus(const QString &text, int page);
  void closeStatus();
  bool preview(QWidget *parent);
  PageDocument doc_;
  QStringList statusShown_;
  QDialog *status_ = nullptr;
  QLabel *statusText_ = nullptr;
};
