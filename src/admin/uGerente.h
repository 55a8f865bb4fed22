#pragma once
// The administration console of the authority's staff: one drop-down menu
// whose items, shown per department, open the registries, run the list
// queries over companies, programs, ECFs and fiscal-memory files, and start
// the console's other tools.
#include "core/uPerfis.h"
#include "platform/print/ReportSystem.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class ClientDataSet;
class DataSetModel;
class FiltroDaJanelaAtiva;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class StatusLine;
class TLabeledEdit;
class TRadioGroup;
class TfConsultas;

// --- rules of the menu, free of the window ----------------------------------------------

// A designated account of the deployment's [contas] key: the identifier
// equals one of the ";"-separated values.
bool ContaDesignada(const QString &chave, const QString &identificador);
// The report-item globals of a menu caption: the caption without "&", and
// the text before its first "-", trimmed ("G.2.2 - Visualização/Impressão" -> "G.2.2").
QString DescricaoDaOpcao(const QString &legenda);
QString CodigoDaOpcao(const QString &legenda);

// The maintenance tabs' rules, free of the window.
// The file the compression test writes: the extension replaced by ".zib", or
// ".zib" appended when there is none or it is ".zib" already (never the source).
QString DestinoDaCompressao(const QString &origem);
// The problem of a proposed active version against the running one, empty
// when it may be written ("x.x.x.x", one digit a part); *diferente tells
// whether its digits differ from the running version's (the question asked
// before the problem is shown).
QString ProblemaDaVersao(const QString &proposta, const QString &emUso, bool *diferente);
// The help text of a maintenance page; empty for the pages without one.
QString AjudaDaGuia(int pagina);
// The correction pages' refusals, empty when the values may go on; *campo
// tells the field that takes the focus (its position on the page, from 0).
// Serial correction: certificate, wrong serial, correct serial, year and
// processing number; every number 0-9 only, the serials compared trimmed.
QString ProblemaDaCorrecaoDeSerie(const QString &atestado, const QString &serieErrada, const QString &serieCorreta,
                                  const QString &ano, const QString &processamento, int *campo);
// Authorization flag: the ECF's serial, the user's CNPJ and the chosen item (-1: none).
QString ProblemaDoFlagAutorizado(const QString &ecf, const QString &cnpj, int escolha);
// Developer merge: the number replaced and the one that replaces it.
QString ProblemaDaIncorporacao(const QString &antigo, const QString &novo);
// The re-registration page's view of an ECF: one line per column, its title
// with dots cut to 50 characters, then the value.
QString DadosDoECFComoTexto(ClientDataSet *ds);

// The statements of the list queries.
namespace ConsultasDoGerente {
QString AtosDeRegistro();                         // A.3
QString FabricantesECF();                         // B2
QString FabricantesDeLacres();                    // C2
QString DesenvolvedorasPAF();                     // E.2
QString PafPorMD5(const QString &md5);            // F.2
QString PafPorTCR(const QString &tcr);            // F.3
QString AlteracoesPafPorIE(const QString &ie);    // H.3.1
QString ArquivosMF();                             // H.4.2
QString MapaArquivosMF(const QString &municipio); // H.4.3
// H.5: the manufacturers' ECF list with the item's filter.
QString EcfDoFabricante(const QString &filtro, bool ordena = true);
QString FiltroPorPeriodo(const QDate &d1, const QDate &d2, const QString &prefixo); // H.5.1
QString FiltroPorSerie(const QString &serie);                                       // H.5.2
QString FiltroPorDia(const QString &dia, const QString &prefixo);                   // H.5.3
QString FiltroPorDataHora(const QString &dataHora, const QString &prefixo);         // H.5.4

// G.2: the use-authorization query. Criteria: 0 state registration, 1 CNPJ,
// 2 ECF serial, 3 CNPJ root.
// The refusal of an answer (trimmed by the caller), empty when it may be
// searched; a valid CNPJ given as a root comes back cut to its root.
QString ProblemaDaAutorizacao(int criterio, QString &resposta);
QString AutorizacoesDeUso(int criterio, const QString &resposta);
// The serials as the latest-certificate lists: at most 991 each, every
// serial quoted and followed by ",", the list closed by null.
QStringList ListasDeSeries(const QStringList &series);
QString UltimosAtestados(const QString &lista);
QString LacresUtilizados(const QString &lacre); // D.5
} // namespace ConsultasDoGerente

class TfGerente : public QDialog {
  Q_OBJECT
 public:
  explicit TfGerente(QWidget *owner = nullptr);
  ~TfGerente() override;

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btOpcoesAdmin;
  QToolButton *btAjuda;
  QToolButton *btFechar;
  QLabel *stAmbiente;
  QTabWidget *PageControl1;
  TRadioGroup *RadioGroupModuloConsultaVURN;
  StatusLine *stMensagens;
  QMenu *PopupAdministrador;

  // The maintenance tabs (I.1), in order.
  QWidget *tsModoOperacao;
  QWidget *tsMensagem;
  QWidget *tsVersao;
  QWidget *tsErroNumeroSerie;
  QWidget *tsFlagRecadastramento;
  QWidget *tsFL_Autorizado;
  QWidget *tsDesenvolvedoresPAF;
  QWidget *tsManutencaoERPAF;
  QWidget *TabSheet1;
  QWidget *tsUsuariosDesligados;
  TRadioGroup *RadioGroup1;
  QPushButton *btConfirmar2;
  QCheckBox *CheckBox1;
  QPushButton *btConfirmar1;
  QTextEdit *MemoMensagem;
  QLabel *labVersaoBanco;
  TLabeledEdit *labVersaoProposta;
  QPushButton *btEnviarVersao;
  QPushButton *Button2;
  QGroupBox *GroupBoxCompressao;
  QPushButton *BitBtn2;
  // The correction pages (3 to 6).
  TLabeledEdit *labAtestado;
  TLabeledEdit *labSerieErrada;
  TLabeledEdit *labSerieCorreta;
  TLabeledEdit *labAnoAutorizacao3;
  TLabeledEdit *labNumProcessamento;
  QPushButton *btPesquisar7;
  TRadioGroup *RadioGroup2;
  QPushButton *btCorrigirInicializacaoSerie;
  QPlainTextEdit *Memo2;
  QPlainTextEdit *Memo3;
  TLabeledEdit *mkAnoAutorizacao2;
  TLabeledEdit *mkNrProcessamento;
  QPushButton *btPesquisar;
  QComboBox *ComboStatus;
  QPushButton *btConfirmar;
  QPlainTextEdit *MemoDadosECF;
  TLabeledEdit *labAutorizado;
  TLabeledEdit *labCNPJ_usuario;
  TRadioGroup *rgNovaSituacao;
  QPushButton *btProsseguir;
  QTabWidget *PageControlPAF;
  TLabeledEdit *edNrTCR;
  TLabeledEdit *edAlterarPara;
  QPushButton *btConfirmarIncorporacaoDesenvolvedor;
  QTableView *DBGrid4;
  QPushButton *BitBtn1;
  QTableView *DBGrid2;
  QTableView *DBGrid3;
  DataSetModel *dsQuantidadesPAF;
  DataSetModel *dsDesenvolvedoresPAFduplicados;
  DataSetModel *dsGradeDetalheDasDuplicacoes;
  QMenu *PopupDetalheDasDuplicacoes;
  // The program counts of the merge, kept while DBGrid4 shows them.
  ClientDataSet *cdsQuantidadesPAF;

  // The menu item of a code ("A.3", "B2", "I.10", "H.5.3"; a group by its
  // letter); nullptr when unknown.
  QAction *Item(const QString &codigo) const;
  // The codes of the second-level items visible now, in menu order.
  QStringList ItensVisiveis() const;
  // The groups visible now.
  QStringList GruposVisiveis() const;

  // --- events ------------------------------------------------------------------
  void FormShow();
  void FormActivate();
  void DefineVisibilidadeDoMenu();
  void btOpcoesAdminClick();
  void btAjudaClick();
  // The maintenance tabs.
  void PageControl1Change();
  void btConfirmar2Click(); // operation mode
  void btConfirmar1Click(); // message to users
  void btEnviarVersaoClick();
  void Button2Click(); // the requirement-version register
  void BitBtn2Click(); // compression test
  // Page 3: serial correction of an initial sealing.
  void HabilitaCorrecaoDeSerie(); // on every application message
  void LimpaEscolhaDaCorrecao();  // a click on one of the five fields
  void btPesquisar7Click();
  void RadioGroup2Click();
  void btCorrigirInicializacaoSerieClick();
  // Page 4: re-registration status.
  void mkAlterado();
  void btPesquisarClick();
  void ComboStatusChange();
  void btConfirmarClick();
  // Page 5: authorization flag.
  void btProsseguirClick();
  // Page 6: developers.
  void btConfirmarIncorporacaoDesenvolvedorClick();
  void BitBtn1Click();
  void DBGrid2DblClick();
  // Runs the item of a code as a click would.
  void ExecutaItem(const QString &codigo);
  // G.2.1 and G.2.2: the use authorizations of a taxpayer, CNPJ, serial or
  // CNPJ root with each ECF's latest certificate; "G.2.1" in CodigoOpcaoMenu
  // shows them, any other code prints them.
  void ConsultaAutorizacoesDeUso();

  // G.4's per-year export in mode 1, 2 or 3: one request per registration
  // prefix of 1, 2 or 3 digits.
  void GeraConsultaModulo1();
  void GeraConsultaModulo2();
  void GeraConsultaModulo3();
  // G.6.2: the users of one developer's programs; tcr is proposed in the prompt.
  void ConsultaUsuariosDeUmaDesenvolvedoraPAF(const QString &tcr);
  // The statements of I.6's updates.
  ClientDataSet *cdsExecuta;

  // The console's report engines: the generated reports (to the preview)
  // and the data dictionary (straight to its PDF file).
  ReportSystem RvGenerico;
  ReportSystem RvTabelas;
  void RvGenericoPrint(PageDocument &RVS);
  void RvTabelasPrint(PageDocument &RV);
  // The pause after the data dictionary's PDF was opened (ms).
  int EsperaAposAbrirPdf = 3000;

  // The table-value lookup the items use (tests replace it).
  std::function<QString(QLabel *, const QString &, const QString &)> RetornaItem;

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  struct Abertura {
    double fracao = 0; // share of the screen; 0 keeps the size
    bool donoAplicacao = false;
    bool fechaConexao = false;
    bool somenteExibe = false; // forms living as long as the program
    QString aguarde;           // status while it loads
  };
  void MontaMenu();
  void MontaGuias();
  void MontaGuiasDeCorrecao();
  void PreparaGuias();
  // Page 3: the certificate and the ECF read into their memos (emptied when
  // missing); false when there is no row.
  bool LeAtestadoDaCorrecao(const QString &numero, QString *ato, QString *serie);
  bool LeECFDaCorrecao(const QString &ano, const QString &processamento, QString *serie);
  // Page 4: reads the ECF of the year and number into the memo; the rows found.
  int LeECFDoRecadastramento(qint64 ano, qint64 processamento);
  void MostraGuiaDeCompressao();
  QAction *NovoItem(QMenu *menu, const QString &codigo, const QString &legenda, const QString &departamentos);
  void AbreFormulario(const QString &classe, const Abertura &a);
  void Indisponivel();
  void MostraAjuda(bool sim);
  void DefineOpcaoDeRelatorio(const QString &codigo);

  // List queries and their loops.
  void ConsultaSimples(ClientDataSet *ds, const QString &sql, const QString &aguarde, bool titulos);
  void ConsultaPafPorMD5();
  void ConsultaPafPorTCR();
  void ConsultaAlteracoesPorIE();
  void ConsultaArquivosMF(bool mapa);
  void EcfPorPeriodo();
  void EcfPorSerie();
  void EcfPorDataDeEnvio(bool porDia);
  // Runs an H.5 statement; false when it found nothing (the message shown).
  bool MostraEcfDoFabricante(const QString &sql, bool titulos, const QString &semDados);
  void CaptionDoSeletorDeDatas();
  // D.4.1, D.4.2 and E.4: the question, the query, the generated report.
  void RelatorioGerado(const QString &codigo);
  // The generic report of CodigoOpcaoMenu over the rows of ds.
  void ImprimeRelatorioGerado(ClientDataSet *ds);
  // I.5: the data dictionary as a PDF file, then shown.
  void TabelasDoSistema();
  void PreparaRelatorios();
  ClientDataSet *dadosDoRelatorio_ = nullptr;
  // G.2: the search of one answer of the prompt.
  void PesquisaAutorizacoes(int criterio, const QString &resposta);
  void ImprimeAutorizacoesDeUso(ClientDataSet *ds);
  void LacresUtilizados(); // D.5

  // The long jobs over whole tables (G.4 to G.6, I.6, I.7).
  void ExportacaoVURN();
  void GeraConsultaPorExercicio(int digitos);
  bool consultaCancelada_ = false;
  QList<int> exerciciosComErro_; // of the last run, left unwritten
  void ExportacaoTOVRA();
  void UsuariosPafPorPeriodo();
  void DesenvolvedorasDeUmaLista();
  void AtualizaFlagAutorizado();
  void AtualizaPafUapDasComunicacoes();

  QHash<QString, QAction *> itens_;
  QHash<QAction *, QString> departamentos_;
  QList<QMenu *> grupos_;
  QString ultimoTCR_;
  QString ultimaIE_;
  // Page 3: the certificate's user, read by the last search.
  QString ieDoAtestado_;
  // Page 4: the ECF of the last search and the status it read.
  qint64 anoDoRecadastramento_ = 0;
  qint64 processamentoDoRecadastramento_ = 0;
  QString statusDoRecadastramento_;
  // Page 3's watch over the application's events: removed before the
  // console's own parts go, since QDialog's destructor still sends events.
  FiltroDaJanelaAtiva *observadorDaCorrecao_ = nullptr;
};

extern TfGerente *fGerente;
