/*
 * Lets a user with the PAF developer profile register a new PAF program under their TCR, and lists
 * that developer's registered programs with a grid menu that can block one. Activation loads the
 * list and starts a blank record in insert state. From there a digest is either generated from an
 * executable or typed and confirmed. Confirming checks the server for a program with the same
 * digest before it reveals the data group. "Confirmar Registro PAF" checks again, stamps the
 * server's time, validates every field, asks for the declaration, inserts the row and reloads the
 * list. MD5GeradoDoArquivo and arquivoEscolhido_ tie the typed size and date to the chosen file,
 * and guardado_ carries a half-typed record across page changes.
 */
#include "services/uDesenvolvedores_PAF_Registro.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/net/ConnectionState.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FieldColours.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "registries/uCadastroComum.h"
#include "registries/uGravacaoDeRegistro.h"
#include "services/uRetornaConcordoNaoConcordo.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// Points at the live dialog; the destructor clears it only if it still points at this instance.
TfDesenvolvedores_PAF_Registro *fDesenvolvedores_PAF_Registro = nullptr;

namespace {

// Table that receives the INSERT built in btConfirmarRegistroClick.
const QString kTabela = QStringLiteral("TBPAF_ECF");
// Earliest-date bound handed, together with the server's date, to the shared field checks in
// ProblemasDoRegistro.
const QDate kDataMinima(2010, 1, 1);
const QString kGeracao = QStringLiteral("DT_GERACAO");
// Edit mask put on the DT_GERACAO field each time the list opens, because reopening rebuilds the
// fields.
const QString kMascaraGeracao = QStringLiteral("!00/00/0000 00:00:00;1;_");
const QString kCorrija = QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n");

// Built on every call so the support mailbox is read from the deployment settings at that moment.
QString FalhaDoRegistro() {
  return QStringLiteral("Ocorreu um erro ao tentar registrar estes dados!\n\nTente novamente. Se o problema persistir, "
                        "notifique\nao responsável através do email ") +
         DeploymentSettings::instance().supportMailbox();
}

// A file's last-write time to the whole second, as the dates typed hold it.
QDateTime AoSegundo(const QDateTime &d) {
  // An invalid time is returned as it is, so the later comparison in ProblemasDoRegistro still
  // reports a mismatch.
  if (!d.isValid())
    return d;
  // Drops the milliseconds, for example 14:02:07.480 becomes 14:02:07, so a value typed to the
  // second can equal the file's time.
  return QDateTime(d.date(), QTime(d.time().hour(), d.time().minute(), d.time().second()));
}

} // namespace

// The TCR is quoted into the filter. Rows are sorted by last change, newest first, and rows with
// no change date go last. DS_SITUACAO is computed by DECODE (1 shows as 'Ativo'), so it is left
// out of the insert.
QString TfDesenvolvedores_PAF_Registro::SqlDaLista(const QString &tcr) {
  return QStringLiteral(
             "SELECT A.CD_MD5, A.ID_SITUACAO, DECODE(A.ID_SITUACAO, 1,'Ativo', 2,'Suspenso', 4, 'Cancelado', "
             "5,'Bloqueado', 6, 'Revogado') AS DS_SITUACAO, A.DS_APLICATIVO, A.CD_VERSAO, A.DS_ARQ_EXEC_PRINC, "
             "A.NM_TAMANHO, A.DT_GERACAO, A.DS_LING_PROG, A.DS_SO, A.DS_BD, A.CD_TCR_EMP_DES, A.TP_DESENVOLVIMENTO, "
             "A.CD_NUCLEO_CNPJ_EMP_USR, A.DS_EMP_USR, A.CD_VERSAO_ER, A.DT_VIGENCIA_PAF, A.DT_ALT_REGISTRO "
             "FROM VAZORO.TBPAF_ECF A WHERE A.CD_TCR_EMP_DES=") +
         QuotedStr(tcr) + QStringLiteral(" ORDER BY A.DT_ALT_REGISTRO DESC NULLS LAST");
}

// Text of the declaration that the user must accept in btConfirmarRegistroClick before any row is
// written.
QString TfDesenvolvedores_PAF_Registro::Declaracao() {
  return QStringLiteral(
      "Declaro que o PAF-ECF que está sendo cadastrado por esta empresa\ndesenvolvedora atende plenamente aos "
      "requisitos técnicos estabelecidos na\nlegislaçao vigente no Estado de Valdoria e assumo total e exclusiva\n"
      "responsabilidade pelo referido programa, bem como pelo seu\ndesenvolvimento e cadastramento junto à QAL/QZ.");
}

TfDesenvolvedores_PAF_Registro::TfDesenvolvedores_PAF_Registro(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fDesenvolvedores_PAF_Registro"));
  fDesenvolvedores_PAF_Registro = this;
  setWindowTitle(
      QStringLiteral("Formulário para Credenciamento e Descredenciamento de PAF por Empresas Desenvolvedoras"));
  resize(1000, 680);

  // The registry frame, its maintenance page first.
  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  // The close button stays disabled until FormActivate has finished loading.
  btFecharFormulario = moldura.fechar;
  btFecharFormulario->setEnabled(false);
  PageControl1 = moldura.paginas;
  ManutencaoPrimeiro(moldura, QStringLiteral("Consulta"));
  TabConsulta = moldura.abaGrade;
  TabManutencao = moldura.abaManutencao;
  DBGrid1 = moldura.tabela;
  stMensagens = moldura.status;

  // This dataset holds both the grid's rows and, in insert state, the record being typed.
  cdsTabelaPAF = NovoDataSetDoCadastro(this, QStringLiteral("cdsTabelaPAF"));
  cdsTabelaPAF->ProviderName = QStringLiteral("dspConsulta1");
  // The record being registered is written by "Confirmar Registro PAF" alone.
  GravaSomentePeloConfirmar(cdsTabelaPAF);
  // In-memory list of the development types, 25 characters wide, that the type combo looks up.
  cdsTiposDesenvolvimento = new ClientDataSet(this, QStringLiteral("cdsTiposDesenvolvimento"));
  cdsTiposDesenvolvimento->FieldDefs().append(FieldDef{QStringLiteral("TP_DESENVOLVIMENTO"), FieldType::String, 25});
  cdsTiposDesenvolvimento->CreateDataSet();
  for (const QString &t : TiposDeDesenvolvimento()) {
    cdsTiposDesenvolvimento->Append();
    cdsTiposDesenvolvimento->FieldByName(QStringLiteral("TP_DESENVOLVIMENTO"))->setAsString(t);
    cdsTiposDesenvolvimento->Post();
  }
  Binder = new DataBinder(cdsTabelaPAF, this);

  // The digest.
  auto *manut = moldura.manutencao;
  gbMD5 = new QGroupBox(QStringLiteral("Código MD5 do Aplicativo PAF:"), TabManutencao);
  gbMD5->setObjectName(QStringLiteral("gbMD5"));
  auto *linhaMD5 = new QHBoxLayout(gbMD5);
  btGerarMD5 = new QPushButton(QStringLiteral("Gerar MD5"), gbMD5);
  btGerarMD5->setObjectName(QStringLiteral("btGerarMD5"));
  btGerarMD5->setToolTip(QStringLiteral("Gera MD5 a partir do arquivo do aplicativo"));
  meMD5 = new QLineEdit(gbMD5);
  meMD5->setObjectName(QStringLiteral("meMD5"));
  // A digest is 32 characters, and AtualizaControles enables the confirm button only at exactly
  // that length.
  meMD5->setMaxLength(32);
  MaiusculasNaDigitacao(meMD5);
  meMD5->setMinimumWidth(fontMetrics().horizontalAdvance(QString(34, u'W')));
  btConfirmarMD5 = new QPushButton(QStringLiteral("Confirmar MD5"), gbMD5);
  btConfirmarMD5->setObjectName(QStringLiteral("btConfirmarMD5"));
  btConfirmarMD5->setToolTip(QStringLiteral("Valida e habilita a sessão de cadastro"));
  // Kept disabled until AtualizaControles finds 32 typed characters.
  btConfirmarMD5->setEnabled(false);
  linhaMD5->addWidget(btGerarMD5);
  linhaMD5->addWidget(meMD5, 1);
  linhaMD5->addWidget(btConfirmarMD5);
  manut->addWidget(gbMD5);

  // The program's data.
  gbDados = new QGroupBox(QStringLiteral("Dados sobre o Aplicativo PAF:"), TabManutencao);
  gbDados->setObjectName(QStringLiteral("gbDados"));
  auto *campos = new QFormLayout(gbDados);
  Edits = AcrescentaEdicoes(campos, gbDados, Binder,
                            {{"DS_APLICATIVO", "Descrição do Aplicativo:"},
                             {"CD_VERSAO", "Versão:"},
                             {"DS_ARQ_EXEC_PRINC", "Executável Principal:"},
                             {"NM_TAMANHO", "Tamanho em Bytes:"},
                             {"DT_GERACAO", "Data Geração"},
                             {"DS_LING_PROG", "Linguagem de Programação:"},
                             {"DS_SO", "Sistema Operacional:"},
                             {"DS_BD", "Banco de Dados:"},
                             {"CD_TCR_EMP_DES", "TCR-Desenvolvedora:"}});
  // Set through the binder's lookup. TipoDesenvolvimentoChange clears the user-company fields when
  // the chosen type is not exclusive.
  cbTipoDesenvolvimento = new QComboBox(gbDados);
  cbTipoDesenvolvimento->setObjectName(QStringLiteral("TP_DESENVOLVIMENTO"));
  campos->addRow(QStringLiteral("Tipo Desenvolvimento:"), cbTipoDesenvolvimento);
  Binder->bindLookup(cbTipoDesenvolvimento, QStringLiteral("TP_DESENVOLVIMENTO"), cdsTiposDesenvolvimento,
                     QStringLiteral("TP_DESENVOLVIMENTO"), QStringLiteral("TP_DESENVOLVIMENTO"));
  Edits.insert(AcrescentaEdicoes(campos, gbDados, Binder,
                                 {{"CD_NUCLEO_CNPJ_EMP_USR", "Núcleo CNPJ Empresa Usuária:"},
                                  {"DS_EMP_USR", "Denominação Empresa Usuária:"}}));
  lbVersaoER = new QLabel(QStringLiteral("Versão ER"), gbDados);
  lbVersaoER->setObjectName(QStringLiteral("lbVersaoER"));
  cbVersaoER = new QComboBox(gbDados);
  cbVersaoER->setObjectName(QStringLiteral("CD_VERSAO_ER"));
  cbVersaoER->setMaxVisibleItems(10);
  campos->addRow(lbVersaoER, cbVersaoER);
  // The requirement versions come from the shared data module, which showEvent opens and done
  // closes.
  Binder->bindLookup(cbVersaoER, QStringLiteral("CD_VERSAO_ER"), dm->cdsVersoes_ER, QStringLiteral("CD_VERSAO_ER"),
                     QStringLiteral("CD_VERSAO_ER"));
  // The lists' refusal of a typed key is the only binder text shown as it is.
  connect(Binder, &DataBinder::error, this, [](const QString &m) {
    if (m.startsWith(QStringLiteral("Informação não digitável")))
      Dialogs::instance().ShowMessage(m);
  });
  MostraValoresRecusados(Binder);
  // Width limits: ten digits for the size and eight for the CNPJ root. The developer's TCR is
  // filled from the login and cannot be edited.
  Edits.value(QStringLiteral("NM_TAMANHO"))->setMaxLength(10);
  Edits.value(QStringLiteral("CD_NUCLEO_CNPJ_EMP_USR"))->setMaxLength(8);
  Edits.value(QStringLiteral("CD_TCR_EMP_DES"))->setReadOnly(true);
  for (const char *c : {"DS_APLICATIVO", "CD_VERSAO", "DS_ARQ_EXEC_PRINC", "DS_LING_PROG", "DS_SO", "DS_BD", "DS_EMP_USR"})
    MaiusculasNaDigitacao(Edits.value(QString::fromLatin1(c)));
  manut->addWidget(gbDados);
  btConfirmarRegistro = new QPushButton(QStringLiteral("Confirmar Registro PAF"), TabManutencao);
  btConfirmarRegistro->setObjectName(QStringLiteral("btConfirmarRegistro"));
  btConfirmarRegistro->setToolTip(QStringLiteral("Confirma os dados atuais relativos ao cadastro PAF"));
  auto *linhaRegistro = new QHBoxLayout;
  linhaRegistro->addWidget(btConfirmarRegistro);
  linhaRegistro->addStretch(1);
  manut->addLayout(linhaRegistro);
  manut->addStretch(1);
  // The data group and the register button stay hidden until ConfirmaMD5 accepts a digest, and
  // MostraDados controls both.
  gbDados->setVisible(false);
  btConfirmarRegistro->setVisible(false);

  dsTabelaPAF = new DataSetModel(cdsTabelaPAF, this);
  // The grid is read-only: the record is edited only through the maintenance page's bound
  // controls.
  dsTabelaPAF->setReadOnly(true);
  dsTabelaPAF->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);
  // The grid's menu can block a program, and BloqueioClick reloads the list afterwards.
  PopupGrade = AnexaMenuDaListaPAF(DBGrid1, stMensagens, [this] { BloqueioClick(); });

  EnterPassaAoProximo(this);
  // The filter hides the data when the digest field takes focus and forgets the file-generated
  // flag on a click, so a typed digest must be confirmed again.
  meMD5->installEventFilter(this);
  connect(meMD5, &QLineEdit::textChanged, this, [this] {
    // A new digest is a new program: the record starts again.
    btConfirmarMD5->setVisible(true);
    // Before activation the dataset is closed, so no record is restarted.
    if (!cdsTabelaPAF->Active())
      return;
    if (EmEdicao(cdsTabelaPAF))
      cdsTabelaPAF->Cancel();
    NovoRegistro();
  });
  connect(btGerarMD5, &QPushButton::clicked, this, [this] { btGerarMD5Click(); });
  connect(btConfirmarMD5, &QPushButton::clicked, this, [this] { btConfirmarMD5Click(); });
  connect(btConfirmarRegistro, &QPushButton::clicked, this, [this] { btConfirmarRegistroClick(); });
  connect(cbTipoDesenvolvimento, &QComboBox::activated, this, [this] { TipoDesenvolvimentoChange(); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PaginaMudou(); });
  // State tracking re-runs AtualizaControles. FormActivate starts it and done stops it.
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfDesenvolvedores_PAF_Registro::~TfDesenvolvedores_PAF_Registro() {
  if (fDesenvolvedores_PAF_Registro == this)
    fDesenvolvedores_PAF_Registro = nullptr;
}

void TfDesenvolvedores_PAF_Registro::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Shows that come from the window system, such as restoring a minimized window, skip the reload.
  if (e->spontaneous())
    return;
  try {
    // A failure to open the versions is only logged. VersaoLiberada then finds the list inactive
    // and treats every version as unknown, so the label stays plain.
    if (!dm->cdsVersoes_ER->Active())
      dm->cdsVersoes_ER->Open();
  } catch (const std::exception &) {
    logDropped("versões da especificação de requisitos");
  }
  stMensagens->clearMessage();
  // The list is loaded and the blank record started only on the first show; later shows keep what
  // was typed.
  if (!ativado_) {
    ativado_ = true;
    FormActivate();
  }
}

void TfDesenvolvedores_PAF_Registro::AbreLista() {
  stMensagens->showMessage(QStringLiteral("Carregando informações. Aguarde..."));
  ClientDataSet *d = cdsTabelaPAF;
  // The dataset is cleared before the command text changes, then reopened with this developer's
  // TCR.
  LimpaClientDataSet(d);
  d->CommandText = SqlDaLista(UsuarioLogado.TCRDesenvolvedoraPAF);
  d->Open();
  DefineTitulosDasColunas(d);
  d->FieldByName(kGeracao)->EditMask = kMascaraGeracao;
  // The grid rebuilds its columns because reopening replaced the fields and their titles.
  dsTabelaPAF->refreshColumns();
}

void TfDesenvolvedores_PAF_Registro::FormActivate() {
  stMensagens->showMessage(QStringLiteral("Aguarde..."));
  // No file backs the digest yet, so ProblemasDoRegistro skips the file size and date checks.
  MD5GeradoDoArquivo = false;
  try {
    AbreLista();
    NovoRegistro();
  } catch (const std::exception &) {
    logDropped("lista de PAF do desenvolvedor");
    Dialogs::instance().ShowMessage(FalhaDoRegistro());
  }
  MostraDados(false);
  PintaEdicoes();
  btFecharFormulario->setEnabled(true);
  stMensagens->clearMessage();
  AtualizaControles();
  estados_->start();
}

void TfDesenvolvedores_PAF_Registro::done(int r) {
  // Tracking stops first so that cancelling and closing do not trigger AtualizaControles on closed
  // datasets.
  estados_->stop();
  if (EmEdicao(cdsTabelaPAF))
    cdsTabelaPAF->Cancel();
  cdsTabelaPAF->Close();
  dm->cdsVersoes_ER->Close();
  QDialog::done(r);
}

void TfDesenvolvedores_PAF_Registro::NovoRegistro() {
  // Does nothing when the dataset is closed or already inserting, so repeated calls keep the
  // values already typed.
  if (!cdsTabelaPAF->Active() || cdsTabelaPAF->State() == DataSetState::Insert)
    return;
  if (EmEdicao(cdsTabelaPAF))
    cdsTabelaPAF->Cancel();
  cdsTabelaPAF->Append();
  // The binder rereads the new record so the controls show its empty values.
  Binder->refresh();
}

void TfDesenvolvedores_PAF_Registro::MostraDados(bool visivel) {
  // Remembers whether the data group is shown, and shows or hides the group and the register
  // button together.
  dadosVisiveis_ = visivel;
  gbDados->setVisible(visivel);
  btConfirmarRegistro->setVisible(visivel);
}

bool TfDesenvolvedores_PAF_Registro::VersaoLiberada(const QString &versao, bool *conhecida) const {
  ClientDataSet *v = dm->cdsVersoes_ER;
  QVariant liberada;
  // Searches for the version's FL_LIBERADA only when the list is open and a version is given;
  // otherwise the result stays invalid.
  if (v->Active() && !versao.isEmpty())
    liberada = v->Lookup(QStringLiteral("CD_VERSAO_ER"), {versao}, QStringLiteral("FL_LIBERADA"));
  // A version is known when its row exists with a non-null flag. For example, flag 'N' gives known
  // but not released, and the label then marks it invalid.
  if (conhecida)
    *conhecida = liberada.isValid() && !liberada.isNull();
  // Only 'S', after trimming, counts as released.
  return liberada.toString().trimmed() == QLatin1String("S");
}

void TfDesenvolvedores_PAF_Registro::PintaEdicoes() {
  QList<QWidget *> controles;
  for (QLineEdit *e : Edits)
    controles << e;
  controles << cbTipoDesenvolvimento << cbVersaoER;
  for (QWidget *w : controles) {
    const bool somenteLeitura = qobject_cast<QLineEdit *>(w) && static_cast<QLineEdit *>(w)->isReadOnly();
    // The focused control is yellow, an enabled editable one is white, and a disabled or read-only
    // one is light grey.
    setFieldBackground(w, w->hasFocus()                          ? CorAmarelo
                          : w->isEnabled() && !somenteLeitura ? CorBranca
                                                                : CorCinzaClaro);
  }
}

void TfDesenvolvedores_PAF_Registro::AtualizaControles() {
  // Hidden, the dialog skips the update. The close handler in btGerarMD5Click then keeps its own
  // button states.
  if (!isVisible())
    return;
  // Example: 32 typed characters with the generate button enabled give an enabled confirm button.
  // After a file-generated digest it stays disabled until a click on the field clears the flag.
  btConfirmarMD5->setEnabled(btGerarMD5->isEnabled() && meMD5->text().size() == 32 && !MD5GeradoDoArquivo);
  QString versao;
  if (cdsTabelaPAF->Active())
    versao = cdsTabelaPAF->FieldByName(QStringLiteral("CD_VERSAO_ER"))->AsString().trimmed();
  bool conhecida = false;
  const bool liberada = VersaoLiberada(versao, &conhecida);
  lbVersaoER->setText(conhecida && !liberada ? QStringLiteral("Versão ER (Inválida para QZ)")
                                             : QStringLiteral("Versão ER"));
  // The user-company fields are enabled only for an exclusive development type.
  const bool exclusivo =
      cdsTabelaPAF->Active() &&
      DesenvolvimentoExclusivo(cdsTabelaPAF->FieldByName(QStringLiteral("TP_DESENVOLVIMENTO"))->AsString());
  Edits.value(QStringLiteral("CD_NUCLEO_CNPJ_EMP_USR"))->setEnabled(exclusivo);
  Edits.value(QStringLiteral("DS_EMP_USR"))->setEnabled(exclusivo);
  PintaEdicoes();
}

bool TfDesenvolvedores_PAF_Registro::eventFilter(QObject *o, QEvent *e) {
  if (o == meMD5) {
    if (e->type() == QEvent::FocusIn)
      MostraDados(false);
    else if (e->type() == QEvent::MouseButtonPress)
      MD5GeradoDoArquivo = false;
  }
  return QDialog::eventFilter(o, e);
}

void TfDesenvolvedores_PAF_Registro::PaginaMudou() {
  ClientDataSet *d = cdsTabelaPAF;
  if (!d->Active())
    return;
  // Moving to the list page while inserting saves each field's value in guardado_ and cancels the
  // insert, so the grid shows only stored rows.
  if (PageControl1->currentWidget() == TabConsulta) {
    // The list shows the stored programs: the record half typed waits aside
    // (a text its field refuses keeps the record, and its page comes back).
    if (d->State() == DataSetState::Insert) {
      // If the binder refuses a typed text, the record is left in insert state and nothing is
      // saved.
      if (!Binder->updateRecord())
        return;
      guardado_.clear();
      for (Field *f : d->Fields())
        guardado_ << f->Value();
      d->Cancel();
    }
    return;
  }
  // Returning to the maintenance page starts a new record and copies back the saved non-null
  // values by field position, bounded by both sizes.
  if (d->State() != DataSetState::Insert) {
    if (EmEdicao(d))
      d->Cancel();
    d->Append();
    for (int i = 0; i < guardado_.size() && i < d->FieldCount(); ++i)
      if (!guardado_[i].isNull())
        d->Fields()[i]->setValue(guardado_[i]);
  }
  guardado_.clear();
  Binder->refresh();
}

void TfDesenvolvedores_PAF_Registro::TipoDesenvolvimentoChange() {
  // The combo's choice is written to the record first, so the type read below is the new one.
  Binder->updateRecord();
  ClientDataSet *d = cdsTabelaPAF;
  if (!d->Active())
    return;
  // For a non-exclusive type, the CNPJ root and company name are cleared so they are not validated
  // or inserted.
  if (!DesenvolvimentoExclusivo(d->FieldByName(QStringLiteral("TP_DESENVOLVIMENTO"))->AsString())) {
    d->FieldByName(QStringLiteral("CD_NUCLEO_CNPJ_EMP_USR"))->Clear();
    d->FieldByName(QStringLiteral("DS_EMP_USR"))->Clear();
    Binder->refresh();
  }
  AtualizaControles();
}

void TfDesenvolvedores_PAF_Registro::btGerarMD5Click() {
  // Runs on every return from this method: it enables both buttons again, clears the status text
  // and lets AtualizaControles settle the confirm button.
  struct Fim {
    TfDesenvolvedores_PAF_Registro *f;
    ~Fim() {
      f->btGerarMD5->setEnabled(true);
      f->btConfirmarMD5->setEnabled(true);
      f->stMensagens->clearMessage();
      f->AtualizaControles();
    }
  } fim{this};
  btGerarMD5->setEnabled(false);
  btConfirmarMD5->setEnabled(false);
  // Text the binder refuses stops the generation before any file dialog opens.
  if (!Binder->updateRecord())
    return;

  Dialogs::instance().ShowMessage(
      QStringLiteral("Clique OK,  localize o arquivo executável objeto\ndeste registro, clique em <Abrir> e aguarde a "
                     "geração do MD5"));
  const QString arquivo = Dialogs::instance().OpenFileName(
      QStringLiteral("Abrir"), arquivoEscolhido_.isEmpty() ? PastaAplicativo : QFileInfo(arquivoEscolhido_).path(),
      QStringLiteral("Arquivos executáveis|*.exe;*.EXE;*.jar;*.JAR;*.com;*.COM|Todos os arquivos|*"));
  if (arquivo.isEmpty())
    return;

  ExecutavelEscolhido escolhido;
  escolhido.arquivo = arquivo;
  // Any extension is allowed when the operating system typed contains LINUX, and the file name
  // must fit the width of the executable field.
  if (cdsTabelaPAF->Active()) {
    escolhido.qualquerExtensao =
        cdsTabelaPAF->FieldByName(QStringLiteral("DS_SO"))->AsString().toUpper().contains(QStringLiteral("LINUX"));
    escolhido.largura = cdsTabelaPAF->FieldByName(QStringLiteral("DS_ARQ_EXEC_PRINC"))->Size();
  }
  const QString problema = ProblemaDoExecutavel(escolhido);
  if (!problema.isEmpty()) {
    Dialogs::instance().ShowMessage(problema);
    return;
  }

  stMensagens->showMessage(QStringLiteral("Gerando MD5 para o arquivo ") + arquivo + QStringLiteral(". Aguarde..."));
  QString md5;
  try {
    md5 = MD5DoArquivo(arquivo);
  } catch (const ERotinaErro &e) {
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(e.message());
    return;
  }
  // The flag and file are stored only after the digest is read, so the later size and date checks
  // refer to this file.
  MD5GeradoDoArquivo = true;
  arquivoEscolhido_ = arquivo;
  try {
    // A digest already registered hides the data and shows the stored program's description
    // instead of filling a record.
    if (PAFCadastrado(dm->cdsTempo1, md5)) {
      const QString texto = TextoPAFJaCadastrado(dm->cdsTempo1);
      dm->cdsTempo1->Close();
      MostraDados(false);
      Dialogs::instance().ShowMessage(texto);
      return;
    }
    dm->cdsTempo1->Close();
    ClientDataSet *d = cdsTabelaPAF;
    if (EmEdicao(d))
      d->Cancel();
    NovoRegistro();
    // The text is set before the fields are filled, because its change handler may cancel and
    // restart the record and would otherwise clear these values.
    meMD5->setText(md5);
    d->FieldByName(QStringLiteral("CD_MD5"))->setAsString(md5);
    d->FieldByName(QStringLiteral("NM_TAMANHO"))->setAsInteger(TamanhoDoArquivo(arquivo));
    // The file's time is cut to the second to match the mask and the check in ProblemasDoRegistro.
    d->FieldByName(kGeracao)->setAsDateTime(AoSegundo(DataDoArquivo(arquivo)));
    d->FieldByName(QStringLiteral("DS_ARQ_EXEC_PRINC"))->setAsString(QFileInfo(arquivo).fileName());
    Binder->refresh();
  } catch (const std::exception &) {
    logDropped("geração do MD5 do PAF");
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(FalhaDoRegistro());
    return;
  }
  // Generation ends by running the same confirmation as a typed digest.
  ConfirmaMD5();
}

void TfDesenvolvedores_PAF_Registro::btConfirmarMD5Click() { ConfirmaMD5(); }

bool TfDesenvolvedores_PAF_Registro::ConfirmaMD5() {
  // Only the PAF developer profile may confirm. Every other profile is stopped before any check
  // runs.
  if (UsuarioLogado.CodigoPerfil != perfilDesenvolvedorPAF) {
    Dialogs::instance().ShowMessage(QStringLiteral("Ação exclusiva do perfil Desenvolvedor de PAF!"));
    return false;
  }
  if (!Binder->updateRecord())
    return false;
  stMensagens->showMessage(QStringLiteral("Aguarde consistência..."));
  const QString md5 = meMD5->text();
  // Messages replace each other, and the last one wins: blank, then wrong length, then already
  // registered override the non-hex marking. Example: 31 characters gives the length message.
  QString problema = MarcaCaracteresNaoHexadecimais(md5);
  if (EstaEmBranco(md5))
    problema = QStringLiteral("Código MD5 do PAF não informado!");
  else if (md5.size() != 32)
    problema = QStringLiteral("Tamanho do código MD5 deve corresponder a 32 posições");
  // The server is asked only for a full-length digest. The register button is enabled only when no
  // program has it.
  if (md5.size() == 32) {
    try {
      ClientDataSet *t = dm->cdsTempo1;
      const bool cadastrado = PAFCadastrado(t, md5);
      btConfirmarRegistro->setEnabled(!cadastrado);
      if (cadastrado) {
        problema = TextoPAFJaCadastrado(t);
        // The stored program's data shown in place of what was typed.
        for (Field *f : cdsTabelaPAF->Fields())
          if (const Field *o = t->FindField(f->FieldName()); o && EmEdicao(cdsTabelaPAF))
            f->setValue(o->Value());
        Binder->refresh();
      }
      t->Close();
    } catch (const std::exception &) {
      logDropped("consulta do MD5 do PAF");
      stMensagens->clearMessage();
      Dialogs::instance().ShowMessage(FalhaDoRegistro());
      return false;
    }
  }
  stMensagens->clearMessage();
  // The data group is shown only when nothing was found wrong.
  MostraDados(problema.isEmpty());
  if (!problema.isEmpty()) {
    Dialogs::instance().ShowMessage(problema);
    return false;
  }
  // Makes sure a record is in insert state, then stamps the developer's TCR and status 1 on it.
  NovoRegistro();
  PintaEdicoes();
  cdsTabelaPAF->FieldByName(QStringLiteral("CD_TCR_EMP_DES"))->setAsString(UsuarioLogado.TCRDesenvolvedoraPAF);
  cdsTabelaPAF->FieldByName(QStringLiteral("ID_SITUACAO"))->setAsInteger(1);
  Binder->refresh();
  return true;
}

QString TfDesenvolvedores_PAF_Registro::ProblemasDoRegistro() {
  ClientDataSet *d = cdsTabelaPAF;
  QString r;
  // DS_SITUACAO is excluded from the shared checks because it is computed by the list query and is
  // never typed.
  for (const QString &linha :
       ProblemasDosCampos(d, DataHoraServidor.date(), kDataMinima, {QStringLiteral("DS_SITUACAO")}))
    r += linha + u'\n';
  const QString nucleo = d->FieldByName(QStringLiteral("CD_NUCLEO_CNPJ_EMP_USR"))->AsString();
  // The CNPJ root and company name are required, digits only, only for an exclusive development
  // type.
  if (DesenvolvimentoExclusivo(d->FieldByName(QStringLiteral("TP_DESENVOLVIMENTO"))->AsString())) {
    if (EstaEmBranco(nucleo))
      r += QStringLiteral("Núcleo do CNPJ empresa usuária não informado!\n");
    else if (!ContemSomenteDigitos(nucleo))
      r += QStringLiteral("Núcleo do CNPJ deve conter somente dígitos!\n");
    if (EstaEmBranco(d->FieldByName(QStringLiteral("DS_EMP_USR"))->AsString()))
      r += QStringLiteral("Empresa usuária não informada!\n");
  }
  // Runs for any type: a root made of one repeated digit, such as 11111111, is rejected.
  for (char dig = '0'; dig <= '9'; ++dig)
    if (nucleo == QString(8, QLatin1Char(dig))) {
      r += QStringLiteral("Núcleo CNPJ inválido! Dígitos replicados.\n");
      break;
    }
  // With a file-generated digest, the typed size and date must match the file. Example: 1024 typed
  // against 1030 on disk gives a mismatch line.
  if (MD5GeradoDoArquivo) {
    const qint64 tamanho = TamanhoDoArquivo(arquivoEscolhido_);
    if (d->FieldByName(QStringLiteral("NM_TAMANHO"))->AsInteger() != tamanho)
      r += QStringLiteral("Tamanho indicado para o arquivo (") + Edits.value(QStringLiteral("NM_TAMANHO"))->text() +
           QStringLiteral(" diverge do tamanho real apurado: (") + QString::number(tamanho) + QStringLiteral(")\n");
    const QDateTime real = AoSegundo(DataDoArquivo(arquivoEscolhido_));
    const Field *geracao = d->FieldByName(kGeracao);
    // A null date also counts as a mismatch, and the message shows the file's real time to the
    // second.
    if (geracao->IsNull() || geracao->AsDateTime() != real)
      r += QStringLiteral("Data de geração do arquivo (") + geracao->AsString() + QStringLiteral(") ") +
           QStringLiteral("diverge da data real apurada do arquivo ") + arquivoEscolhido_ + QStringLiteral(": (") +
           real.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QStringLiteral(")\n");
  }
  return r;
}

QString TfDesenvolvedores_PAF_Registro::ProblemasDaEspecificacao() {
  ClientDataSet *d = cdsTabelaPAF;
  QString r;
  if (!TiposDeDesenvolvimento().contains(d->FieldByName(QStringLiteral("TP_DESENVOLVIMENTO"))->AsString()))
    r += QStringLiteral("Tipo de desenvolvimento não contido não lista de Tipos Válidos!\n");
  const QString versao = d->FieldByName(QStringLiteral("CD_VERSAO_ER"))->AsString().trimmed();
  // Without a version the release check is skipped and only this line is returned.
  if (versao.isEmpty()) {
    r += QStringLiteral("Especificação de Requisitos não informada!\n");
    return r;
  }
  if (VersaoLiberada(versao))
    return r;
  const QString texto = QStringLiteral("Especificação de Requisitos não mais aceita por Valdoria!\n");
  r += texto;
  // The problem line is returned whatever the user answers. The question only offers to open the
  // information page.
  if (Dialogs::instance().MessageBox(texto + QStringLiteral("\n\nDeseja consultar mais detalhes no sítio da QAL?"),
                                     QStringLiteral("Aviso"), mbYes | mbNo, MsgIcon::Warning, mbNo, this) != mrYes)
    return r;
  if (!ConnectionState::instance().isConnected()) {
    Dialogs::instance().ShowMessage(QStringLiteral("No momento você não está conectado à internet."));
    return r;
  }
  stMensagens->showMessage(QStringLiteral("Acessando o sítio da QAL. Aguarde..."));
  // The page is the configured web base URL with a fixed path, opened by the system shell only
  // when a connection is present.
  QUrl pagina = DeploymentSettings::instance().webBaseUrl();
  pagina.setPath(QStringLiteral("/empresas/sistemas/ecf/instrucoes/informacao_er.htm"));
  if (!Shell::instance().open(pagina.toString())) {
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(
        QStringLiteral("Ocorreu um erro ao tentar abrir o arquivo de links!\n\nTente novamente.\nSe persistir o "
                       "problema, contate ") +
        DeploymentSettings::instance().supportMailbox());
  }
  return r;
}

void TfDesenvolvedores_PAF_Registro::btConfirmarRegistroClick() {
  // The typed text is written to the record first. A refusal or a closed dataset stops the
  // registration.
  if (!Binder->updateRecord())
    return;
  ClientDataSet *d = cdsTabelaPAF;
  if (!d->Active())
    return;
  const QString md5 = meMD5->text();
  try {
    // 1. Registered by someone else since the digest was confirmed.
    if (PAFCadastrado(dm->cdsTempo3, md5)) {
      const QString texto = TextoPAFJaCadastrado(dm->cdsTempo3);
      dm->cdsTempo3->Close();
      Dialogs::instance().ShowMessage(texto);
      return;
    }
    dm->cdsTempo3->Close();
    // 2, 3. The server's time stamps the record.
    const QDateTime agora = dm->RetornaDataServidor();
    // Without a valid server time nothing is written. Otherwise it is stored for the date checks
    // in ProblemasDoRegistro.
    if (!agora.isValid())
      return;
    DataHoraServidor = agora;
    // Only an inserting record is registered, for example not one cancelled by a move to the list
    // page.
    if (d->State() != DataSetState::Insert)
      return;
    // The digest is taken from the field text, so a digest edited after confirmation is the one
    // written.
    d->FieldByName(QStringLiteral("CD_MD5"))->setAsString(md5);
    d->FieldByName(QStringLiteral("DT_VIGENCIA_PAF"))->setAsDateTime(agora);
    d->FieldByName(QStringLiteral("DT_ALT_REGISTRO"))->setAsDateTime(agora);
    d->FieldByName(QStringLiteral("ID_SITUACAO"))->setAsInteger(1);
    Binder->refresh();

    // 4-8. Every problem of the fields in one box.
    const QString problemas = ProblemasDoRegistro();
    if (!problemas.isEmpty()) {
      Dialogs::instance().ShowMessage(kCorrija + problemas);
      return;
    }
    // 9, 10. Type and requirement version.
    const QString especificacao = ProblemasDaEspecificacao();
    if (!especificacao.isEmpty()) {
      stMensagens->clearMessage();
      Dialogs::instance().ShowMessage(kCorrija + especificacao);
      return;
    }
    // 11. The declaration.
    std::unique_ptr<TfRetornaConcordoNaoConcordo> proprio;
    // Uses the shared declaration dialog when one exists; otherwise it uses its own, which is
    // destroyed when this method returns.
    TfRetornaConcordoNaoConcordo *declaracao = fRetornaConcordoNaoConcordo;
    if (!declaracao) {
      proprio = std::make_unique<TfRetornaConcordoNaoConcordo>(this);
      declaracao = proprio.get();
    }
    // Any answer other than 0 cancels the registration.
    if (declaracao->Pergunta(Declaracao()) != 0) {
      Dialogs::instance().ShowMessage(QStringLiteral("Inclusão de PAF não realizada por opção do usuário!"));
      return;
    }
    // 12, 13. The row.
    const QString sql = SqlInsercaoDoRegistro(d, kTabela, QStringLiteral("DS_SITUACAO"));
    ClientDataSet *cmd = dm->cdsGenerico;
    LimpaClientDataSet(cmd);
    cmd->CommandText = sql;
    stMensagens->showMessage(QStringLiteral("Registrando dados do PAF ") + md5 + QStringLiteral(" .Aguarde..."));
    withConnection(dm->spc(), [cmd] { cmd->Execute(); });
  } catch (const std::exception &) {
    logDropped("registro de PAF");
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(FalhaDoRegistro());
    return;
  }
  // 14. The list again, the newest first.
  MD5GeradoDoArquivo = false;
  MostraDados(false);
  try {
    // The local insert is cancelled because the row now comes from the server through the reloaded
    // list.
    d->Cancel();
    AbreLista();
  } catch (const std::exception &) {
    logDropped("lista de PAF do desenvolvedor");
  }
  stMensagens->clearMessage();
  // The viewing offer requires the list to be open again; the inserted row is located by its
  // digest, or else the first row is used.
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Registro concluído com sucesso!\n\nDeseja visualizar/imprimir os dados deste registro?"),
          QStringLiteral("Registro de PAF"), mbYes | mbNo, MsgIcon::Question, mbNo, this) == mrYes &&
      d->Active()) {
    // The program just registered, wherever the list placed it.
    if (!d->Locate(QStringLiteral("CD_MD5"), {md5}))
      d->First();
    if (fPrincipal)
      fPrincipal->ExibirEmOutroFormato(DBGrid1);
  }
}

void TfDesenvolvedores_PAF_Registro::BloqueioClick() {
  // After blocking, the list is closed and reopened so the grid shows the new status.
  BloqueiaPAF(cdsTabelaPAF, stMensagens, this, UsuarioLogado.TCRDesenvolvedoraPAF, [this] {
    cdsTabelaPAF->Close();
    AbreLista();
  });
}
