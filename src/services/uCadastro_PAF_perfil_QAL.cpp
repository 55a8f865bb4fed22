/*
 * Maintains the table of registered PAF-ECF programs, one row per program keyed by the MD5 digest
 * of its executable, through a read-only list page and a maintenance page whose fields a
 * DataBinder ties to cdsTabelaPAF. Showing the window opens the lookup lists and the list
 * (FormActivate, AbreLista), and each page switch cancels any pending edit and puts the current
 * row back into editing. A new row starts in btNovoClick, gets its digest, size and file name from
 * btGerarMD5Click, and is written only by btConfirmarDadosClick, which checks the digest and hands
 * the rules built in Parametros to GravaRegistro, which then rereads the list. reescrito_ marks a
 * row put into editing by a page switch, and md5Lido_ keys every update. Closing cancels any edit
 * and closes every dataset the window opened.
 */
#include "services/uCadastro_PAF_perfil_QAL.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only while it still points at the instance
// being destroyed, so a newer instance keeps its pointer.
TfCadastro_PAF_perfil_QAL *fCadastro_PAF_perfil_QAL = nullptr;

namespace {

// The table name handed to GravaRegistro; kMD5 is the key column, and kGeracao is the column whose
// check Verificacoes does itself instead of the generic checks.
const QString kTabela = QStringLiteral("TBPAF_ECF");
const QString kMD5 = QStringLiteral("CD_MD5");
const QString kGeracao = QStringLiteral("DT_GERACAO");
// Edit mask given in AbreLista to the date fields the user types.
const QString kMascaraData = QStringLiteral("!99/99/0000;1;_");

// One list column: its field name (Latin-1) and its grid title (UTF-8, decoded in AbreLista).
struct Coluna {
  const char *nome;
  const char *titulo;
};
// The 25 columns in the table's order, with the titles the checks name.
const Coluna kColunas[] = {
    {"CD_MD5", "Cód.MD5"},
    {"ID_SITUACAO", "ID_Situação"},
    {"DS_APLICATIVO", "Descrição do Aplicativo"},
    {"CD_VERSAO", "Versão"},
    {"DS_ARQ_EXEC_PRINC", "Executável Principal"},
    {"NM_TAMANHO", "Tamanho"},
    {"DT_GERACAO", "Data Geração"},
    {"DS_LING_PROG", "Linguagem de Programação"},
    {"DS_SO", "Sistema Operacional"},
    {"DS_BD", "Banco de Dados "},
    {"CD_TCR_EMP_DES", "TCR-Desenvolvedora"},
    {"TP_DESENVOLVIMENTO", "Tipo Desenvolvimento"},
    {"DS_EMP_USR", "Empresa Usuária"},
    {"CD_VERSAO_ER", "Versão ER"},
    {"CD_NUCLEO_CNPJ_EMP_USR", "Núcleo CNPJ do Usuário"},
    {"DS_LAUDO_TECNICO", "Laudo Técnico"},
    {"DS_ORGAO_ANALISADOR", "Órgão Analisador"},
    {"CD_DESPACHO_QAL_CONFAZ", "Despacho QAL-CONFAZ"},
    {"DT_PRAZO_VALIDADE_LAUDO", "Prazo Validade Laudo"},
    {"DS_MOTIVO_SITUACAO", "Motivo Situação"},
    {"DT_PRAZO_ATUALIZACAO", "Prazo Atualização/Substituição"},
    {"DS_CAIXA_ARQUIVO", "Caixa Arquivo"},
    {"DS_OBSERVACAO", "Observações"},
    {"DT_VIGENCIA_PAF", "Data da Situação"},
    {"DT_ALT_REGISTRO", "Data Alteração Registro"},
};

// Shared by the insertion and the update failure paths, with the tail supplied by
// FimDaMensagemDeFalha.
QString FalhaDaGravacao() { return QStringLiteral("Ocorreu um erro ao tentar gravar estes dados!") + FimDaMensagemDeFalha(); }

} // namespace

// Every column of kColunas, prefixed with the alias A, newest change first, e.g. "SELECT A.CD_MD5,
// A.ID_SITUACAO, … FROM VAZORO.TBPAF_ECF A ORDER BY A.DT_ALT_REGISTRO DESC". A column added to
// kColunas is both selected here and looked up by name in AbreLista, so it must exist in the
// table.
QString TfCadastro_PAF_perfil_QAL::SqlDaLista() {
  QStringList nomes;
  for (const Coluna &c : kColunas)
    nomes << QStringLiteral("A.") + QString::fromLatin1(c.nome);
  return QStringLiteral("SELECT ") + nomes.join(QStringLiteral(", ")) +
         QStringLiteral(" FROM VAZORO.TBPAF_ECF A ORDER BY A.DT_ALT_REGISTRO DESC");
}

TfCadastro_PAF_perfil_QAL::TfCadastro_PAF_perfil_QAL(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastro_PAF_perfil_QAL"));
  fCadastro_PAF_perfil_QAL = this;
  setWindowTitle(QStringLiteral("Formulário para Inclusão de PAF-ECF"));
  setMinimumSize(900, 700);

  // The registry frame, its maintenance page first; the pages wait for the list.
  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  btFecharFormulario = moldura.fechar;
  // Stays disabled until the Fim guard of FormActivate enables it, which it does even when the
  // list failed to open; the page control is hidden until the same point.
  btFecharFormulario->setEnabled(false);
  PageControl1 = moldura.paginas;
  ManutencaoPrimeiro(moldura, QStringLiteral("&Consulta"));
  TabConsulta = moldura.abaGrade;
  TabManutencao = moldura.abaManutencao;
  PageControl1->setVisible(false);
  DBGrid1 = moldura.tabela;
  stMensagens = moldura.status;

  cdsTabelaPAF = NovoDataSetDoCadastro(this, QStringLiteral("cdsTabelaPAF"));
  cdsTabelaPAF->ProviderName = QStringLiteral("dspConsulta1");
  // A row is written by "&Confirmar" alone, never posted into the list by itself.
  GravaSomentePeloConfirmar(cdsTabelaPAF);
  Binder = new DataBinder(cdsTabelaPAF, this);
  auto *manut = moldura.manutencao;

  // The digest of a new program.
  auto *linhaMD5 = new QHBoxLayout;
  btGerarMD5 = new QPushButton(QStringLiteral("&Gerar MD5 do Executável:"), TabManutencao);
  btGerarMD5->setObjectName(QStringLiteral("btGerarMD5"));
  linhaMD5->addWidget(btGerarMD5);
  auto *gbMD5 = new QGroupBox(QStringLiteral("MD5"), TabManutencao);
  gbMD5->setObjectName(QStringLiteral("gbMD5"));
  auto *formMD5 = new QFormLayout(gbMD5);
  // Edits maps column names to their line edits; the digest edit is limited to the 32 characters
  // that btConfirmarDadosClick requires and is uppercased as typed.
  Edits = AcrescentaEdicoes(formMD5, gbMD5, Binder, {{"CD_MD5", ""}});
  Edits.value(kMD5)->setMaxLength(32);
  MaiusculasNaDigitacao(Edits.value(kMD5));
  linhaMD5->addWidget(gbMD5, 1);
  manut->addLayout(linhaMD5);

  // The program's data on the left, the authority's on the right.
  auto *gbDados = new QGroupBox(QStringLiteral("Dados sobre o Aplicativo PAF"), TabManutencao);
  gbDados->setObjectName(QStringLiteral("gbDados"));
  auto *dados = new QVBoxLayout(gbDados);
  auto *barra = new QHBoxLayout;
  Botoes = AcrescentaBotoesDeManutencao(gbDados, barra);
  btNovo = Botoes.novo;
  btCancelar = Botoes.cancelar;
  btConfirmarDados = Botoes.confirmar;
  RegraDoEsc::respondeAoEsc(btCancelar);
  barra->addStretch(1);
  dados->addLayout(barra);
  auto *colunas = new QHBoxLayout;
  auto *programa = new QFormLayout;
  auto *autoridade = new QFormLayout;
  colunas->addLayout(programa, 1);
  colunas->addLayout(autoridade, 1);
  dados->addLayout(colunas);
  // Later groups are merged into the same map, so every Edits.value lookup below depends on these
  // exact column names.
  Edits.insert(AcrescentaEdicoes(programa, gbDados, Binder,
                                 {{"DS_APLICATIVO", "Descrição do Aplicativo:"},
                                  {"CD_VERSAO", "Versão:"},
                                  {"DS_ARQ_EXEC_PRINC", "Executável Principal:"},
                                  {"NM_TAMANHO", "Tamanho em Bytes:"},
                                  {"DT_GERACAO", "Data Geração"},
                                  {"DS_LING_PROG", "Linguagem de Programação:"},
                                  {"DS_SO", "Sistema Operacional:"},
                                  {"DS_BD", "Banco de Dados:"}}));
  Edits.value(QStringLiteral("NM_TAMANHO"))->setMaxLength(10);
  // Builds a combo box in the data group, names it and adds it as a labelled row of the given
  // form.
  const auto lista = [&](QFormLayout *onde, const char *nome, const QString &rotulo) {
    auto *cb = new QComboBox(gbDados);
    cb->setObjectName(QString::fromLatin1(nome));
    onde->addRow(rotulo, cb);
    return cb;
  };
  cbTCR = lista(programa, "cbTCR", QStringLiteral("TCR Emp.Desenvolvedora"));
  // cbTCR and cbEmpresa are both bound to CD_TCR_EMP_DES against the same developer list, one
  // showing the code and one the company name; with cbTCR disabled the choice is made through the
  // name.
  Binder->bindLookup(cbTCR, QStringLiteral("CD_TCR_EMP_DES"), dm->cdsDesenvolvedores_PAF, QStringLiteral("CD_TCR"),
                     QStringLiteral("CD_TCR"));
  cbTCR->setEnabled(false);
  cbEmpresa = lista(programa, "cbEmpresa", QStringLiteral("Empresa Desenvolvedora:"));
  cbEmpresa->setMaxVisibleItems(20);
  Binder->bindLookup(cbEmpresa, QStringLiteral("CD_TCR_EMP_DES"), dm->cdsDesenvolvedores_PAF,
                     QStringLiteral("NM_EMPRESA"), QStringLiteral("CD_TCR"));
  // Its own word for a typed key, ahead of the binder's.
  cbEmpresa->installEventFilter(this);
  // Object name is the column name; the items come from TiposDeDesenvolvimento and the change
  // handler decides which user-company fields apply.
  cbTipoDesenvolvimento = lista(programa, "TP_DESENVOLVIMENTO", QStringLiteral("Tipo Desenvolvimento:"));
  cbTipoDesenvolvimento->addItems(TiposDeDesenvolvimento());
  Binder->bind(cbTipoDesenvolvimento, QStringLiteral("TP_DESENVOLVIMENTO"));
  Edits.insert(AcrescentaEdicoes(programa, gbDados, Binder,
                                 {{"CD_NUCLEO_CNPJ_EMP_USR", "Núcleo CNPJ Empresa Usuária:"},
                                  {"DS_EMP_USR", "Denominação Empresa Usuária:"}}));
  cbVersaoER = lista(programa, "CD_VERSAO_ER", QStringLiteral("Versão ER:"));
  Binder->bindLookup(cbVersaoER, QStringLiteral("CD_VERSAO_ER"), dm->cdsVersoes_ER, QStringLiteral("CD_VERSAO_ER"),
                     QStringLiteral("CD_VERSAO_ER"));
  // These free-text fields are uppercased while typed; the digest got the same treatment above.
  for (const char *c : {"DS_APLICATIVO", "CD_VERSAO", "DS_ARQ_EXEC_PRINC", "DS_LING_PROG", "DS_SO", "DS_BD", "DS_EMP_USR"})
    MaiusculasNaDigitacao(Edits.value(QString::fromLatin1(c)));

  Edits.insert(AcrescentaEdicoes(autoridade, gbDados, Binder,
                                 {{"DS_LAUDO_TECNICO", "Laudo Técnico"},
                                  {"DS_ORGAO_ANALISADOR", "Órgão Analisador"},
                                  {"CD_DESPACHO_QAL_CONFAZ", "Despacho QAL/CONFAZ"},
                                  {"DT_PRAZO_VALIDADE_LAUDO", "Prazo de Validade do Laudo"}}));
  cbSituacao = AcrescentaListaDeSituacoes(autoridade, gbDados, Binder, QStringLiteral("Situação:"));
  Edits.insert(AcrescentaEdicoes(autoridade, gbDados, Binder,
                                 {{"DS_MOTIVO_SITUACAO", "Motivo-Situação"},
                                  {"DT_PRAZO_ATUALIZACAO", "Prazo Atualização/Substituição:"},
                                  {"DT_VIGENCIA_PAF", "Data da Situação:"}}));
  mmObservacao = new QPlainTextEdit(gbDados);
  mmObservacao->setObjectName(QStringLiteral("DS_OBSERVACAO"));
  mmObservacao->setMaximumHeight(80);
  autoridade->addRow(QStringLiteral("Observações:"), mmObservacao);
  Binder->bind(mmObservacao, QStringLiteral("DS_OBSERVACAO"));
  MostraValoresRecusados(Binder);
  manut->addWidget(gbDados);
  manut->addStretch(1);

  dsTabelaPAF = new DataSetModel(cdsTabelaPAF, this);
  // The grid only browses; edits go through the maintenance page and the binder.
  dsTabelaPAF->setReadOnly(true);
  dsTabelaPAF->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);
  // The list's popup menu calls BloqueioClick for its blocking action.
  PopupGrade = AnexaMenuDaListaPAF(DBGrid1, stMensagens, [this] { BloqueioClick(); });

  EnterPassaAoProximo(this);
  LigaBotoesDeManutencao(
      Botoes, this, [this] { btNovoClick(); }, [this] { btCancelarClick(); }, [this] { btConfirmarDadosClick(); });
  connect(btGerarMD5, &QPushButton::clicked, this, [this] { btGerarMD5Click(); });
  connect(cbTipoDesenvolvimento, &QComboBox::activated, this, [this] { TipoDesenvolvimentoChange(); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PaginaMudou(); });
  // md5Lido_ follows the key of the current row for use in the update condition, and every change
  // calls AtualizaControles; the state tracker is started in FormActivate and stopped in done.
  AcompanhaChaveLida(cdsTabelaPAF, this, kMD5, &md5Lido_, [this] { AtualizaControles(); });
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfCadastro_PAF_perfil_QAL::~TfCadastro_PAF_perfil_QAL() {
  if (fCadastro_PAF_perfil_QAL == this)
    fCadastro_PAF_perfil_QAL = nullptr;
}

void TfCadastro_PAF_perfil_QAL::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Show events sent by the window system (such as restoring a minimized window) do not reload;
  // only a show from the application does.
  if (e->spontaneous())
    return;
  stMensagens->showMessage(QStringLiteral("Abrindo tabela de PAF. Aguarde..."));
  FormActivate();
}

// Any row put into editing by a page switch is gone with the reload, hence reescrito_ is cleared
// before the dataset is emptied and reopened.
void TfCadastro_PAF_perfil_QAL::AbreLista() {
  ClientDataSet *d = cdsTabelaPAF;
  reescrito_ = false;
  LimpaClientDataSet(d);
  d->CommandText = SqlDaLista();
  d->Open();
  // Field titles, formats and masks exist only after Open, so they are set on every reopening;
  // refreshColumns then lets the grid show them.
  for (const Coluna &c : kColunas) {
    Field *f = d->FieldByName(QString::fromLatin1(c.nome));
    f->DisplayLabel = QString::fromUtf8(c.titulo);
  }
  d->FieldByName(QStringLiteral("ID_SITUACAO"))->Visible = false;
  for (const char *c : {"DT_GERACAO", "DT_PRAZO_VALIDADE_LAUDO", "DT_PRAZO_ATUALIZACAO"}) {
    Field *f = d->FieldByName(QString::fromLatin1(c));
    f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
    f->EditMask = kMascaraData;
  }
  // The situation date gets the mask but keeps its default display; the change stamp shows time
  // too.
  d->FieldByName(QStringLiteral("DT_VIGENCIA_PAF"))->EditMask = kMascaraData;
  d->FieldByName(QStringLiteral("DT_ALT_REGISTRO"))->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
  dsTabelaPAF->refreshColumns();
  Binder->refresh();
}

// Fim's destructor runs on every exit, after a failure too, so the window always becomes usable:
// close button, pages, developer list (its failure only logged), controls and state tracker.
void TfCadastro_PAF_perfil_QAL::FormActivate() {
  struct Fim {
    TfCadastro_PAF_perfil_QAL *f;
    ~Fim() {
      f->btFecharFormulario->setEnabled(true);
      f->PageControl1->setVisible(true);
      try {
        ClientDataSet *d = dm->cdsDesenvolvedores_PAF;
        if (!d->Active()) {
          d->CommandText = TfCadastroEmpresasDesenvolvedorasPAF::SqlDaLista();
          d->Open();
        }
      } catch (const std::exception &) {
        logDropped("lista de empresas desenvolvedoras");
      }
      f->Binder->refresh();
      f->stMensagens->clearMessage();
      f->AtualizaControles();
      f->estados_->start();
    }
  } fim{this};
  try {
    // Lookup lists already open are kept; they are closed in done, so the next show opens them
    // again.
    for (ClientDataSet *l : {dm->cdsSituacoes, dm->cdsVersoes_ER})
      if (!l->Active())
        l->Open();
    AbreLista();
  } catch (const std::exception &) {
    logDropped("tabela de PAF");
    Dialogs::instance().ShowMessage(QStringLiteral("Falha ao abrir a tabela de PAF!"));
  }
}

void TfCadastro_PAF_perfil_QAL::done(int r) {
  stMensagens->showMessage(QStringLiteral("Fechando arquivos. Aguarde..."));
  // The tracker is stopped before the datasets close; the key field loses its read-only flag only
  // while the list is open, since FindField needs the fields.
  estados_->stop();
  if (EmEdicao(cdsTabelaPAF))
    cdsTabelaPAF->Cancel();
  if (Field *f = cdsTabelaPAF->Active() ? cdsTabelaPAF->FindField(kMD5) : nullptr)
    f->ReadOnly = false;
  cdsTabelaPAF->Close();
  for (ClientDataSet *l : {dm->cdsSituacoes, dm->cdsVersoes_ER, dm->cdsDesenvolvedores_PAF})
    l->Close();
  PageControl1->setVisible(false);
  stMensagens->clearMessage();
  QDialog::done(r);
}

// Any key with printable text on the company combo is consumed and answered with a message; keys
// without text, such as the arrows, and Enter, whose text is not printable, reach the combo.
// Typing "a" shows the message; Down moves through the list.
bool TfCadastro_PAF_perfil_QAL::eventFilter(QObject *o, QEvent *e) {
  if (o == cbEmpresa && e->type() == QEvent::KeyPress) {
    const auto *k = static_cast<QKeyEvent *>(e);
    if (!k->text().isEmpty() && k->text().at(0).isPrint()) {
      Dialogs::instance().ShowMessage(QStringLiteral("Campo não editável!. Selecione um item da lista."));
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TfCadastro_PAF_perfil_QAL::AtualizaControles() {
  ClientDataSet *d = cdsTabelaPAF;
  HabilitaBotoesDeManutencao(Botoes, d);
  // The digest and its generate button are usable only while inserting; the user-company fields
  // only when the development type is exclusive.
  const bool inserindo = d->Active() && d->State() == DataSetState::Insert;
  btGerarMD5->setEnabled(inserindo);
  // The digest of a stored program is its identity: typed for a new one only.
  DefineChaveEditavel(d, Edits.value(kMD5), kMD5, inserindo, CorCinzaClaro);
  const bool exclusivo =
      d->Active() && DesenvolvimentoExclusivo(d->FieldByName(QStringLiteral("TP_DESENVOLVIMENTO"))->AsString());
  Edits.value(QStringLiteral("CD_NUCLEO_CNPJ_EMP_USR"))->setEnabled(exclusivo);
  Edits.value(QStringLiteral("DS_EMP_USR"))->setEnabled(exclusivo);
  // The hint of the page, while the window is the one in use (a box of its
  // own or a progress text leaves it alone).
  if (isActiveWindow() && !stMensagens->holdsWaitCursor()) {
    const QString dica =
        PageControl1->currentWidget() == TabManutencao
            ? QStringLiteral("Clique em <Novo> para incluir ou altere diretamente no(s) campo(s) desejados")
            : QStringLiteral("Exibição em modo Planilha. Selecione a aba <Manutenção> para incluir ou alterar "
                             "informações do usuário");
    // Written only when it differs, so repeated calls from the tracker leave the status line as it
    // is.
    if (stMensagens->text() != dica)
      stMensagens->setText(dica);
  }
}

// Runs on each page change; a closed list is left alone.
void TfCadastro_PAF_perfil_QAL::PaginaMudou() {
  ClientDataSet *d = cdsTabelaPAF;
  if (!d->Active())
    return;
  // The pending edit is dropped; back on the maintenance page the current
  // row is in editing again, as read.
  if (EmEdicao(d))
    d->Cancel();
  reescrito_ = false;
  // An empty list gets no Edit; otherwise the read row is in editing and reescrito_ lets Confirmar
  // write it even without a change.
  if (PageControl1->currentWidget() == TabManutencao && !d->IsEmpty()) {
    d->Edit();
    reescrito_ = true;
  }
  Binder->refresh();
  AtualizaControles();
}

void TfCadastro_PAF_perfil_QAL::btNovoClick() {
  ClientDataSet *d = cdsTabelaPAF;
  if (!d->Active())
    return;
  reescrito_ = false;
  // New rows start with the server's time as both situation date and change stamp, and situation
  // 1.
  d->Append();
  d->FieldByName(QStringLiteral("DT_VIGENCIA_PAF"))->setAsDateTime(DataHoraServidor);
  d->FieldByName(QStringLiteral("DT_ALT_REGISTRO"))->setAsDateTime(DataHoraServidor);
  d->FieldByName(QStringLiteral("ID_SITUACAO"))->setAsInteger(1);
  AtualizaControles();
  Binder->refresh();
  PageControl1->setCurrentWidget(TabManutencao);
}

void TfCadastro_PAF_perfil_QAL::btCancelarClick() {
  reescrito_ = false;
  CancelaEdicao(cdsTabelaPAF, Binder);
  AtualizaControles();
}

void TfCadastro_PAF_perfil_QAL::TipoDesenvolvimentoChange() {
  // The combo's value is pushed into the field first, so the type tested below is the one just
  // chosen.
  Binder->updateRecord();
  ClientDataSet *d = cdsTabelaPAF;
  if (!EmEdicao(d))
    return;
  // A type that is not exclusive clears the user-company fields, so no stale nucleus or name is
  // written with it.
  if (!DesenvolvimentoExclusivo(d->FieldByName(QStringLiteral("TP_DESENVOLVIMENTO"))->AsString())) {
    d->FieldByName(QStringLiteral("CD_NUCLEO_CNPJ_EMP_USR"))->Clear();
    d->FieldByName(QStringLiteral("DS_EMP_USR"))->Clear();
    Binder->refresh();
  }
  AtualizaControles();
}

void TfCadastro_PAF_perfil_QAL::btGerarMD5Click() {
  ClientDataSet *d = cdsTabelaPAF;
  // Only for a row being inserted; the guard Limpa clears the status line on every way out.
  if (!d->Active() || d->State() != DataSetState::Insert)
    return;
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->clearMessage(); }
  } limpa{stMensagens};
  Dialogs::instance().ShowMessage(
      QStringLiteral("Clique OK,  localize o arquivo executável objeto\ndeste registro, clique em <Abrir> e aguarde a "
                     "geração do MD5"));
  ExecutavelEscolhido escolhido;
  escolhido.verificaDiretorio = false;
  escolhido.verificaProprio = false;
  // The width of the executable-name field goes to ProblemaDoExecutavel with the chosen file;
  // pasta keeps the folder of the last pick for the next dialog.
  escolhido.largura = d->FieldByName(QStringLiteral("DS_ARQ_EXEC_PRINC"))->Size();
  escolhido.textoDaExtensao = QStringLiteral("Extensão do arquivo não contida num padrão de arquivo executável!");
  QString pasta = PastaAplicativo;
  // The dialog again until a file is accepted or it is cancelled.
  for (;;) {
    escolhido.arquivo = Dialogs::instance().OpenFileName(
        QStringLiteral("Abrir"), pasta,
        QStringLiteral("Arquivos executáveis|*.exe;*.EXE;*.jar;*.JAR;*.com;*.COM|Todos os arquivos|*"));
    // An empty name means the dialog was cancelled: nothing is changed.
    if (escolhido.arquivo.isEmpty())
      return;
    pasta = QFileInfo(escolhido.arquivo).path();
    const QString problema = ProblemaDoExecutavel(escolhido);
    if (problema.isEmpty())
      break;
    Dialogs::instance().ShowMessage(problema);
    btGerarMD5->setFocus();
  }
  stMensagens->showMessage(QStringLiteral("Gerando MD5 para o arquivo ") + escolhido.arquivo +
                           QStringLiteral(". Aguarde..."));
  // On an ERotinaErro the digest is not set and the size and name are not touched either; they are
  // filled only after a digest was computed.
  try {
    d->FieldByName(kMD5)->setAsString(MD5DoArquivo(escolhido.arquivo));
  } catch (const ERotinaErro &e) {
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(e.message());
    return;
  }
  d->FieldByName(QStringLiteral("NM_TAMANHO"))->setAsInteger(TamanhoDoArquivo(escolhido.arquivo));
  d->FieldByName(QStringLiteral("DS_ARQ_EXEC_PRINC"))->setAsString(QFileInfo(escolhido.arquivo).fileName());
  Binder->refresh();
  Dialogs::instance().ShowMessage(QStringLiteral("MD5 gerado!"));
}

QStringList TfCadastro_PAF_perfil_QAL::Verificacoes() {
  ClientDataSet *d = cdsTabelaPAF;
  QStringList r;
  // The generation date: required always; the date rule for a new program
  // only (programs registered before 2010 are still kept up to date).
  const Field *geracao = d->FieldByName(kGeracao);
  if (d->State() == DataSetState::Insert) {
    const QString linha = ProblemaDoCampo(*geracao, DataHoraServidor.date(), QDate(2010, 1, 1));
    if (!linha.isEmpty())
      r << linha;
  } else if (geracao->IsNull() || geracao->AsString().trimmed().isEmpty()) {
    r << geracao->DisplayName();
  }
  if (d->FieldByName(QStringLiteral("ID_SITUACAO"))->IsNull())
    r << QStringLiteral("<Situação> não informada!");
  if (DesenvolvimentoExclusivo(d->FieldByName(QStringLiteral("TP_DESENVOLVIMENTO"))->AsString())) {
    const QString nucleo = d->FieldByName(QStringLiteral("CD_NUCLEO_CNPJ_EMP_USR"))->AsString().trimmed();
    // Nucleus rules, checked after trimming: "1234567" gives the eight-digit message, "1234567A"
    // the digits-only message, "12345678" passes.
    if (nucleo.isEmpty())
      r << QStringLiteral("Núcleo do CNPJ da empresa usuária não informado!");
    else if (nucleo.size() == 8 && !ContemSomenteDigitos(nucleo))
      r << QStringLiteral("Núcleo do CNPJ deve conter somente dígtos!");
    else if (nucleo.size() != 8)
      r << QStringLiteral("Núcleo do CNPJ deve conter 8 dígtos!");
    const QString empresa = d->FieldByName(QStringLiteral("DS_EMP_USR"))->AsString().trimmed();
    // The name must be longer than five characters after trimming: "ABCDE" is refused, "ABCDEF"
    // passes.
    if (empresa.isEmpty())
      r << QStringLiteral("Empresa usuária não informada!");
    else if (empresa.size() <= 5)
      r << QStringLiteral("Tamanho inválido para o nome da empresa usuária!");
  }
  return r;
}

GravacaoDeRegistro TfCadastro_PAF_perfil_QAL::Parametros() {
  ClientDataSet *d = cdsTabelaPAF;
  const bool insercao = d->State() == DataSetState::Insert;
  GravacaoDeRegistro g;
  g.ds = d;
  g.tabela = kTabela;
  g.status = stMensagens;
  g.dono = this;
  g.verificadosPelaForma = QStringList{kGeracao};
  g.verificacoes = [this] { return Verificacoes(); };
  g.pergunta = QStringLiteral("Confirma os dados cadastrais deste PAF?");
  g.tituloDaPergunta = QStringLiteral("Manutenção PAF");
  g.aposConfirmar = QStringLiteral("Gravando dados. Aguarde...");
  // The digest is read once, as the row stands when the parameters are built, and copied into the
  // lambdas below.
  const QString md5 = d->FieldByName(kMD5)->AsString();
  if (insercao)
    g.antesDaSentenca = [this, md5] {
      // A digest registered meanwhile, or typed again: nothing written, the insertion ends.
      if (!PAFCadastrado(dm->cdsTempo1, md5)) {
        dm->cdsTempo1->Close();
        return true;
      }
      const QString texto = TextoPAFJaCadastrado(dm->cdsTempo1);
      dm->cdsTempo1->Close();
      stMensagens->clearMessage();
      cdsTabelaPAF->Cancel();
      Binder->refresh();
      Dialogs::instance().ShowMessage(texto);
      return false;
    };
  // Every column, keyed by the digest the row had when read.
  g.condicao = [this] { return QStringLiteral(" WHERE CD_MD5=") + QuotedStr(md5Lido_); };
  g.progressoDaInsercao = [md5] {
    return QStringLiteral("Registrando dados do PAF ") + md5 + QStringLiteral(" .Aguarde...");
  };
  g.progressoDaAtualizacao = [md5] {
    return QStringLiteral("Gravando dados do PAF ") + md5 + QStringLiteral(" .Aguarde...");
  };
  g.falhaDaInsercao = AvisoDeFalha(FalhaDaGravacao());
  g.falhaDaAtualizacao = [this](const QString &erro) {
    Dialogs::instance().ShowMessage(FalhaDaGravacao());
    // The row was gone or changed its digest meanwhile: the list as it is now.
    if (erro == QLatin1String("Nenhuma linha atualizada")) {
      cdsTabelaPAF->Cancel();
      AbreLista();
    }
  };
  // A refused row stays as typed.
  g.releAposFalhaDaInsercao = false;
  // After an insertion the list is only reread; after an update the cursor goes back to the row by
  // the digest copied before the close, since reopening changes the current row.
  g.releitura = [this, insercao] {
    const QString atual = md5Lido_;
    stMensagens->showMessage(insercao ? QStringLiteral("Atualizando consulta. Aguarde...")
                                      : QStringLiteral("Reabrindo Tabela de PAF. Aguarde..."));
    cdsTabelaPAF->Close();
    AbreLista();
    stMensagens->clearMessage();
    if (!insercao) {
      VoltaAoRegistro(cdsTabelaPAF, kMD5, atual);
      Dialogs::instance().ShowMessage(QStringLiteral("Dados gravados com sucesso!"));
    }
  };
  return g;
}

void TfCadastro_PAF_perfil_QAL::btConfirmarDadosClick() {
  // A false from updateRecord stops here, before any check or write.
  if (!Binder->updateRecord())
    return;
  ClientDataSet *d = cdsTabelaPAF;
  // Only users of the department named in this call may write.
  if (!DepartamentoPermitido(UsuarioLogado.Departamento, QStringLiteral("KOVAN"))) {
    Dialogs::instance().ShowMessage(QStringLiteral("Ação exclusiva do perfil QAL->KOVAN!"));
    return;
  }
  // A row put into editing by a page switch (reescrito_) may be written unchanged; a plain
  // unmodified row may not.
  if (!EmEdicao(d) || (!d->Modified() && !reescrito_)) {
    Dialogs::instance().ShowMessage(QStringLiteral("Registro não modificado até o momento!"));
    return;
  }
  stMensagens->showMessage(QStringLiteral("Aguarde consistência..."));
  const QString md5 = d->FieldByName(kMD5)->AsString();
  // The hex check is overridden by the blank and length checks, so its message shows only for a
  // non-blank 32-character digest: 31 hex characters give the length message, 32 with a "G" give
  // the hex one.
  QString problema = MarcaCaracteresNaoHexadecimais(md5);
  if (EstaEmBranco(md5))
    problema = QStringLiteral("Código MD5 do PAF não informado!");
  else if (md5.size() != 32)
    problema = QStringLiteral("Tamanho do código MD5 deve corresponder a 32 posições");
  stMensagens->clearMessage();
  if (!problema.isEmpty()) {
    Dialogs::instance().ShowMessage(problema);
    return;
  }
  // reescrito_ is cleared only on a completed write; a refused or failed one keeps the row as it
  // was for another try.
  if (GravaRegistro(Parametros()) == ResultadoDaGravacao::Gravado)
    reescrito_ = false;
  Binder->refresh();
  AtualizaControles();
}

void TfCadastro_PAF_perfil_QAL::BloqueioClick() {
  // A pending edit is dropped before blocking; the callback reloads the list and returns to the
  // row by its trimmed digest.
  if (EmEdicao(cdsTabelaPAF))
    cdsTabelaPAF->Cancel();
  BloqueiaPAF(cdsTabelaPAF, stMensagens, this, QString(), [this] {
    const QString atual = cdsTabelaPAF->FieldByName(kMD5)->AsString();
    cdsTabelaPAF->Close();
    AbreLista();
    VoltaAoRegistro(cdsTabelaPAF, kMD5, atual.trimmed());
  });
}
