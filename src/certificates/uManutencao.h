#pragma once
// The technician's certificate form: the pending certificates of the logged
// user for one usage type, kept in a local file between runs, edited over
// three tabs, with the look-ups of the ECF and of the previous certificate.
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class ClientDataSet;
class DataBinder;
class QComboBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class StatusLine;
class DBNavigator;

// Globals of the form's unit.
extern QString ArquivoPendentes;   // the pending file of this user and usage type
extern bool FechandoManutencao;    // "&Fechar" pressed, until closed or refused
extern int QtdeLacresExternos;     // external seals of the current act
extern bool MotivoLacracaoInicial; // the selected motive is 01
extern QString MotivoAoEntrar;     // motive code when the box was entered
extern int IdSubstMFDPendente;     // open MFD-replacement request of the ECF
extern int SituacaoArqSubstMFD;

// The pending file of an identifier and usage type; empty when the
// identifier is not all digits (no path may come from anything else).
QString NomeArquivoPendentes(const QString &pasta, const QString &identificador, int tipoDeUso);

class TfManutencao : public QDialog {
  Q_OBJECT
 public:
  explicit TfManutencao(QWidget *parent = nullptr);
  ~TfManutencao() override;

  // --- components --------------------------------------------------------------
  QLabel *stIntervencaoAtiva;
  QTabWidget *PageControl1;
  QWidget *tsIntervencao_Parte1, *tsIntervencao_Parte2, *tsIntervencao_Parte3;
  QGroupBox *GroupBox5, *GroupBox6, *GroupBox7, *GroupBox8, *gbEmpresaInterventoraAnterior;
  QComboBox *DbComboNumFab, *DbComboLocal, *DbComboMotivo, *DBComboServico, *dbComboSBapos, *dbComboEmpresaAnterior;
  QLabel *labFlags;
  QLabel *StaticText6;
  QTextEdit *Memo1;
  QWidget *ToolBar1;
  DBNavigator *DBNavigator1;
  QPushButton *btDadosComplementares, *btValidarAtestado, *btPreVisualizarAtestado, *btConfirmarDadosAtestado,
      *btFechar, *btTodos;
  StatusLine *stMensagens;
  DataBinder *dsPendentes;

  // The data-aware edit of a field (objectName = the field's name).
  QLineEdit *Edit(const QString &campo) const;
  // The Tag of btDadosComplementares: 1 while the initial-sealing data is due.
  int TagDadosComplementares() const;

  // --- routines other forms call -------------------------------------------------
  bool Tecnico_OK();
  void GeraListaECF(int Modo);
  QString CarregaNovosECF();
  QString GeraECFcredenciados();
  int Gera_Tabela_ECF(const QString &IEusuario);
  QString GeraATOShomologatorios(const QString &IEInterventora);
  QString GeraFamiliaATOShomologatorios(const QString &Ato, bool TodosAtos);
  bool PreencheDadosECF(const QString &ECF);
  // No ECF chosen: the box is blanked and what its choice filled from the act is emptied.
  void EsqueceECF();
  // An initial sealing of an ECF already authorized for the taxpayer: the refusal is shown and
  // the box left with no ECF. False when the ECF may be initialised.
  bool RecusaECFEmUso();
  void PesquisaAtestadoAnterior();
  QString DataInicializacao(const QString &ECF, const QString &CNPJ);
  QString JaInicializado(const QString &ECF);
  int fQtdeLacresExterno(const QString &Ato);
  void Parametros_Autorizacao_Subst_MFD(const QString &ECF);
  bool Valida_ComboText(const QStringList &lista, const QString &Texto) const;
  // The eligibility rule of a fiscal-use initial sealing: true when the
  // taxpayer may go on; on false exactly one message was shown.
  bool TrataResolucao_5234_2019(const QString &IE);
  // Where the rule finds the 2018 revenue: the main window's table and test
  // panel unless replaced (tests).
  struct FontesReceita {
    ClientDataSet *tabela = nullptr;
    bool simulacao = false; // the test panel shows
    QString simulada;       // the revenue typed there
  };
  std::function<FontesReceita()> FontesDaReceita;
  bool ExisteInformacaoISSQN() const;

  // --- finalisation and transmission (uManutencaoTransmissao.cpp) -----------------
  ClientDataSet *cdsBlob = nullptr; // provider dspArqMF: the fiscal-memory file's row
  // The certificate's INSERT; empty when refused (the user was told) or failed.
  QString GeraScriptInsert();
  // Stores the .MF of the ECF; true when stored.
  bool GravaArquivoBinario(const QString &ECF, const QString &Arquivo);
  // Whether the interventor's declarations are asked.
  bool AbrirDialogos() const;
  // "Finalizar Atestado" (uManutencaoFinaliza.cpp).
  void btConfirmarDadosAtestadoClick();
  static QStringList ItensDe(const QComboBox *combo);
  // Index of the box's text among its items (letter case ignored), -1 when none.
  static int ItemIndex(const QComboBox *combo);

  // --- form events (public for the other forms and the tests) -------------------
  void FormShow();
  void FormActivate();
  bool FormCloseQuery();
  void FormClose();
  void PreencheComboMotivos(int TipoIntervencao);
  void PreencheComboServicoExecutado(int TipoIntervencao);
  void DefineFocoDaInscricao();
  void Monitora_Caixa_Motivo_e_Servico();
  void Atualiza_MudancasComboMotivo(bool Abertura);
  void PageControl1Change();
  // The field-state rules applied to the controls (only while the form is
  // the active window, unless forced).
  void AplicaRegras(bool mesmoInativo = false);
  void btFecharClick();
  void btTodosClick();
  // "Validar ": the registration (or the developer's CNPJ) and the motive
  // first, then the validation report.
  void btValidarAtestadoClick();
  // Shows the pending certificate in the document viewer (number 0).
  void btPreVisualizarAtestadoClick();
  // A navigator button, with the form's error handling.
  void Navega(int botao);

  // --- field handlers ----------------------------------------------------------------
  void BuscaContribuinte();      // CD_EMPRESA_IE exit
  void BuscaDesenvolvedora();    // CD_EMPRESA_CNPJ exit
  void EscolheECF();             // an item of DbComboNumFab chosen
  void SaiInscricaoMunicipal();  // CD_EMPRESA_IM exit
  // The intervention's dates refuse a day after the server's, the
  // taxpayer's registration and a developer's CNPJ one that fails its check
  // digits, an internal seal one that is no number, as they are written (the
  // box left, or an action that needs the record).
  void LigaValidacaoDosCampos();
  bool SaiLacreExterno(QLineEdit *edit);
  bool SaiLacreInterno(QLineEdit *edit);
  void SaiMotivo();                      // the initial sealing's checks on leaving the motive box
  // What leaving a control does (the table of field handlers); false when it
  // had something to say or could not finish. Also what a save runs first for
  // a control changed since it last ran.
  bool SaiDoControle(QWidget *controle);
  void btDadosComplementaresClick();     // the initial-sealing data
  // The status line's hint of a control (empty: none), shown while it has
  // the focus or the pointer rests on it.
  QString DicaDe(const QObject *controle) const;
  void MostraDica(QObject *sobControle); // the status line's text while the pointer rests on a control

  int exec() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void CriaComponentes();
  void CriaParte1();
  void CriaParte2();
  void CriaParte3();
  void CriaBarra();
  void LigaCampos();
  bool TeclaNaLista(QObject *alvo, QKeyEvent *e);
  void LigaEventosDoDataSet();
  void cdsPendentesAfterInsert();
  void cdsPendentesBeforePost();
  void cdsPendentesAfterPost();
  void cdsPendentesAfterScroll();
  void SalvaPendentes();
  // The credentialed ECFs of the record's establishment, when the box has no list.
  void CarregaListaVaziaDeECF();
  // No list of ECFs for the record on screen: the box keeps its text only.
  void EsvaziaListaDeECF();
  // The ECF box's list made `itens`. The ECF shown stays, chosen or typed; the
  // empty list's "<ECF não encontrado>" does not stay beside ECFs listed: none
  // of them is chosen yet, and the box shows none.
  void PoeListaDeECF(const QStringList &itens);
  // The ECF list is built for a taxpayer (or developer) and a motive. After a
  // cancel or a row change the list follows the record shown: the one built
  // for it before comes back, any other goes.
  struct ListaDeECF {
    QString chave;
    QStringList itens;
  };
  ListaDeECF lista_, listaAnterior_;
  QString ChaveDaLista() const;
  void ListaSegueORegistro();
  void CarregaPendentes();
  bool SaindoPeloFechar() const;
  // The registration the look-up last asked the server for: leaving it
  // unchanged for "Fechar" asks nothing again (once out of reach, the server
  // would make the close wait as long again).
  QString InscricaoBuscada_;
  void AgendaRegras();
  void DefineTexto(QComboBox *combo, const QString &texto);
  void ArrumaLacresExternos();
  void Trava(QWidget *w, bool travado, bool esvazia);
  QString Texto(const char *campo) const;
  void MostraAviso(const QString &texto);
  // Runs a dataset operation; a refused required field shows the list of
  // titles, a silent abort nothing, anything else the application handler.
  void ExecutaNoDataSet(const std::function<void()> &acao);
  QLineEdit *NovoEdit(QWidget *pai, const QString &campo, const QString &rotulo, int x, int y, int largura,
                      bool somenteLeitura = false);
  QComboBox *NovoCombo(QWidget *pai, const QString &nome, const QString &campo, const QString &rotulo, int x, int y,
                       int largura);

  bool ativacaoPendente_ = false;
  // The control whose leaving work a save ran while the focus stayed in it:
  // the focus leaving it afterwards, nothing changed, does not run it again.
  QPointer<QWidget> saidaFeita_;
  int avisos_ = 0; // messages the form has shown (MostraAviso), to tell a leave work that said something
  int abaAtual_ = -1; // the page shown, for a turn a refusal takes back
  bool regrasAgendadas_ = false;
};

extern TfManutencao *fManutencao;

// Sets an edit or combo read-only (silver) or editable (white).
void DefineSomenteLeitura(QWidget *w, bool somenteLeitura);
bool SomenteLeitura(const QWidget *w);
