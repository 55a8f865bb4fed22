#include "ReportSystem.h"

#include "PrintTargets.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kFiltroPdf = QStringLiteral("Arquivo PDF (*.pdf)");
}

// --- set-up dialog ---------------------------------------------------------------------------------

ReportSetupDialog::ReportSetupDialog(const ReportSettings &settings, ReportDestination destination,
                                     const QString &fileName, QWidget *parent)
    : QDialog(parent), saveFolder_(settings.saveFolder) {
  setObjectName(QStringLiteral("ReportSetup"));
  setWindowTitle(settings.setupTitle);
  auto *layout = new QVBoxLayout(this);
  auto *grade = new QGridLayout;
  auto *grupo = new QButtonGroup(this);
  rbPreview = new QRadioButton(QStringLiteral("&Visualizar"), this);
  rbPreview->setObjectName(QStringLiteral("rbPreview"));
  rbPrinter = new QRadioButton(QStringLiteral("&Impressora"), this);
  rbPrinter->setObjectName(QStringLiteral("rbPrinter"));
  rbFile = new QRadioButton(QStringLiteral("&Arquivo PDF"), this);
  rbFile->setObjectName(QStringLiteral("rbFile"));
  for (QRadioButton *b : {rbPreview, rbPrinter, rbFile})
    grupo->addButton(b);

  const QString impressora = defaultPrinterName();
  lbPrinter = new QLabel(impressora.isEmpty() ? QStringLiteral("Nenhuma impressora instalada") : impressora, this);
  lbPrinter->setObjectName(QStringLiteral("lbPrinter"));
  rbPrinter->setEnabled(!impressora.isEmpty());

  edFile = new QLineEdit(fileName, this);
  edFile->setObjectName(QStringLiteral("edFile"));
  btFile = new QPushButton(QStringLiteral("..."), this);
  btFile->setObjectName(QStringLiteral("btFile"));
  btFile->setFixedWidth(32);
  auto *arquivo = new QHBoxLayout;
  arquivo->addWidget(edFile, 1);
  arquivo->addWidget(btFile);

  grade->addWidget(new QLabel(QStringLiteral("Destino da saída:"), this), 0, 0, 1, 2);
  grade->addWidget(rbPreview, 1, 0);
  grade->addWidget(rbPrinter, 2, 0);
  grade->addWidget(lbPrinter, 2, 1);
  grade->addWidget(rbFile, 3, 0);
  grade->addLayout(arquivo, 3, 1);
  grade->setColumnStretch(1, 1);
  layout->addLayout(grade);

  auto *botoes = new QHBoxLayout;
  botoes->addStretch(1);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setAutoDefault(false);
  botoes->addWidget(btOK);
  botoes->addWidget(btCancel);
  layout->addLayout(botoes);

  QRadioButton *inicial = destination == ReportDestination::File                                ? rbFile
                          : destination == ReportDestination::Printer && rbPrinter->isEnabled() ? rbPrinter
                                                                                                : rbPreview;
  inicial->setChecked(true);
  const auto arquivoAtivo = [this] {
    edFile->setEnabled(rbFile->isChecked());
    btFile->setEnabled(rbFile->isChecked());
  };
  arquivoAtivo();
  connect(rbFile, &QRadioButton::toggled, this, arquivoAtivo);
  connect(btFile, &QPushButton::clicked, this, [this] {
    const QString nome = Dialogs::instance().SaveFileName(windowTitle(), saveFolder_, kFiltroPdf, edFile->text());
    if (!nome.isEmpty())
      edFile->setText(nome);
  });
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  RegraDoEsc::respondeAoEsc(btCancel);
  inicial->setFocus();
  resize(460, sizeHint().height());
}

ReportDestination ReportSetupDialog::destination() const {
  if (rbFile->isChecked())
    return ReportDestination::File;
  if (rbPrinter->isChecked())
    return ReportDestination::Printer;
  return ReportDestination::Preview;
}

QString ReportSetupDialog::fileName() const { return edFile->text().trimmed(); }

void ReportSetupDialog::done(int r) {
  if (r == QDialog::Accepted && destination() == ReportDestination::File && fileName().isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Informe o nome do arquivo de saída!"));
    edFile->setFocus();
    return;
  }
  QDialog::done(r);
}

// --- runner ----------------------------------------------------------------------------------------

QString ReportSystem::pageText(const QString &text, int page) {
  QString t = text;
  return t.replace(QStringLiteral("%p"), QString::number(page));
}

void ReportSystem::showStatus(const QString &text, int page) {
  const QString t = pageText(text, page);
  statusShown_ << t;
  if (!status_) {
    status_ = new QDialog(QApplication::activeWindow(), Qt::Dialog | Qt::WindowTitleHint);
    status_->setObjectName(QStringLiteral("ReportStatus"));
    status_->setWindowTitle(settings.statusTitle);
    auto *l = new QVBoxLayout(status_);
    statusText_ = new QLabel(status_);
    statusText_->setObjectName(QStringLiteral("lbStatus"));
    statusText_->setMinimumWidth(280);
    statusText_->setAlignment(Qt::AlignCenter);
    l->addWidget(statusText_);
    status_->show();
  }
  statusText_->setText(t);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReportSystem::closeStatus() {
  delete status_;
  status_ = nullptr;
  statusText_ = nullptr;
}

bool ReportSystem::Execute(QWidget *parent) {
  ReportDestination destino = defaultDestination;
  QString arquivo = outputFileName;
  if (allowSetup) {
    ReportSetupDialog setup(settings, destino, arquivo, parent);
    if (setup.exec() != QDialog::Accepted)
      return false;
    destino = setup.destination();
    arquivo = setup.fileName();
  }

  // The pages, with the status window following them as they are made.
  struct Fecha {
    ReportSystem *r;
    ~Fecha() { r->closeStatus(); }
  } fecha{this};
  statusShown_.clear();
  doc_ = PageDocument(pageSize, orientation);
  const QString gerando = settings.statusFileText;
  doc_.pageStarted = [this, gerando](int pagina) { showStatus(gerando, pagina); };
  showStatus(gerando, 1);
  if (onPrint)
    onPrint(doc_);
  doc_.pageStarted = nullptr;

  QString erro;
  switch (destino) {
  case ReportDestination::Preview:
    closeStatus();
    return preview(parent);
  case ReportDestination::File:
    if (!savePdf(doc_, arquivo, settings.jobTitle, &erro)) {
      closeStatus();
      Dialogs::instance().ShowMessage(erro);
      return false;
    }
    return true;
  case ReportDestination::Printer: {
    std::unique_ptr<QPrinter> padrao;
    QPrinter *impressora = printer;
    if (!impressora) {
      const QPrinterInfo info = QPrinterInfo::defaultPrinter();
      if (info.isNull()) {
        closeStatus();
        Dialogs::instance().ShowMessage(QStringLiteral("Nenhuma impressora padrão está definida!"));
        return false;
      }
      padrao = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
      impressora = padrao.get();
    }
    impressora->setDocName(settings.jobTitle);
    const auto imprimindo = [this](int pagina) { showStatus(settings.statusPrinterText, pagina); };
    if (!printDocument(doc_, *impressora, &erro, imprimindo)) {
      closeStatus();
      Dialogs::instance().ShowMessage(erro);
      return false;
    }
    return true;
  }
  }
  return false;
}

bool ReportSystem::preview(QWidget *parent) {
  // Printing from the preview goes where the printer destination would: the
  // printer set up for this report, else the default one.
  std::unique_ptr<QPrinter> padrao;
  QPrinter *impressora = printer;
  if (!impressora) {
    padrao = std::make_unique<QPrinter>(QPrinter::HighResolution);
    impressora = padrao.get();
  }
  impressora->setDocName(settings.jobTitle);
  PreviewOptions opcoes;
  opcoes.title = settings.previewTitle;
  opcoes.zoom = settings.previewZoom;
  opcoes.maximized = settings.previewMaximized;
  QPrintPreviewDialog *dlg = createPreview(doc_, impressora, parent, opcoes);
  if (settings.allowSaveFromPreview) {
    if (auto *barra = dlg->findChild<QToolBar *>()) {
      barra->addSeparator();
      QAction *pdf = barra->addAction(QStringLiteral("Salvar PDF"));
      pdf->setObjectName(QStringLiteral("RvRenderPDF1"));
      const PageDocument doc = doc_;
      const ReportSettings s = settings;
      QObject::connect(pdf, &QAction::triggered, dlg, [doc, s, dlg] {
        const QString nome =
            Dialogs::instance().SaveFileName(QStringLiteral("Salvar como PDF"), s.saveFolder, kFiltroPdf, s.saveName);
        if (nome.isEmpty())
          return;
        QString erro;
        if (!savePdf(doc, nome, s.jobTitle, &erro))
          Dialogs::instance().MessageBox(erro, Dialogs::applicationTitle(), mbOK, MsgIcon::Error, mbOK, dlg);
      });
    }
  }
  dlg->exec();
  delete dlg;
  return true;
}
