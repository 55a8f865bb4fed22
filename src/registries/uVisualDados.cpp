#include "registries/uVisualDados.h"

#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

TfVisualDados *fVisualDados = nullptr;

TfVisualDados::TfVisualDados(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fVisualDados"));
  fVisualDados = this;
  setWindowTitle(QStringLiteral("Visualizador de resultados"));
  auto *layout = new QVBoxLayout(this);
  auto *botoes = new QHBoxLayout;
  btFechar = new QPushButton(QStringLiteral("&Fechar                "), this);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setAutoDefault(false);
  btExportarParaExcel = new QPushButton(QStringLiteral("Exportar Para Excel"), this);
  btExportarParaExcel->setObjectName(QStringLiteral("btExportarParaExcel"));
  btExportarParaExcel->setAutoDefault(false);
  botoes->addWidget(btFechar);
  botoes->addWidget(btExportarParaExcel);
  botoes->addStretch(1);
  layout->addLayout(botoes);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
  DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DBGrid1->installEventFilter(this);
  layout->addWidget(DBGrid1, 1);
  DataSource1 = new DataSetModel(nullptr, this);
  DataSource1->setObjectName(QStringLiteral("DataSource1"));
  DataSource1->setReadOnly(true);
  DataSource1->attachView(DBGrid1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);

  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
  connect(btExportarParaExcel, &QPushButton::clicked, this, [this] { btExportarParaExcelClick(); });
}

TfVisualDados::~TfVisualDados() {
  if (fVisualDados == this)
    fVisualDados = nullptr;
}

void TfVisualDados::setDataSet(ClientDataSet *ds) {
  DataSource1->setDataSet(ds);
  LarguraDasColunasPelosCampos(DBGrid1);
}

bool TfVisualDados::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DBGrid1 && RecusaExclusao(event))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TfVisualDados::btExportarParaExcelClick() {
  ClientDataSet *ds = DataSource1->dataSet();
  if (!ds)
    return;
  const QString arquivo =
      Dialogs::instance().SaveFileName(QStringLiteral("Exportar Para Excel"), PastaDeConsultasSalvas(),
                                       QStringLiteral("Pasta de trabalho do Excel (*.xlsx)"));
  if (arquivo.isEmpty())
    return;
  ExportaParaExcelComCancelamento(ds, arquivo, stMensagens);
  MostraMensagem(stMensagens, QString());
}

void MostraVisualDados(ClientDataSet *ds, QWidget *dono) {
  auto *f = new TfVisualDados(dono);
  struct Libera {
    TfVisualDados *f;
    ~Libera() { delete f; }
  } libera{f};
  AjustaFormularioResolucao(f);
  const QRect tela = (f->screen() ? f->screen() : QGuiApplication::primaryScreen())->availableGeometry();
  f->resize(int(tela.width() * 0.9), int(tela.height() * 0.9));
  f->setDataSet(ds);
  f->exec();
}
