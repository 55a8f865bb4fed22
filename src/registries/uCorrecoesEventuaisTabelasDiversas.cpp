/*
 * Looks up and corrects single rows in the tables of schema VAZORO. Activation fills the table
 * list once from the data dictionary. Choosing a table binds the key boxes to the columns of its
 * WHERE template, and a search that finds one row copies its columns into the in-memory
 * cdsModificacao list, where only new values can be edited. The script tab turns the marked rows
 * into an UPDATE, and running it writes the change log and, for TBVOK_INTERVENCOES, the
 * certificate's occurrence note. TabelaAtual, modelo_, the key columns and the row read are reset
 * on each table choice, and a 100 ms timer refreshes control states.
 */
#include "registries/uCorrecoesEventuaisTabelasDiversas.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "documents/uVisualizacao.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DBNavigator.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "registries/uVisualDados.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CorrecoesEventuais;

// The open form. The constructor sets it, and the destructor clears it only while it still points
// to that instance.
TfCorrecoesEventuaisTabelasDiversas *fCorrecoesEventuaisTabelasDiversas = nullptr;

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// Asks a yes/no question with No as the default button; returns true only when Yes is clicked.
bool Pergunta(const QString &texto, QWidget *dono) {
  return dlg().MessageBox(texto, QStringLiteral("Atenção"), mbYes | mbNo, MsgIcon::Question, mbNo, dono) == mrYes;
}

const QString kIntervencoes = QStringLiteral("TBVOK_INTERVENCOES");
const QString kArqMF = QStringLiteral("TBVOK_ARQ_MF");
// The password column, left out of the search column lists and shown as asterisks in the list.
const QString kSenha = QStringLiteral("SN_ACESSO");

// The tables whose single rows this window deletes.
bool TabelaComExclusao(const QString &tabela) {
  static const QStringList l{QStringLiteral("TBECF"), QStringLiteral("TBVOK_SUBST_MFD"),
                             QStringLiteral("TBVOKCANCELAMENTO_ECF_MOTIVO"), kArqMF};
  return l.contains(tabela);
}

// Clears a status line when the scope ends, whatever happened in it.
class LimpaAoSair {
 public:
  explicit LimpaAoSair(StatusLine *s) : s_(s) {}
  // Runs on every exit from the scope, including an exception from a server call, so no
  // "Aguarde..." message stays on screen.
  ~LimpaAoSair() { MostraMensagem(s_, QString()); }
  LimpaAoSair(const LimpaAoSair &) = delete;
  LimpaAoSair &operator=(const LimpaAoSair &) = delete;

 private:
  StatusLine *s_;
};

// Runs a statement that returns no rows through the shared dm->cdsGenerico, inside withConnection
// on the data module's server connection. Callers that must survive a failure catch std::exception
// around it.
void Executa(const QString &sql) {
  ClientDataSet *g = dm->cdsGenerico;
  LimpaClientDataSet(g);
  g->CommandText = sql;
  withConnection(dm->spc(), [g] { g->Execute(); });
  LimpaClientDataSet(g);
}

// Opens a query into the given dataset and leaves it open. Callers that use a shared dataset, such
// as cdsGenerico or cdsTempo1, clear it themselves after reading.
void Abre(ClientDataSet *ds, const QString &sql) {
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  withConnection(dm->spc(), [ds] { ds->Open(); });
}

// Makes a coloured caption for the legend under the tabs; its colours match those pintaCelula
// gives the list's cells.
QLabel *Legenda(const QString &texto, const QColor &fundo, const QColor &letra, QWidget *pai, const QString &nome) {
  auto *l = new QLabel(texto, pai);
  l->setObjectName(nome);
  l->setAutoFillBackground(true);
  l->setMargin(3);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, fundo);
  p.setColor(QPalette::WindowText, letra);
  l->setPalette(p);
  return l;
}

// The help text shown by btAjudaClick.
const char *const kAjuda =
    "Quando for o caso, ao preencher campos numéricos use apenas\no ponto para separar as casas decimais e NÂO use "
    "separador\npara as milhares.\n\nPara campos DATA use o formato < dd/mm/aaaa >\n\nPara campos DATA e HORA use o "
    "formato < dd/mm/aaaa hh:mm:ss >\n\nSe o campo Novo Valor estiver vazio e na cor vermelha ele\nserá atualizado "
    "como valor nulo <null>\n\nPara cancelar uma alteração em andamento clique com botão\ndireito sobre o campo "
    "alterado e clique em \n<Anular a alteração desta linha>\n\nAs modificações são permitidas apenas para algumas "
    "tabelas e\ndesde que não retornem mais de um registro para a chave\npesquisada. Veja a lista na Aba <Tabelas "
    "Alteráveis>\n\nPara entrar com um novo valor: clique sobre o campo <Novo Valor>,\nclique no botão <Alterar>, "
    "entre com o novo valor e por último\nclique em <Confirmar> da barra de navegação. Após esse procedimento\no "
    "campo fica na cor vermelha indicando o novo status";

// Appended to the success message when the log or the occurrence note could not be written; by
// then the change itself has already run.
const QString kLogNaoGravado = QStringLiteral("\n\nNão foi possível gravar o log de alterações!");
const QString kNotaNaoGravada = QStringLiteral("\n\nA nota de ocorrência do atestado não foi gravada!");

// A text shown in the read-only viewer, modally; the caret at the end when asked.
void MostraTexto(const QString &texto, bool noFim, QWidget *dono) {
  // The Libera guard owns the viewer and deletes it when the function leaves, also when exec
  // throws.
  auto *v = new TfVisualizacao(dono);
  struct Libera {
    TfVisualizacao *v;
    ~Libera() { delete v; }
  } libera{v};
  v->RichEdit1->setPlainText(texto);
  v->RichEdit1->moveCursor(noFim ? QTextCursor::End : QTextCursor::Start);
  v->exec();
  v->RichEdit1->clear();
}

} // namespace

// ===========================================================================
// The form

TfCorrecoesEventuaisTabelasDiversas::TfCorrecoesEventuaisTabelasDiversas(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCorrecoesEventuaisTabelasDiversas"));
  // Published so that other code can reach the open form; the destructor clears it.
  fCorrecoesEventuaisTabelasDiversas = this;
  setWindowTitle(QStringLiteral("Pesquisa/manutenção geral de tabelas"));
  // The shared colours are defined the first time any form needs them.
  if (!CorCinza.isValid())
    DefinePaletaDeCores();
  resize(1100, 700);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  btFechar =
      AdicionaBotaoDaBarra(ToolBar1, QStringLiteral("btFechar"), QStringLiteral("Fechar                         "));
  btVerHistorico =
      AdicionaBotaoDaBarra(ToolBar1, QStringLiteral("btVerHistorico"), QStringLiteral("Ver histórico de alterações"));
  layout->addWidget(ToolBar1);
  stMensagem2 = new StatusLine(this);
  stMensagem2->setObjectName(QStringLiteral("stMensagem2"));
  stMensagem2->setAlignment(Qt::AlignCenter);
  stMensagem2->setBackground(Qt::yellow);
  layout->addWidget(stMensagem2);

  auto *meio = new QHBoxLayout;
  auto *rolagem = new QScrollArea(this);
  rolagem->setObjectName(QStringLiteral("PanelTabelas"));
  rolagem->setWidgetResizable(true);
  rolagem->setMinimumWidth(320);
  // Starts with no items; FormActivate replaces it with a group that holds the table names.
  rgTabelas = new TRadioGroup(QStringLiteral("rgTabelas"), QStringLiteral("Tabelas"), {}, rolagem);
  rolagem->setWidget(rgTabelas);
  meio->addWidget(rolagem);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  meio->addWidget(PageControl1, 1);
  layout->addLayout(meio, 1);

  // 1. "Tabela"
  TabTabela = new QWidget;
  TabTabela->setObjectName(QStringLiteral("TabTabela"));
  PageControl1->addTab(TabTabela, QStringLiteral("Tabela"));
  auto *tabela = new QVBoxLayout(TabTabela);
  auto *chaves = new QGridLayout;
  lbChave1 = new QLabel(QStringLiteral("Chave 1"), TabTabela);
  lbChave1->setObjectName(QStringLiteral("lbChave1"));
  edChave1 = new QLineEdit(TabTabela);
  edChave1->setObjectName(QStringLiteral("edChave1"));
  lbChave2 = new QLabel(QStringLiteral("Chave 2"), TabTabela);
  lbChave2->setObjectName(QStringLiteral("lbChave2"));
  edChave2 = new QLineEdit(TabTabela);
  edChave2->setObjectName(QStringLiteral("edChave2"));
  chaves->addWidget(lbChave1, 0, 0);
  chaves->addWidget(edChave1, 1, 0);
  chaves->addWidget(lbChave2, 0, 1);
  chaves->addWidget(edChave2, 1, 1);
  const auto botao = [this](const QString &nome, const QString &texto) {
    auto *b = new QPushButton(texto, TabTabela);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
  };
  btPesquisar = botao(QStringLiteral("btPesquisar"), QStringLiteral("Pesquisar"));
  btExibirLimite1000 = botao(QStringLiteral("btExibirLimite1000"), QStringLiteral("Exibir Limite 1000"));
  btExibirLimite1000->setToolTip(QStringLiteral("Consulta sem restrição de filtro até o limite de 1000 registros"));
  btExcluir = botao(QStringLiteral("btExcluir"), QStringLiteral("&Excluir"));
  btAjuda = botao(QStringLiteral("btAjuda"), QStringLiteral("&Ajuda"));
  chaves->addWidget(btPesquisar, 1, 2);
  chaves->addWidget(btExibirLimite1000, 1, 3);
  chaves->addWidget(btExcluir, 1, 4);
  chaves->addWidget(btAjuda, 1, 5);
  chaves->setColumnStretch(6, 1);
  tabela->addLayout(chaves);

  DBGrid1 = new QTableView(TabTabela);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  // The list starts read-only; the stateChanged handler below allows editing only while
  // cdsModificacao is in Edit state.
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  tabela->addWidget(DBGrid1, 1);
  DBNavigator1 = new DBNavigator(QStringLiteral("DBNavigator1"), TabTabela);
  // There are no insert or delete buttons: the list's rows come only from PreencheLista, and the
  // user may change only a row's new value.
  DBNavigator1->setVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext, DBNavigator::nbLast,
                                   DBNavigator::nbEdit, DBNavigator::nbPost, DBNavigator::nbCancel});
  DBNavigator1->setHints({QStringLiteral("Primeiro registro"), QStringLiteral("Registro anterior"),
                          QStringLiteral("Próximo registro"), QStringLiteral("Último registro"),
                          QStringLiteral("Alterar"), QStringLiteral("Gravar"), QStringLiteral("Cancelar")});
  tabela->addWidget(DBNavigator1);
  // Takes the room of the hidden grid, so the keys' captions stay over their boxes.
  tabela->addStretch(0);

  // The row menu: undo a marked change, or view the authorization of the certificate's ECF, which
  // is enabled only for TBVOK_INTERVENCOES.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Anularaalteracaodestalinha1 = PopupMenu1->addAction(QStringLiteral("Anular a alteração desta linha"));
  Anularaalteracaodestalinha1->setObjectName(QStringLiteral("Anularaalteracaodestalinha1"));
  Visualizardadosdaautorizacao1 = PopupMenu1->addAction(QStringLiteral("Visualizar dados da autorização"));
  Visualizardadosdaautorizacao1->setObjectName(QStringLiteral("Visualizardadosdaautorizacao1"));
  // The key-box menu holding the serial replacement; it replaces the standard edit menu only for
  // TBVOK_ARQ_MF.
  PopupChave1 = new QMenu(this);
  PopupChave1->setObjectName(QStringLiteral("PopupChave1"));
  AlteraroNrSeriedoECF1 = PopupChave1->addAction(QStringLiteral("Alterar o Nr. Série do ECF"));
  AlteraroNrSeriedoECF1->setObjectName(QStringLiteral("AlteraroNrSeriedoECF1"));

  // 2. "Script de Atualização"
  TabScript = new QWidget;
  TabScript->setObjectName(QStringLiteral("TabScript"));
  PageControl1->addTab(TabScript, QStringLiteral("Script de Atualização"));
  auto *script = new QVBoxLayout(TabScript);
  btExecutarScript = new QPushButton(QStringLiteral("Executar este script de alteração"), TabScript);
  btExecutarScript->setObjectName(QStringLiteral("btExecutarScript"));
  btExecutarScript->setAutoDefault(false);
  // Enabled only after GeraScript has produced a script for the current list.
  btExecutarScript->setEnabled(false);
  auto *linhaDoBotao = new QHBoxLayout;
  linhaDoBotao->addWidget(btExecutarScript);
  linhaDoBotao->addStretch(1);
  script->addLayout(linhaDoBotao);
  MemoScript = new QPlainTextEdit(TabScript);
  MemoScript->setObjectName(QStringLiteral("MemoScript"));
  // Read-only, so what runs is exactly what GeraScript, or the serial replacement, wrote.
  MemoScript->setReadOnly(true);
  MemoScript->setFont(QFont(QStringLiteral("Courier New"), 10));
  script->addWidget(MemoScript, 1);

  // 3. "Tabelas editáveis"
  TabEditaveis = new QWidget;
  TabEditaveis->setObjectName(QStringLiteral("TabEditaveis"));
  PageControl1->addTab(TabEditaveis, QStringLiteral("Tabelas editáveis"));
  auto *editaveis = new QVBoxLayout(TabEditaveis);
  MemoTabelasEditaveis = new QPlainTextEdit(TabEditaveis);
  MemoTabelasEditaveis->setObjectName(QStringLiteral("MemoTabelasEditaveis"));
  MemoTabelasEditaveis->setReadOnly(true);
  MemoTabelasEditaveis->setPlainText(TabelasEditaveis().join(u'\n'));
  editaveis->addWidget(MemoTabelasEditaveis);

  auto *legenda = new QHBoxLayout;
  lbNaoEditavel =
      Legenda(QStringLiteral("Registro não editável"), CorCinza, Qt::white, this, QStringLiteral("lbNaoEditavel"));
  lbEditavel = Legenda(QStringLiteral("Registro editável"), CorBranca, Qt::black, this, QStringLiteral("lbEditavel"));
  lbEditado = Legenda(QStringLiteral("Registro editado"), CorAmarelo, Qt::black, this, QStringLiteral("lbEditado"));
  lbAlterado =
      Legenda(QStringLiteral("Conteúdo alterado"), CorVermelhoClaro, Qt::black, this, QStringLiteral("lbAlterado"));
  for (QLabel *l : {lbNaoEditavel, lbEditavel, lbEditado, lbAlterado})
    legenda->addWidget(l);
  legenda->addStretch(1);
  layout->addLayout(legenda);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);
  stMensagens->setText(QStringLiteral("Selecione uma tabela para pesquisa"));

  // Datasets: the table's structure or rows, and the column list.
  cdsEstrutura = new ClientDataSet(this, QStringLiteral("cdsEstrutura"));
  // cdsEstrutura holds either the table's empty structure or the rows of a search, read through
  // the provider dspConsulta1.
  if (dm)
    cdsEstrutura->setRemoteServer(dm->spc());
  cdsEstrutura->ProviderName = QStringLiteral("dspConsulta1");
  cdsModificacao = new ClientDataSet(this, QStringLiteral("cdsModificacao"));
  // One row per column of the row found: the type name for the script, the column name, the
  // original value cut to 80 characters, the typed new value, and "S" or "N" for whether the row
  // is marked as changed.
  cdsModificacao->FieldDefs() = {FieldDef{QStringLiteral("TIPO_DADO"), FieldType::String, 10},
                                 FieldDef{QStringLiteral("NM_COLUNA"), FieldType::String, 30},
                                 FieldDef{QStringLiteral("VALOR_ORIGINAL"), FieldType::String, 80},
                                 FieldDef{QStringLiteral("NOVO_VALOR"), FieldType::String, 50},
                                 FieldDef{QStringLiteral("FL_MODIFICADO"), FieldType::String, 1}};
  cdsModificacao->CreateDataSet();
  const struct {
    const char *campo, *rotulo;
    bool visivel;
    int largura;
  } rotulos[] = {{"TIPO_DADO", "Tipo de Dado", false, 10},
                 {"NM_COLUNA", "Nome da Coluna", true, 30},
                 {"VALOR_ORIGINAL", "Valor Original", true, 50},
                 {"NOVO_VALOR", "Novo Valor", true, 50},
                 {"FL_MODIFICADO", "Modificado", false, 1}};
  for (const auto &r : rotulos) {
    Field *f = cdsModificacao->FieldByName(QString::fromLatin1(r.campo));
    f->DisplayLabel = QString::fromUtf8(r.rotulo);
    f->Visible = r.visivel;
    f->DisplayWidth = r.largura;
  }
  // Stops "Alterar" on a protected column by aborting the edit after the message.
  cdsModificacao->BeforeEdit = [this](ClientDataSet &d) {
    if (ColunaProtegida(TabelaAtual, d.FieldByName(QStringLiteral("NM_COLUNA"))->AsString().trimmed())) {
      dlg().ShowMessage(QStringLiteral("Alteração não permitida para o conteúdo deste campo!"));
      Abort();
    }
  };
  // "Gravar" marks the row whatever its value.
  cdsModificacao->BeforePost = [this](ClientDataSet &d) {
    // anulando_ is set while PreencheLista appends rows and while a change is undone, so those
    // posts keep "N".
    if (!anulando_)
      d.FieldByName(QStringLiteral("FL_MODIFICADO"))->setAsString(QStringLiteral("S"));
  };
  // The grid is edited only after "Alterar", and only its new value.
  connect(cdsModificacao, &ClientDataSet::stateChanged, this, [this] {
    // Compares the state with the previous one kept in editandoLista_, to tell the start of an
    // edit from its end.
    const bool editando = cdsModificacao->State() == DataSetState::Edit;
    const bool comecou = editando && !editandoLista_;
    const bool terminou = !editando && editandoLista_;
    editandoLista_ = editando;
    // Posted or cancelled: the grid's editor goes, so that nothing it still
    // holds is written back later.
    if (terminou)
      for (QLineEdit *e : DBGrid1->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
          QMetaObject::invokeMethod(DBGrid1, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, e),
                                    Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    // The triggers are reset on every state change, so the grid accepts typing only while the
    // dataset is in Edit.
    DBGrid1->setEditTriggers(editando ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
    if (comecou) {
      // When an edit starts, the cursor and the editor jump to the new-value cell of the current
      // row, so "Alterar" leads straight to typing.
      const int c = dsModificacao->columnOf(QStringLiteral("NOVO_VALOR"));
      const int r = dsModificacao->currentRow();
      if (c >= 0 && r >= 0) {
        DBGrid1->setCurrentIndex(dsModificacao->index(r, c));
        DBGrid1->edit(dsModificacao->index(r, c));
      }
    }
  });
  // The model shows cdsModificacao in DBGrid1, with each cell coloured by pintaCelula.
  dsModificacao = new DataSetModel(cdsModificacao, this);
  dsModificacao->setObjectName(QStringLiteral("dsModificacao"));
  dsModificacao->attachView(DBGrid1);
  dsModificacao->setStyleHook(
      [this](const DataSetModel &, int row, const Field &f, CellStyle &st) { pintaCelula(row, f, st); });
  DBNavigator1->setDataSet(cdsModificacao);
  connect(DBNavigator1, &DBNavigator::error, this, [](const QString &m) { dlg().ShowMessage(m); });
  connect(dsModificacao, &DataSetModel::error, this, [](const QString &m) { dlg().ShowMessage(m); });

  // The filter watches the first key box's focus; see eventFilter.
  edChave1->installEventFilter(this);
  edChave1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edChave1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
    if (TabelaAtual == kArqMF)
      PopupChave1->popup(edChave1->mapToGlobal(p));
    else
      edChave1->createStandardContextMenu()->popup(edChave1->mapToGlobal(p));
  });
  // States are refreshed before the menu opens, so "Anular" reflects the row under the cursor at
  // that moment.
  connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
    AtualizaControles();
    PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p));
  });
  // Closing drops the new value being typed (done cancels it).
  RegraDoEsc::sai(btFechar);
  connect(btFechar, &QToolButton::clicked, this, [this] { close(); });
  connect(btVerHistorico, &QToolButton::clicked, this, [this] { btVerHistoricoClick(); });
  connect(btPesquisar, &QPushButton::clicked, this, [this] { btPesquisarClick(); });
  connect(btExibirLimite1000, &QPushButton::clicked, this, [this] { btExibirLimite1000Click(); });
  connect(btExcluir, &QPushButton::clicked, this, [this] { btExcluirClick(); });
  connect(btAjuda, &QPushButton::clicked, this, [this] { btAjudaClick(); });
  connect(btExecutarScript, &QPushButton::clicked, this, [this] { btExecutarScriptClick(); });
  connect(Anularaalteracaodestalinha1, &QAction::triggered, this, [this] { AnularaalteracaodestalinhaClick(); });
  connect(Visualizardadosdaautorizacao1, &QAction::triggered, this, [this] { VisualizardadosdaautorizacaoClick(); });
  connect(AlteraroNrSeriedoECF1, &QAction::triggered, this, [this] { AlteraroNrSeriedoECFClick(); });
  // Every switch to the script tab rebuilds the script from the list's marked rows.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
    if (PageControl1->widget(i) == TabScript)
      GeraScript();
  });

  // The key boxes and the delete and help buttons stay hidden until a table is chosen and a row is
  // found.
  lbChave1->hide();
  edChave1->hide();
  lbChave2->hide();
  edChave2->hide();
  btExcluir->hide();
  btAjuda->hide();
  // Polls the control states every 100 ms while the window is active; showEvent starts it and done
  // stops it.
  estados_ = new QTimer(this);
  estados_->setInterval(100);
  connect(estados_, &QTimer::timeout, this, [this] {
    if (isActiveWindow())
      AtualizaControles();
  });
  AtualizaControles();
}

TfCorrecoesEventuaisTabelasDiversas::~TfCorrecoesEventuaisTabelasDiversas() {
  if (fCorrecoesEventuaisTabelasDiversas == this)
    fCorrecoesEventuaisTabelasDiversas = nullptr;
}

void TfCorrecoesEventuaisTabelasDiversas::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only a show that the program requests, not one that the window system sends, starts the timer
  // and reads the table list.
  if (!e->spontaneous()) {
    estados_->start();
    LeNaAtivacao();
    releitura_.LidaNaExibicao();
  }
}

void TfCorrecoesEventuaisTabelasDiversas::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  // An activation change may call for another read; releitura_ decides this from the event.
  if (releitura_.DeveReler(e, this))
    LeNaAtivacao();
}

void TfCorrecoesEventuaisTabelasDiversas::LeNaAtivacao() {
  try {
    FormActivate();
  } catch (...) {
    // The error box is shown by the caller; its closing reads nothing, so a
    // server out of reach gives one box and a form that can be closed. The
    // "Aguarde..." and its hourglass go with the failed reading.
    MostraMensagem(stMensagens, QString());
    releitura_.PulaAProxima();
    throw;
  }
}

// A value still being typed is cancelled before the dialog closes, and the timer stops so that no
// refresh runs on the closed form.
void TfCorrecoesEventuaisTabelasDiversas::done(int r) {
  estados_->stop();
  if (cdsModificacao->State() == DataSetState::Edit)
    cdsModificacao->Cancel();
  QDialog::done(r);
}

bool TfCorrecoesEventuaisTabelasDiversas::eventFilter(QObject *watched, QEvent *event) {
  // Typing a new key discards the row shown, except where the shown row is
  // the one whose serial is renamed.
  if (watched == edChave1 && event->type() == QEvent::FocusIn) {
    // Only the user entering it: not the focus a page or a window gives back.
    const auto razao = static_cast<QFocusEvent *>(event)->reason();
    const bool doUsuario = razao == Qt::MouseFocusReason || razao == Qt::TabFocusReason ||
                           razao == Qt::BacktabFocusReason || razao == Qt::ShortcutFocusReason;
    if (doUsuario && TabelaAtual != kArqMF)
      EsvaziaLista();
  }
  // The filter never consumes the event, so the box still receives its focus.
  return QDialog::eventFilter(watched, event);
}

// Shows the table tab, and fills the table list only while it is still empty, so later activations
// read nothing from the server.
void TfCorrecoesEventuaisTabelasDiversas::FormActivate() {
  PageControl1->setCurrentWidget(TabTabela);
  if (rgTabelas->Items().isEmpty()) {
    MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
    ClientDataSet *g = dm->cdsGenerico;
    // The dictionary's list of the tables of schema VAZORO, in name order; TabelasOcultas are
    // skipped below.
    Abre(g, QStringLiteral("SELECT * FROM ALL_ALL_TABLES   WHERE OWNER='VAZORO'     AND TABLE_NAME NOT IN ('A','B')   "
                           "ORDER BY TABLE_NAME"));
    QStringList nomes;
    const int c = g->FieldByName(QStringLiteral("TABLE_NAME"))->Index();
    for (int r = 0; r < g->RecordCount(); ++r) {
      const QString nome = g->ValueAt(r, c).toString().trimmed();
      if (!TabelasOcultas().contains(nome))
        nomes << nome;
    }
    LimpaClientDataSet(g);
    // rgTabelas sits in the scroll area's viewport, so its grandparent is the scroll area.
    auto *rolagem =
        qobject_cast<QScrollArea *>(rgTabelas->parentWidget() ? rgTabelas->parentWidget()->parentWidget() : nullptr);
    // The group takes its items when it is built, so a new one replaces the old. The old one is
    // deleted before the scroll area receives the new one.
    auto *novo = new TRadioGroup(QStringLiteral("rgTabelas"), QStringLiteral("Tabelas"), nomes);
    delete rgTabelas;
    rgTabelas = novo;
    if (rolagem)
      rolagem->setWidget(rgTabelas);
    // A cleared selection, index -1, does not count as choosing a table.
    connect(rgTabelas, &TRadioGroup::itemIndexChanged, this, [this](int i) {
      if (i >= 0)
        rgTabelasClick();
    });
  }
  MostraMensagem(stMensagens, QStringLiteral("Selecione uma tabela para pesquisa"));
}

// Called by the timer, by most handlers and before the row menu opens. The list and its navigator
// are hidden while the list has no rows.
void TfCorrecoesEventuaisTabelasDiversas::AtualizaControles() {
  Visualizardadosdaautorizacao1->setEnabled(TabelaAtual == kIntervencoes);
  const bool linhas = cdsModificacao->RecordCount() > 0;
  DBGrid1->setVisible(linhas);
  DBNavigator1->setVisible(linhas);
  btPesquisar->setEnabled(!TabelaAtual.isEmpty());
  btExibirLimite1000->setEnabled(!TabelaAtual.isEmpty());
  // Reads the mark of the current row only.
  Anularaalteracaodestalinha1->setEnabled(
      linhas && cdsModificacao->FieldByName(QStringLiteral("FL_MODIFICADO"))->AsString() == QStringLiteral("S"));
}

// Grey takes priority over the change colours, so a protected column never shows as changed. In a
// marked row only the new-value cell is light red, and the other cells are yellow.
void TfCorrecoesEventuaisTabelasDiversas::pintaCelula(int row, const Field &f, CellStyle &st) const {
  const QString coluna = dsModificacao->value(row, QStringLiteral("NM_COLUNA")).toString().trimmed();
  if (ColunaProtegida(TabelaAtual, coluna)) {
    st.background = CorCinza;
    st.foreground = Qt::white;
  } else if (dsModificacao->value(row, QStringLiteral("FL_MODIFICADO")).toString() == QStringLiteral("S")) {
    st.background = f.FieldName() == QStringLiteral("NOVO_VALOR") ? CorVermelhoClaro : CorAmarelo;
    st.foreground = Qt::black;
  } else {
    st.background = Qt::white;
    st.foreground = Qt::black;
  }
}

// Hiding the delete button also forgets the row read and its key, so btExcluirClick refuses until
// another search shows one row.
void TfCorrecoesEventuaisTabelasDiversas::MostraExcluir(bool sim) {
  btExcluir->setVisible(sim);
  if (!sim) {
    lida1_ = lida2_ = QVariant();
    linha_.clear();
  }
}

// Cancels any edit first, then empties the list, so no pending new value outlives the row that
// held it.
void TfCorrecoesEventuaisTabelasDiversas::EsvaziaLista() {
  if (cdsModificacao->State() != DataSetState::Browse)
    cdsModificacao->Cancel();
  cdsModificacao->EmptyDataSet();
  MostraExcluir(false);
  AtualizaControles();
}

// --- choosing a table ----------------------------------------------------------------------

void TfCorrecoesEventuaisTabelasDiversas::rgTabelasClick() {
  const QString nome = rgTabelas->ItemText(rgTabelas->ItemIndex());
  // An index of -1, or an item with no text, changes nothing.
  if (nome.isEmpty())
    return;
  MemoScript->clear();
  btExecutarScript->setEnabled(false);
  lbChave1->setText(QStringLiteral("Chave 1"));
  lbChave2->setText(QStringLiteral("Chave 2"));
  for (QWidget *w : {static_cast<QWidget *>(lbChave1), static_cast<QWidget *>(edChave1),
                     static_cast<QWidget *>(lbChave2), static_cast<QWidget *>(edChave2)})
    w->hide();
  EsvaziaLista();
  TabelaAtual = nome;
  // Cleared so that a script or a delete cannot reuse the previous table's clause.
  ClausulaWhereAtual.clear();
  linhasDaUltima_ = 0;
  PageControl1->setTabText(0, QStringLiteral("Tabela: ") + nome);
  btAjuda->setVisible(TabelasEditaveis().contains(nome));

  chave1_ = chave2_ = Chave();
  modelo_.clear();
  colunas_.clear();
  todasColunas_.clear();
  // A table with no template still opens. No key box is then bound, and btPesquisarClick deselects
  // the table.
  const QString modelo = ClausulaWhereDaTabela(nome);
  if (modelo.isEmpty())
    dlg().ShowMessage(QStringLiteral("Cláusula Where não definida!"));

  const LimpaAoSair fim(stMensagens);
  MostraMensagem(stMensagens, QStringLiteral("Abrindo a tabela ") + nome + QStringLiteral(". Aguarde..."));
  // ROWNUM = 0 returns no rows but still gives the fields' types and sizes, which liga reads for
  // the key boxes.
  Abre(cdsEstrutura, QStringLiteral("SELECT * from VAZORO.") + SqlNome(nome) + QStringLiteral(" WHERE ROWNUM = 0"));
  // The select lists of this table: its columns as the dictionary gives
  // them, the password column never among them.
  ClientDataSet *t = dm->cdsTempo1;
  Abre(t, QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER='VAZORO' AND TABLE_NAME=") +
              QuotedStr(nome) + QStringLiteral(" ORDER BY COLUMN_ID"));
  for (int r = 0; r < t->RecordCount(); ++r) {
    const QString c = t->ValueAt(r, 0).toString().trimmed();
    todasColunas_ << c;
    if (c != kSenha)
      colunas_ << c;
  }
  LimpaClientDataSet(t);

  // Each box binds the column written just before its placeholder.
  const ColunasDaChave nomes = ColunasDoModelo(modelo);
  modelo_ = modelo;
  // Binds a key box only when the template names a column that the table has. It records the
  // column and whether it is numeric, turns the mark into its placeholder in modelo_, and shows
  // the box captioned with the column name.
  const auto liga = [this](const QString &coluna, const QString &marca, const QString &caixa, Chave &chave,
                           QLabel *rotulo, QLineEdit *edit) {
    Field *f = coluna.isEmpty() ? nullptr : cdsEstrutura->FindField(coluna);
    if (!f)
      return;
    chave.coluna = coluna;
    chave.numerica = TipoNumerico(f->DataType());
    modelo_.replace(marca, caixa);
    rotulo->setText(coluna);
    // Sets the box's maximum length: a text column's size, or a number's precision plus one for
    // the decimal mark when it has decimals, so NUMBER(10,2) allows 11 characters. The limit is
    // 32767 when neither is known.
    int limite = 32767;
    if (!chave.numerica && f->Size() > 0)
      limite = f->Size();
    else if (chave.numerica && f->Precision() > 0)
      limite = f->Precision() + (f->Scale() > 0 ? 1 : 0);
    edit->setMaxLength(limite);
    edit->clear();
    rotulo->show();
    edit->show();
  };
  liga(nomes.chave1, QStringLiteral("<1>"), QStringLiteral("[1]"), chave1_, lbChave1, edChave1);
  liga(nomes.chave2, QStringLiteral("<2>"), QStringLiteral("[2]"), chave2_, lbChave2, edChave2);

  PageControl1->setCurrentWidget(TabTabela);
  // OtherFocusReason keeps eventFilter from emptying the list for this focus.
  if (!chave1_.coluna.isEmpty())
    edChave1->setFocus(Qt::OtherFocusReason);
  stMensagem2->setText(TabelasEditaveis().contains(nome)
                           ? QStringLiteral("Tabela disponível para alteração em registro de chave única")
                           : QStringLiteral("Permitido somente consulta"));
  AtualizaControles();
}

// --- search -------------------------------------------------------------------------------

QString TfCorrecoesEventuaisTabelasDiversas::ListaDeColunas() const {
  // Builds the search's SELECT list from every column except the password, each one passed through
  // SqlNome.
  QStringList l;
  for (const QString &c : colunas_)
    l << SqlNome(c);
  return l.join(u',');
}

// Returns key n's SQL literal and sets *ok to true. An unbound box gives a null string with *ok
// true, which PreparaClausulaWhere treats as no value, so its placeholder stays. An empty box or
// an invalid number shows a message and sets *ok to false, and an invalid number is also cleared
// from the box.
QString TfCorrecoesEventuaisTabelasDiversas::ValorDaCaixa(int n, bool *ok) {
  const Chave &chave = n == 1 ? chave1_ : chave2_;
  QLineEdit *edit = n == 1 ? edChave1 : edChave2;
  QLabel *rotulo = n == 1 ? lbChave1 : lbChave2;
  *ok = false;
  if (chave.coluna.isEmpty()) {
    *ok = true;
    return QString();
  }
  if (edit->text().trimmed().isEmpty()) {
    dlg().ShowMessage(
        n == 1 ? QStringLiteral("Valor de pesquisa para ") + rotulo->text() + QStringLiteral(" não informado!")
               : QStringLiteral("Valor de pesquisa para ") + rotulo->text() + QStringLiteral("não nformado!"));
    return QString();
  }
  QString sql;
  if (!ValorDaChave(edit->text(), chave.numerica, &sql)) {
    dlg().ShowMessage(QStringLiteral("Valor para o campo ") + rotulo->text() + QStringLiteral(" inválido!"));
    edit->clear();
    return QString();
  }
  *ok = true;
  return sql;
}

void TfCorrecoesEventuaisTabelasDiversas::btPesquisarClick() {
  if (TabelaAtual.isEmpty()) {
    dlg().ShowMessage(QStringLiteral("Tabela para consulta não foi selecionada!"));
    return;
  }
  // With no bound first key the table has no usable template, so the choice is undone rather than
  // searching the whole table.
  if (chave1_.coluna.isEmpty()) {
    rgTabelas->setItemIndex(-1);
    TabelaAtual.clear();
    dlg().ShowMessage(QStringLiteral("Selecione uma Tabela para consulta!"));
    AtualizaControles();
    return;
  }
  // Refreshes the control states on every return from this point on.
  struct Fim {
    TfCorrecoesEventuaisTabelasDiversas *f;
    ~Fim() { f->AtualizaControles(); }
  } controles{this};
  const LimpaAoSair fim(stMensagens);
  MostraPesquisando();
  // The question comes only when the list holds rows; answering No keeps the list and its marked
  // changes.
  if (cdsModificacao->RecordCount() > 0 &&
      !Pergunta(QStringLiteral("As modificações em andamento serão descartadas. Deseja continuar?"), this))
    return;
  bool ok = false;
  const QString v1 = ValorDaCaixa(1, &ok);
  if (!ok)
    return;
  const QString v2 = ValorDaCaixa(2, &ok);
  if (!ok)
    return;
  // Whatever this search finds, the list and the script shown before are no
  // longer of the row its WHERE clause names.
  EsvaziaLista();
  MemoScript->clear();
  btExecutarScript->setEnabled(false);
  // The clause is kept for the script and checked again before the script runs.
  ClausulaWhereAtual = PreparaClausulaWhere(modelo_, v1, v2);
  Abre(cdsEstrutura, QStringLiteral("SELECT ") + ListaDeColunas() + QStringLiteral(" FROM VAZORO.") + TabelaAtual +
                         u' ' + ClausulaWhereAtual);
  const int n = cdsEstrutura->RecordCount();
  // Kept for btExcluirClick, which acts only when this count is exactly 1.
  linhasDaUltima_ = n;
  MostraMensagem(stMensagens, QString::number(n) + QStringLiteral(" registro(s) encontrado(s)!"));
  if (n == 0) {
    dlg().ShowMessage(QStringLiteral("Dados não encontrados para os parâmetros informados para pesquisa!"));
    return;
  }
  // Several rows go to the data viewer, and the list stays empty, so nothing can be edited.
  if (n > 1) {
    dlg().ShowMessage(
        TabelasEditaveis().contains(TabelaAtual)
            ? QStringLiteral("Retorno de mais de um registro para a chave informada!\n\nNesse caso a alteração não é "
                             "permitida uma vez que ela afetará\nindevidamente todos eles.\n\nClique OK para "
                             "visualizar os dados retornados")
            : QStringLiteral("Retorno de mais de um registro para a chave informada!\n\nEste modo de alteração não "
                             "está habilitado para esta tabela,\nno entanto os dados podem ser visualizados e "
                             "exportados.\n\nClique OK para abrir o formulário da consulta"));
    MostraResultado();
    return;
  }
  PreencheLista();
}

// Fills the list from the single row in cdsEstrutura, with one list row per table column in
// dictionary order.
void TfCorrecoesEventuaisTabelasDiversas::PreencheLista() {
  ClientDataSet *e = cdsEstrutura;
  e->First();
  cdsModificacao->FieldByName(QStringLiteral("NOVO_VALOR"))->Visible = TabelasEditaveis().contains(TabelaAtual);
  // Stops the grid from redrawing on each append; EnableControls below turns this back on.
  cdsModificacao->DisableControls();
  // The name and the original value are writable only while the rows are added and become
  // read-only again below, so the user can change only the new value.
  for (const char *c : {"NM_COLUNA", "VALOR_ORIGINAL"})
    cdsModificacao->FieldByName(QString::fromLatin1(c))->ReadOnly = false;
  // Every column in the table's order; the keys and the binary contents stay
  // out, the password shows masked.
  for (const QString &coluna : todasColunas_) {
    if (coluna == chave1_.coluna || coluna == chave2_.coluna)
      continue;
    QString tipo, valor;
    if (coluna == kSenha) {
      tipo = QStringLiteral("String");
      valor = QStringLiteral("********");
    } else {
      Field *f = e->FindField(coluna);
      // Columns absent from the selected result, and blob columns, get no row.
      if (!f || f->DataType() == FieldType::Blob)
        continue;
      tipo = TipoDoDado(f->DataType());
      // Cut to 80 characters, the size of VALOR_ORIGINAL.
      valor = f->AsString().left(80);
    }
    cdsModificacao->Append();
    cdsModificacao->FieldByName(QStringLiteral("TIPO_DADO"))->setAsString(tipo);
    cdsModificacao->FieldByName(QStringLiteral("NM_COLUNA"))->setAsString(coluna);
    cdsModificacao->FieldByName(QStringLiteral("VALOR_ORIGINAL"))->setAsString(valor);
    cdsModificacao->FieldByName(QStringLiteral("FL_MODIFICADO"))->setAsString(QStringLiteral("N"));
    // anulando_ keeps BeforePost from marking these freshly added rows.
    anulando_ = true;
    cdsModificacao->Post();
    anulando_ = false;
  }
  cdsModificacao->First();
  cdsModificacao->EnableControls();
  dsModificacao->refreshColumns();
  const QFontMetrics fm = DBGrid1->fontMetrics();
  for (const char *c : {"NM_COLUNA", "VALOR_ORIGINAL"}) {
    const int coluna = dsModificacao->columnOf(QString::fromLatin1(c));
    if (coluna >= 0)
      DBGrid1->setColumnWidth(coluna, fm.horizontalAdvance(QLatin1Char('0')) * (c[0] == 'N' ? 32 : 42));
  }
  for (const char *c : {"NM_COLUNA", "VALOR_ORIGINAL"})
    cdsModificacao->FieldByName(QString::fromLatin1(c))->ReadOnly = true;
  // The row shown: its key as read, for the delete and the occurrence note.
  linha_.clear();
  for (Field *f : e->Fields())
    linha_.insert(f->FieldName(), f->Value());
  // lida1_ and lida2_ hold the key as the server returned it, not the box text, which the user may
  // change after the search.
  lida1_ = linha_.value(chave1_.coluna);
  lida2_ = chave2_.coluna.isEmpty() ? QVariant() : linha_.value(chave2_.coluna);
  btAjuda->setVisible(TabelasEditaveis().contains(TabelaAtual));
  btExcluir->setVisible(TabelaComExclusao(TabelaAtual));
}

// Shows a message and returns false when no table is chosen.
bool TfCorrecoesEventuaisTabelasDiversas::TabelaEscolhida() {
  if (TabelaAtual.isEmpty())
    dlg().ShowMessage(QStringLiteral("Tabela não selecionada!"));
  return !TabelaAtual.isEmpty();
}

void TfCorrecoesEventuaisTabelasDiversas::MostraPesquisando() {
  MostraMensagem(stMensagens,
                 QStringLiteral("Executando pesquisa para a tabela ") + TabelaAtual + QStringLiteral(". Aguarde..."));
}

// Shows cdsEstrutura in the data viewer, for several-row searches and for the 1000-row listing.
void TfCorrecoesEventuaisTabelasDiversas::MostraResultado() { MostraVisualDados(cdsEstrutura, this); }

// Shows up to 1000 rows of the table without a key. It leaves the list untouched but records the
// row count.
void TfCorrecoesEventuaisTabelasDiversas::btExibirLimite1000Click() {
  if (!TabelaEscolhida())
    return;
  const LimpaAoSair fim(stMensagens);
  MostraPesquisando();
  Abre(cdsEstrutura, QStringLiteral("SELECT ") + ListaDeColunas() + QStringLiteral(" FROM VAZORO.") + TabelaAtual +
                         QStringLiteral(" WHERE ROWNUM <= 1000"));
  linhasDaUltima_ = cdsEstrutura->RecordCount();
  if (cdsEstrutura->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Dados não encontrados para esta tabela!"));
    return;
  }
  MostraResultado();
}

void TfCorrecoesEventuaisTabelasDiversas::btAjudaClick() { dlg().ShowMessage(QString::fromUtf8(kAjuda)); }

// --- the script -------------------------------------------------------------------------

QList<Alteracao> TfCorrecoesEventuaisTabelasDiversas::Alteracoes() const {
  // Collects the marked rows in list order as column, type, original and new value, reading by
  // position so the dataset's cursor does not move.
  QList<Alteracao> l;
  const ClientDataSet *d = cdsModificacao;
  const auto indice = [d](const char *c) { return d->FieldByName(QString::fromLatin1(c))->Index(); };
  const int tipo = indice("TIPO_DADO"), coluna = indice("NM_COLUNA"), original = indice("VALOR_ORIGINAL"),
            novo = indice("NOVO_VALOR"), marca = indice("FL_MODIFICADO");
  for (int r = 0; r < d->RecordCount(); ++r)
    if (d->ValueAt(r, marca).toString() == QStringLiteral("S"))
      l.append({d->ValueAt(r, coluna).toString().trimmed(), d->ValueAt(r, tipo).toString(),
                d->ValueAt(r, original).toString(), d->ValueAt(r, novo).toString()});
  return l;
}

// Called on each switch to the script tab. Only editable tables get a script; for any other table
// the table tab is shown again.
void TfCorrecoesEventuaisTabelasDiversas::GeraScript() {
  if (!TabelaEscolhida())
    return;
  if (!TabelasEditaveis().contains(TabelaAtual)) {
    dlg().ShowMessage(
        QStringLiteral("Esta tabela não pode ser alterada por este recurso!\nPermitido apenas consulta!"));
    PageControl1->setCurrentWidget(TabTabela);
    return;
  }
  // The button stays disabled unless a script is built.
  btExecutarScript->setEnabled(false);
  MemoScript->clear();
  QStringList linhas;
  try {
    linhas = ScriptDeAlteracao(TabelaAtual, Alteracoes(), ClausulaWhereAtual);
  } catch (const ESqlValor &) {
    MemoScript->setPlainText(QStringLiteral("Ocorreu um erro ao tentar gerar o script de modificação!"));
    dlg().ShowMessage(QStringLiteral("Ocorreu um erro ao gerar o Script!"));
    return;
  }
  if (linhas.isEmpty()) {
    dlg().ShowMessage(QStringLiteral("Nenhuma alteração foi executada nesta consulta!\nScript não pode ser gerado!"));
    PageControl1->setCurrentWidget(TabTabela);
    return;
  }
  MemoScript->setPlainText(linhas.join(u'\n'));
  btExecutarScript->setEnabled(true);
}

void TfCorrecoesEventuaisTabelasDiversas::btExecutarScriptClick() {
  if (!Pergunta(QStringLiteral("Confirma as modificações indicadas no script?"), this))
    return;
  // The memo's whole text runs as one statement.
  const QString script = MemoScript->toPlainText();
  // Never an UPDATE of more than the row shown.
  if (ClausulaWhereAtual.trimmed().isEmpty() || !script.contains(ClausulaWhereAtual) ||
      !ClausulaWhereAtual.contains(QStringLiteral("WHERE"), Qt::CaseInsensitive)) {
    dlg().ShowMessage(QStringLiteral("Script não contém a cláusula condicional <") + ClausulaWhereAtual +
                      QStringLiteral(">"));
    return;
  }
  const LimpaAoSair fim(stMensagens);
  MostraMensagem(stMensagens, QStringLiteral("Atualizando dados para o script acima. Aguarde..."));
  try {
    // On failure nothing is logged and the list keeps its marks, so the user can correct the
    // values and run again.
    Executa(script);
  } catch (const std::exception &) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Não foi possível executar o script!\n\nProvável erro nos conteúdos alterados: "
                                     "\nPara campos de valores decimais use ponto para separar\nas casas decimais e "
                                     "não use separador de milhar: Ex: 21520.42"));
    return;
  }
  MostraMensagem(stMensagens, QStringLiteral("Gravando log da manutenção. Aguarde..."));
  // A log or note failure does not undo the change that ran; it only extends the success message.
  const QString faltas = GravaLog();
  MostraMensagem(stMensagens, QString());
  dlg().ShowMessage(QStringLiteral("Script executado com sucesso!") + faltas);
}

// Writes the log entry for the change just run and, for TBVOK_INTERVENCOES, the occurrence note.
// Returns the warnings for whatever could not be written, or an empty string when both were
// written. The date comes from the server.
QString TfCorrecoesEventuaisTabelasDiversas::GravaLog() {
  QString faltas;
  EntradaDoLog e;
  e.data = dm->RetornaDataServidor();
  e.usuarioLogin = NomeDoUsuarioWindows();
  e.usuarioNome = UsuarioLogado.NomeUsuario.str();
  e.tabela = TabelaAtual;
  e.formulario = objectName();
  // The login form's connection index, or -1 when there is no login form.
  e.ambiente = fLogin ? fLogin->rgConexoes->ItemIndex() : -1;
  e.alteracoes = Alteracoes();
  e.script = MemoScript->toPlainText().split(u'\n');
  if (!GravaEntradaNoLog(ArquivoDoLog(PastaAplicativo), e))
    faltas += kLogNaoGravado;
  if (TabelaAtual != kIntervencoes)
    return faltas;

  // The certificate's occurrence note: the number of the row shown.
  MostraMensagem(stMensagens, QStringLiteral("Gravando esta manutenção na tabela de ocorrências. Aguarde..."));
  try {
    bool ok = false;
    // The certificate number is the first key as read; a non-numeric key throws here and ends as
    // the note warning.
    const qint64 atestado = lida1_.toLongLong(&ok);
    if (!ok)
      throw ESqlValor(QStringLiteral("Atestado não identificado"));
    const QString numero = SqlNumero(atestado);
    ClientDataSet *t = dm->cdsTempo1;
    Abre(t, QStringLiteral("SELECT * FROM VAZORO.TBVOK_OCORRENCIAS WHERE ID_ATESTADO=") + numero);
    // Whether the certificate already has an occurrence row decides between appending to it and
    // inserting a new one.
    const bool existe = !t->IsEmpty();
    LimpaClientDataSet(t);
    DataHoraServidor = dm->RetornaDataServidor();
    if (!DataHoraServidor.isValid())
      throw ESqlValor(QStringLiteral("Data do servidor não lida"));
    const QString nota = NotaDeOcorrencia(DataHoraServidor, e.usuarioLogin, e.script, e.alteracoes);
    // For an existing row, the new text is concatenated to OBS_OCORRENCIA; otherwise a row is
    // inserted with the date and the user.
    if (existe)
      Executa(QStringLiteral("UPDATE VAZORO.TBVOK_OCORRENCIAS  SET  OBS_OCORRENCIA = OBS_OCORRENCIA || ") +
              QuotedStr(nota) + QStringLiteral(" WHERE ID_ATESTADO=") + numero);
    else
      Executa(QStringLiteral("INSERT INTO VAZORO.TBVOK_OCORRENCIAS ( ID_ATESTADO,OBS_OCORRENCIA,DT_EDICAO,DS_USUARIO  "
                             ") VALUES ( ") +
              numero + u',' + QuotedStr(nota) + u',' + SqlData(DataHoraServidor) + u',' + QuotedStr(e.usuarioLogin) +
              u')');
  } catch (const std::exception &) {
    // Any failure in this block, reading or writing, only adds the warning.
    faltas += kNotaNaoGravada;
  }
  return faltas;
}

// --- the list's popup ----------------------------------------------------------------------

void TfCorrecoesEventuaisTabelasDiversas::AnularaalteracaodestalinhaClick() {
  // Only a marked row can be undone.
  if (cdsModificacao->IsEmpty() ||
      cdsModificacao->FieldByName(QStringLiteral("FL_MODIFICADO"))->AsString() != QStringLiteral("S"))
    return;
  // anulando_ keeps BeforePost from marking the row again; it is reset on both the normal path and
  // the exception path.
  anulando_ = true;
  try {
    // The row is already in Edit when the user was typing, and Post then ends that edit as well.
    if (cdsModificacao->State() == DataSetState::Browse)
      cdsModificacao->Edit();
    cdsModificacao->FieldByName(QStringLiteral("NOVO_VALOR"))->Clear();
    cdsModificacao->FieldByName(QStringLiteral("FL_MODIFICADO"))->setAsString(QStringLiteral("N"));
    cdsModificacao->Post();
  } catch (...) {
    anulando_ = false;
    throw;
  }
  anulando_ = false;
  AtualizaControles();
}

// Takes the ECF serial from the list row of CD_ECF_NUMFAB, matched without regard to case, and
// shows the TBECF row for that serial as text.
void TfCorrecoesEventuaisTabelasDiversas::VisualizardadosdaautorizacaoClick() {
  if (!TabelaEscolhida())
    return;
  const LimpaAoSair fim(stMensagens);
  MostraPesquisando();
  // Read without moving the list's cursor.
  QString serie;
  bool achou = false;
  const int coluna = cdsModificacao->FieldByName(QStringLiteral("NM_COLUNA"))->Index();
  const int original = cdsModificacao->FieldByName(QStringLiteral("VALOR_ORIGINAL"))->Index();
  for (int r = 0; r < cdsModificacao->RecordCount() && !achou; ++r)
    if (cdsModificacao->ValueAt(r, coluna).toString().trimmed().compare(QStringLiteral("CD_ECF_NUMFAB"),
                                                                        Qt::CaseInsensitive) == 0) {
      serie = cdsModificacao->ValueAt(r, original).toString();
      achou = true;
    }
  if (!achou) {
    dlg().ShowMessage(QStringLiteral("Campo Nr. de Série não encontrado!"));
    return;
  }
  ClientDataSet *t = dm->cdsTempo4;
  Abre(t, QStringLiteral("SELECT * FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO=") + QuotedStr(serie));
  if (t->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Dados não encontrados para esta tabela!"));
    return;
  }
  t->First();
  QString texto = RegistroComoTexto(t);
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  MostraMensagem(stMensagens, QString());
  MostraTexto(texto, false, this);
}

// --- delete and the serial replacement ----------------------------------------------------

void TfCorrecoesEventuaisTabelasDiversas::btExcluirClick() {
  // Only the row a search showed, by its key as read.
  if (linhasDaUltima_ != 1 || linha_.isEmpty() || !lida1_.isValid()) {
    dlg().ShowMessage(
        QStringLiteral("Não é possível excluir este registro devido a retorno de mais de um registro na consulta!"));
    return;
  }
  const LimpaAoSair fim(stMensagens);
  QString pergunta;
  // For TBECF, counts the certificates issued for its serial, so that the question warns about
  // them.
  if (TabelaAtual == QStringLiteral("TBECF")) {
    MostraMensagem(stMensagens, QStringLiteral("Validando operação. Aguarde..."));
    ClientDataSet *t = dm->cdsTempo1;
    Abre(t, QStringLiteral("SELECT count(*) as \"QUANTIDADE\" FROM VAZORO.TBVOK_INTERVENCOES WHERE CD_ECF_NUMFAB=") +
                QuotedStr(linha_.value(QStringLiteral("NR_SERIE_EQUIPAMENTO")).toString().trimmed()));
    const qint64 n = t->FieldByName(QStringLiteral("QUANTIDADE"))->AsInteger();
    LimpaClientDataSet(t);
    pergunta = n > 0 ? QStringLiteral("Existe(m) ") + QString::number(n) +
                           QStringLiteral(" atestado já emitidos para este ECF!") + QStringLiteral("\n\n") +
                           QStringLiteral("Deseja excluir este registro mesmo assim?")
                     : QStringLiteral("Confirma exclusão deste registro na TBECF?");
  } else {
    // A TBVOK_SUBST_MFD row that refers to a certificate, with ID_ATESTADO above 0, is refused
    // here.
    if (TabelaAtual == QStringLiteral("TBVOK_SUBST_MFD")) {
      const qint64 atestado = linha_.value(QStringLiteral("ID_ATESTADO")).toLongLong();
      if (atestado > 0) {
        dlg().ShowMessage(QStringLiteral("Registro não pode ser excluído por conter uma referência ao atestado ") +
                          QString::number(atestado));
        return;
      }
    }
    pergunta = QStringLiteral("Confirma exclusão deste registro da tabela ") + TabelaAtual + u'?';
  }
  if (!Pergunta(pergunta, this))
    return;
  // The clause is rebuilt from the key as read, through SqlValor, so the delete hits the row shown
  // even if the boxes changed since; it also replaces ClausulaWhereAtual.
  ClausulaWhereAtual =
      PreparaClausulaWhere(modelo_, SqlValor(lida1_), chave2_.coluna.isEmpty() ? QString() : SqlValor(lida2_));
  MostraMensagem(stMensagens,
                 QStringLiteral("Excluindo atual na tabela ") + TabelaAtual + QStringLiteral(". Aguarde..."));
  try {
    Executa(QStringLiteral("DELETE FROM VAZORO.") + TabelaAtual + u' ' + ClausulaWhereAtual);
  } catch (const std::exception &) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar excluir este registro!"));
    return;
  }
  MostraMensagem(stMensagens, QString());
  dlg().ShowMessage(QStringLiteral("Registro excluído com sucesso!"));
  btAjuda->setVisible(TabelasEditaveis().contains(TabelaAtual));
  // Emptying the list also forgets the deleted row's values and key.
  EsvaziaLista();
}

// Replaces the serial in every TBVOK_ARQ_MF row that holds the serial typed in the first key box,
// the box text rather than the key as read. It needs a non-empty list, a new serial that differs
// from the old one, and a confirmation.
void TfCorrecoesEventuaisTabelasDiversas::AlteraroNrSeriedoECFClick() {
  const QString velho = edChave1->text().trimmed();
  if (velho.isEmpty()) {
    dlg().ShowMessage(QStringLiteral("Número velho não informado!"));
    return;
  }
  if (cdsModificacao->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Não há indício de resultados para o número: ") + velho + u'!');
    return;
  }
  QString novo;
  // Cancelling the input box stops here.
  if (!dlg().InputQuery(QStringLiteral("Substituição do número do ECF"), QStringLiteral("Informe número Novo"), novo))
    return;
  // The comparison is exact, with the old serial trimmed and the new one as typed.
  if (novo == velho) {
    dlg().ShowMessage(QStringLiteral("Numero novo: ") + novo + QStringLiteral("\n") +
                      QStringLiteral("é igual a número velho:") + velho);
    return;
  }
  if (!Pergunta(QStringLiteral("Confirma substituição de ") + velho + QStringLiteral(" por ") + novo + u'?', this))
    return;
  const LimpaAoSair fim(stMensagens);
  MostraMensagem(stMensagens, QStringLiteral("Atualizando de ") + velho + QStringLiteral(" para ") + novo +
                                  QStringLiteral(" .Aguarde..."));
  const QString sql = QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF  SET  NR_SERIE_EQUIPAMENTO=") + QuotedStr(novo) +
                      QStringLiteral(" WHERE NR_SERIE_EQUIPAMENTO=") + QuotedStr(velho);
  try {
    Executa(sql);
  } catch (const std::exception &) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Erro ao tentar atualizar este Nr. de ECF!"));
    return;
  }
  // The statement goes into the memo so that GravaLog records it as the script that ran.
  MemoScript->setPlainText(sql);
  const QString faltas = GravaLog();
  MostraMensagem(stMensagens, QString());
  dlg().ShowMessage(QStringLiteral("Nr. de ECF atualizado com sucesso!") + faltas);
  EsvaziaLista();
}

// --- the change log ----------------------------------------------------------------------

void TfCorrecoesEventuaisTabelasDiversas::btVerHistoricoClick() {
  // Shows the whole change log with the caret at the end, where the latest appended entries are.
  QFile f(ArquivoDoLog(PastaAplicativo));
  if (!f.exists()) {
    dlg().ShowMessage(QStringLiteral("Arquivo de log não encontrado!"));
    return;
  }
  const LimpaAoSair fim(stMensagens);
  MostraMensagem(stMensagens, QStringLiteral("Aguarde carga do arquivo..."));
  if (!f.open(QIODevice::ReadOnly)) {
    dlg().ShowMessage(QStringLiteral("Arquivo de log não encontrado!"));
    return;
  }
  // Read as UTF-8, the encoding that GravaEntradaNoLog writes.
  QString texto = QString::fromUtf8(f.readAll());
  // CR LF is turned into plain line breaks for the viewer.
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  MostraMensagem(stMensagens, QString());
  MostraTexto(texto, true, this);
}
