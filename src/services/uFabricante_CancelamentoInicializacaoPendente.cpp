/*
 * Lets a manufacturer cancel the pending registration of an ECF that was never initialized. The
 * grid shows the rows of SqlDosPendentes, read on each programmatic show into the shared
 * dm->cdsTempo1. Clicking a row stores its serial and CNPJ in serie_ and cnpj_ and enables the
 * confirm button. Confirming requires a motive, a Yes, and agreement with the declaration for that
 * motive. It then marks the row 'C' and reads the list again. done closes the shared dataset, and
 * the global pointer is set by the constructor and cleared by the destructor.
 */
#include "services/uFabricante_CancelamentoInicializacaoPendente.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"
#include "services/uRetornaConcordoNaoConcordo.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

TfFabricante_CancelamentoInicializacaoPendente *fFabricante_CancelamentoInicializacaoPendente = nullptr;

namespace {

// Status-line hint, shown after each successful read of the list.
const QString kDica = QStringLiteral("Clique na coluna correspondente à série do equipamento objeto do cancelamento, "
                                     "selecione o motivo do cancelamento e <Confirme ou Cancele> conforme o caso");
const QString kNenhum = QStringLiteral("Nenhum registro encontrado para ECF pendentes deste fabricante!");
// Button text while no row is chosen; a click replaces it with the serial and CNPJ.
const QString kBotao = QStringLiteral("Confirmar CANCELAMENTO do ECF: ");

} // namespace

// Selects rows still 'N' whose serial starts with the two-character prefix and which have no TBECF
// row for the same serial and CNPJ. For example, prefix "AB" matches serial "AB123". Status_ECF is
// always 'Pendente' because the WHERE clause keeps only 'N'.
QString TfFabricante_CancelamentoInicializacaoPendente::SqlDosPendentes(const QString &prefixo) {
  return QStringLiteral("SELECT  CASE    WHEN F.FL_AUTORIZADO = 'N' THEN 'Pendente'  END \"Status_ECF\",  "
                        "F.NR_SERIE_EQUIPAMENTO,  F.CD_CNPJ_USU  FROM VAZORO.TBVOK_ECF_FAB F  WHERE F.FL_AUTORIZADO = "
                        "'N'    AND SUBSTR(F.NR_SERIE_EQUIPAMENTO,1,2) = ") +
         QuotedStr(prefixo) +
         QStringLiteral("   AND NOT EXISTS (SELECT F2.NR_SERIE_EQUIPAMENTO FROM VAZORO.TBECF F2 WHERE "
                        "F2.NR_SERIE_EQUIPAMENTO=F.NR_SERIE_EQUIPAMENTO AND F2.CD_CNPJ=F.CD_CNPJ_USU)  ORDER BY "
                        "F.NR_SERIE_EQUIPAMENTO,F.CD_CNPJ_USU");
}

// Motive numbers 1 to 3 match the radio items at index 0 to 2. Any other number gives an empty
// text.
QString TfFabricante_CancelamentoInicializacaoPendente::DeclaracaoDoMotivo(int motivo) {
  switch (motivo) {
  case 1:
    return QStringLiteral(
        "Declaro sob as penas da lei que recebi para troca em garantia\no ECF identificado neste registro e após "
        "verificações técnicas\nrealizadas foi constatado defeito de fabricação que impede a\ninicialização do "
        "equipamento. Declaro  ainda que  adotei  os\nprocedimentos necessários para garantir que este ECF não "
        "será\nem nenhuma hipótese inicializado para qualquer usuário, assumindo\ndesde já a total e absoluta "
        "responsabilidade pela eventual utilização\nirregular deste ECF sem autorização de uso emitida pela QAL/QZ.");
  case 2:
    return QStringLiteral(
        "Declaro sob as penas da lei que a empresa interventora ao solicitar\nsenha para inicialização deste ECF nos "
        "informou o número de série\nde fabricação errado o que impede a inicialização do equipamento de\nforma "
        "regular. Declaro ainda que adotei os procedimentos necessáros\npara me certificar com segurança da "
        "veracidade destes fatos, garantindo\nque este ECF não será, em nenhuma hipótese, inicializado para "
        "qualquer\nusuário estabelecido no Estado de Valdoria, assumindo desde já total\ne absoluta "
        "responsabilidade pela eventual utilização irregular deste\nECF sem autorização de uso emitida pela QAL/QZ");
  case 3:
    return QStringLiteral(
        "Declaro sob as penas da lei que a empresa interventora ao solicitar\nsenha para inicialização deste ECF nos "
        "informou o número do CNPJ\ndo estabelecimento usuário errado o que impede a inicialização "
        "do\nequipamento de forma regular. Declaro ainda que adotei os procedimentos\nnecessáros para me "
        "certificar com segurança da veracidade destes fatos,\ntendo constatado que a empresa interventora "
        "solicitou nova senha deste\nmesmo ECF para outro CNPJ e que este novo registro já foi "
        "transmitido,\ngarantindo que o ECF relativo ao registro ora cancelado não será, em\nnenhuma hipótese, "
        "inicializado para qualquer usuário estabelecido no\nEstado de Valdoria, assumindo desde já total e "
        "absoluta \nresponsabilidade pela eventual utilização irregular deste ECF sem\nautorização de uso emitida "
        "pela QAL/QZ");
  default:
    return QString();
  }
}

TfFabricante_CancelamentoInicializacaoPendente::TfFabricante_CancelamentoInicializacaoPendente(QWidget *owner)
    : QDialog(owner) {
  setObjectName(QStringLiteral("fFabricante_CancelamentoInicializacaoPendente"));
  // Published globally, so btConfirmarClick-style code elsewhere can find the open form; the
  // destructor clears the pointer only if it still points here.
  fFabricante_CancelamentoInicializacaoPendente = this;
  setWindowTitle(QStringLiteral("Cancelamento de Inicialização Pendente"));
  auto *lay = new QVBoxLayout(this);
  auto *grupo = new QGroupBox(QStringLiteral("Lista de ECF pendentes de inicialização:"), this);
  grupo->setObjectName(QStringLiteral("gbPendentes"));
  auto *g = new QVBoxLayout(grupo);
  DBGrid1 = new QTableView(grupo);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  g->addWidget(DBGrid1);
  lay->addWidget(grupo, 1);
  rgMotivo = new TRadioGroup(
      QStringLiteral("rgMotivo"), QStringLiteral("Motivo do cancelamento:"),
      {QStringLiteral("1 - Defeito apresentado pelo ECF no momento de sua inicialização"),
       QStringLiteral("2 - Erro no Número de Série do ECF informado pela empresa interventora para geração da senha "
                      "de inicialização"),
       QStringLiteral("3 - Erro no Número do CNPJ do estabelecimento usuário informado pela empresa interventora para "
                      "geração da senha de inicialização")},
      this);
  lay->addWidget(rgMotivo);
  auto *botoes = new QHBoxLayout;
  // As high from the start as the two lines a clicked row gives it, so that
  // nothing under the pointer moves when the row is clicked.
  btConfirmar = new QPushButton(QStringLiteral("Confirmar CANCELAMENTO do ECF\npara o CNPJ"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setMinimumHeight(btConfirmar->sizeHint().height());
  btConfirmar->setText(kBotao);
  // Disabled until a grid row is clicked, so serie_ and cnpj_ are set before any confirmation.
  btConfirmar->setEnabled(false);
  btFechar = new QPushButton(QStringLiteral("Fechar"), this);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  botoes->addWidget(btConfirmar);
  botoes->addStretch(1);
  botoes->addWidget(btFechar);
  lay->addLayout(botoes);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setWordWrap(true);
  stMensagens->setBackground(Qt::yellow);
  lay->addWidget(stMensagens);
  setFixedSize(900, 550);

  // The grid shows dm->cdsTempo1, a dataset shared with other forms; it is read-only because rows
  // change only through the UPDATE in btConfirmarClick.
  dsPendentes = new DataSetModel(dm->cdsTempo1, this);
  dsPendentes->setReadOnly(true);
  dsPendentes->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);
  connect(DBGrid1, &QTableView::clicked, this, [this] { DBGrid1CellClick(); });
  connect(btConfirmar, &QPushButton::clicked, this, [this] { btConfirmarClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
}

TfFabricante_CancelamentoInicializacaoPendente::~TfFabricante_CancelamentoInicializacaoPendente() {
  if (fFabricante_CancelamentoInicializacaoPendente == this)
    fFabricante_CancelamentoInicializacaoPendente = nullptr;
}

// Only a show requested by code reads the list, so restoring a minimized window does not query
// again.
void TfFabricante_CancelamentoInicializacaoPendente::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormActivate();
}

// The shared dataset is closed on every exit. A failure is logged and swallowed, so the dialog
// still closes.
void TfFabricante_CancelamentoInicializacaoPendente::done(int r) {
  try {
    dm->cdsTempo1->Close();
  } catch (const std::exception &) {
    logDropped("lista de ECF pendentes");
  }
  QDialog::done(r);
}

void TfFabricante_CancelamentoInicializacaoPendente::Dica() { stMensagens->setText(kDica); }

// Opens the query under a server connection, sets column titles and refreshes the model's columns.
// Exceptions pass to the caller. Returns true when at least one row came back.
bool TfFabricante_CancelamentoInicializacaoPendente::LePendentes() {
  ClientDataSet *d = dm->cdsTempo1;
  LimpaClientDataSet(d);
  d->CommandText = SqlDosPendentes(UsuarioLogado.PrefixoFabricante);
  withConnection(dm->spc(), [d] { d->Open(); });
  DefineTitulosDasColunas(d);
  dsPendentes->refreshColumns();
  return !d->IsEmpty();
}

// On a failed read the error text stays in the status line and the hint is skipped. An empty list
// shows a message box and then the hint.
void TfFabricante_CancelamentoInicializacaoPendente::FormActivate() {
  stMensagens->showMessage(QStringLiteral("Aguarde consulta de ECF com inicialização pendente"));
  bool linhas = false;
  try {
    linhas = LePendentes();
  } catch (const std::exception &) {
    logDropped("lista de ECF pendentes");
    stMensagens->clearMessage();
    stMensagens->setText(QStringLiteral("Erro ao processar a consulta!!"));
    return;
  }
  stMensagens->clearMessage();
  if (!linhas)
    Dialogs::instance().ShowMessage(kNenhum);
  Dica();
}

// The view row is 0-based and RecNo is 1-based: row 0 becomes RecNo 1. The motive is cleared on
// every click, so a motive chosen for another ECF is not carried over.
void TfFabricante_CancelamentoInicializacaoPendente::DBGrid1CellClick() {
  ClientDataSet *d = dm->cdsTempo1;
  if (!d->Active() || d->IsEmpty())
    return;
  const int linha = DBGrid1->currentIndex().row();
  if (linha >= 0)
    d->setRecNo(linha + 1);
  serie_ = d->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->AsString().trimmed();
  cnpj_ = d->FieldByName(QStringLiteral("CD_CNPJ_USU"))->AsString().trimmed();
  btConfirmar->setText(QStringLiteral("Confirmar CANCELAMENTO do ECF ") + serie_ + QStringLiteral("\npara o CNPJ ") +
                       FormataCNPJ(cnpj_));
  btConfirmar->setEnabled(true);
  rgMotivo->setItemIndex(-1);
  rgMotivo->setFocus();
}

void TfFabricante_CancelamentoInicializacaoPendente::btConfirmarClick() {
  // No selected item gives ItemIndex -1, so motivo 0 is rejected. The third item, index 2, gives
  // motivo 3.
  const int motivo = rgMotivo->ItemIndex() + 1;
  if (motivo < 1) {
    Dialogs::instance().ShowMessage(QStringLiteral("Motivo do Cancelamento do ECF não selecionado!"));
    return;
  }
  // No is the default button, so pressing Enter does not cancel the ECF.
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Confirma cancelamento do ECF ") + serie_ + QStringLiteral("\npara o CNPJ ") +
              FormataCNPJ(cnpj_) +
              QStringLiteral("?\n\nAtenção!\nA condição <cancelado> somente pode ser revertida mediante a\n"
                             "retransmissão destinada a nova disponibilidade deste ECF"),
          QStringLiteral("Cancelamento de ECF pendente"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes) {
    Dialogs::instance().ShowMessage(QStringLiteral("Cancelamento não realizado por opção do usuário!"));
    return;
  }
  // The global declaration form is reused when it exists. Otherwise a form owned here is created
  // and freed when the method returns.
  std::unique_ptr<TfRetornaConcordoNaoConcordo> proprio;
  TfRetornaConcordoNaoConcordo *declaracao = fRetornaConcordoNaoConcordo;
  if (!declaracao) {
    proprio = std::make_unique<TfRetornaConcordoNaoConcordo>(this);
    declaracao = proprio.get();
  }
  declaracao->Memo1->setReadOnly(false);
  // A return of 1 is treated as refusal of the declaration, and nothing is written.
  const int escolha = declaracao->Pergunta(DeclaracaoDoMotivo(motivo));
  declaracao->Memo1->setReadOnly(true);
  if (escolha == 1) {
    Dialogs::instance().ShowMessage(QStringLiteral("Cancelamento do ECF não realizado por opção do usuário!"));
    return;
  }
  const QString falha = QStringLiteral("Ocorreu um erro ao tentar cancelar este ECF!\nRepita a operação.\n\nSe "
                                       "persistir o erro, contate o responsável através do\nemail ") +
                        DeploymentSettings::instance().supportMailbox();
  bool linhas = false;
  try {
    ClientDataSet *cmd = dm->cdsGenerico;
    LimpaClientDataSet(cmd);
    // Only while still pending: an ECF authorized or cancelled meanwhile keeps its state.
    cmd->CommandText = QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB  SET FL_AUTORIZADO='C'  WHERE NR_SERIE_EQUIPAMENTO=") +
                       QuotedStr(serie_) + QStringLiteral("   AND CD_CNPJ_USU=") + QuotedStr(cnpj_) +
                       QStringLiteral("   AND FL_AUTORIZADO='N'");
    // Zero affected rows means no row with this serial and CNPJ is still 'N', and is reported as a
    // failure.
    const qint64 alteradas = withConnection(dm->spc(), [cmd] { return cmd->Execute(); });
    if (alteradas == 0) {
      Dialogs::instance().ShowMessage(falha);
      stMensagens->setText(QStringLiteral("Erro ao processar a consulta!!"));
      return;
    }
  } catch (const std::exception &) {
    logDropped("cancelamento de ECF pendente");
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(falha);
    stMensagens->setText(QStringLiteral("Erro ao processar a consulta!!"));
    return;
  }
  Dialogs::instance().ShowMessage(
      QStringLiteral("Cancelamento realizado com sucesso!\n\n(O ECF cancelado não constará de eventuais novas "
                     "consultas)"));
  // The ECF is cancelled from here on, whatever the reading of the list gives.
  btConfirmar->setText(QStringLiteral("Confirmar CANCELAMENTO de ECF"));
  btConfirmar->setEnabled(false);
  rgMotivo->setItemIndex(-1);
  stMensagens->showMessage(QStringLiteral("Atualizando consulta. Aguarde!"));
  // A failed reread is reported separately from the cancellation, which has already been written.
  try {
    linhas = LePendentes();
  } catch (const std::exception &) {
    logDropped("lista de ECF pendentes após o cancelamento");
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(
        QStringLiteral("Não foi possível ler novamente a lista de ECF pendentes!\nO cancelamento deste ECF "
                       "permanece registrado.\n\nFeche e abra novamente este formulário para atualizar a lista."));
    stMensagens->setText(QStringLiteral("Erro ao processar a consulta!!"));
    return;
  }
  stMensagens->clearMessage();
  // If no rows are left, the status shows the "none found" text instead of the hint.
  if (linhas) {
    Dica();
  } else {
    Dialogs::instance().ShowMessage(kNenhum);
    stMensagens->setText(kNenhum);
  }
}
