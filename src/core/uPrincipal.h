#pragma once
// The main window every user works in after logging in: the functions of the
// logged profile as menu letters, the program-wide status line, the message
// of the day, the gross-revenue table the eligibility rule reads, and the
// small tools many forms share. The login window shows it modally.
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class ClientDataSet;
class QDate;
class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QNetworkAccessManager;
class QPushButton;
class QTableView;
class QTextEdit;
class QToolBar;
class QToolButton;
class StatusLine;

// Globals of the main window's unit.
extern qint32 TipoDeUso; // 1 uso fiscal, 2 testes de PAF, 3 demonstração
extern QString MD5MensagemAtual;
extern QString MD5MensagemLida;
extern qint16 LarguraVideoOriginal;
extern qint16 AlturaVideoOriginal;

// One entry of the version history: its groups of users, each with its items
// ("1.1 - ...").
struct NotaDeVersao {
  struct Grupo {
    int numero;
    QString nome;
    QStringList itens;
  };
  QString versao;
  QString data; // dd/mm/yyyy, or a remark
  QList<Grupo> grupos;
};
const QList<NotaDeVersao> &NotasDeVersao();

class TfPrincipal : public QDialog {
  Q_OBJECT
 public:
  explicit TfPrincipal(QWidget *parent = nullptr);
  ~TfPrincipal() override;

  // The login shows the window with this after a successful login; it
  // returns when the window closes.
  int ShowModal() { return exec(); }

  // --- components --------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btOpcoes;
  QToolButton *tbCompactarParaZib;
  QToolButton *btFechar;
  QFrame *Panel2;
  QLabel *Image1;
  QLabel *stAmbiente;
  QFrame *Panel3;
  QCheckBox *cbMensagemModificada;
  QTextEdit *MemoMensagem;
  QFrame *PanelTestesAdmin;
  QPushButton *btCriaTabelaReceitaBruta;
  QPushButton *btTestaRegraResolucao5234;
  QGroupBox *rgReceitaBrutaSimulada;
  QLineEdit *meReceitaSimulada;
  QGroupBox *GroupBox1;
  QLabel *StaticText1;
  StatusLine *stMensagens;
  ClientDataSet *cdsReceitaBruta;
  QNetworkAccessManager *IdHTTP1;
  QList<QIcon> ImageList1;

  // Main menu.
  QMenuBar *MainMenu1;
  QAction *Sobre1, *Senha1, *opExportacao, *opVersoes, *btResolucao, *opLinks;
  QMenu *opAjuda;
  QAction *AjudaUsuriosExternos1, *Ajuda_Modulo_Interno;

  // Menu letters (the letter items with sub-items are their sub-menus' actions).
  QMenu *PopupOpcoes;
  QAction *pop_A, *opAdministracaoDeAcesso, *IncluirDesabilitar1;
  QAction *pop_B, *pop_B1, *pop_B2, *pop_B3;
  QAction *pop_C;
  QAction *pop_D, *pop_D1, *pop_D2, *pop_D3;
  QAction *pop_E;
  QAction *pop_F, *F1CadastrodePAFECF1, *F2ConsultadeUsurios1;
  QAction *pop_G, *pop_G1, *pop_G2;
  QAction *pop_H, *pop_I, *pop_J, *pop_K, *pop_L;

  // --- what the login sets before each showing ------------------------------
  // Menu rights of a profile: the main-menu items and the letters.
  void DefineMenusDoPerfil(int perfil);

  // --- events ----------------------------------------------------------------
  void FormShow();
  // First showing and every return to the window from a form opened from it.
  void FormActivate();
  // False keeps the window open.
  bool FormCloseQuery();
  void FormClose();
  void cbMensagemModificadaClick();
  void Image1Click();
  void btResolucaoClick();
  void btOpcoesClick();
  void meReceitaSimuladaExit();
  void btTestaRegraResolucao5234Click();

  // The settings section of the message of the day: identifier, "-", and
  // "1" for production or "0" for any other connection.
  static QString SecaoDaMensagem();

  // --- gross-revenue table -----------------------------------------------------
  void DefineVisibilidadeTestes();
  // An error other than an HTTP error status (no connection, a packet that
  // does not load) is thrown to the caller: the activation ends there.
  void CarregaReceitaBruta();
  static QString UrlReceitaBruta();
  // What the last test of the rule left in the "SIMULACOES" settings.
  static QString DadosDoTesteDaRegra();
  static const QString ArquivoReceitaBruta;

  // --- tools other forms call ---------------------------------------------------
  void Exportar_Atestados();
  // The export once the period is chosen; false when the user declined.
  bool ExportaAtestadosDoPeriodo(const QDate &d1, const QDate &d2);
  // The date-range dialog; false on Cancel.
  bool SelecionaPeriodo(QDate &d1, QDate &d2);
  void AutorizacaoDeUsoECF(int Modo);
  void InicializacoesPendentes(QWidget *Handle);
  static QString SqlInicializacoesPendentes(const QDate &hoje);
  // G.1: the refusal text for a typed IE or CNPJ, empty when it is valid.
  static QString ValidaIdentificadorG1(const QString &texto);
  static QString SqlEcfAutorizados(const QString &identificador);
  // Fills cdsTempo1 with the taxpayer's ECFs and their latest certificates;
  // false (after telling the user) when there is none.
  bool ConsultaEcfAutorizados(const QString &identificador);
  void ExibirEmOutroFormato(QTableView *Grade);
  void ExibirDadosDoUsuario(const QString &md5);
  void AdministracaoDeAcesso();
  void ConsultaDeUsuariosDoPAF();
  void ExibeVersoes();
  void AbreAjudaExterna();
  void AbreAjudaInterna();
  void AbreLinks();

  // --- menu items ----------------------------------------------------------------
  void AbreCertificado(int tipo);
  // A form of the menus: created, sized, rescaled, shown modally and freed
  // (or only shown, when made at start-up), or the "not yet available" text.
  void AbreFormularioDoMenu(const QString &classe);
  void SobreClick();
  void SenhaClick();
  void IncluirDesabilitarClick();
  void pop_B1Click();
  void pop_B2Click();
  void pop_B3Click();
  void pop_D1Click();
  void pop_D2Click();
  void pop_D3Click();
  void pop_EClick();
  void F1CadastrodePAFECF1Click();
  void pop_G1Click();
  void pop_G2Click();
  void pop_HClick();
  void pop_KClick();
  void pop_LClick();

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 public slots:
  void reject() override;

 private:
  void MontaTela();
  void MontaMenus();
  QAction *Letra(const QString &nome, const QString &texto, const QList<QAction *> &subitens = {});
  QAction *Item(QMenu *menu, const QString &nome, const QString &texto, void (TfPrincipal::*acao)());
  // A form of a later subsystem, or the message that it is not yet available.
  bool Indisponivel(const QString &classe);
  void ExibeModal(QDialog *form);
  // Shows the text viewer with the given lines; false when it is not there.
  QTextEdit *TextoDoVisualizador();
  void ExibeVisualizador();
  void AbreDocumentoWeb(const QString &url, const QString &semInternet, const QString &aguarde, const QString &erro);
  void LembreteDoDesenvolvedor();

  bool ativando_ = false;
  // This window is the application's active form (a message box on top of
  // it does not change that; another form does).
  bool ehFormAtivo_ = false;
  bool fechando_ = false;
  QString ultimaInscricaoTeste_;
  // Validators of the gross-revenue table in memory, as its answer carried
  // them; empty when the table did not come from a whole answer.
  QByteArray etagReceitaBruta_;
  QByteArray dataReceitaBruta_;
};

extern TfPrincipal *fPrincipal;
