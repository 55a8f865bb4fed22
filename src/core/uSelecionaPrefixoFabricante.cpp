#include "core/uSelecionaPrefixoFabricante.h"

#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "core/uGridTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TfSelecionaPrefixoFabricante *fSelecionaPrefixoFabricante = nullptr;

TfSelecionaPrefixoFabricante::TfSelecionaPrefixoFabricante(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fSelecionaPrefixoFabricante"));
  setWindowTitle(QStringLiteral("Formulário para seleção do Fabricante de ECF"));
  setFixedSize(650, 360);
  auto *layout = new QVBoxLayout(this);

  DBGrid1 = CriaGradeDeSelecao(this, QStringLiteral("DBGrid1"));
  DBGrid1->viewport()->installEventFilter(this);
  layout->addWidget(DBGrid1, 1);

  AdicionaBotoesConfirmacao(layout, this, btConfirmar, QStringLiteral("btConfirmar"), QStringLiteral("&Confirmar"),
                            false, false, btCancelar, QStringLiteral("Cancelar"), false);

  stMensagens = AdicionaLinhaDeMensagens(
      layout, this,
      QStringLiteral("Selecione e <Confirme> ou dê um duplo clique na linha desejada para selecionar e aguarde"));

  cdsSelecionaPrefixo = new ClientDataSet(this, QStringLiteral("cdsSelecionaPrefixo"));
  cdsSelecionaPrefixo->ProviderName = QStringLiteral("dspConsulta");
  cdsSelecionaPrefixo->CommandText = QStringLiteral("SELECT CD_PREFIXO_FAB,NM_EMPRESA FROM VAZORO.TBVOK_FABRICANTE");
  dsSelecionaPrefixo = new DataSetModel(cdsSelecionaPrefixo, this);
  dsSelecionaPrefixo->setObjectName(QStringLiteral("dsSelecionaPrefixo"));
  dsSelecionaPrefixo->setReadOnly(true);
  DBGrid1->setModel(dsSelecionaPrefixo);
  dsSelecionaPrefixo->attachView(DBGrid1);

  connect(btConfirmar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { btConfirmar->setEnabled(true); });
}

TfSelecionaPrefixoFabricante::~TfSelecionaPrefixoFabricante() {
  if (fSelecionaPrefixoFabricante == this)
    fSelecionaPrefixoFabricante = nullptr;
}

void TfSelecionaPrefixoFabricante::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfSelecionaPrefixoFabricante::FormShow() {
  if (!cdsSelecionaPrefixo->RemoteServer() && dm)
    cdsSelecionaPrefixo->setRemoteServer(dm->spc());
  if (!cdsSelecionaPrefixo->Active()) {
    withConnection(cdsSelecionaPrefixo->RemoteServer(), [this] { cdsSelecionaPrefixo->Open(); });
    if (Field *f = cdsSelecionaPrefixo->FindField(QStringLiteral("CD_PREFIXO_FAB"))) {
      f->DisplayLabel = QStringLiteral("Prefixo-Fabricante");
      f->DisplayWidth = 2;
    }
    if (Field *f = cdsSelecionaPrefixo->FindField(QStringLiteral("NM_EMPRESA"))) {
      f->DisplayLabel = QStringLiteral("Fabricante");
      f->DisplayWidth = 90;
    }
    dsSelecionaPrefixo->refreshColumns();
    DBGrid1->setColumnWidth(0, 130);
  }
  // The console's status line may still say what brought the user here.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("fGerente"))
      if (auto *st = w->findChild<StatusLine *>(QStringLiteral("stMensagens")))
        st->clearMessage();
  btConfirmar->setEnabled(false);
}

bool TfSelecionaPrefixoFabricante::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DBGrid1 && RecusaExclusao(event))
    return true;
  if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonRelease)
    btConfirmar->setEnabled(true);
  return QDialog::eventFilter(watched, event);
}
