/*
 * Lets an interventora user list its technicians, add one, and start or end a technician's link,
 * all on the server through dm's shared datasets. The list is read on each show from the program
 * and each time the window becomes active again with no modal box open. Clicking an item stores
 * item_ and cpf_ and reads that technician's situation, which decides whether Credenciar and
 * Descredenciar are enabled. Adding a technician opens the inclusion group and locks the other
 * buttons until Cancelar or a successful Confirmar. AlteraVinculo acts on the cpf_ of the last
 * item clicked.
 */
#include "services/uInclusaoDeTecnicos.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/Transport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"
#include "services/uCredenciamentoComum.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

// Set by the constructor, and cleared by the destructor only while it still points to that window.
TfInclusaoDeTecnicos *fInclusaoDeTecnicos = nullptr;

namespace {

const QString kDica = QStringLiteral("Selecione um técnico interventor da lista, verifique o status atual e clique em "
                                     "<Credenciar> ou <Descredenciar>, conforme o caso");

// The TCR of the logged-in user's interventora, which limits every query and write in this file.
QString Tcr() { return UsuarioLogado.TCRInterventora.str(); }

} // namespace

QString TfInclusaoDeTecnicos::SqlDosTecnicos(const QString &tcr, const QString &cpf) {
  // The join to TBEMPRESA_INTERVENTORA drops technicians whose TCR has no company row. The column
  // aliases are the names that LeLista and ConsultaTecnico read.
  QString sql = QStringLiteral(
                    "SELECT  TI.CD_CPF              as \"CPF\",  TI.DS_NOME             as \"Nome\", "
                    "TI.CD_DOC_IDENTIDADE   as \"Identidade\", TI.CD_TCR_INTERVENTORA as \"TCR\", TI.DT_INICIO     "
                    "      as \"Data_Credenciamento\", TI.DT_FIM              as \"Data_DesCredenciamento\"  FROM    "
                    "VAZORO.TBTECNICO_INTERVENTOR  TI,    VAZORO.TBEMPRESA_INTERVENTORA EI  WHERE "
                    "TI.CD_TCR_INTERVENTORA=EI.CD_TCR    AND TI.CD_TCR_INTERVENTORA=") +
                QuotedStr(tcr);
  // An empty CPF lists every technician of the TCR, which is how LeLista calls it.
  if (!cpf.isEmpty())
    sql += QStringLiteral("   AND TI.CD_CPF=") + QuotedStr(cpf);
  return sql;
}

QString TfInclusaoDeTecnicos::ProblemaDaInclusao(const QString &cpf, const QString &nome, const QString &identidade) {
  // The checks run in this order and the first failure becomes the message; an empty text means
  // the data may be inserted. A name of exactly ten characters, spaces counted, passes. The edits
  // cap CPF at 11, name at 50 and identity at 20 characters.
  if (!ContemSomenteDigitos(cpf))
    return QStringLiteral("CPF deve conter somente dígitos!");
  if (EstaEmBranco(cpf))
    return QStringLiteral("CPF não informado!");
  if (cpf.size() != 11)
    return QStringLiteral("Tamanho inválido para CPF: deve conter 11 dígitos!");
  if (!ValidaCPF(cpf))
    return QStringLiteral("CPF inválido!");
  if (EstaEmBranco(nome))
    return QStringLiteral("Nome não informado!");
  if (nome.size() < 10)
    return QStringLiteral("Tamanho inválido para o campo nome!");
  if (EstaEmBranco(identidade))
    return QStringLiteral("Identidade não informada!");
  if (identidade.size() < 5)
    return QStringLiteral("Tamanho inválido para o campo identidade!");
  return QString();
}

TfInclusaoDeTecnicos::TfInclusaoDeTecnicos(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fInclusaoDeTecnicos"));
  fInclusaoDeTecnicos = this;
  setWindowTitle(QStringLiteral("Credenciamento e Descredenciamento de Técnico Interventora"));
  resize(900, 560);
  auto *lay = new QVBoxLayout(this);
  auto *paginas = new QTabWidget(this);
  paginas->setObjectName(QStringLiteral("PageControl1"));
  auto *pagina = new QWidget;
  pagina->setObjectName(QStringLiteral("TabCredenciamentos"));
  paginas->addTab(pagina, QStringLiteral("Credenciamentos"));
  lay->addWidget(paginas, 1);
  // The shared page builder creates the list, the situation box and the button row, and their
  // parts are kept as members.
  const PaginaDeCredenciamento p = MontaPaginaDeCredenciamento(pagina, QStringLiteral("gbTecnicos"),
                                                               QStringLiteral("lbTecnicos"));
  lbTecnicos = p.lista;
  gbSituacao = p.gbSituacao;
  mmSituacao = p.mmSituacao;
  btCredenciar = p.btCredenciar;
  btDescredenciar = p.btDescredenciar;
  btFechar = p.btFechar;
  pnBotoes = p.pnBotoes;
  btIncluirTecnico = new QPushButton(QStringLiteral("Incluir Técnico"), p.pnBotoes);
  btIncluirTecnico->setObjectName(QStringLiteral("btIncluirTecnico"));
  // Incluir Técnico is placed right before Fechar in the button row.
  p.botoes->insertWidget(p.botoes->indexOf(btFechar), btIncluirTecnico);
  QVBoxLayout *direita = p.direita;

  gbInclusao = new QGroupBox(QStringLiteral("Inclusão de técnico:"), gbSituacao);
  gbInclusao->setObjectName(QStringLiteral("gbInclusao"));
  auto *campos = new QFormLayout(gbInclusao);
  edCPF = new QLineEdit(gbInclusao);
  edCPF->setObjectName(QStringLiteral("edCPF"));
  edCPF->setMaxLength(11);
  edNome = new QLineEdit(gbInclusao);
  edNome->setObjectName(QStringLiteral("edNome"));
  edNome->setMaxLength(50);
  MaiusculasNaDigitacao(edNome);
  edIdentidade = new QLineEdit(gbInclusao);
  edIdentidade->setObjectName(QStringLiteral("edIdentidade"));
  edIdentidade->setMaxLength(20);
  campos->addRow(QStringLiteral("CPF:"), edCPF);
  campos->addRow(QStringLiteral("Nome:"), edNome);
  campos->addRow(QStringLiteral("Identidade:"), edIdentidade);
  auto *botoesInclusao = new QHBoxLayout;
  btConfirmar = new QPushButton(QStringLiteral("&Confirmar"), gbInclusao);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  // Confirmar starts disabled; AtualizaConfirmar enables it once CPF, name and identity are all
  // non-blank.
  btConfirmar->setEnabled(false);
  btCancelar = new QPushButton(QStringLiteral("&Cancelar"), gbInclusao);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  botoesInclusao->addWidget(btConfirmar);
  botoesInclusao->addWidget(btCancelar);
  botoesInclusao->addStretch(1);
  campos->addRow(botoesInclusao);
  // The inclusion group stays hidden until btIncluirTecnicoClick shows it.
  gbInclusao->setVisible(false);
  direita->addWidget(gbInclusao);

  stMensagens = LinhaAmarela(this, QStringLiteral("stMensagens"));
  lay->addWidget(stMensagens);

  connect(lbTecnicos, &QListWidget::itemClicked, this, [this] { lbTecnicosClick(); });
  connect(btIncluirTecnico, &QPushButton::clicked, this, [this] { btIncluirTecnicoClick(); });
  connect(btConfirmar, &QPushButton::clicked, this, [this] { btConfirmarClick(); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { btCancelarClick(); });
  connect(btDescredenciar, &QPushButton::clicked, this, [this] { btDescredenciarClick(); });
  connect(btCredenciar, &QPushButton::clicked, this, [this] { btCredenciarClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
  // Each text change in any of the three edits re-checks whether Confirmar may be used.
  for (QLineEdit *e : {edCPF, edNome, edIdentidade})
    connect(e, &QLineEdit::textChanged, this, [this] { AtualizaConfirmar(); });
}

TfInclusaoDeTecnicos::~TfInclusaoDeTecnicos() {
  if (fInclusaoDeTecnicos == this)
    fInclusaoDeTecnicos = nullptr;
}

void TfInclusaoDeTecnicos::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only a show from the program passes true, so the read-only warning appears once per showing.
  if (!e->spontaneous())
    FormActivate(true);
}

void TfInclusaoDeTecnicos::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  // Back from a box or another window: the list as the server has it now.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && !QApplication::activeModalWidget())
    FormActivate(false);
}

void TfInclusaoDeTecnicos::Dica() { stMensagens->setText(kDica); }

void TfInclusaoDeTecnicos::AtualizaConfirmar() {
  btConfirmar->setEnabled(!EstaEmBranco(edCPF->text()) && !EstaEmBranco(edNome->text()) &&
                          !EstaEmBranco(edIdentidade->text()));
}

void TfInclusaoDeTecnicos::FormActivate(bool avisa) {
  // Only the interventora profile can use the situation group and its buttons; the list is read
  // for every profile.
  const bool permitido = UsuarioLogado.CodigoPerfil == perfilInterventora;
  gbSituacao->setEnabled(permitido);
  // Said once per showing: the box's closing activates the window again.
  if (!permitido && avisa)
    Dialogs::instance().ShowMessage(QStringLiteral("Perfil com permissão somente para leitura!"));
  setWindowTitle(VersaoDoExecutavel() + QStringLiteral(" - Credenciamento e Descredenciamento de Técnico Interventora"));
  // A failed read is logged and swallowed. LeLista clears the list only after a successful read,
  // so the previous items stay.
  try {
    LeLista();
  } catch (const std::exception &) {
    logDropped("lista de técnicos");
  }
  stMensagens->clearMessage();
  Dica();
}

void TfInclusaoDeTecnicos::LeLista() {
  stMensagens->showMessage(QStringLiteral("Consultando tabela de técnicos..."));
  // cdsTempo1 belongs to dm and is also used by btConfirmarClick, so it is closed once the items
  // are copied.
  ClientDataSet *t = dm->cdsTempo1;
  LimpaClientDataSet(t);
  t->CommandText = SqlDosTecnicos(Tcr());
  withConnection(dm->spc(), [t] { t->Open(); });
  QStringList itens;
  // Each item is the formatted CPF, then ' - ', then the name; lbTecnicosClick and the search
  // after an inclusion rely on this shape.
  for (t->First(); !t->Eof(); t->Next())
    itens << FormataCPF(t->FieldByName(QStringLiteral("CPF"))->AsString().trimmed()) + QStringLiteral(" - ") +
                 t->FieldByName(QStringLiteral("Nome"))->AsString().trimmed();
  t->Close();
  lbTecnicos->clear();
  lbTecnicos->addItems(itens);
}

// Undoes btIncluirTecnicoClick. The edits keep their text, which only btCancelarClick clears.
void TfInclusaoDeTecnicos::LiberaBotoes() {
  btIncluirTecnico->setEnabled(true);
  pnBotoes->setEnabled(true);
  gbInclusao->setVisible(false);
}

void TfInclusaoDeTecnicos::ConsultaTecnico() {
  stMensagens->showMessage(QStringLiteral("Consultando tabela de credenciamentos..."));
  // Fim's destructor clears the status and restores the hint on every exit, including a thrown
  // error.
  struct Fim {
    TfInclusaoDeTecnicos *f;
    ~Fim() {
      f->stMensagens->clearMessage();
      f->Dica();
    }
  } fim{this};
  ClientDataSet *d = dm->cdsTecnicos;
  LimpaClientDataSet(d);
  d->CommandText = SqlDosTecnicos(Tcr(), cpf_);
  withConnection(dm->spc(), [d] { d->Open(); });
  mmSituacao->setPlainText(SituacaoDoRegistro(d));
  // Credenciar is enabled only when the query returned no row, and Descredenciar only when a row
  // exists and its end date is null. With an empty result, the && stops before FieldByName is
  // called.
  btCredenciar->setEnabled(d->IsEmpty());
  btDescredenciar->setEnabled(!btCredenciar->isEnabled() &&
                              d->FieldByName(QStringLiteral("Data_DesCredenciamento"))->IsNull());
}

void TfInclusaoDeTecnicos::lbTecnicosClick() {
  QListWidgetItem *item = lbTecnicos->currentItem();
  if (!item)
    return;
  // item_ is the whole item text, quoted in AlteraVinculo's questions and messages.
  item_ = item->text();
  // Worked case: '123.456.789-09 - NAME' gives left(14) '123.456.789-09' and cpf_ '12345678909'.
  cpf_ = SomenteNumeros(item_.left(14));
  try {
    // A failed read is logged; Fim has already reset the status line.
    ConsultaTecnico();
  } catch (const std::exception &) {
    logDropped("credenciamento do técnico");
  }
}

void TfInclusaoDeTecnicos::btIncluirTecnicoClick() {
  // The panel as a whole: each button keeps its own state for when it returns.
  btIncluirTecnico->setEnabled(false);
  pnBotoes->setEnabled(false);
  gbInclusao->setVisible(true);
  AtualizaConfirmar();
  stMensagens->setText(QStringLiteral("Informe CPF, Nome e Identidade do técnico e clique em confirmar"));
}

void TfInclusaoDeTecnicos::btCancelarClick() {
  LiberaBotoes();
  edCPF->clear();
  edNome->clear();
  edIdentidade->clear();
  Dica();
}

void TfInclusaoDeTecnicos::btConfirmarClick() {
  const QString cpf = edCPF->text(), nome = edNome->text(), identidade = edIdentidade->text();
  try {
    ClientDataSet *t = dm->cdsTempo1;
    LimpaClientDataSet(t);
    // The duplicate check runs before ProblemaDaInclusao and looks only at this TCR's rows.
    t->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBTECNICO_INTERVENTOR  WHERE CD_CPF=") + QuotedStr(cpf) +
                     QStringLiteral("   AND CD_TCR_INTERVENTORA=") + QuotedStr(Tcr());
    withConnection(dm->spc(), [t] { t->Open(); });
    const bool cadastrado = !t->IsEmpty();
    t->Close();
    if (cadastrado) {
      Dialogs::instance().ShowMessage(QStringLiteral("Técnico já cadastrado nesta empresa interventora!"));
      return;
    }
    const QString problema = ProblemaDaInclusao(cpf, nome, identidade);
    if (!problema.isEmpty()) {
      Dialogs::instance().ShowMessage(problema);
      return;
    }
    if (Dialogs::instance().MessageBox(QStringLiteral("Confirma registro deste técnico interventor?"),
                                       QStringLiteral("Inclusão de Técnico Interventor"), mbYes | mbNo,
                                       MsgIcon::Question, mbNo, this) != mrYes)
      return;
    // An invalid server time ends the inclusion with no message and leaves the group open.
    const QDateTime agora = dm->RetornaDataServidor();
    if (!agora.isValid())
      return;
    DataHoraServidor = agora;
    ClientDataSet *cmd = dm->cdsGenerico;
    LimpaClientDataSet(cmd);
    cmd->CommandText = QStringLiteral("INSERT INTO VAZORO.TBTECNICO_INTERVENTOR ( CD_CPF,  DS_NOME,  "
                                      "CD_DOC_IDENTIDADE,  CD_TCR_INTERVENTORA,  DT_INICIO  ) VALUES ( ") +
                       QuotedStr(cpf) + u',' + QuotedStr(nome) + u',' + QuotedStr(identidade) + u',' +
                       QuotedStr(Tcr()) + u',' + SqlData(agora) + QStringLiteral("  )");
    // DT_INICIO of the new row is the server time, and DT_FIM is not set.
    withConnection(dm->spc(), [cmd] { cmd->Execute(); });
  } catch (const std::exception &) {
    logDropped("inclusão de técnico");
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar incluir este registro!"));
    // On failure the group stays open with what was typed, so the user can correct it and confirm
    // again.
    return;
  }
  Dialogs::instance().ShowMessage(QStringLiteral("Registro efetuado com sucesso!\n\nPara gerar a senha inicial para "
                                                 "este técnico, acesse a\nopção <Administração de Acesso>"));
  LiberaBotoes();
  // The list again, the new technician selected with his link shown.
  try {
    LeLista();
    // The new item is found by its formatted CPF followed by ' - '. lbTecnicosClick then reads its
    // situation as a click would.
    const QList<QListWidgetItem *> novo = lbTecnicos->findItems(FormataCPF(cpf) + QStringLiteral(" - "),
                                                                Qt::MatchStartsWith);
    if (!novo.isEmpty()) {
      lbTecnicos->setCurrentItem(novo.first());
      lbTecnicos->scrollToItem(novo.first());
      lbTecnicosClick();
    }
  } catch (const std::exception &) {
    logDropped("lista de técnicos após a inclusão");
  }
  stMensagens->clearMessage();
  Dica();
}

void TfInclusaoDeTecnicos::AlteraVinculo(bool credencia) {
  // cpf_ is set only by a click on the list, so nothing changes before a technician is chosen.
  if (cpf_.isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Técnico interventor não selecionado!"));
    return;
  }
  const QString pergunta =
      credencia ? QStringLiteral("Confirma CREDENCIADMENTO do técnico selecionado:\n") + item_ + u'?'
                : QStringLiteral("Confirma DESCREDENCIAMENTO para o técnico selecionado:\n") + item_ + u'?';
  // No is the default button.
  if (Dialogs::instance().MessageBox(pergunta,
                                     credencia ? QStringLiteral("Credenciamento de Técnico")
                                               : QStringLiteral("Descredenciamento de Interventora"),
                                     mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  stMensagens->showMessage(credencia ? QStringLiteral("Efetuando credenciamento para o técnico selecionado...")
                                     : QStringLiteral("Efetuando descredenciamento para o técnico selecionado..."));
  try {
    const QDateTime agora = dm->RetornaDataServidor();
    // An invalid server time ends with no change and no message.
    if (!agora.isValid()) {
      stMensagens->clearMessage();
      return;
    }
    DataHoraServidor = agora;
    // Credenciar sets DT_INICIO and Descredenciar sets DT_FIM, each to the server time.
    const QString coluna = credencia ? QStringLiteral("DT_INICIO") : QStringLiteral("DT_FIM");
    QString sql = QStringLiteral(" UPDATE VAZORO.TBTECNICO_INTERVENTOR  SET  ") + coluna + QStringLiteral(" = ") +
                  SqlData(agora) + QStringLiteral("  WHERE CD_CPF=") + QuotedStr(cpf_) +
                  QStringLiteral("   AND CD_TCR_INTERVENTORA=") + QuotedStr(Tcr());
    // An ended link is not ended again.
    if (!credencia)
      sql += QStringLiteral("   AND DT_FIM IS NULL");
    ClientDataSet *cmd = dm->cdsGenerico;
    LimpaClientDataSet(cmd);
    cmd->CommandText = sql;
    // Zero updated rows, such as a link already ended, are thrown as ServerError so they take the
    // same failure path as a server error.
    const qint64 linhas = withConnection(dm->spc(), [cmd] { return cmd->Execute(); });
    if (linhas == 0)
      throw ServerError(QStringLiteral("Nenhuma linha atualizada"));
    // After a change, the situation and buttons are read again for the same cpf_.
    ConsultaTecnico();
  } catch (const std::exception &) {
    logDropped("vínculo de técnico");
    stMensagens->clearMessage();
    // FalhaDoCredenciamento supplies the failure text for the chosen action.
    Dialogs::instance().ShowMessage(FalhaDoCredenciamento(credencia));
    Dica();
    return;
  }
  stMensagens->clearMessage();
  Dialogs::instance().ShowMessage((credencia ? QStringLiteral("Credenciamento realizado com sucesso para o técnico \n")
                                             : QStringLiteral("Descredenciamento realizado com sucesso para o "
                                                              "técnico \n")) +
                                  item_);
  Dica();
}

// Both buttons share AlteraVinculo and differ only in credencia.
void TfInclusaoDeTecnicos::btDescredenciarClick() { AlteraVinculo(false); }
void TfInclusaoDeTecnicos::btCredenciarClick() { AlteraVinculo(true); }
