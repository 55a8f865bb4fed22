/*
 * Provides a login window that takes the identifier, opens the server connection for the chosen
 * environment, and checks the server clock, operating mode and required program version. It also
 * holds helpers shared by the program: pauses, cursor reset, lookup of top-level windows by name,
 * and the failure texts and handlers. The constructor places every control at a fixed position and
 * ends with FormCreate, which reads CONFIG.INI, installs TrataExcecoes as the application handler
 * and reloads pending authorisations from LOGAUTOR_01.bin. Showing the window runs FormShow and
 * each activation runs FormActivate. Closing runs FormCloseQuery and FormClose once.
 */
#include "core/uLogin.h"

#include "common/Endpoints.h"
#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginInterno.h"
#include "core/uLoginRegras.h"
#include "core/uLoginServicos.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "core/uSequencia.h"
#include "core/uSplash.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/HttpTransport.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FiltroDaJanelaAtiva.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

// The destructor clears this global, together with the exception handler, when this window is
// destroyed.
TfLogin *fLogin = nullptr;
// Filled in FormCreate and emptied in FormClose; EhUsuarioPrivilegiado compares against it
// case-sensitively.
QStringList UsuariosPrivilegiados;

namespace login {
// Pending events run before and after the sleep, so queued repaints show. The thread is blocked
// during the sleep itself.
void Pausa(int ms) {
  QCoreApplication::processEvents();
  QThread::msleep(ulong(ms));
  QCoreApplication::processEvents();
}

// Blocks without running events, so no input, timer or repaint is handled while it waits.
void PausaSemEventos(int ms) { QThread::msleep(ulong(ms)); }

// Qt stacks override cursors, so one restore would leave earlier ones in place. The loop pops them
// all, however many calls stacked them.
void CursorNormal() {
  while (QApplication::overrideCursor())
    QApplication::restoreOverrideCursor();
}

// Returns the first top-level widget whose objectName matches exactly, hidden windows included, or
// nullptr when none does.
QWidget *JanelaDeNivelSuperior(const QString &nome) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == nome)
      return w;
  return nullptr;
}

// An empty identifier is never privileged, even when the list holds an empty entry.
bool EhUsuarioPrivilegiado(const QString &identificador) {
  return !identificador.isEmpty() && UsuariosPrivilegiados.contains(identificador, Qt::CaseSensitive);
}
} // namespace login

using namespace login;

namespace {
void ProcessaMensagens() { QCoreApplication::processEvents(); }
} // namespace

namespace {
// The form the user works in. Right after a box or a file dialog closes the
// window system may not have given any window the focus back yet: then it is
// the modal form on top. A nameless window (a box, a dialog of the toolkit)
// stands for the form that showed it.
QWidget *FormularioAtivo() {
  // The active window comes first; with none, the top modal widget is used. Both can be null, and
  // then the result is null.
  QWidget *w = QApplication::activeWindow();
  if (!w)
    w = QApplication::activeModalWidget();
  // A nameless window with a parent climbs to the parent's window: a box shown over fManutencao
  // yields fManutencao. A nameless window without a parent is returned as it is.
  while (w && w->objectName().isEmpty() && w->parentWidget())
    w = w->parentWidget()->window();
  return w;
}
} // namespace

namespace {
// The handler's lines: the first names what failed, the rest are the same
// for every failure (the support address, the form and control at work, the
// version and the date), then what the server or the program said.
QString TextoDaFalha(const QString &titulo, const QString &mensagemDoServidor, const QString &causa) {
  QWidget *form = FormularioAtivo();
  // The form's own control with the focus, or the one it had last.
  QWidget *controle = QApplication::focusWidget();
  // The focus may sit in another window, such as the box about to show. In that case the form's
  // own focusWidget, the child that last had focus there, is named instead.
  if (form && (!controle || controle->window() != form))
    controle = form->focusWidget();
  QString texto =
      titulo + u'\n' + QStringLiteral("Tente novamente. Se persistir o problema contate ") +
      Implantacao::EmailSuporte() + QStringLiteral("\n\n") + QStringLiteral("Form: ") +
      (form ? form->objectName() : QString()) + u'\n' + QStringLiteral("Controle: ") +
      (controle ? controle->objectName() : QString()) + u'\n' + QStringLiteral("Versão: ") + VersaoDoExecutavel() +
      QStringLiteral("\n\n") + QStringLiteral("Data: ") +
      Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  // The server and cause sections are appended only when there is text to show.
  if (!mensagemDoServidor.isEmpty())
    texto += QStringLiteral("\n\n") + QStringLiteral("Mensagem do servidor: ") + mensagemDoServidor;
  if (!causa.isEmpty())
    texto += QStringLiteral("\n\n") + QStringLiteral("Causa: ") + causa;
  return texto;
}
} // namespace

QString TextoTrataExcecoes(const QString &mensagemDoServidor, const QString &causa) {
  return TextoDaFalha(QStringLiteral("Erro de conexão!"), mensagemDoServidor, causa);
}

// With no cause the title reads as an internal error. With a cause it reads as an operation not
// completed, and the cause follows under its own heading.
QString TextoFalhaDoAplicativo(const QString &causa) {
  return TextoDaFalha(causa.isEmpty() ? QStringLiteral("Erro interno do aplicativo!")
                                      : QStringLiteral("Não foi possível concluir a operação!"),
                      QString(), causa);
}

void TrataExcecoes(std::exception_ptr e) {
  // A silent abort ends its operation without a word. A request to the server
  // that failed gets the fixed connection text; anything else is the
  // program's own failure and is said as such, never as a connection error.
  // The exception's own message is never shown (it may carry addresses; the
  // log has it), except what the program itself found wrong (a file it could
  // not write, a row that was not there), which is told below the lines.
  QString causa;
  // Set only for ServerError, which picks the fixed connection text over the program-failure text.
  bool conexao = false;
  try {
    // A null exception_ptr is not rethrown and reaches the box as an internal failure with no
    // cause.
    if (e)
      std::rethrow_exception(e);
  } catch (const EAbort &) {
    return;
  } catch (const ServerError &) {
    logDropped("falha na comunicação com o servidor, mostrada com o texto de conexão");
    conexao = true;
  } catch (const ERotinaErro &r) {
    logDropped("operação não concluída, mostrada com a causa");
    // The message is trimmed, then the data module, when it exists, strips the server's address
    // from it.
    causa = r.message().trimmed();
    if (dm)
      causa = dm->SemEnderecoDoServidor(causa);
  } catch (...) {
    logDropped("falha interna do aplicativo");
  }
  // Override cursors are cleared first so the wait cursor does not stay over the box.
  CursorNormal();
  Dialogs::instance().MessageBox(conexao ? TextoTrataExcecoes() : TextoFalhaDoAplicativo(causa), kProduto, mbOK,
                                 MsgIcon::Error, mbOK);
}

// Only a ServerError's own message is used. Any other exception leaves mensagem empty and goes to
// the general handler.
void TrataExcecoesDoServidor(std::exception_ptr e) {
  QString mensagem;
  try {
    if (e)
      std::rethrow_exception(e);
  } catch (const ServerError &s) {
    mensagem = s.message();
  } catch (...) {
  }
  if (dm)
    mensagem = dm->SemEnderecoDoServidor(mensagem);
  // A server message that is blank after stripping the address also goes to the general handler.
  if (mensagem.trimmed().isEmpty()) {
    handleApplicationException(e);
    return;
  }
  logDropped("erro do servidor mostrado com o texto fixo", e);
  CursorNormal();
  Dialogs::instance().MessageBox(TextoTrataExcecoes(mensagem.trimmed()), kProduto, mbOK, MsgIcon::Error, mbOK);
}

// Any exception from acao first closes the data module's connection, when the module exists, and
// is then passed to TrataExcecoes. It is not rethrown.
void Protegido(const std::function<void()> &acao) {
  try {
    acao();
  } catch (...) {
    if (dm)
      dm->spc()->Close();
    TrataExcecoes(std::current_exception());
  }
}

bool ConfereProtegido(const std::function<bool()> &confere) {
  bool ok = false;
  // ok stays false when confere throws, so a failed check reads as false.
  Protegido([&ok, &confere] { ok = confere(); });
  return ok;
}

// These are the form images BaixaFormularios makes sure exist in PastaAplicativo. Files already
// present are never downloaded again.
QStringList FormulariosDoLogin() {
  return {QStringLiteral("Formulario_060757.bmp"),  QStringLiteral("Formulario_0607131.bmp"),
          QStringLiteral("Formulario_0607132.bmp"), QStringLiteral("Formulario_0607133.bmp"),
          QStringLiteral("Formulario_0607134.bmp"), QStringLiteral("Formulario_0607136.bmp"),
          QStringLiteral("Formulario_0607115.bmp")};
}

// --- the window ----------------------------------------------------------------

TfLogin::TfLogin(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fLogin"));
  setFixedSize(674, 372);
  VersaoPrograma = VersaoDoExecutavel();

  stCapsLock = new QLabel(QStringLiteral("Função <Caps Lock> ativada"), this);
  stCapsLock->setObjectName(QStringLiteral("stCapsLock"));
  stCapsLock->setGeometry(0, 0, 674, 20);
  stCapsLock->setAlignment(Qt::AlignCenter);
  stCapsLock->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  // Hidden at start; it sits across the top strip of the window.
  stCapsLock->hide();

  labIdentificador =
      new TLabeledEdit(QStringLiteral("labIdentificador"), QStringLiteral("Identificador de acesso"), this);
  labIdentificador->setGeometry(40, 70, 260, 26);
  // Identifiers are capped at 14 characters, and the three password boxes below at 12.
  labIdentificador->setMaxLength(14);
  QFont negrito = labIdentificador->EditLabel()->font();
  negrito.setBold(true);
  labIdentificador->EditLabel()->setFont(negrito);

  labSenha = new TLabeledEdit(QStringLiteral("labSenha"), QStringLiteral("Senha:"), this);
  labSenha->setGeometry(40, 130, 260, 26);
  labSenha->setEchoMode(QLineEdit::Password);
  labSenha->setMaxLength(12);
  // The password boxes start hidden, leaving only the identifier for the first step, as the status
  // line asks.
  labSenha->setVisible(false);

  labNovaSenha = new TLabeledEdit(QStringLiteral("labNovaSenha"), QStringLiteral("Nova Senha"), this);
  labNovaSenha->setGeometry(40, 190, 260, 26);
  labNovaSenha->setEchoMode(QLineEdit::Password);
  labNovaSenha->setMaxLength(12);
  labNovaSenha->setVisible(false);

  labConfirma = new TLabeledEdit(QStringLiteral("labConfirma"), QStringLiteral("Confirmação"), this);
  labConfirma->setGeometry(40, 250, 260, 26);
  labConfirma->setEchoMode(QLineEdit::Password);
  labConfirma->setMaxLength(12);
  labConfirma->setVisible(false);

  // The item index means production, training or development. UrlDoAmbiente and
  // DefineAmbienteEBanner read it, and the group stays hidden.
  rgConexoes = new TRadioGroup(
      QStringLiteral("rgConexoes"), QStringLiteral("Conexões:"),
      {QStringLiteral("Produção"), QStringLiteral("Treinamento"), QStringLiteral("Desenvolvimento")}, this);
  rgConexoes->setGeometry(360, 40, 280, 110);
  rgConexoes->hide();

  Panel3 = new QWidget(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setGeometry(360, 160, 280, 110);
  QStringList legendas, caracterizacoes;
  for (const Perfil &p : Perfis()) {
    legendas << p.legenda;
    if (!p.caracterizacao.isEmpty())
      caracterizacoes << p.caracterizacao;
  }
  rgSubTipoPerfil = new TRadioGroup(QStringLiteral("rgSubTipoPerfil"), QStringLiteral("Caracterizaçao do perfil:"),
                                    caracterizacoes, Panel3);
  rgSubTipoPerfil->setGeometry(0, 0, 280, 110);
  rgSubTipoPerfil->hide();
  Panel3->hide();

  PanelPerfil = new QWidget(this);
  PanelPerfil->setObjectName(QStringLiteral("PanelPerfil"));
  PanelPerfil->setGeometry(360, 40, 280, 200);
  RadioPerfil =
      new TRadioGroup(QStringLiteral("RadioPerfil"), QStringLiteral("  Perfil do usuário:  "), legendas, PanelPerfil);
  RadioPerfil->setGeometry(0, 0, 280, 200);
  PanelPerfil->hide();

  DownloadProgress = new QProgressBar(this);
  DownloadProgress->setObjectName(QStringLiteral("DownloadProgress"));
  DownloadProgress->setGeometry(40, 300, 260, 16);
  DownloadProgress->hide();

  btConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setGeometry(360, 290, 130, 32);
  btConfirmar->setDefault(true);
  // Clicking the button leaves the keyboard focus in the edit being typed. As the default button
  // it still answers Enter.
  btConfirmar->setFocusPolicy(Qt::NoFocus);
  btFinalizar = new QPushButton(QStringLiteral("&Sair"), this);
  btFinalizar->setObjectName(QStringLiteral("btFinalizar"));
  btFinalizar->setGeometry(510, 290, 130, 32);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setGeometry(0, 340, 674, 32);
  // Yellow is the normal colour, and BaixaFormularios restores it after its orange phase.
  stMensagens->setBackground(QColor(255, 255, 0));
  stMensagens->setText(QStringLiteral("Login:  Informe identificador de usuário e  em seguida clique em <Confirmar>"));

  cdsTempo = new ClientDataSet(this, QStringLiteral("cdsTempo"));
  cdsTempo->setObjectName(QStringLiteral("cdsTempo"));
  cdsConsultaPerfil = new ClientDataSet(this, QStringLiteral("cdsConsultaPerfil"));
  cdsConsultaPerfil->setObjectName(QStringLiteral("cdsConsultaPerfil"));
  // Both query datasets reach the server through spc and the same provider. cdsContingencia_01 is
  // local and gets its fields in FormCreate.
  for (ClientDataSet *ds : {cdsTempo, cdsConsultaPerfil}) {
    ds->setRemoteServer(&spc);
    ds->ProviderName = QStringLiteral("dspConsulta");
  }
  cdsContingencia_01 = new ClientDataSet(this, QStringLiteral("cdsContingencia_01"));
  cdsContingencia_01->setObjectName(QStringLiteral("cdsContingencia_01"));

  connect(btConfirmar, &QPushButton::clicked, this, &TfLogin::btConfirmarClick);
  connect(btFinalizar, &QPushButton::clicked, this, &QWidget::close);
  // Enter in any of the four edits clicks Confirmar.
  for (TLabeledEdit *e : {labIdentificador, labSenha, labNovaSenha, labConfirma})
    connect(e, &QLineEdit::returnPressed, btConfirmar, &QPushButton::click);
  LigaEventosDoLogin();

  // Called last because it fills cdsContingencia_01 and uses other members built above.
  FormCreate();
}

TfLogin::~TfLogin() {
  delete vigia_;
  // Only the registered login window clears the global and the handler.
  if (fLogin == this) {
    fLogin = nullptr;
    // The handler names this window's support address; it goes with it.
    setApplicationExceptionHandler({});
  }
}

void TfLogin::FormCreate() {
  UsuariosPrivilegiados = Implantacao::UsuariosPrivilegiados();
  // Resolved only once; a value already set is kept.
  if (PastaAplicativo.isEmpty())
    PastaAplicativo = ResolvePastaAplicativo(QCoreApplication::applicationDirPath());
  // Repeat calls replace the previous INI object instead of keeping two. Deleting a null pointer
  // does nothing.
  delete ConfigIni;
  // The file name is appended with no separator, so PastaAplicativo is expected to end with one,
  // here and for every file built from it below.
  ConfigIni = new IniFile(PastaAplicativo + QStringLiteral("CONFIG.INI"));
  DefineChaveCriptografia(Implantacao::ChaveCriptografia());
  // The handler set here is removed in the destructor.
  setApplicationExceptionHandler(TrataExcecoes);
  // Thousands ".", decimals ",", short date dd/MM/yyyy: the Brazilian locale's own.
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

  auto &defs = cdsContingencia_01->FieldDefs();
  defs.clear();
  defs.append(FieldDef{QStringLiteral("ID_ATESTADO"), FieldType::Integer});
  defs.append(FieldDef{QStringLiteral("MM_SCRIPT"), FieldType::Memo});
  defs.append(FieldDef{QStringLiteral("CD_AUTENTICACAO_MD5"), FieldType::String, 32});
  // The dataset is created empty before any load, so it is active and empty when the file is
  // missing.
  cdsContingencia_01->CreateDataSet();
  const QString arquivo = PastaAplicativo + QStringLiteral("LOGAUTOR_01.bin");
  if (QFileInfo::exists(arquivo)) {
    try {
      cdsContingencia_01->LoadFromFile(arquivo);
    } catch (const std::exception &) {
      // Kept aside, not overwritten: its scripts still wait to be sent.
      const QString copia = arquivo + QStringLiteral(".ilegivel");
      // QFile::rename fails when the target exists, so an earlier .ilegivel copy is removed first.
      QFile::remove(copia);
      QFile::rename(arquivo, copia);
      // The failed load may have left the dataset closed, and an empty one is recreated so later
      // code finds it active.
      if (!cdsContingencia_01->Active())
        cdsContingencia_01->CreateDataSet();
      Dialogs::instance().ShowMessage(
          QStringLiteral("Arquivo de autorizações pendentes de envio não pôde ser lido:\n") + arquivo +
          QStringLiteral("\n\nFoi preservado como ") + copia);
    }
  }
}

void TfLogin::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // Window-system shows, such as restoring from minimised, are spontaneous and do not re-run
  // FormShow; only the program's own show() does.
  if (!e->spontaneous())
    FormShow();
}

void TfLogin::changeEvent(QEvent *e) {
  QWidget::changeEvent(e);
  // Each time the window becomes active, the control state is refreshed before the connection
  // check runs.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    AtualizaEstadoDosControles();
    FormActivate();
  }
}

void TfLogin::FormShow() {
  for (const char *nome :
       {"fPrincipal", "fManutencao", "fAtestado", "fFlagDialogos", "fSubstituicaoMFD", "fAlteracoesPAFUAP"})
    if (QWidget *w = JanelaDeNivelSuperior(QString::fromLatin1(nome)))
      AjustaFormularioResolucao(w);
  setWindowTitle(kProduto + QStringLiteral(" - Login - v") + VersaoPrograma);
  labIdentificador->EditLabel()->setText(QStringLiteral("Identificador de acesso"));
  // The saved profile position is -1 when absent, which selects no profile.
  RadioPerfil->setItemIndex(ConfigIni->ReadInteger(kParametros, QStringLiteral("PosPerfil"), -1));
  const QString identificador = ConfigIni->ReadString(kParametros, QStringLiteral("Identificador"), QString());
  if (!identificador.isEmpty())
    labIdentificador->setText(identificador);
  labIdentificador->setFocus();
  // The password is cleared on every show, while the last identifier is filled back from the INI.
  labSenha->clear();
  LiberaSplash();
  LimpaEstadoAoExibirLogin();
  LimpaClientDataSet(cdsTempo);
}

void TfLogin::FormActivate() {
  // Once TerminaAplicacao has run, later activations do nothing.
  if (AplicacaoTerminada)
    return;
  LimpaEstadoAoAtivarLogin();
  DefinePaletaDeCores();
  ProcessaMensagens();
  // With no connection the program ends right from the login window.
  if (!Internet::Conectado()) {
    Dialogs::instance().ShowMessage(
        QStringLiteral("Caro usuário,\n\nNo momento você não está conectado à internet!\nEsse recurso é indispensável "
                       "para a execução deste aplicativo!"));
    TerminaAplicacao();
    return;
  }
  MantemMotivoBaixa = false;
}

void TfLogin::TerminaAplicacao() {
  // The flag comes first, so activations during the shutdown are ignored.
  AplicacaoTerminada = true;
  // Only a running event loop can end; quitting outside it would make every
  // later local loop (the network waits) return at once.
  if (QThread::currentThread()->loopLevel() > 0)
    QCoreApplication::quit();
}

bool TfLogin::JanelaAtiva() const { return isActiveWindow(); }

void TfLogin::closeEvent(QCloseEvent *e) {
  // fechando_ makes the cleanup run once, even when close() is called again during it. The event
  // is always accepted.
  if (!fechando_) {
    fechando_ = true;
    FormCloseQuery();
    FormClose();
  }
  e->accept();
}

void TfLogin::FormCloseQuery() {
  // The answer is not used.
  if (ResolucaoAlterada) {
    // The display mode cannot be changed on this platform, so there is
    // nothing to put back whatever the answer.
    Dialogs::instance().MessageBox(
        QStringLiteral("Deseja manter a configuração de resolução do monitor, alterada pelo aplicativo?"),
        QStringLiteral("Resolução de Vídeo"), mbYes | mbNo, MsgIcon::Question, mbNo, this);
  }
  try {
    // Input is blocked while the datasets close.
    setEnabled(false);
    stMensagens->showMessage(QStringLiteral("Finalizando o aplicativo..."));
    ProcessaMensagens();
    // Datasets of the data module and of the two named windows are closed. Any failure is logged
    // and the shutdown goes on.
    if (dm)
      for (ClientDataSet *ds : dm->DataSets())
        ds->Close();
    for (const char *nome : {"fManutencao", "fPrincipal"})
      if (QWidget *w = JanelaDeNivelSuperior(QString::fromLatin1(nome)))
        for (ClientDataSet *ds : w->findChildren<ClientDataSet *>())
          ds->Close();
  } catch (...) {
    logDropped("fechamento dos conjuntos de dados ao sair");
  }
  stMensagens->clearMessage();
  spc.Close();
  // TerminaAplicacao comes after the connection is closed, so nothing is left open when the loop
  // ends.
  TerminaAplicacao();
}

void TfLogin::FormClose() {
  UsuariosPrivilegiados.clear();
  if (ConfigIni) {
    // The profile position is written before the INI object is freed, and ConfigIni is left null.
    ConfigIni->WriteInteger(kParametros, QStringLiteral("PosPerfil"), RadioPerfil->ItemIndex());
    delete ConfigIni;
    ConfigIni = nullptr;
  }
  spc.Close();
}

// --- environment and endpoint ------------------------------------------------------

QString TfLogin::UrlDoAmbiente(int item) const {
  // Only 0 to 2 map to an environment. Anything else, including -1 for no selection, gives an
  // empty URL, which PreparaSoapConection reports as Conexão não definida.
  if (item < 0 || item > 2)
    return QString();
  return Implantacao::UrlDoAmbiente(item, RetornaDominioUsuario());
}

void TfLogin::DefineAmbienteEBanner() {
  QString banner;
  // A company on the training list is put on training whoever logs in, privileged or not.
  if (EmpresaEmTreinamento()) {
    rgConexoes->setItemIndex(1);
    banner = QStringLiteral("MODO TREINAMENTO DE USUÁRIO");
  } else {
    // Only a designated account chooses its environment; anybody else works
    // on production whatever the hidden group still holds.
    if (!EhUsuarioPrivilegiado(labIdentificador->text()))
      rgConexoes->setItemIndex(0);
    switch (rgConexoes->ItemIndex()) {
    case 1:
      banner = QStringLiteral("MODO TREINAMENTO DE USUÁRIO");
      break;
    case 2:
      banner = QStringLiteral("MODO DESENVOLVIMENTO");
      break;
    case 0:
      banner = QStringLiteral("MODO PRODUÇÃO");
      break;
    default:
      // An index outside 0 to 2 becomes production.
      rgConexoes->setItemIndex(0);
      banner = QStringLiteral("MODO PRODUÇÃO");
    }
  }
  // The banner shows only for training and development. Production leaves it hidden.
  const bool visivel = rgConexoes->ItemIndex() == 1 || rgConexoes->ItemIndex() == 2;
  // Nothing is shown unless fPrincipal and its stAmbiente label both exist.
  if (QWidget *principal = JanelaDeNivelSuperior(QStringLiteral("fPrincipal")))
    if (auto *st = principal->findChild<QLabel *>(QStringLiteral("stAmbiente"))) {
      st->setText(banner);
      st->setVisible(visivel);
    }
}

bool TfLogin::EmpresaEmTreinamento() {
  bool resultado = false;
  // Up to two tries. A try while offline is skipped silently, so two offline tries give false.
  for (int tentativa = 0; tentativa < 2; ++tentativa) {
    if (!Internet::Conectado())
      continue;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    stMensagens->showMessage(QStringLiteral("Identificando perfil do usuário. Aguarde..."));
    QString erro;
    QByteArray lista;
    const bool ok = Internet::BaixaParaMemoria(UrlDoArquivo(QStringLiteral("treinamento_vok.txt")), &lista, &erro);
    if (ok) {
      // The list is split on any line ending, and the identifier must equal a whole line exactly,
      // case and blanks included: ABC matches the line ABC but not ABC with a trailing blank.
      const QStringList linhas = QString::fromUtf8(lista).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
      stMensagens->clearMessage();
      PausaSemEventos(100);
      resultado = linhas.contains(labIdentificador->text());
      CursorNormal();
      break;
    }
    CursorNormal();
    // Errors whose text contains http are not shown. Other errors are shown, and the loop tries
    // once more.
    if (!erro.contains(QStringLiteral("http")))
      Dialogs::instance().ShowMessage(QStringLiteral("Erro ao tentar descompactar o arquivo:\n\n(") + erro + u')');
  }
  stMensagens->clearMessage();
  return resultado;
}

bool TfLogin::PreparaSoapConection() {
  bool resultado = false;
  // However the checks end: without the server's clock the user is told so.
  const auto semRelogio = [&] {
    // Runs on both normal and exceptional exit. A clock that is still invalid turns the result
    // false and tells the user.
    if (!DataHoraServidor.isValid()) {
      const QString texto = QStringLiteral(
          "Erro de acesso ao servidor de dados!\n\nTente novo acesso mais tarde\npara testar a liberação deste serviço!");
      stMensagens->setText(texto);
      Dialogs::instance().ShowMessage(texto);
      resultado = false;
    }
    CursorNormal();
  };
  try {
    // The checks run in a lambda called at once, so each return leaves the checks while the clock
    // test after them still runs.
    [&] {
      // The network first: nothing else can work without it.
      if (!Internet::Conectado()) {
        Dialogs::instance().ShowMessage(
            QStringLiteral("Caro usuário,\n\nNo momento você não está conectado à internet!\nEste recurso é "
                           "indispensável para a execução deste aplicativo!"));
        return;
      }
      // The endpoint of the chosen environment.
      spc.Close();
      const QString url = UrlDoAmbiente(rgConexoes->ItemIndex());
      if (url.isEmpty()) {
        Dialogs::instance().ShowMessage(QStringLiteral("Conexão não definida!"));
        return;
      }
      spc.setURL(url);
      // The largest answer taken from the server, in MB ([servidor] resposta_maxima_mb).
      if (auto *http = dynamic_cast<HttpTransport *>(spc.transport())) {
        const qint64 mb = DeploymentSettings::instance()
                              .value(QStringLiteral("servidor"), QStringLiteral("resposta_maxima_mb"))
                              .toLongLong();
        // The setting is in MB: 16 gives 16 << 20 = 16777216 bytes. A zero, negative or absent
        // value (toLongLong of an empty value is 0) keeps the transport's default.
        http->setMaxAnswerBytes(mb > 0 ? mb << 20 : HttpTransport::kDefaultMaxAnswerBytes);
      }
      // True once the endpoint is set. Each later failure turns it back to false.
      resultado = true;
      // The wait cursor while the server is asked; its clock is read afresh.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      // Cleared so that a clock from an earlier call never passes the test after the checks.
      DataHoraServidor = QDateTime();
      stMensagens->showMessage(QStringLiteral("Aguarde..."));
      PausaSemEventos(100);
      // The server's clock; a failure here ends the program.
      try {
        DataHoraServidor = dm->RetornaDataServidor();
        if (DataHoraServidor.isValid())
          ConfigIni->WriteInteger(kParametros, QStringLiteral("Evento"), DataHoraServidor.date().month());
      } catch (const std::exception &) {
        CursorNormal();
        Dialogs::instance().ShowMessage(
            QStringLiteral("Erro de inicialização.\n\nTente novamente mais tarde. Se persistir o problema\ncontate o "
                           "responsável pelo email: ") +
            Implantacao::EmailSuporte() + QStringLiteral("\n\nA aplicação será encerrada!"));
        spc.Close();
        resultado = false;
        // close() runs the shutdown path through closeEvent before the program is told to end.
        close();
        TerminaAplicacao();
        return;
      }
      // The checks go on only while this window is the active one.
      spc.Close();
      if (!JanelaAtiva())
        return;
      // The monitor row: the version the server asks for and the operating mode.
      stMensagens->showMessage(QStringLiteral("Verificando versão do aplicativo..."));
      // -1 marks a mode that was not read. It stays -1 for an empty monitor row, a null column or
      // a failed open.
      ModoOperacao = -1;
      PausaSemEventos(100);
      try {
        dm->cdsMonitor->Close();
        withConnection(spc, [] { dm->cdsMonitor->Open(); });
        VersaoAtiva = dm->cdsMonitor->IsEmpty() ? QString()
                                                : dm->cdsMonitor->FieldByName(QStringLiteral("DS_VERSAO"))->AsString();
        if (!dm->cdsMonitor->IsEmpty()) {
          const Field *modo = dm->cdsMonitor->FieldByName(QStringLiteral("CD_MODO_OPERACAO"));
          if (!modo->IsNull())
            ModoOperacao = int(modo->AsInteger());
        }
      } catch (const std::exception &) {
        logDropped("linha do monitor"); // reported just below as the database error
        ModoOperacao = -1;
      }
      // No operating mode means the database could not be read.
      if (ModoOperacao < 0) {
        CursorNormal();
        Dialogs::instance().ShowMessage(
            QStringLiteral("Ocorreu um erro ao tentar acessar o banco de dados!\n\n( ") + QStringLiteral(" )") +
            QStringLiteral("\n\n") +
            QStringLiteral("Tente novamente. Persistindo o problema contate o responsável pelo ") +
            Implantacao::EmailSuporte() + QStringLiteral(".") + QStringLiteral("\n\n") +
            QStringLiteral("Certifique se foi gerado na pasta ..\\LogErros_VOK abaixo da pasta-raiz da aplicação um "
                           "arquivo denominado <LogErros.txt>") +
            QStringLiteral("\n\n") +
            QStringLiteral("Se positivo, gentileza anexá-lo à sua mensagem de email com outras informações julgadas "
                           "necessárias"));
        resultado = false;
        close();
        return;
      }
      // Maintenance: only a designated account gets through.
      if (BloqueadoPorManutencao(UsuarioLogado.CodigoPerfil, ModoOperacao,
                                 EhUsuarioPrivilegiado(labIdentificador->text()))) {
        CursorNormal();
        Dialogs::instance().ShowMessage(
            QStringLiteral("O uso deste aplicativo está suspenso temporariamente\n\npara manutenção do banco de "
                           "dados!\n\nTente executá-lo mais tarde."));
        resultado = false;
        close();
        return;
      }
      // The version the server asks for.
      if (VersaoAtiva.isEmpty())
        VersaoAtiva = QStringLiteral("0.0.0.0");
      // The program version is compared with VersaoAtiva, which is never empty at this point.
      if (VersaoDesatualizada(VersaoPrograma, VersaoAtiva)) {
        CursorNormal();
        const QString instalador = Implantacao::NomeInstalador();
        const int resposta = Dialogs::instance().MessageBox(
            QStringLiteral("Senhor usuário,\n\nEncontra-se disponível uma nova versão deste aplicativo.\n\nVersão "
                           "atualmente utilizada: ") +
                VersaoPrograma + QStringLiteral("\n") + QStringLiteral("Versão recomendada: ") + VersaoAtiva +
                QStringLiteral(" ou superior") + QStringLiteral("\n\n") +
                QStringLiteral("Deseja baixar a instalação mais recente?") + QStringLiteral("\n\n") +
                QStringLiteral("O arquivo de instalação será baixado para a pasta ") + PastaAplicativo +
                QStringLiteral("\n") + QStringLiteral("com o nome de ") + instalador + QStringLiteral("\n\n") +
                QStringLiteral("Em caso de falha da sua carga automática instale-o diretamente desse local."),
            QStringLiteral("Atualização de versão"), mbYes | mbNo, MsgIcon::Question, mbYes, this);
        if (resposta == mrYes) {
          stMensagens->showMessage(QStringLiteral("Fazendo download do arquivo de instalação. Aguarde..."));
          // Only after a successful download is the file checked and started, and the program then
          // closes whatever the outcome.
          if (BaixeArquivo(instalador)) {
            ProcessaMensagens();
            const QString caminho = PastaAplicativo + instalador;
            if (QFileInfo::exists(caminho)) {
              // Never started unchecked: the digest must be the published one.
              if (Implantacao::ConfereSha256(caminho, Implantacao::Sha256Instalador())) {
                PausaSemEventos(1000);
                Shell::instance().open(caminho);
                PausaSemEventos(3000);
              } else {
                QFile::remove(caminho);
                Dialogs::instance().ShowMessage(
                    QStringLiteral("O arquivo de instalação baixado não confere com a versão publicada e foi "
                                   "excluído.\nTente novamente. Se persistir o problema solicite-a do suporte\n(") +
                    Implantacao::EmailSuporte() + u')');
              }
            } else {
              Dialogs::instance().ShowMessage(
                  QStringLiteral("Não foi possível executar o download da instalação da nova versão\nTente novamente. "
                                 "Se persistir o problema solicite-a do suporte\n(") +
                  Implantacao::EmailSuporte() + u')');
            }
            spc.Close();
            resultado = false;
            close();
            return;
          }
          // A failed download keeps the window open with a false result, as declining the update
          // does.
          Dialogs::instance().ShowMessage(
              QStringLiteral("Não foi possível executar o download!\nFavor tentar mais tarde."));
        }
        stMensagens->setText(QStringLiteral("Para prosseguir clique em <Confirmar>"));
        resultado = false;
      }
    }();
  } catch (...) {
    semRelogio();
    throw;
  }
  semRelogio();
  return resultado;
}

QString TfLogin::UrlDoArquivo(const QString &nome) const {
  // The three parts are joined as they are, with no separator added.
  return Implantacao::EnderecoWeb() + filesFolderPath() + nome;
}

bool TfLogin::BaixeArquivo(const QString &ArqBaixa) {
  bool resultado = false;
  // Only a plain name of the files folder, never a path.
  if (!ArqBaixa.isEmpty() && !ArqBaixa.contains(u'/') && !ArqBaixa.contains(u'\\') && !ArqBaixa.startsWith(u'.')) {
    ProcessaMensagens();
    QString erro;
    resultado = Internet::BaixaParaArquivo(UrlDoArquivo(ArqBaixa), PastaAplicativo + ArqBaixa, DownloadProgress, &erro);
  }
  // The cursor is reset and the progress bar hidden on every path, refused names included.
  CursorNormal();
  DownloadProgress->hide();
  return resultado;
}

void TfLogin::BaixaFormularios() {
  // Orange is the fallback when CorLaranja is not a valid colour.
  stMensagens->setBackground(CorLaranja.isValid() ? CorLaranja : QColor(255, 140, 0));
  stMensagens->showMessage(QStringLiteral("Verificando disponibilidade dos formulários. Aguarde..."));
  for (const QString &nome : FormulariosDoLogin()) {
    if (QFileInfo::exists(PastaAplicativo + nome))
      continue;
    stMensagens->showMessage(QStringLiteral("Fazendo download do arquivo ") + nome + QStringLiteral(". Aguarde..."));
    // Each failure is reported on its own and the loop goes on to the next file.
    if (!BaixeArquivo(nome))
      Dialogs::instance().ShowMessage(QStringLiteral("Falha ao atualizar o arquivo: ") + nome);
  }
  stMensagens->setBackground(QColor(255, 255, 0));
}

void TfLogin::AtualizaSequencia(const QString &Ano) {
  // Nothing happens outside the period PeriodoDeSemeadura accepts for these bounds and the chosen
  // environment.
  if (!PeriodoDeSemeadura(DataHoraServidor, QStringLiteral("1201"), QStringLiteral("1231"), rgConexoes->ItemIndex()))
    return;
  // The year text goes through SqlNumero and then toLongLong, which gives 0 for text that is not a
  // number.
  SemeiaSequencias(int(SqlNumero(Ano).toLongLong()), true);
}
