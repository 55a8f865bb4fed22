#pragma once
// The login window: the application's main window. It owns the connection to
// the application server, prepares it before every login attempt (environment,
// server clock, monitor row, maintenance block, version check), downloads
// files from the web site's files folder and keeps the settings file open for
// the whole run. Closing it ends the program.
#include "core/uAplicativo.h"
#include "platform/remote/ServerConnection.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class ClientDataSet;
class FiltroDaJanelaAtiva;
class IniFile;
class QLabel;
class QProgressBar;
class QPushButton;
class StatusLine;
class TLabeledEdit;
class TRadioGroup;

// The designated accounts (staff identifiers from the deployment settings).
extern QStringList UsuariosPrivilegiados;

// The seven-line text of the application-wide handler for a request to the
// server that failed ("Erro de conexão!"), and the handler. With
// `mensagemDoServidor` the text goes on with the server's own message, with
// `causa` with what the program found wrong.
QString TextoTrataExcecoes(const QString &mensagemDoServidor = QString(), const QString &causa = QString());
// The same lines for the program's own failure: "Erro interno do aplicativo!"
// (a missing field, a logic error: the detail goes to the log), or, with
// `causa` (an ERotinaErro's text), "Não foi possível concluir a operação!"
// followed by it.
QString TextoFalhaDoAplicativo(const QString &causa = QString());
// Tells a failure that no code handled: the connection text for a ServerError,
// the program's own text for anything else; a silent abort says nothing.
void TrataExcecoes(std::exception_ptr e);
// The handler of the administrators' database tools: a statement the server
// refused is told with the fixed text followed by the server's message (its
// address masked), so that the cause is seen; anything else goes to the
// application's handler.
void TrataExcecoesDoServidor(std::exception_ptr e);
// Runs a handler of a dialog: any failure closes the connection and goes to
// the application's error handler.
void Protegido(const std::function<void()> &acao);
// A dialog's closing check run as such a handler: false when it refuses or fails.
bool ConfereProtegido(const std::function<bool()> &confere);

// The blank-form images fetched after a login, in order.
QStringList FormulariosDoLogin();

class TfLogin : public QWidget {
  Q_OBJECT
 public:
  explicit TfLogin(QWidget *parent = nullptr);
  ~TfLogin() override;

  // --- components ----------------------------------------------------------
  ServerConnection spc;
  TLabeledEdit *labIdentificador;
  TLabeledEdit *labSenha;
  TLabeledEdit *labNovaSenha;
  TLabeledEdit *labConfirma;
  StatusLine *stMensagens;
  QPushButton *btConfirmar;
  QPushButton *btFinalizar;
  TRadioGroup *rgConexoes;
  QWidget *Panel3;
  TRadioGroup *rgSubTipoPerfil;
  QWidget *PanelPerfil;
  TRadioGroup *RadioPerfil;
  QLabel *stCapsLock;
  QProgressBar *DownloadProgress;
  ClientDataSet *cdsTempo;
  ClientDataSet *cdsConsultaPerfil;
  ClientDataSet *cdsContingencia_01;

  // --- connection and start checks -------------------------------------------
  // Environment item and the main window's banner for this attempt.
  void DefineAmbienteEBanner();
  // Endpoint, clock, monitor, maintenance block, version; true when the login may go on.
  bool PreparaSoapConection();
  bool EmpresaEmTreinamento();
  // Downloads a file of the web files folder into PastaAplicativo.
  bool BaixeArquivo(const QString &ArqBaixa);
  void BaixaFormularios();
  void AtualizaSequencia(const QString &Ano);
  // Endpoint URL of an environment item (0 production, 1 training, 2 development).
  QString UrlDoAmbiente(int item) const;

  // --- the login ------------------------------------------------------------
  // The login sequence of the Confirmar button (and of Enter).
  void btConfirmarClick();
  // A technician's company: "" when chosen, otherwise the message that stops the login.
  QString DefineInterventora();
  // Menu rights and the user's data; the accumulated error messages, "" on success.
  QString AtivaDados();
  // The registration acts for the certificate form; false when they could not be read.
  bool AbreTabelaAtos();
  // The intervention-company list (Tabela 1; "" for any other), filtered by
  // Campo = Chave when Chave is given.
  static QString GeraSql(int Tabela, const QString &Campo, const QString &Chave);

  // Field behaviour.
  void labIdentificadorChange();
  void labIdentificadorClick();
  void labIdentificadorEnter();
  void labIdentificadorExit();
  void RadioPerfilClick();
  // What the window keeps in step on every message: the password field only
  // while no new password is asked, the profile panel, the Caps Lock warning.
  void AtualizaEstadoDosControles();

  // Shows the main window modally after a successful login and returns when
  // it closes. Empty: the main window (fPrincipal), when there is one.
  std::function<void()> MostraTelaPrincipal;

  // The program's version as the checks see it (the executable's own).
  QString VersaoPrograma;
  // Set once the program was told to end (closing the window, halting).
  bool AplicacaoTerminada = false;

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormCloseQuery();
  void FormClose();
  void TerminaAplicacao();
  bool JanelaAtiva() const;
  QString UrlDoArquivo(const QString &nome) const;
  void LigaEventosDoLogin();
  // Steps of the sequence after the identification (one press).
  QString ValidaEntrada(int perfil, const QString &identificador);
  bool LeDataDoServidor();
  bool LeUsuario(int perfil, const QString &identificador, QString *mensagem);
  QString VerificaUsuario(int perfil, const QString &identificador);
  QString VerificaSenha(int perfil, const QString &identificador);
  QString EntraNaTelaPrincipal(int perfil);
  void FinalizaTentativa();
  bool fechando_ = false;
  // The watch over the application's keys and clicks while the login is in
  // use; gone before the window's own parts.
  FiltroDaJanelaAtiva *vigia_ = nullptr;
};

extern TfLogin *fLogin;
