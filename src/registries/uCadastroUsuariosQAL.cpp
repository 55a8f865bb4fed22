/*
 * Maintains the QAL user register held in dm->cdsUsuariosQAL across three tabs: bound edits for
 * one user, a searchable list, and a bulk block of staff reported as dismissed. AbreLista loads
 * the list from SqlDaLista, and searches, saves and password actions reopen it with the current or
 * a new query. Saves go through GravaRegistro with the checks and statements Parametros builds,
 * using the NIRT tracked by AcompanhaChaveLida as the UPDATE's key. The password buttons write or
 * read the enciphered SN_ACESSO column directly. AtualizaControles runs on state, tab and choice
 * changes and from the estados_ timer, and keeps the buttons, the NIRT lock and the grid in line
 * with the dataset state.
 */
#include "registries/uCadastroUsuariosQAL.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"
#include "registries/uGravacaoDeRegistro.h"
#include "registries/uPessoalBranov.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the live dialog; the destructor clears it only while it still points at that instance.
TfCadastroUsuariosQAL *fCadastroUsuariosQAL = nullptr;

namespace {

const QString kTabela = QStringLiteral("TBVOK_USUARIOS_QAL");
// The words the DECODE in SqlDaLista gives the access flag: 'S' lists as Gerada and 'N' as
// Iniciada. The buttons and the row colours compare against these words, not the letters.
const QString kGerada = QStringLiteral("Gerada");
const QString kIniciada = QStringLiteral("Iniciada");

// Untrimmed text of a field of the current row. It is empty when the dataset is closed or lacks
// the field.
QString Texto(ClientDataSet *ds, const char *campo) {
  Field *f = ds->Active() ? ds->FindField(QString::fromLatin1(campo)) : nullptr;
  return f ? f->AsString() : QString();
}

// A password's expiry: three months after the server's clock, the time kept
// and the day clamped to the month's end.
QString Validade(const QDateTime &servidor) {
  // The pattern matches the 'dd/mm/yyyy hh24:mi:ss' mask of the TO_DATE that reads it. Example: a
  // clock on the 30th of November gives the last day of the following February, at the same time.
  return servidor.addMonths(3).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Runs one statement on a scratch dataset; rows affected.
qint64 Executa(ClientDataSet *cmd, const QString &sql) {
  LimpaClientDataSet(cmd);
  cmd->CommandText = sql;
  return cmd->Execute();
}

// The default button is No, so Enter declines; only a Yes answer returns true.
bool Pergunta(QWidget *dono, const QString &texto, const QString &titulo, MsgIcon icone = MsgIcon::Question) {
  return Dialogs::instance().MessageBox(texto, titulo, mbYes | mbNo, icone, mbNo, dono) == mrYes;
}

} // namespace

// The DECODE turns the flag letters into words: X becomes Indefinida, S Gerada and N Iniciada.
// With no condition, the list is ordered by name. A given condition follows WHERE unchanged, so it
// must carry its own ORDER BY, as btPesquisarClick's conditions do.
QString TfCadastroUsuariosQAL::SqlDaLista(const QString &condicao) {
  const QString colunas =
      QStringLiteral("SELECT   DECODE (  FL_ACESSO_INICIAL,'X', 'Indefinida','S', 'Gerada','N', 'Iniciada'   ) "
                     "FL_ACESSO_INICIAL, CD_NIRT,  NM_USUARIO,  DT_ACESSO_VALIDADE,  DS_PERFIL_USUARIO  FROM "
                     "VAZORO.TBVOK_USUARIOS_QAL ");
  if (condicao.isEmpty())
    return colunas + QStringLiteral(" ORDER BY NM_USUARIO");
  return colunas + QStringLiteral(" WHERE ") + condicao;
}

// Builds the three tabs and the status line, binds the edits and the list to dm->cdsUsuariosQAL
// and wires the handlers. FormShow loads the list.
TfCadastroUsuariosQAL::TfCadastroUsuariosQAL(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroUsuariosQAL"));
  fCadastroUsuariosQAL = this;
  setWindowTitle(QStringLiteral("Cadastro e Manutenção de Usuários QAL"));
  resize(1000, 650);

  auto *layout = new QVBoxLayout(this);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  btFecharFormulario = new QToolButton(ToolBar1);
  btFecharFormulario->setObjectName(QStringLiteral("btFecharFormulario"));
  btFecharFormulario->setText(QStringLiteral("&Fechar Formulário"));
  btFecharFormulario->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar1->addWidget(btFecharFormulario);
  layout->addWidget(ToolBar1);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);
  const auto botao = [](QWidget *pai, QBoxLayout *l, const QString &nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    l->addWidget(b);
    return b;
  };

  // "&Manutenção"
  TabManutencao = new QWidget;
  TabManutencao->setObjectName(QStringLiteral("TabManutencao"));
  PageControl1->addTab(TabManutencao, QStringLiteral("&Manutenção"));
  auto *manut = new QVBoxLayout(TabManutencao);
  GroupBox1 = new QGroupBox(QStringLiteral("Dados cadastrais de Usuários QAL"), TabManutencao);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *campos = new QFormLayout(GroupBox1);
  edNIRT = new QLineEdit(GroupBox1);
  edNIRT->setObjectName(QStringLiteral("edNIRT"));
  // At most 8 characters; digits and ValidaNIRT are checked when saving.
  edNIRT->setMaxLength(8);
  campos->addRow(QStringLiteral("NIRT:"), edNIRT);
  edNome = new QLineEdit(GroupBox1);
  edNome->setObjectName(QStringLiteral("edNome"));
  edNome->setMaxLength(50);
  campos->addRow(QStringLiteral("Nome:"), edNome);
  DBComboBoxPerfis = new QComboBox(GroupBox1);
  DBComboBoxPerfis->setObjectName(QStringLiteral("DBComboBoxPerfis"));
  // A fixed list of profiles. BLOQUEADO is also what the dismissal run writes, and the list paints
  // it red.
  DBComboBoxPerfis->addItems({QStringLiteral("ZK"), QStringLiteral("ZJ"), QStringLiteral("KOVAN"),
                              QStringLiteral("VURN"), QStringLiteral("TOVRA"), QStringLiteral("BLOQUEADO")});
  DBComboBoxPerfis->setEditable(false);
  campos->addRow(QStringLiteral("Perfil:"), DBComboBoxPerfis);
  manut->addWidget(GroupBox1);
  auto *botoes = new QHBoxLayout;
  Botoes = AcrescentaBotoesDeManutencao(TabManutencao, botoes);
  btNovoRegistro = Botoes.novo;
  btNovoRegistro->setObjectName(QStringLiteral("btNovoRegistro"));
  btCancelar = Botoes.cancelar;
  btConfirmarDados = Botoes.confirmar;
  botoes->addStretch(1);
  manut->addLayout(botoes);
  manut->addStretch(1);

  // "&Grade"
  TabGrade = new QWidget;
  TabGrade->setObjectName(QStringLiteral("TabGrade"));
  PageControl1->addTab(TabGrade, QStringLiteral("&Grade"));
  auto *grade = new QVBoxLayout(TabGrade);
  auto *acoes = new QHBoxLayout;
  btGerarSenhaInicial =
      botao(TabGrade, acoes, QStringLiteral("btGerarSenhaInicial"), QStringLiteral("Gerar Senha Inicial"));
  btLerSenhaInicial = botao(TabGrade, acoes, QStringLiteral("btLerSenhaInicial"), QStringLiteral("Ler Senha Inicial"));
  btFechar = botao(TabGrade, acoes, QStringLiteral("btFechar"), QStringLiteral("&Fechar"));
  auto *pesquisa = new QGroupBox(QStringLiteral("Pesquisar um NIRT ou parte do nome (mínimo de 3 caracteres): "));
  pesquisa->setObjectName(QStringLiteral("GroupBoxPesquisa"));
  auto *lp = new QHBoxLayout(pesquisa);
  edPesquisa = new QLineEdit(pesquisa);
  edPesquisa->setObjectName(QStringLiteral("edPesquisa"));
  lp->addWidget(edPesquisa, 1);
  RadioGroup1 = new QGroupBox(QStringLiteral("Situação senhas:"), pesquisa);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  auto *lr = new QHBoxLayout(RadioGroup1);
  // Ids 0, 1 and 2 are the search kinds btPesquisarClick switches on; -1 means no state is chosen.
  Situacoes = new QButtonGroup(this);
  const auto radio = [&](const QString &nome, const QString &texto, int id) {
    auto *r = new QRadioButton(texto, RadioGroup1);
    r->setObjectName(nome);
    lr->addWidget(r);
    Situacoes->addButton(r, id);
    return r;
  };
  rbGeradas = radio(QStringLiteral("rbGeradas"), QStringLiteral("Geradas"), 0);
  rbIniciadas = radio(QStringLiteral("rbIniciadas"), QStringLiteral("Iniciadas"), 1);
  rbVencidas = radio(QStringLiteral("rbVencidas"), QStringLiteral("Vencidas"), 2);
  lp->addWidget(RadioGroup1);
  btPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), pesquisa);
  btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
  lp->addWidget(btPesquisar);
  acoes->addWidget(pesquisa, 1);
  grade->addLayout(acoes);
  DBGrid1 = new QTableView(TabGrade);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  // The list is read-only; rows are changed on the Manutenção tab through the bound edits.
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->addWidget(DBGrid1, 1);
  auto *localiza = new QHBoxLayout;
  localiza->addWidget(new QLabel(QStringLiteral("Localize um nome digitando aqui as iniciais correspondentes: ")));
  mePesquisa = new QLineEdit(TabGrade);
  mePesquisa->setObjectName(QStringLiteral("mePesquisa"));
  localiza->addWidget(mePesquisa, 1);
  grade->addLayout(localiza);

  // Dismissed staff.
  TabBaixas = new QWidget;
  TabBaixas->setObjectName(QStringLiteral("TabBaixas"));
  PageControl1->addTab(TabBaixas, QStringLiteral("Baixas gerais de usuários desligados da QAL"));
  auto *baixas = new QVBoxLayout(TabBaixas);
  auto *grupo = new QGroupBox(QStringLiteral("Baixar usuários com desligamentos definitivos da QAL:"), TabBaixas);
  grupo->setObjectName(QStringLiteral("GroupBoxBaixas"));
  auto *lg = new QVBoxLayout(grupo);
  PanelBaixarUsuariosDesligados =
      new QPushButton(QStringLiteral("Clique aqui para verificar novos desligamentos de usuários"), grupo);
  PanelBaixarUsuariosDesligados->setObjectName(QStringLiteral("PanelBaixarUsuariosDesligados"));
  PanelBaixarUsuariosDesligados->setFlat(true);
  PanelBaixarUsuariosDesligados->setCursor(Qt::PointingHandCursor);
  PanelBaixarUsuariosDesligados->setMinimumHeight(40);
  lg->addWidget(PanelBaixarUsuariosDesligados);
  GradeUsuariosDesligados = new QTableView(grupo);
  GradeUsuariosDesligados->setObjectName(QStringLiteral("GradeUsuariosDesligados"));
  GradeUsuariosDesligados->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GradeUsuariosDesligados->setSelectionBehavior(QAbstractItemView::SelectRows);
  lg->addWidget(GradeUsuariosDesligados, 1);
  baixas->addWidget(grupo, 1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);

  cdsUsuariosDesligados = new ClientDataSet(this, QStringLiteral("cdsUsuariosDesligados"));
  cdsUsuariosDesligados->setObjectName(QStringLiteral("cdsUsuariosDesligados"));
  // Case-insensitive filtering applies to the FL_USUARIO_VOK='S' filter set by the dismissal run.
  cdsUsuariosDesligados->FilterCaseInsensitive = true;
  dsUsuariosDesligados = new DataSetModel(cdsUsuariosDesligados, this);
  dsUsuariosDesligados->setReadOnly(true);
  dsUsuariosDesligados->attachView(GradeUsuariosDesligados);

  dsUsuariosQAL = ListaDoCadastro(DBGrid1, dm->cdsUsuariosQAL, this);
  // A row whose trimmed profile is exactly BLOQUEADO or DESLIGADO is painted red in every cell.
  // Otherwise only the flag cell is coloured: light blue for Gerada, yellow for Iniciada and white
  // for anything else. The match is case-sensitive, so 'bloqueado' is not red.
  dsUsuariosQAL->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &st) {
    const QString perfil = m.value(row, QStringLiteral("DS_PERFIL_USUARIO")).toString().trimmed();
    if (!perfil.isEmpty() && QStringLiteral("BLOQUEADO/DESLIGADO").split(u'/').contains(perfil, Qt::CaseSensitive)) {
      st.background = Qt::red;
      st.foreground = CorDaJanela();
      return;
    }
    if (f.FieldName() != QLatin1String("FL_ACESSO_INICIAL"))
      return;
    const QString v = f.TextOf(m.value(row, f.FieldName()), false).trimmed();
    st.foreground = Qt::black;
    st.background = v == kGerada ? CorAzulClaro : v == kIniciada ? CorAmarelo : QColor(Qt::white);
  });

  // Both popups act on the users list.
  PopupGrade = MenuDaListaDoCadastro(
      DBGrid1, [this] { Exporta(); }, true);
  // Exporting from the dismissed grid therefore writes the users list, since Exporta takes ds().
  PopupDesligados = MenuDaListaDoCadastro(
      GradeUsuariosDesligados, [this] { Exporta(); }, true);
  // "Anular Campo Data" does nothing in this register.
  for (QAction *a : {PopupGrade.AnularData, PopupDesligados.AnularData})
    if (a)
      a->disconnect();
  // A sort ends the choice of a password state.
  for (QAction *a : {PopupGrade.Classificar, PopupDesligados.Classificar})
    if (a)
      connect(a, &QAction::triggered, this, [this] { LimpaSituacao(); });

  // Names are typed in capitals. The name search compares NM_USUARIO, as stored, with uppercased
  // text.
  MaiusculasNaDigitacao(edNome);
  // The binder ties the three edits to the current row of the shared dataset.
  // btConfirmarDadosClick pushes them with updateRecord before a save.
  Binder = new DataBinder(dm->cdsUsuariosQAL, this);
  Binder->bind(edNIRT, QStringLiteral("CD_NIRT"));
  Binder->bind(edNome, QStringLiteral("NM_USUARIO"));
  Binder->bind(DBComboBoxPerfis, QStringLiteral("DS_PERFIL_USUARIO"));
  MostraValoresRecusados(Binder);

  connect(btFecharFormulario, &QToolButton::clicked, this, [this] { close(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
  // They close: what is typed goes with the window, never checked.
  RegraDoEsc::sai(btFecharFormulario);
  RegraDoEsc::sai(btFechar);
  LigaBotoesDeManutencao(
      Botoes, this, [this] { btNovoRegistroClick(); }, [this] { btCancelarClick(); },
      [this] { btConfirmarDadosClick(); });
  connect(btGerarSenhaInicial, &QPushButton::clicked, this, [this] { btGerarSenhaInicialClick(); });
  connect(btLerSenhaInicial, &QPushButton::clicked, this, [this] { btLerSenhaInicialClick(); });
  connect(btPesquisar, &QPushButton::clicked, this, [this] { btPesquisarClick(); });
  // Typing a search text clears the chosen password state, because a chosen state takes precedence
  // over the text in btPesquisarClick.
  connect(edPesquisa, &QLineEdit::textEdited, this, [this] { LimpaSituacao(); });
  // Choosing a state can enable Pesquisar without three typed characters.
  connect(Situacoes, &QButtonGroup::idClicked, this, [this] { AtualizaControles(); });
  connect(mePesquisa, &QLineEdit::textEdited, this, [this] { mePesquisaChange(); });
  connect(PanelBaixarUsuariosDesligados, &QPushButton::clicked, this, [this] { PanelBaixarUsuariosDesligadosClick(); });
  // Changing tabs shows that tab's hint and refreshes the controls.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    TextoDaAba();
    AtualizaControles();
  });
  // nirtLido_ keeps the NIRT as read, the key used by the UPDATE's condition in Parametros.
  AcompanhaChaveLida(dm->cdsUsuariosQAL, this, QStringLiteral("CD_NIRT"), &nirtLido_, [this] { AtualizaControles(); });
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfCadastroUsuariosQAL::~TfCadastroUsuariosQAL() {
  if (fCadastroUsuariosQAL == this)
    fCadastroUsuariosQAL = nullptr;
}

// The dataset belongs to dm, not to this form, so its state and field flags outlive the dialog.
ClientDataSet *TfCadastroUsuariosQAL::ds() const { return dm->cdsUsuariosQAL; }

void TfCadastroUsuariosQAL::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

// Reopens the list with sql and resizes its columns. The flag column gets 1.2 times its width,
// truncated, so 11 becomes 13; every other column gets 15. The grid columns and bound edits are
// then refreshed for the new fields.
void TfCadastroUsuariosQAL::AbreLista(const QString &sql) {
  ClientDataSet *d = ds();
  d->Close();
  d->CommandText = sql;
  d->Open();
  for (Field *f : d->Fields())
    f->DisplayWidth = f->FieldName() == QLatin1String("FL_ACESSO_INICIAL") ? int(f->DisplayWidth * 1.2) : 15;
  if (Field *f = d->FindField(QStringLiteral("DT_ACESSO_VALIDADE")))
    f->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
  dsUsuariosQAL->refreshColumns();
  Binder->refresh();
}

// The inner scope makes Fim close dm->spc(), switch to Manutenção and clear the waiting text
// before TextoDaAba runs. A load error is reported, and the dialog still opens.
void TfCadastroUsuariosQAL::FormShow() {
  {
    struct Fim {
      StatusLine *s;
      QTabWidget *p;
      QWidget *t;
      ~Fim() {
        dm->spc()->Close();
        p->setCurrentWidget(t);
        s->clearMessage();
      }
    } fim{stMensagens, PageControl1, TabManutencao};
    stMensagens->showMessage(QStringLiteral("Aguarde..."));
    try {
      AbreLista(SqlDaLista());
    } catch (...) {
      handleApplicationException(std::current_exception());
    }
  }
  // The first tab says what it is for, as every tab does when chosen.
  TextoDaAba();
  AtualizaControles();
  estados_->start();
}

// FormClose runs before the base class finishes the dialog.
void TfCadastroUsuariosQAL::done(int r) {
  FormClose();
  QDialog::done(r);
}

// Cancels an unsaved user and makes CD_NIRT writable again; otherwise the shared dataset would
// keep it read-only after the dialog is gone. The dismissed list is closed too.
void TfCadastroUsuariosQAL::FormClose() {
  estados_->stop();
  if (EmEdicao(ds()))
    ds()->Cancel();
  if (Field *f = ds()->Active() ? ds()->FindField(QStringLiteral("CD_NIRT")) : nullptr)
    f->ReadOnly = false;
  cdsUsuariosDesligados->Close();
}

// An exclusive QButtonGroup will not let its checked button be unchecked, so exclusivity is turned
// off while all buttons are cleared, which leaves checkedId at -1.
void TfCadastroUsuariosQAL::LimpaSituacao() {
  Situacoes->setExclusive(false);
  for (QAbstractButton *b : Situacoes->buttons())
    b->setChecked(false);
  Situacoes->setExclusive(true);
  AtualizaControles();
}

// The NIRT lock is applied to the field, to the edit and to its colour: white while inserting,
// grey 192 otherwise.
void TfCadastroUsuariosQAL::AtualizaControles() {
  ClientDataSet *d = ds();
  const bool inserindo = d->State() == DataSetState::Insert;
  const bool editando = EmEdicao(d);
  // The number is typed only for a new user; the field says so, so that the
  // binder keeps the edit read-only on every refresh.
  if (Field *f = d->Active() ? d->FindField(QStringLiteral("CD_NIRT")) : nullptr)
    f->ReadOnly = !inserindo;
  edNIRT->setReadOnly(!inserindo);
  QPalette p = edNIRT->palette();
  p.setColor(QPalette::Base, inserindo ? QColor(Qt::white) : QColor(192, 192, 192));
  edNIRT->setPalette(p);
  HabilitaBotoesDeManutencao(Botoes, d);
  // Moving away from a row being typed would post it past the save's checks.
  DBGrid1->setEnabled(!editando);
  // Ler Senha Inicial needs the current row's flag to read Gerada. Pesquisar needs three typed
  // characters or a chosen state, so 'AB' alone leaves it disabled.
  btLerSenhaInicial->setEnabled(d->Active() && !editando && Texto(d, "FL_ACESSO_INICIAL").trimmed() == kGerada);
  btPesquisar->setEnabled(edPesquisa->text().trimmed().size() >= 3 || Situacoes->checkedId() >= 0);
}

// Sets the hint for the shown tab; the last branch covers the dismissal tab.
void TfCadastroUsuariosQAL::TextoDaAba() {
  QString texto;
  if (PageControl1->currentWidget() == TabManutencao)
    texto = QStringLiteral("Clique em <Novo> para incluir ou altere diretamente no(s) campo(s) desejados");
  else if (PageControl1->currentWidget() == TabGrade)
    texto = QStringLiteral("Exibição em modo Planilha. Selecione a aba <Manutenção> para incluir ou alterar "
                           "informações do usuário");
  else
    texto = QStringLiteral("Guia destinada a baixar usuários desligados da QAL");
  // Progress texts of a running action stay until it ends.
  if (!stMensagens->holdsWaitCursor())
    stMensagens->setText(texto);
}

// Appends a user with the NIRT writable and the flag set to X; the INSERT ignores that flag and
// writes 'S'. The form moves to the Manutenção tab, where the bound edits show the new row.
void TfCadastroUsuariosQAL::btNovoRegistroClick() {
  ClientDataSet *d = ds();
  d->Append();
  d->FieldByName(QStringLiteral("CD_NIRT"))->ReadOnly = false;
  d->FieldByName(QStringLiteral("FL_ACESSO_INICIAL"))->setAsString(QStringLiteral("X"));
  Binder->refresh();
  PageControl1->setCurrentWidget(TabManutencao);
  AtualizaControles();
}

void TfCadastroUsuariosQAL::btCancelarClick() {
  CancelaEdicao(ds(), Binder);
  AtualizaControles();
}

// Describes one user save to GravaRegistro: the table, the checks, the question texts, the INSERT
// builder, the three columns an UPDATE sets, its key condition, and the progress, success, failure
// and re-read steps.
GravacaoDeRegistro TfCadastroUsuariosQAL::Parametros() {
  GravacaoDeRegistro g;
  g.ds = ds();
  g.tabela = kTabela;
  g.status = stMensagens;
  g.dono = this;
  // The access columns are named as verificadosPelaForma, and the checks below cover only the NIRT
  // and the name.
  g.verificadosPelaForma =
      QStringLiteral("FL_ACESSO_VALIDADE/DT_ACESSO_VALIDADE/FL_ACESSO_INICIAL/SN_ACESSO").split(u'/');
  g.verificacoes = [this] {
    QStringList r;
    const QString nirt = Texto(ds(), "CD_NIRT").trimmed();
    if (!ContemSomenteDigitos(nirt))
      r << QStringLiteral("NIRT deve conter somente dígitos!");
    else if (!ValidaNIRT(nirt))
      r << QStringLiteral("NIRT inválido!");
    const QString nome = Texto(ds(), "NM_USUARIO").trimmed();
    // An empty name fails with the 'not informed' message; a five-letter name fails as too short.
    if (nome.isEmpty())
      r << QStringLiteral("Nome não informado");
    else if (nome.size() < 6)
      r << QStringLiteral("Nome inválido. Menos de 6 caracteres!");
    return r;
  };
  g.pergunta = QStringLiteral("Confirma os dados cadastrais deste servidor?");
  g.tituloDaPergunta = QStringLiteral("Manutenção Usuários QAL");
  g.aposConfirmar = QStringLiteral("Preparando dados. Aguarde...");
  // A new user gets an initial password nobody sees until it is read.
  g.sqlDaInsercao = [this] {
    // The random password is enciphered with mode C, as in btGerarSenhaInicialClick. Its clear
    // text is not kept, so it can be seen only through Ler Senha Inicial.
    const QString cifrada = CriptografaTexto(QStringLiteral("C"), GeraSenhaAleatoria());
    const QString validade = Validade(dm->RetornaDataServidor());
    // A new user is written with FL_ACESSO_INICIAL 'S', which lists as Gerada, and a password
    // valid for three months from the server's clock.
    return QStringLiteral("INSERT INTO VAZORO.TBVOK_USUARIOS_QAL ( CD_NIRT, NM_USUARIO, DS_PERFIL_USUARIO, SN_ACESSO, "
                          "FL_ACESSO_INICIAL, DT_ACESSO_VALIDADE  ) VALUES (") +
           QuotedStr(Texto(ds(), "CD_NIRT").trimmed()) + u',' + QuotedStr(Texto(ds(), "NM_USUARIO")) + u',' +
           QuotedStr(Texto(ds(), "DS_PERFIL_USUARIO")) + u',' + QuotedStr(cifrada) + u',' +
           QStringLiteral(" 'S' ,TO_DATE(") + QuotedStr(validade) + QStringLiteral(",'dd/mm/yyyy hh24:mi:ss'))");
  };
  // An UPDATE sets only these three columns, so an edit here leaves the password, flag and expiry
  // as they are.
  g.colunasDaAtualizacao = {QStringLiteral("CD_NIRT"), QStringLiteral("NM_USUARIO"),
                            QStringLiteral("DS_PERFIL_USUARIO")};
  g.condicao = [this] { return CondicaoDeChave({{QStringLiteral("CD_NIRT"), nirtLido_}}); };
  g.progressoDaInsercao = [this] {
    return QStringLiteral("Registrando dados da empresa do servidor ") + Texto(ds(), "NM_USUARIO") +
           QStringLiteral(" .Aguarde...");
  };
  g.progressoDaAtualizacao = [this] {
    return QStringLiteral("Atualizando dados para o NIRT ") + Texto(ds(), "CD_NIRT") + QStringLiteral(" .Aguarde...");
  };
  // The insert's text is set directly on the status line. releitura keeps it by reading that text
  // before the reload clears the line.
  g.sucessoDaInsercao = [this] { stMensagens->setText(QStringLiteral("Dados gravados com sucesso!")); };
  g.sucessoDaAtualizacao = AvisoDeSucesso(QStringLiteral("Dados atualizados com sucesso!"), stMensagens);
  AvisosDeFalhaDosDados(g);
  // Reruns the current query, so the list keeps its search after a save.
  g.releitura = [this] {
    const QString status = stMensagens->text();
    stMensagens->showMessage(QStringLiteral("Atualizando consulta. Aguarde..."));
    AbreLista(ds()->CommandText);
    stMensagens->clearMessage();
    // The insert's success text stays.
    if (status == QStringLiteral("Dados gravados com sucesso!"))
      stMensagens->setText(status);
  };
  return g;
}

// Pushes the edits into the row first; a refused value stops the save. A new NIRT is looked up on
// the scratch cdsTempo2, and a match stops with a message before GravaRegistro is reached.
void TfCadastroUsuariosQAL::btConfirmarDadosClick() {
  if (!Binder->updateRecord())
    return;
  ClientDataSet *d = ds();
  try {
    if (d->State() == DataSetState::Insert) {
      const QString nirt = Texto(d, "CD_NIRT").trimmed();
      ClientDataSet *t = dm->cdsTempo2;
      LimpaClientDataSet(t);
      t->CommandText = QStringLiteral("SELECT CD_NIRT FROM VAZORO.TBVOK_USUARIOS_QAL WHERE CD_NIRT=") + QuotedStr(nirt);
      t->Open();
      const bool existe = !t->IsEmpty();
      t->Close();
      if (existe) {
        Dialogs::instance().ShowMessage(QStringLiteral("NIRT ") + nirt + QStringLiteral(" já cadastrado!"));
        return;
      }
    }
  } catch (const std::exception &) {
    // A failed lookup ends the attempt with a message instead of reaching GravaRegistro.
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar atualizar estes dados!") +
                                    FimDaMensagemDeFalha());
    return;
  }
  GravaRegistro(Parametros());
  // After the save, the bound edits show the row as it now stands.
  Binder->refresh();
  AtualizaControles();
}

// Sets a new initial password for the current user. It does nothing on a closed or empty list, or
// while a user is being edited.
void TfCadastroUsuariosQAL::btGerarSenhaInicialClick() {
  ClientDataSet *d = ds();
  if (!d->Active() || d->IsEmpty() || EmEdicao(d))
    return;
  const QString nome = Texto(d, "NM_USUARIO");
  const QString nirt = Texto(d, "CD_NIRT").trimmed();
  const QString estado = Texto(d, "FL_ACESSO_INICIAL").trimmed();
  const QString titulo = QStringLiteral("Definição de senha inicial");
  // Fecha closes dm->spc() on every exit, including a declined question.
  struct Fecha {
    ~Fecha() { dm->spc()->Close(); }
  } fecha;
  dm->spc()->Open();
  // A Gerada user is asked whether to redefine, and an Iniciada one is warned that a new password
  // blocks it. Either path then asks for a final confirmation that names the user.
  if (estado == kGerada &&
      !Pergunta(this, QStringLiteral("Senha já está definida como inicial\n\nDeseja redefinir?"), titulo))
    return;
  if (estado == kIniciada &&
      !Pergunta(this,
                QStringLiteral("Já existe uma senha cadastrada e iniciada para este usuário!\nEste procedimento "
                               "bloqueia o usuário até a regularização de sua nova senha.\n\nDeseja, mesmo assim, "
                               "gerar uma nova senha para o usuário selecionado?"),
                QStringLiteral("Redefinição de senha inicial")))
    return;
  if (!Pergunta(this, QStringLiteral("Confirma definição de senha inicial para o usuário:\n\n") + nome, titulo))
    return;
  // Generated before the try, so its clear text can be shown once the UPDATE succeeds.
  const QString senha = GeraSenhaAleatoria();
  try {
    const QString validade = Validade(dm->RetornaDataServidor());
    stMensagens->showMessage(QStringLiteral("Salvando senha inicial para ") + nome);
    struct Limpa {
      StatusLine *s;
      ~Limpa() { s->clearMessage(); }
    } limpa{stMensagens};
    // Reading the clock ends its own bracket.
    dm->spc()->Open();
    // Enciphers with mode C, sets the flag to 'S' and a new three-month expiry, keyed by the NIRT
    // read before the questions.
    const qint64 n =
        Executa(dm->cdsTempo2, QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET  SN_ACESSO          = ") +
                                   QuotedStr(CriptografaTexto(QStringLiteral("C"), senha)) +
                                   QStringLiteral(", FL_ACESSO_INICIAL  = 'S', DT_ACESSO_VALIDADE = TO_DATE(") +
                                   QuotedStr(validade) + QStringLiteral(", 'dd/mm/yyyy hh24:mi:ss') WHERE CD_NIRT=") +
                                   QuotedStr(nirt));
    // A row another user removed meanwhile took no password.
    if (n == 0)
      throw ServerError(QStringLiteral("Nenhuma linha atualizada"));
  } catch (const std::exception &) {
    Dialogs::instance().ShowMessage(QStringLiteral("Não foi possível salvar a definição de senha atual!"));
    return;
  }
  // The clear password is shown here once; after this, only Ler Senha Inicial recovers it.
  Dialogs::instance().ShowMessage(QStringLiteral("Senha Inicial: ") + senha +
                                  QStringLiteral(" concluída com sucesso!\n\npara o usuário ") + nome);
  // Reruns the current query and returns to the same NIRT. A failure here does not undo the saved
  // password; it only reports that the list could not be refreshed.
  try {
    ds()->Close();
    QThread::msleep(300);
    AbreLista(ds()->CommandText);
    d->Locate(QStringLiteral("CD_NIRT"), {nirt});
    QApplication::processEvents();
  } catch (const std::exception &) {
    Dialogs::instance().ShowMessage(QStringLiteral("Não foi possível atualizar o resultado da consulta!"));
  }
}

// Shows the current user's initial password. Indefinida and Iniciada rows are refused by their
// list words, and the stored row is read only while its flag is still 'S'.
void TfCadastroUsuariosQAL::btLerSenhaInicialClick() {
  ClientDataSet *d = ds();
  const QString estado = Texto(d, "FL_ACESSO_INICIAL").trimmed();
  if (estado == QLatin1String("Indefinida")) {
    Dialogs::instance().ShowMessage(QStringLiteral("Senha inicial ainda não foi definida para este usuário"));
    return;
  }
  if (estado == kIniciada) {
    Dialogs::instance().ShowMessage(QStringLiteral("Senha inicial já convertida em senha definitiva pelo usuário"));
    return;
  }
  // The enciphered password never rides with the list: this row's alone, read
  // now and forgotten once shown.
  QString senha;
  {
    ClientDataSet *t = dm->cdsTempo2;
    // Esquece clears cdsTempo2 on every exit from the block, including the early return, so the
    // enciphered value is not left in it.
    struct Esquece {
      ClientDataSet *t;
      ~Esquece() { LimpaClientDataSet(t); }
    } esquece{t};
    LimpaClientDataSet(t);
    t->CommandText = QStringLiteral("SELECT SN_ACESSO FROM VAZORO.TBVOK_USUARIOS_QAL WHERE CD_NIRT=") +
                     QuotedStr(Texto(d, "CD_NIRT").trimmed()) + QStringLiteral(" AND FL_ACESSO_INICIAL='S'");
    t->Open();
    if (t->IsEmpty()) {
      Dialogs::instance().ShowMessage(QStringLiteral("Senha inicial ainda não foi definida para este usuário"));
      return;
    }
    senha = CriptografaTexto(QStringLiteral("D"), t->FieldByName(QStringLiteral("SN_ACESSO"))->AsString());
  }
  Dialogs::instance().ShowMessage(
      QStringLiteral("Identificação da senha inicial para encaminhamento ao interessado\n\nUsuário: ") +
      Texto(d, "NM_USUARIO") + u'\n' + QStringLiteral("Senha inicial: ") + senha);
}

void TfCadastroUsuariosQAL::btPesquisarClick() {
  // A user being typed is not dropped, nor written, by reading the list again.
  if (ds()->KeepsEdit())
    return;
  // A chosen state wins over the text: with Vencidas chosen, any typed text is ignored.
  const int item = Situacoes->checkedId();
  const QString texto = edPesquisa->text().trimmed().toUpper();
  if (item < 0 && texto.isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Texto não informado ou situação não selecionada!"));
    edPesquisa->setFocus();
    return;
  }
  struct Limpa {
    StatusLine *s;
    ~Limpa() {
      dm->spc()->Close();
      s->clearMessage();
    }
  } limpa{stMensagens};
  stMensagens->showMessage(QStringLiteral("Aguarde..."));
  QString condicao;
  if (item == 0) {
    condicao = QStringLiteral(" FL_ACESSO_INICIAL = 'S' ORDER BY DT_ACESSO_VALIDADE DESC ");
  } else if (item == 1) {
    condicao = QStringLiteral(" FL_ACESSO_INICIAL = 'N' ORDER BY DT_ACESSO_VALIDADE DESC ");
  } else if (item == 2) {
    // Vencidas compares against the server's clock, formatted to match the 'dd.mm.yyyy hh24:mi:ss'
    // mask.
    DataHoraServidor = dm->RetornaDataServidor();
    condicao = QStringLiteral(" DT_ACESSO_VALIDADE < TO_DATE(") +
               QuotedStr(DataHoraServidor.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))) +
               QStringLiteral(", 'dd.mm.yyyy hh24:mi:ss' )  ORDER BY DT_ACESSO_VALIDADE DESC ");
  } else {
    // Example: 'silva' becomes '%SILVA%'. The NIRT is uppercased in SQL, but NM_USUARIO is
    // compared as stored.
    const QString padrao = QuotedStr(u'%' + texto + u'%');
    condicao = QStringLiteral("  UPPER(CD_NIRT) LIKE ") + padrao + QStringLiteral("  OR NM_USUARIO  LIKE ") + padrao +
               QStringLiteral("  ORDER BY NM_USUARIO");
  }
  // The state searches keep the server's order (latest expiry first); the
  // others are in name order, the index the find box works on.
  ds()->setIndexName(item >= 0 ? QString() : QStringLiteral("INDEX1"));
  AbreLista(SqlDaLista(condicao));
  // An empty result still leaves the list open, with no rows.
  if (ds()->IsEmpty())
    Dialogs::instance().ShowMessage(QStringLiteral("Nenhum registro encontrado para o parâmetro digitado!"));
}

// Find-as-you-type works only on a name index. The fields come from IndexFieldNames, or from the
// IndexDef named by IndexName. After a state search IndexName is empty, so the message appears
// unless IndexFieldNames is NM_USUARIO.
void TfCadastroUsuariosQAL::mePesquisaChange() {
  ClientDataSet *d = ds();
  // A user being typed is not left for a search: it stays as typed.
  if (!d->Active() || d->KeepsEdit())
    return;
  QString campos = d->IndexFieldNames();
  if (!d->IndexName().isEmpty())
    for (const IndexDef &i : d->IndexDefs())
      if (i.name.compare(d->IndexName(), Qt::CaseInsensitive) == 0)
        campos = i.fields;
  if (campos.compare(QStringLiteral("NM_USUARIO"), Qt::CaseInsensitive) != 0) {
    Dialogs::instance().ShowMessage(QStringLiteral("Sem índice ativo para o campo nome!"));
    return;
  }
  // Moves to the nearest name for the typed prefix.
  d->FindNearest({mePesquisa->text()});
}

// Reads the staff reported as dismissed, flags those whose NIRT belongs to a user not yet blocked,
// and, after confirmation, sets each flagged user's profile to BLOQUEADO.
void TfCadastroUsuariosQAL::PanelBaixarUsuariosDesligadosClick() {
  ClientDataSet *pessoal = cdsUsuariosDesligados;
  try {
    // Fim runs on every exit, including returns and errors. It clears the status, the scratch
    // cdsGenerico and dm->spc(), and enables the panel again; the panel stays disabled while the
    // run is in progress.
    struct Fim {
      TfCadastroUsuariosQAL *f;
      ~Fim() {
        f->stMensagens->clearMessage();
        LimpaClientDataSet(dm->cdsGenerico);
        dm->spc()->Close();
        f->PanelBaixarUsuariosDesligados->setEnabled(true);
      }
    } fim{this};
    PanelBaixarUsuariosDesligados->setEnabled(false);
    LimpaClientDataSet(pessoal);
    stMensagens->showMessage(QStringLiteral("Buscando novos desligamentos no sistema TELMIR-BRANOV"));
    {
      // The connection is scoped to this block; the staff rows for the configured careers are read
      // into pessoal.
      const ConfiguracaoBranov cfg = ConfiguracaoBranov::DaImplantacao();
      ConexaoBranov conexao(cfg);
      conexao.LeDesligados(pessoal, cfg.carreiras);
    }
    dsUsuariosDesligados->refreshColumns();

    // Users not blocked yet; only their numbers leave the server.
    ClientDataSet *t = dm->cdsTempo1;
    LimpaClientDataSet(t);
    t->CommandText =
        QStringLiteral("SELECT CD_NIRT FROM VAZORO.TBVOK_USUARIOS_QAL WHERE DS_PERFIL_USUARIO<>'BLOQUEADO' ");
    t->Open();
    Field *nirtPessoal = pessoal->FieldByName(QStringLiteral("CD_NIRT"));
    Field *marca = pessoal->FieldByName(QStringLiteral("FL_USUARIO_VOK"));
    // Each non-blocked NIRT is sought by a linear scan of the staff rows, compared trimmed and
    // case-insensitively; the first match is marked 'S' and the scan stops. With n users and m
    // staff rows, this is up to n*m comparisons.
    for (t->First(); !t->Eof(); t->Next()) {
      const QString nirt = t->FieldByName(QStringLiteral("CD_NIRT"))->AsString().trimmed();
      for (int r = 0; r < pessoal->RecordCount(); ++r)
        if (nirtPessoal->TextOf(pessoal->ValueAt(r, nirtPessoal->Index()), false)
                .trimmed()
                .compare(nirt, Qt::CaseInsensitive) == 0) {
          // RecNo counts from 1, hence r + 1.
          pessoal->setRecNo(r + 1);
          pessoal->Edit();
          marca->setAsString(QStringLiteral("S"));
          pessoal->Post();
          break;
        }
    }
    t->Close();
    // Only marked rows remain visible, and RecordCount then counts them.
    pessoal->setFilter(QStringLiteral("FL_USUARIO_VOK=") + QuotedStr(QStringLiteral("S")));
    pessoal->setFiltered(true);
    pessoal->First();
    stMensagens->showMessage(QStringLiteral("Concluído"));

    const int quantos = pessoal->RecordCount();
    if (quantos == 0) {
      Dialogs::instance().ShowMessage(
          QStringLiteral("Pesquisa concluída. Nenhum registro encontrado para novos servidores desligados"));
      return;
    }
    const QString n = QString::number(quantos);
    stMensagens->setText(n + QStringLiteral(" registro(s) encontrado(s) como novos servidores desligados"));
    // Warning icon and default No; a refusal runs no UPDATE.
    if (!Pergunta(this,
                  QStringLiteral("Confirma exclusão dos ") + n +
                      QStringLiteral(" usuários do cadastro VOKe constantes desta lista de servidores desligados da "
                                     "QAL, conforme informação gerada pelo BRANOV?"),
                  QStringLiteral("Exclusão de usuários desligados da QAL"), MsgIcon::Warning)) {
      Dialogs::instance().ShowMessage(QStringLiteral("Baixas de usuários não confirmada!"));
      return;
    }
    stMensagens->showMessage(QStringLiteral("Executando consulta/atualização!. Aguarde..."));
    dm->spc()->Open();
    int contador = 0;
    // One UPDATE per flagged row. contador counts the statements run, not the rows changed, since
    // Executa's result is not read.
    for (pessoal->First(); !pessoal->Eof(); pessoal->Next()) {
      Executa(dm->cdsGenerico,
              QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET DS_PERFIL_USUARIO='BLOQUEADO' WHERE CD_NIRT=") +
                  QuotedStr(nirtPessoal->AsString().trimmed()));
      ++contador;
    }
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(QStringLiteral("Concluído\n\n") + QString::number(contador) +
                                    QStringLiteral(" descredenciado(s)"));
    // The list shows the blocked rows as they now are.
    AbreLista(ds()->CommandText);
  } catch (...) {
    // Any error from the staff read, the lookup or an UPDATE ends the run and is reported here.
    handleApplicationException(std::current_exception());
  }
}

// Exports the users list, whichever grid's menu asked for it.
void TfCadastroUsuariosQAL::Exporta() { ExportaListaDoCadastro(ds(), stMensagens); }
