#pragma once
// The manufacturer's file validator (D.1): choose the kind of a fixed-column
// file, open it, see its header and its text, validate every record into the
// table of findings and, when no error is left, confirm its sending.
#include "core/uGridTools.h"
#include "platform/print/ReportSystem.h"
#include "services/LeiauteArquivosFabricante.h"
#include "services/VarreduraDoValidador.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QStringList>

class ClientDataSet;
class DataSetModel;
class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QTabWidget;
class QTableView;
class QTextEdit;
class QToolBar;
class QToolButton;
class TLabeledEdit;
class TRadioGroup;
class TfConfirma_Midia;
class TfFormulario;
class TfOcorrencias_Validador;
class VisaoDoArquivo;

class TfValidador : public QDialog {
  Q_OBJECT
 public:
  explicit TfValidador(QWidget *owner = nullptr);
  ~TfValidador() override;

  // --- components ------------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btAbrir, *btValidar, *btLimpar, *btOcorrencias, *btExcel, *btImprimir, *btMidias, *btPesquisa,
      *btAjuda, *btSair;
  QMenu *PopupImprimir;
  QAction *ImprimirInconsistencias, *ImprimirTabelaCNIEE, *ImprimirNotificacoes;
  QMenu *PopupPesquisa;
  QAction *PesquisaPorIntervalo, *PesquisaPorNumero, *PesquisaPorDataDeEnvio;
  TRadioGroup *rgTipoArquivo;
  QTabWidget *PageControl1;
  QWidget *tsRegistroInicial, *tsArquivoFonte, *tsInconsistencias, *tsResultadoEnvio;
  QTabWidget *PageControl2; // the header's page of each kind
  QWidget *tsRegistroS1, *tsRegistroI1;
  QHash<QString, TLabeledEdit *> CamposDoCabecalho; // by name ("S1003014")
  QLabel *stNomeArquivo;
  VisaoDoArquivo *RichEdit1;
  QLabel *StatusBar1[3];
  QTableView *DBGrid1;
  QProgressBar *ProgressBar1;
  QLabel *lbDuploClique;
  QMenu *PopupGrade;
  QAction *ClassificarColuna, *QuantidadeDeRegistros, *Filtrar, *DesfazerFiltro, *ImprimirAsInconsistencias;
  QTextEdit *RichEdit2;
  ClientDataSet *cdsInconsistencias;
  DataSetModel *dsInconsistencias;
  ClientDataSet *cdsTabCNIEE;
  ClientDataSet *cdsExecutaSQL; // the sending's statements
  TfConfirma_Midia *fConfirma_Midia;
  TfFormulario *fFormulario; // the record viewer
  TfOcorrencias_Validador *fOcorrencias_Validador; // the text search's hits
  QAction *Pesquisarumexpressoneste1;

  // --- window state ----------------------------------------------------------
  int TipoArquivo = 0; // 0 none yet, 2 kind S, 3 kind I; kept when the choice is cleared
  QString PastaTipo, PastaFontes;
  QString NomeArquivo;
  bool Validado = true;
  int LinhaAtual = 0;
  QStringList CodigosDeModelo;
  QString NotaSemMovimento;
  QStringList ListaDePesquisa; // the text search's hits
  // The file's bytes and lines: the one copy the window keeps.
  LinhasDoArquivo Linhas;

  // --- handlers --------------------------------------------------------------
  void rgTipoArquivoClick();
  void btAbrirClick();
  void btValidarClick();
  void btLimparClick();
  void btExcelClick();
  void btAjudaClick();
  void btMidiasClick();
  void PageControl1Change();
  // A click on the tab "Inconsistências": what it has to say before it shows.
  void MensagensDaAbaDeInconsistencias();
  void FormActivate();
  // The registration acts read again (cdsTabCNIEE, index "IDX1" on CD_CNI).
  void CarregaAtos();
  void AtualizaControles();

  // RegistraOcorrencia as the window's table takes it.
  void RegistraOcorrencia(const Ocorrencia &o);
  // The registration acts by model code, as the scan reads them.
  AtosPorCodigo AtosDoValidador() const;
  // The sender check on the file's first line (the transmission calls it too);
  // false after telling the user.
  bool RemetenteConfere();
  // Sends the home-state records of the validated file (kind 2 or 3); true
  // when the sending ran to its end.
  bool TransmiteDados(int tipoArquivo);
  // The rejection note of one ECF, empty when it may be sent. linha 0-based.
  QString PreValidaECF(int linha, const QString &tipo, const QString &ecf, const QString &cnpj);
  QString ArquivoDeNotificacao; // the last sending's notification file

  // --- queries over the data sent ---------------------------------------------
  // --- text search --------------------------------------------------------------
  void PesquisarClick();
  void btOcorrenciasClick();
  // Every hit of the text in the lines as shown (letter case ignored): the
  // hit list's entries and the view's marks.
  void PesquisaNoArquivo(const QString &texto);

  // --- printouts ------------------------------------------------------------------
  // The findings and the act table go to the preview (landscape, 125 %).
  ReportSystem RvSystem1;
  // The notification's printer; null: the default one.
  QPrinter *ImpressoraDoEnvio = nullptr;
  void ImprimirInconsistenciasClick();
  void ImprimirTabelaCNIEEClick();
  void ImprimirNotificacoesClick();
  void RelacaoDeInconsistencias(PageDocument &doc);
  void TabelaCNIEE(PageDocument &doc);
  PageDocument DocumentoDaNotificacao() const;

  void PesquisaPorIntervaloClick();
  void PesquisaPorNumeroClick();
  void PesquisaPorDataDeEnvioClick();
  static QString SqlDadosEnviados(const QString &restante);
  static QString SqlPorIntervalo(const QDate &de, const QDate &ate, const QString &prefixo);
  static QString SqlPorNumero(const QString &numero);
  static QString SqlPorDataDeEnvio(const QString &entrada);
  bool Varrendo() const { return varrendo_; }

 protected:
  void changeEvent(QEvent *e) override;
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *o, QEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void Limpa();
  void Legenda();
  void MostraCabecalho();
  void Varre();
  void Conclui(const ResultadoDaVarredura &r);
  // The record viewer on LinhaAtual, when its type is one of the six.
  void AbreVisualizador();
  // Runs a query of the data sent on cdsTempo1 and shows it in the result viewer.
  void MostraDadosEnviados(const QString &sql, bool titulos, const QString &vazio);
  static void ImprimeTexto(PageDocument &doc, const QString &texto, double tamanho, double x, double y);
  void PreparaRelatorio(const QString &titulo, const QString &arquivoPdf);
  const TipoDeArquivo *Tipo() const { return TipoDoArquivo(TipoArquivo); }

  bool varrendo_ = false;
  bool transmitindo_ = false;
  bool exportando_ = false;
  // Left for a window it opened over itself (a box, a query, a dialog):
  // coming back from it reads nothing again.
  bool deJanelaPropria_ = false;
  bool atualizacaoPendente_ = false;
  bool ajustandoAbas_ = false;
  QWidget *abaDoPainel_ = nullptr; // the tab the third panel was last written for
};
