#include "admin/uRelatorios.h"

#include "admin/uGerente.h"
#include "admin/uIntervalo_Tempo.h"
#include "admin/uRelatoriosImpressao.h"
#include "admin/uRelatoriosRegras.h"
#include "core/uAplicativo.h"
#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/print/PageCanvas.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSaveFile>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfRelatorios *fRelatorios = nullptr;

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// Results from this many rows on are exported as ";" text: a workbook of
// that size takes too long to open.
constexpr int kLinhasDaPlanilha = 60000;

bool EhUm(const QString &codigo, std::initializer_list<const char *> codigos) {
  for (const char *c : codigos)
    if (codigo == QLatin1String(c))
      return true;
  return false;
}

// Lets the window paint while a long text is written or loaded.
void Pinta() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

TfRelatorios::TfRelatorios(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fRelatorios"));
  fRelatorios = this;
  setWindowTitle(QStringLiteral("VOKe - v") + VersaoDoExecutavel());
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowState(Qt::WindowMaximized);
  resize(1200, 700);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  layout->setMenuBar(MainMenu1);
  QHash<QString, QMenu *> menus;
  for (const DefinicaoDeRelatorio &r : RelatoriosNumerados()) {
    const QString nomeDoMenu = QString::fromUtf8(r.menu);
    QMenu *menu = menus.value(nomeDoMenu);
    if (!menu) {
      menu = MainMenu1->addMenu(nomeDoMenu);
      menus.insert(nomeDoMenu, menu);
    }
    if (*r.submenu) {
      const QString chave = nomeDoMenu + u'|' + QString::fromUtf8(r.submenu);
      QMenu *sub = menus.value(chave);
      if (!sub) {
        sub = menu->addMenu(QString::fromUtf8(r.submenu));
        menus.insert(chave, sub);
      }
      menu = sub;
    }
    const QString legenda = QString::fromUtf8(r.legenda);
    const QString codigo = CodigoDaOpcao(legenda);
    QAction *a = menu->addAction(legenda);
    a->setObjectName(codigo);
    itens_.insert(codigo, a);
    connect(a, &QAction::triggered, this, [this, codigo, legenda] { Relatorio(codigo, legenda); });
  }

  auto *barra = new QToolBar(this);
  barra->setObjectName(QStringLiteral("ToolBar1"));
  btImprimir = AdicionaBotaoDaBarra(barra, QStringLiteral("btImprimir"), QStringLiteral("&Imprimir"));
  btfechar = AdicionaBotaoDaBarra(barra, QStringLiteral("btfechar"), QStringLiteral("&Fechar"));
  btImprimir->setEnabled(false);
  layout->addWidget(barra);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  tsResultado = new QWidget;
  tsResultado->setObjectName(QStringLiteral("tsResultado"));
  auto *l1 = new QVBoxLayout(tsResultado);
  l1->setContentsMargins(0, 0, 0, 0);
  DBGrid1 = new QTableView(tsResultado);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->installEventFilter(this);
  l1->addWidget(DBGrid1);
  PageControl1->addTab(tsResultado, QStringLiteral("&Resultado"));
  tsVisualizacao = new QWidget;
  tsVisualizacao->setObjectName(QStringLiteral("tsVisualizacao"));
  auto *l2 = new QVBoxLayout(tsVisualizacao);
  l2->setContentsMargins(0, 0, 0, 0);
  VisaoTreeView = new QTreeWidget(tsVisualizacao);
  VisaoTreeView->setObjectName(QStringLiteral("VisaoTreeView"));
  VisaoTreeView->setHeaderHidden(true);
  VisaoTreeView->setUniformRowHeights(true);
  VisaoTreeView->setFont(canvasFont(CanvasFont{QStringLiteral("Courier New"), 9}));
  VisaoTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The lines are as wide as their widest column (230 characters): the one
  // column takes that width and the view scrolls sideways, nothing is cut.
  VisaoTreeView->header()->setStretchLastSection(false);
  VisaoTreeView->header()->setSectionResizeMode(0, QHeaderView::Fixed);
  VisaoTreeView->setTextElideMode(Qt::ElideNone);
  VisaoTreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  l2->addWidget(VisaoTreeView);
  PageControl1->addTab(tsVisualizacao, QStringLiteral("&Visualização"));
  layout->addWidget(PageControl1, 1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->hide();
  layout->addWidget(ProgressBar1);

  dsRelatorios = new DataSetModel(nullptr, this);
  dsRelatorios->setObjectName(QStringLiteral("dsRelatorios"));
  dsRelatorios->setReadOnly(true);
  dsRelatorios->attachView(DBGrid1);
  dsRelatorios->setStyleHook(
      [this](const DataSetModel &, int row, const Field &f, CellStyle &st) { pintaCelula(row, f, st); });

  cdsTempo = new ClientDataSet(this, QStringLiteral("cdsTempo"));
  if (dm)
    cdsTempo->setRemoteServer(dm->spc());
  cdsTempo->ProviderName = QStringLiteral("dspConsulta");

  OpcoesMenuDaGrade opcoes;
  opcoes.exibirComoTexto = &TfConsultas::ExibeRegistroEmOutroFormato;
  opcoes.exportar = [this](QTableView *) { ExportarClick(); };
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);
  ClassificaGradeSomenteLeitura(PopupGrade, DBGrid1);
  PopupGrade.ExibirComoTexto->setText(QStringLiteral("Exibir em outro formato"));
  PopupGrade.Exportar->setText(QStringLiteral("Exportar para Excel/Texto"));

  PopupVisao = new QMenu(VisaoTreeView);
  PopupVisao->setObjectName(QStringLiteral("PopupVisao"));
  AgruparTopicos = PopupVisao->addAction(QStringLiteral("Agrupar tópicos"));
  AgruparTopicos->setObjectName(QStringLiteral("Agrupartpicos1"));
  ExpandirTopicos = PopupVisao->addAction(QStringLiteral("Expandir tópicos"));
  ExpandirTopicos->setObjectName(QStringLiteral("Expandirtpicos1"));
  connect(AgruparTopicos, &QAction::triggered, VisaoTreeView, &QTreeWidget::collapseAll);
  connect(ExpandirTopicos, &QAction::triggered, this, [this] { ExpandirTopicosClick(); });
  connect(VisaoTreeView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &p) { PopupVisao->popup(VisaoTreeView->viewport()->mapToGlobal(p)); });

  RvSystem1.settings.setupTitle = QStringLiteral("Opções de Saída");
  RvSystem1.settings.previewTitle = QStringLiteral("Pré-visualização");
  RvSystem1.settings.statusFileText = QStringLiteral("Gerando página %p");
  RvSystem1.settings.statusPrinterText = QStringLiteral("Imprimindo página %p");
  RvSystem1.settings.previewZoom = 1.25;
  RvSystem1.settings.previewMaximized = true;
  RvSystem1.onPrint = [this](PageDocument &doc) { Imprime_VisaoTree(doc); };

  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(btImprimir, &QToolButton::clicked, this, [this] { btImprimirClick(); });
  connect(btfechar, &QToolButton::clicked, this, &QDialog::accept);
  connect(DBGrid1, &QTableView::clicked, this,
          [this](const QModelIndex &i) { DBGrid1CellClick(i.row(), i.column()); });
}

TfRelatorios::~TfRelatorios() {
  if (fRelatorios == this)
    fRelatorios = nullptr;
}

QAction *TfRelatorios::Item(const QString &codigo) const { return itens_.value(codigo); }

void TfRelatorios::Executa(const QString &codigo) {
  if (QAction *a = Item(codigo))
    a->trigger();
}

void TfRelatorios::done(int r) {
  if (!fechado_) {
    fechado_ = true;
    DesfazFiltro(DBGrid1);
    PopupGrade.Filtro->setEnabled(true);
    PopupGrade.DesativarFiltro->setEnabled(false);
    ErroNaPinturaDaGrade = false;
    if (ClientDataSet *ds = dsRelatorios->dataSet())
      ds->Close();
  }
  QDialog::done(r);
}

bool TfRelatorios::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DBGrid1 && RecusaExclusao(event))
    return true;
  return QDialog::eventFilter(watched, event);
}

// --- running a report --------------------------------------------------------------------

bool TfRelatorios::Consulta(ClientDataSet *ds, const QString &sql, const QString &aguarde, const QString &vazio) {
  struct Fim {
    StatusLine *st;
    ~Fim() {
      if (dm)
        dm->spc()->Close();
      MostraMensagem(st, QString());
    }
  };
  {
    Fim fim{stMensagens};
    // The result is read aside: `ds` may be the one the grid shows, and an
    // empty result leaves the grid as it was.
    ClientDataSet resultado;
    resultado.setRemoteServer(ds->RemoteServer());
    resultado.ProviderName = ds->ProviderName;
    resultado.CommandText = sql;
    dm->spc()->Open();
    MostraMensagem(stMensagens, aguarde);
    resultado.Open();
    if (!resultado.IsEmpty()) {
      LimpaClientDataSet(ds);
      ds->CommandText = sql;
      ds->LoadFromPacket(resultado.ToPacket());
      dsRelatorios->setDataSet(ds);
      return true;
    }
  }
  if (!vazio.isEmpty())
    dlg().ShowMessage(vazio);
  return false;
}

bool TfRelatorios::PedeIntervalo(QDate &inicio, QDate &fim) {
  TfIntervalo_Tempo *intervalo = fIntervalo_Tempo;
  std::unique_ptr<TfIntervalo_Tempo> proprio;
  if (!intervalo) {
    proprio = std::make_unique<TfIntervalo_Tempo>(this);
    intervalo = proprio.get();
  }
  if (intervalo->exec() != QDialog::Accepted)
    return false;
  inicio = intervalo->DateTimePicker1->date();
  fim = intervalo->DateTimePicker2->date();
  return true;
}

void TfRelatorios::Relatorio(const QString &codigo, const QString &legenda) {
  DescricaoOpcaoMenu = DescricaoDaOpcao(legenda);
  CodigoOpcaoMenu = codigo;
  // A new result: the pair colours are tried again.
  ErroNaPinturaDaGrade = false;
  const bool cruzamento = EhUm(codigo, {"1.1", "1.2"});
  QDate inicio, fim;
  if (cruzamento && !PedeIntervalo(inicio, fim)) {
    if (dm)
      dm->spc()->Close();
    PageControl1->setCurrentWidget(tsResultado);
    return;
  }
  const bool pergunta = EhUm(codigo, {"2.3", "2.4"});
  if (pergunta && dlg().MessageBox(QStringLiteral("Deseja prosseguir com a execução desta consulta?"),
                                   QStringLiteral("Consulta"), mbYes | mbNo, MsgIcon::Question, mbNo,
                                   this) != mrYes)
    return;
  const bool mapa = EhUm(codigo, {"2.2.1", "2.2.2"});
  const QString anterior = stMensagens->text();
  ClientDataSet *ds = mapa ? dm->cdsTempo3 : dm->cdsTempo1;
  const QString aguarde = mapa       ? QStringLiteral("Identificando datas de envio. Aguarde...")
                          : pergunta ? QStringLiteral("Gerando consulta. Aguarde...")
                                     : QStringLiteral("Gerando relatório. Aguarde...");
  const bool temDados = Consulta(ds, RelatoriosNumeradosSql::Consulta(codigo, inicio, fim), aguarde,
                                 RelatoriosNumeradosSql::MensagemSemDados(codigo, inicio, fim));
  // The map's own dataset reaches the grid only with rows (Consulta): an
  // empty map leaves the previous result where it was.
  if (mapa)
    MostraMensagem(stMensagens, anterior);
  if (temDados && codigo == QLatin1String("1.1"))
    EliminaParesIguais(ds);
  if (temDados && EhUm(codigo, {"1.1", "2.1.2", "2.1.3", "2.1.4", "2.1.5"}))
    RedimensionarColunas(DBGrid1);
  else if (temDados)
    LarguraDasColunasPelosCampos(DBGrid1);
  if (EhUm(codigo, {"1.1", "1.2", "3.1", "3.2"}))
    PageControl1->setCurrentWidget(tsResultado);
}

void TfRelatorios::RedimensionarColunas(QTableView *Grade) {
  ClientDataSet *ds = DataSetDaGrade(Grade);
  if (!ds)
    return;
  MostraMensagem(stMensagens, QStringLiteral("Redimensionando largura das colunas"));
  // Widths in characters; the grid tools widen a column whose title or
  // first values would be cut.
  for (Field *f : ds->Fields()) {
    if (f->FieldName().contains(QLatin1String("EMITENTE"), Qt::CaseInsensitive))
      f->DisplayWidth = 35;
    else if (f->IsTextField())
      f->DisplayWidth =
          qMax(int(f->DisplayName().size()) + 5, int(0.6 * (f->DisplayWidth > 0 ? f->DisplayWidth : f->Size())));
    else if (f->IsNumericField())
      f->DisplayWidth = 6;
  }
  dsRelatorios->refreshColumns();
  LarguraDasColunasPelosCampos(Grade);
  MostraMensagem(stMensagens, QString());
}

void TfRelatorios::pintaCelula(int row, const Field &f, CellStyle &st) const {
  const QVariant valor = dsRelatorios->value(row, f.FieldName());
  const QColor cor = CorDaCelulaDoRelatorio(
      f.FieldName(), f.DisplayName(), valor.isNull() ? QString() : f.TextOf(valor, false),
      [this, row](const QString &campo) {
        ClientDataSet *ds = dsRelatorios->dataSet();
        Field *outro = ds ? ds->FindField(campo) : nullptr;
        if (!outro)
          throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(campo));
        const QVariant v = dsRelatorios->value(row, campo);
        return v.isNull() ? QString() : outro->TextOf(v, false);
      });
  st.background = cor.isValid() ? cor : CorDaGrade(DBGrid1);
  st.foreground = Qt::black;
}

void TfRelatorios::DBGrid1CellClick(int linha, int coluna) {
  ClientDataSet *ds = dsRelatorios->dataSet();
  Field *f = dsRelatorios->fieldAt(coluna);
  if (!ds || !f || f->FieldName() != QLatin1String("Ocorrencia"))
    return;
  if (dsRelatorios->value(linha, f->FieldName()).toString() != QLatin1String("Sim"))
    return;
  const QString atestado = dsRelatorios->value(linha, QStringLiteral("Atestado")).toString();
  ClientDataSet *nota = dm->cdsTempo3;
  QString texto;
  {
    struct Fim {
      StatusLine *st;
      ~Fim() {
        if (dm)
          dm->spc()->Close();
        MostraMensagem(st, QString());
      }
    } fim{stMensagens};
    LimpaClientDataSet(nota);
    nota->CommandText = RelatoriosNumeradosSql::OcorrenciaDoAtestado(atestado);
    MostraMensagem(stMensagens, QStringLiteral("Consultando tabela de ocorrências. Aguarde"));
    dm->spc()->Open();
    nota->Open();
    if (nota->IsEmpty())
      return;
    texto = nota->FieldByName(QStringLiteral("OBS_OCORRENCIA"))->AsString();
  }
  dlg().ShowMessage(QStringLiteral("Descrição da ocorrência: \n\n") + texto);
}

void TfRelatorios::ExportarClick() {
  ClientDataSet *ds = DataSetDaGrade(DBGrid1);
  if (!ds || !ds->Active())
    return;
  try {
    if (ds->RecordCount() < kLinhasDaPlanilha) {
      ExportaParaExcel(ds);
      return;
    }
    const QString pasta = PastaDeConsultasSalvas();
    QDir().mkpath(pasta);
    const QString arquivo = QDir(pasta).filePath(
        QStringLiteral("Consulta_") + Clock::instance().now().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
        QStringLiteral(".csv"));
    ExportaParaArquivoTexto(ds, arquivo);
    dlg().ShowMessage(QStringLiteral("Exportação concluída para o arquivo \n\n") + QDir::toNativeSeparators(arquivo));
  } catch (const ERotinaErro &e) {
    dlg().ShowMessage(e.message());
  }
}

// --- the view tab --------------------------------------------------------------------------

void TfRelatorios::PageControl1Change() {
  ClientDataSet *ds = dsRelatorios->dataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) {
    btImprimir->setEnabled(false);
    return;
  }
  const bool visao = PageControl1->currentWidget() == tsVisualizacao;
  Layout.ArquivoVisao = ArquivoDaVisao(DescricaoOpcaoMenu);
  Layout.LarguraTexto = 230;
  Layout.TamanhoFonte = 6;
  struct Fim {
    TfRelatorios *f;
    ClientDataSet *ds;
    ~Fim() {
      f->cdsTempo->Close();
      ds->First();
      ds->EnableControls();
      MostraMensagem(f->stMensagens, QString());
    }
  } fim{this, ds};
  ds->DisableControls();
  ds->First();
  QStringList linhas;
  if (visao && (VisaoTreeView->topLevelItemCount() == 0 || ds->Filtered())) {
    MostraMensagem(stMensagens, QStringLiteral("Consolidando resultados das consultas. Aguarde..."));
    VisaoTreeView->clear();
    linhas = LinhasDaVisao(CodigoOpcaoMenu, ds, cdsTempo, Pinta);
  }
  // The text file is written whole: the tree and the printing read it back.
  QSaveFile arquivo(Layout.ArquivoVisao);
  bool gravado = arquivo.open(QIODevice::WriteOnly | QIODevice::Text);
  if (gravado) {
    QTextStream saida(&arquivo);
    saida.setEncoding(QStringConverter::Utf8);
    for (const QString &l : linhas)
      saida << l << '\n';
    saida.flush();
    gravado = arquivo.commit();
  }
  if (!gravado) {
    dlg().ShowMessage(QStringLiteral("Não foi possível gravar o arquivo ") +
                      QDir::toNativeSeparators(Layout.ArquivoVisao));
    VisaoTreeView->clear();
  } else {
    QFile lido(Layout.ArquivoVisao);
    QStringList doArquivo;
    if (lido.open(QIODevice::ReadOnly | QIODevice::Text)) {
      QTextStream entrada(&lido);
      entrada.setEncoding(QStringConverter::Utf8);
      while (!entrada.atEnd())
        doArquivo << entrada.readLine();
    }
    CarregaVisao(doArquivo);
  }
  btImprimir->setEnabled(visao && !ds->IsEmpty());
}

void TfRelatorios::CarregaVisao(const QStringList &linhas) {
  VisaoTreeView->clear();
  const QList<int> pais = PaisDasLinhas(linhas);
  QList<QTreeWidgetItem *> itens;
  itens.reserve(linhas.size());
  QList<QTreeWidgetItem *> topo;
  QList<int> profundidade;
  profundidade.reserve(linhas.size());
  const QFontMetrics medida(VisaoTreeView->font());
  int largura = 0;
  for (int i = 0; i < linhas.size(); ++i) {
    QString texto = linhas[i];
    while (texto.startsWith(u'\t'))
      texto.remove(0, 1);
    auto *item = new QTreeWidgetItem(QStringList{texto});
    itens << item;
    profundidade << (pais[i] < 0 ? 0 : profundidade[pais[i]] + 1);
    if (pais[i] < 0)
      topo << item;
    else
      itens[pais[i]]->addChild(item);
    // The decoration of the top level counts as one step of indentation.
    largura = std::max(largura, (profundidade[i] + 1) * VisaoTreeView->indentation() + medida.horizontalAdvance(texto));
    if (i % 5000 == 4999)
      Pinta();
  }
  VisaoTreeView->addTopLevelItems(topo);
  // The item's own margins on both sides of the text.
  const int margens =
      2 * (VisaoTreeView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, VisaoTreeView) + 1);
  VisaoTreeView->header()->resizeSection(0, largura + margens);
}

void TfRelatorios::ExpandirTopicosClick() {
  MostraMensagem(stMensagens, QStringLiteral("Expandindo tópicos. Aguarde..."));
  VisaoTreeView->expandAll();
  MostraMensagem(stMensagens, QString());
}

// --- printing -------------------------------------------------------------------------------

void TfRelatorios::btImprimirClick() {
  if (VisaoTreeView->topLevelItemCount() == 0) {
    dlg().ShowMessage(QStringLiteral("Não há itens na aba de visualização do relatório!"));
    return;
  }
  Layout.PaginaAtual = 0;
  Layout.ImprimirCabecalho = true;
  RvSystem1.orientation = EhUm(CodigoOpcaoMenu, {"1.1", "1.2", "2.1.2", "2.1.5"}) ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait;
  RvSystem1.settings.jobTitle = DescricaoOpcaoMenu;
  RvSystem1.settings.saveFolder = PastaAplicativo;
  RvSystem1.settings.saveName = QFileInfo(Layout.ArquivoVisao).completeBaseName() + QStringLiteral(".pdf");
  RvSystem1.Execute(this);
}

void TfRelatorios::Imprime_VisaoTree(PageDocument &RV) {
  QStringList linhas;
  QFile arquivo(Layout.ArquivoVisao);
  if (arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream entrada(&arquivo);
    entrada.setEncoding(QStringConverter::Utf8);
    while (!entrada.atEnd())
      linhas << entrada.readLine();
  }
  struct Fim {
    StatusLine *st;
    ~Fim() { MostraMensagem(st, QString()); }
  } fim{stMensagens};
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  ImpressaoDosRelatorios::Imprime_VisaoTree(RV, linhas);
}
