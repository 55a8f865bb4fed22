/*
 * Lists the seal orders still pending for the logged-in maker and lets it mark the current order
 * FABRICADO or CANCELADO from the grid's right-click menu. FormActivate reopens cdsPedidos with
 * SqlDosPedidos. It runs on each show from the program and on each change event for which
 * releitura_ asks for a re-read. The menu's actions call DefineSituacao, which updates that one
 * order on the server and then reads the list again. haviaPedidos_ and releitura_ are shared by
 * these paths, so the empty-list box is shown once even though its closing reactivates the window.
 */
#include "services/uFabricante_Lacres_ConfirmacaoPedido.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "services/uPecasDosFormularios.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// The two items of the grid's menu.
struct Marcacao {
  // nome becomes the action's objectName, titulo its menu text, situacao the value written to
  // DS_SITUACAO, and pergunta and legenda the confirmation box's text and caption.
  const char *nome;
  const char *titulo;
  const char *situacao;
  const char *pergunta;
  const char *legenda;
};
// The order of the entries matters: the constructor takes actions()[0] as opFabricado and
// actions()[1] as opCancelado, and DefineSituacao finds an entry by its situacao.
const Marcacao kMarcacoes[] = {
    {"opFabricado", "Definir o status de FABRICADO para os lacres referente à linha selecionada", "FABRICADO",
     "Confirma o status deste pedido como <FABRICADO>?", "Confirmação de Fabricação"},
    {"opCancelado", "Definir o status de CANCELADO para os lacres referente à linha selecionada", "CANCELADO",
     "Confirma o status deste pedido como <CANCELADO>?", "Cancelamento de Pedido"},
};

} // namespace

QString TfFabricante_Lacres_ConfirmacaoPedido::SqlDosPedidos(const QString &cnpj) {
  // The interventora's name comes through a LEFT JOIN, so an order whose TCR has no company row is
  // still listed, with a null Interventora.
  return QStringLiteral("SELECT A.*, C.NM_EMPRESA_INTERVENTORA AS \"Interventora\" FROM   "
                        "VAZORO.TBLAC_EXT_INTERVENTORA A   LEFT JOIN VAZORO.TBVOK_FABRICANTE_LACRE B ON "
                        "(SUBSTR(B.DS_MARCA_LACRE,1,15)=SUBSTR(A.DS_MARCA_LACRE,1,15))   LEFT JOIN "
                        "VAZORO.TBEMPRESA_INTERVENTORA C ON (C.CD_TCR=A.CD_TCR_INTERVENTORA)   WHERE B.CD_CNPJ=") +
         QuotedStr(cnpj) + QStringLiteral("    AND A.DS_SITUACAO='PENDENTE'   ORDER BY A.CD_TCR_INTERVENTORA");
}

TfFabricante_Lacres_ConfirmacaoPedido::TfFabricante_Lacres_ConfirmacaoPedido(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fFabricante_Lacres_ConfirmacaoPedido"));
  setWindowTitle(QStringLiteral("Formulário de Confirmação de Fabricação de Lacres pelo Fabricante"));
  resize(1000, 560);
  auto *layout = new QVBoxLayout(this);
  auto *barra = new QHBoxLayout;
  btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setAutoDefault(false);
  barra->addWidget(btFechar);
  barra->addStretch(1);
  layout->addLayout(barra);

  DBGrid1 = GradeSomenteLeitura(this, "DBGrid1");
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(DBGrid1, 1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagens);

  cdsPedidos = DataSetDoFormulario(this, QStringLiteral("cdsPedidos"));
  dsPedidos = new DataSetModel(cdsPedidos, this);
  dsPedidos->setObjectName(QStringLiteral("dsPedidos"));
  dsPedidos->setReadOnly(true);
  dsPedidos->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  for (const Marcacao &m : kMarcacoes) {
    QAction *a = PopupMenu1->addAction(QString::fromUtf8(m.titulo));
    a->setObjectName(QString::fromLatin1(m.nome));
    // Each action captures its own situation string by value, so the lambda does not depend on the
    // loop variable after the loop ends.
    connect(a, &QAction::triggered, this, [this, s = QString::fromLatin1(m.situacao)] { DefineSituacao(s); });
  }
  opFabricado = PopupMenu1->actions()[0];
  opCancelado = PopupMenu1->actions()[1];
  connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
    // Both items are disabled when the dataset is closed or empty, the same guard that
    // DefineSituacao repeats on entry.
    const bool comPedido = cdsPedidos->Active() && !cdsPedidos->IsEmpty();
    opFabricado->setEnabled(comPedido);
    opCancelado->setEnabled(comPedido);
    PopupMenu1->exec(DBGrid1->viewport()->mapToGlobal(p));
  });
  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
}

TfFabricante_Lacres_ConfirmacaoPedido::~TfFabricante_Lacres_ConfirmacaoPedido() = default;

void TfFabricante_Lacres_ConfirmacaoPedido::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // A spontaneous show, one restored by the window system, leaves the list as it is; only a show
  // from the program reads it.
  if (e->spontaneous())
    return;
  haviaPedidos_ = true; // the first reading of a showing always tells an empty list
  FormActivate();
  releitura_.LidaNaExibicao();
}

void TfFabricante_Lacres_ConfirmacaoPedido::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  // releitura_ decides which change events lead to a new reading.
  if (releitura_.DeveReler(e, this))
    FormActivate();
}

void TfFabricante_Lacres_ConfirmacaoPedido::FormActivate() {
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  // Limpa's destructor writes an empty message on each way out of FormActivate, including the
  // early return in the catch.
  struct Limpa {
    StatusLine *s;
    ~Limpa() { MostraMensagem(s, QString()); }
  } limpa{stMensagens};
  try {
    // ReadOnly is lifted only while the dataset is cleared and reopened, then set again before the
    // model refreshes its columns.
    cdsPedidos->ReadOnly = false;
    LimpaClientDataSet(cdsPedidos);
    cdsPedidos->CommandText = SqlDosPedidos(UsuarioLogado.IdentificadorAcesso.str());
    withConnection(dm->spc(), [this] { cdsPedidos->Open(); });
    DefineTitulosDasColunas(cdsPedidos);
    cdsPedidos->ReadOnly = true;
    dsPedidos->refreshColumns();
  } catch (const std::exception &) {
    // PulaAProxima comes before the box, in the same order as the empty-list branch below; this
    // path returns before haviaPedidos_ is updated, so the flag keeps its previous value.
    releitura_.PulaAProxima();
    dlg().ShowMessage(QStringLiteral("Não foi possível executar a consulta de solicitações para fabricação de "
                                     "lacres!\nTente mais tarde ou contate o ") +
                      DeploymentSettings::instance().supportMailbox() + QStringLiteral(" se\n\no problema persistir."));
    return;
  }
  const bool comPedidos = !cdsPedidos->IsEmpty();
  if (comPedidos) {
    MostraMensagem(stMensagens, QStringLiteral("Clique botão direito sobre a linha desejada para confirmar a "
                                               "fabricação dos lacres solicitados pela interventora indicada"));
  } else {
    MostraMensagem(stMensagens, QStringLiteral("Solicitações pendentes não encontradas"));
    // Told once for an empty list: its box's closing would otherwise read and tell it again.
    if (haviaPedidos_) {
      releitura_.PulaAProxima();
      dlg().ShowMessage(QStringLiteral("Não há, até o momento, solicitações como <PENDENTE>\ngeradas por "
                                       "interventoras para fabricação de lacres,\ndestinadas a esta empresa "
                                       "fabricante!"));
    }
  }
  // Worked case: on a show with no orders, haviaPedidos_ starts true, so the box appears and the
  // flag becomes false. The reading after that box closes finds the list still empty, and with the
  // flag false it shows no box. A later reading that finds orders sets the flag true again.
  haviaPedidos_ = comPedidos;
}

void TfFabricante_Lacres_ConfirmacaoPedido::DefineSituacao(const QString &situacao) {
  // Called with nothing listed, it does nothing.
  if (!cdsPedidos->Active() || cdsPedidos->IsEmpty())
    return;
  const Marcacao *m = nullptr;
  for (const Marcacao &k : kMarcacoes)
    if (situacao == QLatin1String(k.situacao))
      m = &k;
  // A situation that is not in kMarcacoes is ignored without a message.
  if (!m)
    return;
  // No is the default button, so pressing Enter alone does not change the order.
  if (dlg().MessageBox(QString::fromUtf8(m->pergunta), QString::fromUtf8(m->legenda), mbYes | mbNo,
                       MsgIcon::Question, mbNo, this) != mrYes)
    return;
  // AFAL and CD_TCR_INTERVENTORA of the dataset's current record identify the order to update.
  const QString afal = cdsPedidos->FieldByName(QStringLiteral("AFAL"))->AsString();
  const QString tcr = cdsPedidos->FieldByName(QStringLiteral("CD_TCR_INTERVENTORA"))->AsString();
  bool feito = false;
  try {
    DataHoraServidor = dm->RetornaDataServidor();
    // An invalid server time leaves feito false, so the error message is shown and nothing is
    // written.
    if (DataHoraServidor.isValid()) {
      ClientDataSet *g = dm->cdsGenerico;
      LimpaClientDataSet(g);
      // Only an order still pending: one cancelled or made meanwhile keeps its state.
      g->CommandText = QStringLiteral("UPDATE VAZORO.TBLAC_EXT_INTERVENTORA  SET  DS_SITUACAO=") +
                       QuotedStr(situacao) + QStringLiteral(", DT_ALT_REGISTRO=") + SqlData(DataHoraServidor) +
                       QStringLiteral(" WHERE AFAL=") + QuotedStr(afal) +
                       QStringLiteral("   AND CD_TCR_INTERVENTORA=") + QuotedStr(tcr) +
                       QStringLiteral(" AND DS_SITUACAO='PENDENTE'");
      // feito is true only when at least one row changed. An order no longer PENDENTE matches no
      // row, so Execute returns 0 and the failure message is shown.
      feito = withConnection(dm->spc(), [g] { return g->Execute(); }) > 0;
    }
  } catch (const std::exception &) {
    feito = false;
  }
  dlg().ShowMessage(feito ? QStringLiteral("Atualização realizada com sucesso!")
                          : QStringLiteral("Ocorreu um erro ao tentar finalizar esta confirmação de fabricação de "
                                           "lacres!"));
  // As the window's activation does once the box closed: the marked order leaves the list.
  FormActivate();
  // PulaAProxima follows the reading that FormActivate has just made.
  releitura_.PulaAProxima();
}
