/*
 * Qt dialog in which the logged user's TCR lists its orders authorising the making of external
 * seals, registers a new order and prints an order's document. showEvent runs FormShow, which
 * reads the active manufacturers into the third tab's grid and the brand combo, and then
 * FormActivate, which reads the order list; changeEvent reads the list again whenever releitura_
 * says it should. Entering the "Novo Pedido" tab and pressing Confirmar both check for a PENDENTE
 * order first. A confirmed order gets the seal range that follows the TCR's highest final seal,
 * and it is inserted as PENDENTE. The list's popup menu hands the current order to fAtestado to
 * draw its document.
 */
#include "services/uAutorizacaoFabricacaoLacres.h"

#include "core/SqlQuote.h"
#include "core/uConsultas.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "documents/uAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/dataset/widgets/DBNavigator.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "services/uPecasDosFormularios.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor only while it still points to that
// instance.
TfAutorizacaoFabricacaoLacres *fAutorizacaoFabricacaoLacres = nullptr;

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

const QString kTitulo = QStringLiteral("Formulário - Autorização para Fabricação de Lacres Externos");
const QString kFalhaDaInclusao = QStringLiteral("Ocorreu um erro ao tentar inserir este pedido de autorização!");
const QString kDicaDaLista = QStringLiteral(
    "Para gerar e imprimir o documento de comunicação, clique botão direito do mouse sobre a linha desejada");

// The logged user's TCR; every query of this form is filtered on it.
QString Tcr() { return UsuarioLogado.TCRInterventora.str(); }

// Formats the change moments shown in the pendency and refusal messages.
QString Momento(const QVariant &v) {
  return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:mm:ss"), v.toDateTime());
}

QLineEdit *Edicao(QWidget *pai, const char *nome) {
  auto *e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  return e;
}

} // namespace

// --- rules -------------------------------------------------------------------------------

QString TfAutorizacaoFabricacaoLacres::ProblemaDoPedido(bool temMarca, const QString &quantidade) {
  // The checks run in this order and the first failure is returned; an empty result means the
  // order may go on. For example " 250 " trims to "250" and passes, "99" fails the range, and
  // "12345" fails the length check before any conversion.
  if (!temMarca)
    return QStringLiteral("Marca do Lacre não definida!");
  const QString q = quantidade.trimmed();
  if (q.isEmpty())
    return QStringLiteral("Campo quantidade não informado!");
  // Digits alone: "1-00" would pass the program's digit check and be no number.
  if (!SoDigitos(q) || q.size() > 4)
    return QStringLiteral("Campo quantidade deve conter somente dígitos!");
  // At most four digits, so toInt cannot overflow here (9999 at most).
  const int n = q.toInt();
  if (n < 100 || n > 5000)
    return QStringLiteral("Quantidade deve estar entre 100 e 5000 unidades");
  return QString();
}

QString TfAutorizacaoFabricacaoLacres::MensagemDePendencia(const QVariant &alteracao, const QString &fabricante) {
  // A null change moment marks an order registered before the system's control, so neither a date
  // nor a manufacturer is shown.
  if (alteracao.isNull())
    return QStringLiteral("Já existe uma solicitação pendente, registrada em período anterior ao controle deste "
                          "sistema");
  return QStringLiteral("Já existe uma solicitação pendente registrada em\n") + Momento(alteracao) +
         QStringLiteral("\ndestinada ao fabricante: \n") + fabricante;
}

QString TfAutorizacaoFabricacaoLacres::RecusaDoDocumento(const QString &situacao, const QVariant &alteracao) {
  if (alteracao.isNull())
    return QStringLiteral("Solicitação registrada em período anterior ao controle deste sistema");
  // The situation is trimmed before it is compared. CANCELADO and CANCELADA give different texts,
  // and any other situation, PENDENTE included, returns empty, which lets the document be drawn.
  const QString s = situacao.trimmed();
  if (s == QLatin1String("CANCELADO"))
    return QStringLiteral("Autorização encontra-se como <CANCELADA> em\n") + Momento(alteracao);
  if (s == QLatin1String("FABRICADO"))
    return QStringLiteral("Autorização já se encontra com situação <FABRICADO>\n") + Momento(alteracao);
  if (s == QLatin1String("CANCELADA"))
    return QStringLiteral("Autorização cancelada em ") + Momento(alteracao);
  return QString();
}

QString TfAutorizacaoFabricacaoLacres::SqlDaLista(const QString &tcr) {
  // The manufacturer is joined on the first 15 characters of its brand, which matches the 15
  // characters IncluiPedido stores, and rows come out in seal-range order; the TCR goes through
  // QuotedStr.
  return QStringLiteral("SELECT A.*, B.NM_EMPRESA as \"Fabricante\" FROM   VAZORO.TBLAC_EXT_INTERVENTORA A   LEFT "
                        "JOIN VAZORO.TBVOK_FABRICANTE_LACRE B ON (SUBSTR(B.DS_MARCA_LACRE,1,15)=A.DS_MARCA_LACRE)   "
                        "WHERE A.CD_TCR_INTERVENTORA=") +
         QuotedStr(tcr) + QStringLiteral("  ORDER BY A.NM_LACRE_INICIAL, A.NM_LACRE_FINAL");
}

// --- the window ----------------------------------------------------------------------------

TfAutorizacaoFabricacaoLacres::TfAutorizacaoFabricacaoLacres(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fAutorizacaoFabricacaoLacres"));
  setWindowTitle(kTitulo);
  resize(1000, 620);
  fAutorizacaoFabricacaoLacres = this;

  auto *layout = new QVBoxLayout(this);
  auto *barra = new QHBoxLayout;
  btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setAutoDefault(false);
  barra->addWidget(btFechar);
  barra->addStretch(1);
  layout->addLayout(barra);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);

  // "&Gerar Formulário": the orders, a navigator bar above them.
  TabGerarFormulario = new QWidget;
  TabGerarFormulario->setObjectName(QStringLiteral("TabGerarFormulario"));
  auto *pg1 = new QVBoxLayout(TabGerarFormulario);
  // Only the four moving buttons are shown, since the list is read-only.
  DBNavigator1 = new DBNavigator(QStringLiteral("DBNavigator1"), TabGerarFormulario);
  DBNavigator1->setVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext,
                                   DBNavigator::nbLast});
  DBNavigator1->setHints({QStringLiteral("Primeiro"), QStringLiteral("Anterior"), QStringLiteral("Próximo"),
                          QStringLiteral("Último")});
  auto *linhaNavegador = new QHBoxLayout;
  linhaNavegador->addWidget(DBNavigator1);
  linhaNavegador->addStretch(1);
  pg1->addLayout(linhaNavegador);
  DBGrid1 = GradeSomenteLeitura(TabGerarFormulario, "DBGrid1");
  pg1->addWidget(DBGrid1, 1);
  PageControl1->addTab(TabGerarFormulario, QStringLiteral("&Gerar Formulário"));

  // "&Novo Pedido".
  TabNovoPedido = new QWidget;
  TabNovoPedido->setObjectName(QStringLiteral("TabNovoPedido"));
  auto *pg2 = new QVBoxLayout(TabNovoPedido);
  GroupBox1 = new QGroupBox(QStringLiteral("Definição de quantidade:"), TabNovoPedido);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *campos = new QFormLayout(GroupBox1);
  cbMarcaLacre = new QComboBox(GroupBox1);
  cbMarcaLacre->setObjectName(QStringLiteral("cbMarcaLacre"));
  cbMarcaLacre->setMinimumContentsLength(20);
  campos->addRow(QStringLiteral("Marca do Lacre:"), cbMarcaLacre);
  edQuantidade = Edicao(GroupBox1, "edQuantidade");
  // Four characters, the same limit ProblemaDoPedido enforces.
  edQuantidade->setMaxLength(4);
  campos->addRow(QStringLiteral("Quantidade:"), edQuantidade);
  edLacreInicial = Edicao(GroupBox1, "edLacreInicial");
  edLacreFinal = Edicao(GroupBox1, "edLacreFinal");
  // The range boxes are only outputs, filled by IncluiPedido before the confirmation question.
  for (QLineEdit *e : {edLacreInicial, edLacreFinal}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  campos->addRow(QStringLiteral("Lacre inicial:"), edLacreInicial);
  campos->addRow(QStringLiteral("Lacre Final:"), edLacreFinal);
  for (QLineEdit *e : {edQuantidade, edLacreInicial, edLacreFinal})
    e->setMaximumWidth(160);
  auto *botoes = new QHBoxLayout;
  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), GroupBox1);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setDefault(true);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), GroupBox1);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setAutoDefault(false);
  botoes->addWidget(btConfirmar);
  botoes->addWidget(btCancelar);
  botoes->addStretch(1);
  campos->addRow(botoes);
  pg2->addWidget(GroupBox1);
  lbDica = new QLabel(
      QStringLiteral("Selecione <Marca do Lacre>,  informe a quantidade desejada para fabricação e clique em "
                     "<Confirmar>"),
      TabNovoPedido);
  lbDica->setObjectName(QStringLiteral("lbDica"));
  lbDica->setTextFormat(Qt::PlainText);
  lbDica->setWordWrap(true);
  pg2->addWidget(lbDica);
  pg2->addStretch(1);
  PageControl1->addTab(TabNovoPedido, QStringLiteral("&Novo Pedido"));

  // "&Fabricantes".
  TabFabricantes = new QWidget;
  TabFabricantes->setObjectName(QStringLiteral("TabFabricantes"));
  auto *pg3 = new QVBoxLayout(TabFabricantes);
  DBGrid2 = GradeSomenteLeitura(TabFabricantes, "DBGrid2");
  pg3->addWidget(DBGrid2, 1);
  PageControl1->addTab(TabFabricantes, QStringLiteral("&Fabricantes"));

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagens);

  cdsAutorizacaoFabLacres = DataSetDoFormulario(this, QStringLiteral("cdsAutorizacaoFabLacres"));
  cdsFabricantesLacre = DataSetDoFormulario(this, QStringLiteral("cdsFabricantesLacre"));
  dsAutorizacaoFabLacres = new DataSetModel(cdsAutorizacaoFabLacres, this);
  dsAutorizacaoFabLacres->setObjectName(QStringLiteral("dsAutorizacaoFabLacres"));
  dsAutorizacaoFabLacres->setReadOnly(true);
  dsAutorizacaoFabLacres->attachView(DBGrid1);
  // The columns are sized again each time the list is reopened.
  LarguraDasColunasACadaAbertura(DBGrid1);
  DBNavigator1->setDataSet(cdsAutorizacaoFabLacres);
  dsFabricantesLacre = new DataSetModel(cdsFabricantesLacre, this);
  dsFabricantesLacre->setObjectName(QStringLiteral("dsFabricantesLacre"));
  dsFabricantesLacre->setReadOnly(true);
  dsFabricantesLacre->attachView(DBGrid2);
  LarguraDasColunasACadaAbertura(DBGrid2);

  // The grid tools without the export, then the document of the order.
  OpcoesMenuDaGrade opcoes;
  // The grid's tools, with the export hidden below, and then the document entry.
  opcoes.exibirComoTexto = &TfConsultas::ExibeRegistroEmOutroFormato;
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);
  ClassificaGradeSomenteLeitura(PopupGrade, DBGrid1);
  PopupGrade.Exportar->setVisible(false);
  PopupGrade.menu->addSeparator();
  opGerarAutorizacaoFabLacre = PopupGrade.menu->addAction(QStringLiteral("Gerar Autorização para Fabricação de Lacres"));
  opGerarAutorizacaoFabLacre->setObjectName(QStringLiteral("opGerarAutorizacaoFabLacre"));
  connect(opGerarAutorizacaoFabLacre, &QAction::triggered, this, [this] { opGerarAutorizacaoFabLacreClick(); });
  // The document entry is enabled only when there is an order; its handler checks for rows again.
  connect(PopupGrade.menu, &QMenu::aboutToShow, this,
          [this] { opGerarAutorizacaoFabLacre->setEnabled(!cdsAutorizacaoFabLacres->IsEmpty()); });

  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { close(); });
  connect(btConfirmar, &QPushButton::clicked, this, [this] { btConfirmarClick(); });
  // Entering the new-order tab runs the pendency check, which may send the user straight back to
  // the list.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (PageControl1->currentWidget() == TabNovoPedido)
      VerificaPendencia();
  });
}

TfAutorizacaoFabricacaoLacres::~TfAutorizacaoFabricacaoLacres() {
  if (fAutorizacaoFabricacaoLacres == this)
    fAutorizacaoFabricacaoLacres = nullptr;
}

void TfAutorizacaoFabricacaoLacres::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Spontaneous shows, such as a restore from minimised, skip the rereading.
  if (e->spontaneous())
    return;
  FormShow();
  FormActivate();
  // releitura_ is told of the reading done on showing; changeEvent then asks it through DeveReler
  // before reading again.
  releitura_.LidaNaExibicao();
}

void TfAutorizacaoFabricacaoLacres::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  if (!releitura_.DeveReler(e, this))
    return;
  // On a failed reading releitura_ skips to the next chance and the exception goes on to the
  // caller, which shows the error.
  try {
    FormActivate();
  } catch (...) {
    // The error box of a failed reading is shown by the caller.
    releitura_.PulaAProxima();
    throw;
  }
}

void TfAutorizacaoFabricacaoLacres::done(int r) {
  // Only the manufacturers are closed; the order list stays open so the next LeLista can keep the
  // current order.
  cdsFabricantesLacre->Close();
  QDialog::done(r);
}

void TfAutorizacaoFabricacaoLacres::FormShow() {
  MostraMensagem(stMensagens, QString());
  PageControl1->setCurrentWidget(TabGerarFormulario);
  setWindowTitle(VersaoDoExecutavel() + QStringLiteral(" -  ") + kTitulo);
  // The combo is refilled from scratch on each show, in the dataset's row order.
  cbMarcaLacre->clear();
  LimpaClientDataSet(cdsFabricantesLacre);
  cdsFabricantesLacre->CommandText =
      QStringLiteral("SELECT * FROM VAZORO.TBVOK_FABRICANTE_LACRE WHERE ID_SITUACAO=1");
  withConnection(dm->spc(), [this] { cdsFabricantesLacre->Open(); });
  DefineTitulosDasColunas(cdsFabricantesLacre);
  cdsFabricantesLacre->ReadOnly = true;
  dsFabricantesLacre->refreshColumns();
  for (cdsFabricantesLacre->First(); !cdsFabricantesLacre->Eof(); cdsFabricantesLacre->Next())
    cbMarcaLacre->addItem(cdsFabricantesLacre->FieldByName(QStringLiteral("DS_MARCA_LACRE"))->AsString());
  // The loop left the cursor at Eof; this puts the manufacturers' grid back on its first row.
  cdsFabricantesLacre->First();
  // No brand is chosen, so ProblemaDoPedido refuses the order until the user picks one.
  cbMarcaLacre->setCurrentIndex(-1);
}

void TfAutorizacaoFabricacaoLacres::FormActivate() {
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  // The destructor clears "Aguarde..." even when LeLista throws.
  struct Limpa {
    StatusLine *s;
    ~Limpa() { MostraMensagem(s, QString()); }
  } limpa{stMensagens};
  LeLista();
}

void TfAutorizacaoFabricacaoLacres::LeLista() {
  // The order shown stays current when it is still listed.
  const Field *atual = cdsAutorizacaoFabLacres->Active() ? cdsAutorizacaoFabLacres->FindField(QStringLiteral("AFAL"))
                                                         : nullptr;
  // Empty when the list was never opened, lacks AFAL, or has no rows; then no relocation is tried.
  const QString afal = atual && !cdsAutorizacaoFabLacres->IsEmpty() ? atual->AsString() : QString();
  LimpaClientDataSet(cdsAutorizacaoFabLacres);
  cdsAutorizacaoFabLacres->CommandText = SqlDaLista(Tcr());
  withConnection(dm->spc(), [this] { cdsAutorizacaoFabLacres->Open(); });
  DefineTitulosDasColunas(cdsAutorizacaoFabLacres);
  cdsAutorizacaoFabLacres->ReadOnly = true;
  dsAutorizacaoFabLacres->refreshColumns();
  // If the saved order is no longer listed the cursor goes to the first row.
  if (!afal.isEmpty() && !cdsAutorizacaoFabLacres->Locate(QStringLiteral("AFAL"), {afal}))
    cdsAutorizacaoFabLacres->First();
}

bool TfAutorizacaoFabricacaoLacres::VerificaPendencia() {
  // Off the new-order tab there is no check and false is returned.
  if (PageControl1->currentWidget() != TabNovoPedido)
    return false;
  MostraMensagem(stMensagens, QStringLiteral("Verificando autorizações pendentes. Aguarde..."));
  struct Limpa {
    StatusLine *s;
    ~Limpa() { MostraMensagem(s, QString()); }
  } limpa{stMensagens};
  // cdsTempo1 belongs to the data module and is shared, so it is cleared before use and closed
  // after.
  ClientDataSet *t = dm->cdsTempo1;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral("SELECT A.*, B.NM_EMPRESA as \"Fabricante\" FROM   VAZORO.TBLAC_EXT_INTERVENTORA A  "
                                  " LEFT JOIN VAZORO.TBVOK_FABRICANTE_LACRE B ON "
                                  "(SUBSTR(B.DS_MARCA_LACRE,1,15)=A.DS_MARCA_LACRE)   WHERE CD_TCR_INTERVENTORA=") +
                   QuotedStr(Tcr()) + QStringLiteral("  AND DS_SITUACAO IN ('PENDENTE')");
  withConnection(dm->spc(), [t] { t->Open(); });
  // Only the first pending row's moment and manufacturer go into the message, and it is built
  // before Close.
  const bool pendente = !t->IsEmpty();
  QString mensagem;
  if (pendente) {
    const Field *alteracao = t->FieldByName(QStringLiteral("DT_ALT_REGISTRO"));
    mensagem = MensagemDePendencia(alteracao->IsNull() ? QVariant() : alteracao->Value(),
                                   t->FieldByName(QStringLiteral("FABRICANTE"))->AsString());
  }
  t->Close();
  if (pendente) {
    // A pending order blocks new ones: the user is told and taken back to the list, and true is
    // returned.
    dlg().ShowMessage(mensagem);
    PageControl1->setCurrentWidget(TabGerarFormulario);
  }
  return pendente;
}

void TfAutorizacaoFabricacaoLacres::btConfirmarClick() {
  // The pendency is checked again at click time, not only on entering the tab.
  if (VerificaPendencia())
    return;
  const QString problema = ProblemaDoPedido(cbMarcaLacre->currentIndex() >= 0, edQuantidade->text());
  if (!problema.isEmpty()) {
    dlg().ShowMessage(problema);
    return;
  }
  // Safe to convert: ProblemaDoPedido already proved at most four digits within 100 to 5000.
  const qint64 quantidade = edQuantidade->text().trimmed().toLongLong();
  try {
    // False means the user declined or the server date failed, and the user was already told in
    // that case; a std::exception, the AFAL one included, gives the generic failure message.
    if (!IncluiPedido(cbMarcaLacre->currentText(), quantidade))
      return;
  } catch (const std::exception &) {
    dlg().ShowMessage(kFalhaDaInclusao);
    return;
  }
  // The list is reread before the success message so the new PENDENTE order appears in the list.
  LeLista();
  dlg().ShowMessage(QStringLiteral("Pedido para fabricação de lacres registrado com sucesso!"));
  PageControl1->setCurrentWidget(TabGerarFormulario);
}

// Steps 3 to 7 of a new order: false when the user or the server clock
// stopped it (already told); server errors propagate.
bool TfAutorizacaoFabricacaoLacres::IncluiPedido(const QString &marca, qint64 quantidade) {
  ClientDataSet *t = dm->cdsTempo2;
  LimpaClientDataSet(t);
  t->CommandText =
      QStringLiteral("SELECT max(NM_LACRE_FINAL) as MAXIMO FROM VAZORO.TBLAC_EXT_INTERVENTORA  WHERE "
                     "CD_TCR_INTERVENTORA=") +
      QuotedStr(Tcr());
  withConnection(dm->spc(), [t] { t->Open(); });
  const Field *maximo = t->FieldByName(QStringLiteral("MAXIMO"));
  // The new range starts after the TCR's highest final seal, or at 1 when it has none; the maximum
  // arrives as a float and is cut to an integer. For example, a maximum of 1500 and a quantity of
  // 200 give 1501 to 1700.
  const qint64 inicial = (t->IsEmpty() || maximo->IsNull() ? 0 : qint64(maximo->AsFloat())) + 1;
  t->Close();
  const qint64 final = inicial + quantidade - 1;
  // The range is shown before the question so the user confirms it knowingly.
  edLacreInicial->setText(QString::number(inicial));
  edLacreFinal->setText(QString::number(final));

  // The default button is No.
  if (dlg().MessageBox(QStringLiteral("Confirma inclusão deste pedido de autorização para fabricação de lacres"),
                       QStringLiteral("Solicitação de Lacres"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return false;

  DataHoraServidor = dm->RetornaDataServidor();
  // An invalid server date, or one not after 31/12/1900 00:00, stops the order with a message
  // naming the support mailbox.
  if (!DataHoraServidor.isValid() || DataHoraServidor <= QDateTime(QDate(1900, 12, 31), QTime(0, 0))) {
    dlg().ShowMessage(QStringLiteral("Não possível recuperar a data do sistema!\nFavor tentar novamente. Se o "
                                     "problema persistir\ninforme ao ") +
                      DeploymentSettings::instance().supportMailbox());
    return false;
  }
  // The next AFAL code, with its check digit, is taken inside a server connection.
  const QString afal = withConnection(dm->spc(), [] {
    return dm->ProximoCodigoComDigito(QStringLiteral("TBLAC_EXT_INTERVENTORA"), QStringLiteral("AFAL"));
  });
  dm->cdsTempo1->Close();
  // No number: nothing is sent (the key would refuse it anyway).
  if (afal.isEmpty())
    throw std::runtime_error("AFAL");

  // The same server moment fills DT_EMISSAO and DT_ALT_REGISTRO.
  const QString momento = SqlData(DataHoraServidor);
  ClientDataSet *g = dm->cdsGenerico;
  LimpaClientDataSet(g);
  // The brand is cut to 15 characters, the part the list's join compares, and the order starts
  // PENDENTE, which blocks further orders through VerificaPendencia.
  g->CommandText = QStringLiteral("INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA  (  AFAL,  DT_EMISSAO,  NM_LACRE_INICIAL,"
                                  "  NM_LACRE_FINAL,  QT_LACRE,  CD_TCR_INTERVENTORA,  DS_MARCA_LACRE,  DS_SITUACAO,"
                                  "  DT_ALT_REGISTRO  ) VALUES (") +
                   QuotedStr(afal) + QStringLiteral(", ") + momento + QStringLiteral(", ") + SqlNumero(inicial) +
                   QStringLiteral(", ") + SqlNumero(final) + QStringLiteral(", ") + SqlNumero(quantidade) +
                   QStringLiteral(", ") + QuotedStr(Tcr()) + QStringLiteral(", ") + QuotedStr(marca.left(15)) +
                   QStringLiteral(", 'PENDENTE', ") + momento + QStringLiteral(")");
  withConnection(dm->spc(), [g] { g->Execute(); });
  return true;
}

void TfAutorizacaoFabricacaoLacres::opGerarAutorizacaoFabLacreClick() {
  ClientDataSet *ds = cdsAutorizacaoFabLacres;
  // Without a current order nothing happens, not even the hint.
  if (!ds->Active() || ds->IsEmpty())
    return;
  const Field *alteracao = ds->FieldByName(QStringLiteral("DT_ALT_REGISTRO"));
  const QString recusa = RecusaDoDocumento(ds->FieldByName(QStringLiteral("DS_SITUACAO"))->AsString(),
                                           alteracao->IsNull() ? QVariant() : alteracao->Value());
  // The destructor clears the status line and restores the list hint on every later exit: refusal,
  // missing viewer, abort or after the modal.
  struct Dica {
    StatusLine *s;
    ~Dica() {
      MostraMensagem(s, QString());
      MostraMensagem(s, kDicaDaLista);
    }
  } dica{stMensagens};
  if (!recusa.isEmpty()) {
    // Cancelled, made, or pre-system orders get only the reason; no document is drawn.
    dlg().ShowMessage(recusa);
    return;
  }
  // Without the viewer form the menu entry returns quietly.
  if (!fAtestado)
    return;
  MostraMensagem(stMensagens, QStringLiteral("Gerando pedido de autorização para fabricação de lacres. Aguarde..."));
  // A drawing refused before it took the order leaves no other record in the viewer.
  fAtestado->dsFonteDados.DataSet = nullptr;
  try {
    fAtestado->GeraAutorizacaoFabricacaoLacres(ds, stMensagens);
  } catch (const EAbort &) {
    return; // the altered blank form was fetched again: nothing more to show
  }
  fAtestado->ShowModal();
}
