#include "services/uValidador.h"

#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uDicaDaGrade.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ModalForm.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "services/VisaoDoArquivo.h"
#include "services/uConfirma_Midia.h"
#include "services/uFormulario.h"
#include "services/uOcorrencias_Validador.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Written to the file label and the third status panel at the end of loading and of a scan. It
// stays in the panel until the tab changes.
const QString kConcluido = QStringLiteral("Concluído");
const QString kAzulClaro = QStringLiteral("#93C9FF"); // RGB 147, 201, 255

void Mensagem(const QString &texto) { Dialogs::instance().ShowMessage(texto); }

// Tool button whose icon comes from the theme, falling back to the style's standard pixmap when
// the theme has none.
QToolButton *Botao(QToolBar *barra, const char *nome, QStyle::StandardPixmap figura, const char *tema,
                   const QString &dica) {
  auto *b = new QToolButton(barra);
  b->setObjectName(QString::fromLatin1(nome));
  b->setIcon(QIcon::fromTheme(QString::fromLatin1(tema), barra->style()->standardIcon(figura)));
  b->setToolTip(dica);
  b->setAutoRaise(true);
  barra->addWidget(b);
  return b;
}

} // namespace

// Builds the window in code: the tool bar with two drop-down menus, the kind choice, four tabs,
// the in-memory findings table and the child dialogs. It then connects the handlers. Tab 3 starts
// hidden, and AtualizaControles sets the first state of every control.
TfValidador::TfValidador(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fValidador"));
  setWindowTitle(QStringLiteral("Envio de dados pelo Fabricante"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  KeyState::install();
  auto *layout = new QVBoxLayout(this);

  // --- tool bar ---
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setIconSize(QSize(28, 28));
  btAbrir = Botao(ToolBar1, "btAbrir", QStyle::SP_DialogOpenButton, "document-open",
                  QStringLiteral("Abrir um arquivo para validação"));
  btValidar = Botao(ToolBar1, "btValidar", QStyle::SP_DialogApplyButton, "dialog-ok-apply",
                    QStringLiteral("Validar o arquivo atual"));
  btLimpar = Botao(ToolBar1, "btLimpar", QStyle::SP_DialogResetButton, "edit-clear",
                   QStringLiteral("Fechar o arquivo atual e habilitar abertura de outro arquivo"));
  btOcorrencias = Botao(ToolBar1, "btOcorrencias", QStyle::SP_FileDialogContentsView, "edit-find",
                        QStringLiteral("Localizar ocorrêncais no texto"));
  btExcel = Botao(ToolBar1, "btExcel", QStyle::SP_DialogSaveButton, "x-office-spreadsheet",
                  QStringLiteral("Exportar resultados da consistência para planilha Excel"));
  btImprimir = Botao(ToolBar1, "btImprimir", QStyle::SP_FileDialogDetailedView, "document-print",
                     QStringLiteral("Impressões diversas -> Clique na seta ao lado"));
  btMidias = Botao(ToolBar1, "btMidias", QStyle::SP_DirOpenIcon, "folder-open",
                   QStringLiteral("Abrir pasta de arquivos fontes  Tipos: S e I"));
  btPesquisa = Botao(ToolBar1, "btPesquisa", QStyle::SP_FileDialogInfoView, "system-search",
                     QStringLiteral("Consulta de dados enviados"));
  btAjuda = Botao(ToolBar1, "btAjuda", QStyle::SP_MessageBoxQuestion, "help-contents", QStringLiteral("Ajuda"));
  btSair = Botao(ToolBar1, "btSair", QStyle::SP_DialogCloseButton, "application-exit",
                 QStringLiteral("Fechar e voltar à janela principal"));

  PopupImprimir = new QMenu(btImprimir);
  PopupImprimir->setObjectName(QStringLiteral("PopupImprimir"));
  ImprimirInconsistencias = PopupImprimir->addAction(QStringLiteral("Imprimir relação de inconsistências"));
  ImprimirTabelaCNIEE = PopupImprimir->addAction(QStringLiteral("&Imprimir tabela CNIEECF"));
  ImprimirNotificacoes = PopupImprimir->addAction(QStringLiteral("Imprimir notificações do envio"));
  btImprimir->setMenu(PopupImprimir);
  // MenuButtonPopup splits the button into a main part and an arrow. The clicked connection made
  // below makes the main part open the menu too.
  btImprimir->setPopupMode(QToolButton::MenuButtonPopup);
  PopupPesquisa = new QMenu(btPesquisa);
  PopupPesquisa->setObjectName(QStringLiteral("PopupPesquisa"));
  PesquisaPorIntervalo = PopupPesquisa->addAction(QStringLiteral("Por um intervalo de datas de no máximo 31 dias"));
  PesquisaPorNumero = PopupPesquisa->addAction(QStringLiteral("Por um número de Fabricação do ECF"));
  PesquisaPorDataDeEnvio = PopupPesquisa->addAction(QStringLiteral("Por uma data específica de envio"));
  btPesquisa->setMenu(PopupPesquisa);
  btPesquisa->setPopupMode(QToolButton::MenuButtonPopup);
  layout->addWidget(ToolBar1);

  // --- kind of file ---
  rgTipoArquivo = new TRadioGroup(QStringLiteral("rgTipoArquivo"), QStringLiteral("Identificação do arquivo:"),
                                  {TipoDoArquivo(kTipoS)->Escolha(), TipoDoArquivo(kTipoI)->Escolha()}, this, 2);
  // Item 0 is kind S and item 1 is kind I, the order rgTipoArquivoClick relies on.
  layout->addWidget(rgTipoArquivo);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);

  // --- tab 0: the header's fields ---
  tsRegistroInicial = new QWidget;
  tsRegistroInicial->setObjectName(QStringLiteral("tsRegistroInicial"));
  auto *l0 = new QVBoxLayout(tsRegistroInicial);
  PageControl2 = new QTabWidget(tsRegistroInicial);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  QFont fonteCampos(QStringLiteral("Courier New"));
  fonteCampos.setStyleHint(QFont::Monospace);
  fonteCampos.setPixelSize(13);
  // The width of one "M" in the monospaced 13-pixel font. A field of n characters gets n such
  // widths plus 14 pixels.
  const int larguraCaractere = QFontMetrics(fonteCampos).horizontalAdvance(QLatin1Char('M'));
  // One page per header record, S1 and I1, with a read-only edit for each layout field.
  // CamposDoCabecalho maps each field name to its edit, and MostraCabecalho fills the edits
  // through it.
  for (const char *tipo : {"S1", "I1"}) {
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsRegistro") + QLatin1String(tipo));
    auto *grade = new QGridLayout(pagina);
    grade->setContentsMargins(8, 24, 8, 8);
    grade->setVerticalSpacing(26);
    grade->setHorizontalSpacing(16);
    // Long fields take a row each; the short ones share the rows between them.
    int linha = 0, coluna = 0;
    for (const CampoDoLeiaute &c : CamposDoTipo(QString::fromLatin1(tipo))) {
      auto *e = new TLabeledEdit(c.Nome(), c.Rotulo(), pagina);
      e->setReadOnly(true);
      e->setFont(fonteCampos);
      // The file's own text in light blue, on a dark ground that keeps it readable.
      e->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: #1F3A5A; }").arg(kAzulClaro));
      // The width is capped at 50 characters, so an 80-character field gets the width of 50.
      e->setFixedWidth(std::min(c.tamanho, 50) * larguraCaractere + 14);
      CamposDoCabecalho.insert(c.Nome(), e);
      // Example: fields of sizes 8, 8, 60 and 4. The two 8s take row 0 at columns 0 and 1. The 60
      // moves down to row 1 and spans six columns. The 4 then starts row 2 at column 0.
      if (c.tamanho >= 50) {
        if (coluna > 0)
          ++linha;
        grade->addWidget(e, linha++, 0, 1, 6, Qt::AlignLeft);
        coluna = 0;
      } else {
        grade->addWidget(e, linha, coluna, Qt::AlignLeft);
        // The label sits above its edit and is often the wider: the column
        // takes it whole, or it would run into the next field's label.
        grade->setColumnMinimumWidth(coluna,
                                     std::max(grade->columnMinimumWidth(coluna), e->EditLabel()->sizeHint().width()));
        ++coluna;
        // Six short fields per row: the seventh wraps to column 0 of the next row.
        if (coluna == 6) {
          ++linha;
          coluna = 0;
        }
      }
    }
    // The row after the last one filled and column 6 take the spare space, so the fields stay
    // packed at the top left.
    grade->setRowStretch(linha + 1, 1);
    grade->setColumnStretch(6, 1);
    (QByteArray(tipo) == "S1" ? tsRegistroS1 : tsRegistroI1) = pagina;
  }
  PageControl2->addTab(tsRegistroS1, QStringLiteral("ECF Senhas Geradas - Registro S1"));
  PageControl2->addTab(tsRegistroI1, QStringLiteral("ECF Lacração inicial - Registro I1"));
  l0->addWidget(PageControl2, 1);
  stNomeArquivo = new QLabel(tsRegistroInicial);
  stNomeArquivo->setObjectName(QStringLiteral("stNomeArquivo"));
  stNomeArquivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l0->addWidget(stNomeArquivo);
  PageControl1->addTab(tsRegistroInicial, QStringLiteral("Dados do registro inicial"));

  // --- tab 1: the file's text ---
  tsArquivoFonte = new QWidget;
  tsArquivoFonte->setObjectName(QStringLiteral("tsArquivoFonte"));
  auto *l1 = new QVBoxLayout(tsArquivoFonte);
  RichEdit1 = new VisaoDoArquivo(tsArquivoFonte);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  // With ActionsContextMenu, a right click in the view shows only the actions added to it, here
  // the search.
  RichEdit1->setContextMenuPolicy(Qt::ActionsContextMenu);
  Pesquisarumexpressoneste1 = new QAction(QStringLiteral("Pesquisar um expressão neste texto"), RichEdit1);
  Pesquisarumexpressoneste1->setObjectName(QStringLiteral("Pesquisarumexpressoneste1"));
  RichEdit1->addAction(Pesquisarumexpressoneste1);
  connect(Pesquisarumexpressoneste1, &QAction::triggered, this, [this] { PesquisarClick(); });
  l1->addWidget(RichEdit1, 1);
  auto *barra = new QWidget(tsArquivoFonte);
  barra->setObjectName(QStringLiteral("StatusBar1"));
  auto *lb = new QHBoxLayout(barra);
  lb->setContentsMargins(0, 0, 0, 0);
  // Panel 0 shows the cursor's line. Panel 2 stretches and carries the tab's text and the scan's
  // progress.
  for (int i = 0; i < 3; ++i) {
    StatusBar1[i] = new QLabel(barra);
    StatusBar1[i]->setObjectName(QStringLiteral("StatusBar1_%1").arg(i));
    StatusBar1[i]->setFrameShape(QFrame::StyledPanel);
    StatusBar1[i]->setFrameShadow(QFrame::Sunken);
    lb->addWidget(StatusBar1[i], i == 2 ? 1 : 0);
  }
  StatusBar1[0]->setMinimumWidth(110);
  StatusBar1[1]->setMinimumWidth(110);
  l1->addWidget(barra);
  PageControl1->addTab(tsArquivoFonte, QStringLiteral("Arquivo-fonte"));

  // --- tab 2: the findings ---
  tsInconsistencias = new QWidget;
  tsInconsistencias->setObjectName(QStringLiteral("tsInconsistencias"));
  auto *l2 = new QVBoxLayout(tsInconsistencias);
  DBGrid1 = new QTableView(tsInconsistencias);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  l2->addWidget(DBGrid1, 1);
  ProgressBar1 = new QProgressBar(tsInconsistencias);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  l2->addWidget(ProgressBar1);
  lbDuploClique = new QLabel(QStringLiteral("Dê um duplo clique na linha para ver detalhes do registro"),
                             tsInconsistencias);
  lbDuploClique->setObjectName(QStringLiteral("lbDuploClique"));
  l2->addWidget(lbDuploClique);
  PageControl1->addTab(tsInconsistencias, QStringLiteral("Inconsistências"));

  // --- tab 3: the notification of the last sending ---
  tsResultadoEnvio = new QWidget;
  tsResultadoEnvio->setObjectName(QStringLiteral("tsResultadoEnvio"));
  auto *l3 = new QVBoxLayout(tsResultadoEnvio);
  RichEdit2 = new QTextEdit(tsResultadoEnvio);
  RichEdit2->setObjectName(QStringLiteral("RichEdit2"));
  RichEdit2->setReadOnly(true);
  RichEdit2->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit2->setFont(fonteCampos);
  l3->addWidget(RichEdit2);
  PageControl1->addTab(tsResultadoEnvio, QStringLiteral("Resultado do envio"));

  // --- the findings table ---
  cdsInconsistencias = new ClientDataSet(this, QStringLiteral("cdsInconsistencias"));
  cdsInconsistencias->setObjectName(QStringLiteral("cdsInconsistencias"));
  cdsInconsistencias->FilterCaseInsensitive = true;
  cdsInconsistencias->LogChanges = false;
  struct Def {
    const char *nome;
    FieldType tipo;
    int tamanho;
    const char *rotulo;
  };
  // Integer fields take size 0. The string sizes bound how much of a finding's content and message
  // the table can hold.
  const Def defs[] = {
      {"TIPO_ERRO", FieldType::String, 5, "Ocorrência"},
      {"TIPO_REGISTRO", FieldType::String, 2, "Registro"},
      {"LINHA", FieldType::Integer, 0, "Linha do Erro"},
      {"POS_INICIAL", FieldType::Integer, 0, "Posição Inicial"},
      {"TAMANHO", FieldType::Integer, 0, "Tamanho"},
      {"CONTEUDO", FieldType::String, kTamanhoConteudo, "Conteúdo"},
      {"MENSAGEM", FieldType::String, kTamanhoMensagem, "Mensagem do erro/aviso"},
  };
  for (const Def &d : defs) {
    FieldDef f;
    f.name = QString::fromLatin1(d.nome);
    f.type = d.tipo;
    f.size = d.tamanho;
    cdsInconsistencias->FieldDefs().append(f);
  }
  // The fields exist only after CreateDataSet, so their display labels can be set only from here
  // on.
  cdsInconsistencias->CreateDataSet();
  for (const Def &d : defs)
    cdsInconsistencias->FieldByName(QString::fromLatin1(d.nome))->DisplayLabel = QString::fromUtf8(d.rotulo);
  dsInconsistencias = new DataSetModel(cdsInconsistencias, this);
  dsInconsistencias->setReadOnly(true);
  // Every cell is black on the window colour. Only the TIPO_ERRO column changes: red for an "Erro"
  // row, light blue for an "Aviso" row.
  dsInconsistencias->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &s) {
    s.foreground = Qt::black;
    s.background = QApplication::palette().color(QPalette::Window);
    if (f.FieldName() == QLatin1String("TIPO_ERRO")) {
      const QString tipo = m.value(row, QStringLiteral("TIPO_ERRO")).toString();
      if (tipo == QLatin1String("Erro"))
        s.background = QColor(255, 0, 0);
      else if (tipo == QLatin1String("Aviso"))
        s.background = QColor(166, 202, 240);
    }
  });
  dsInconsistencias->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);
  // A long message is read whole in the tip of its cell.
  TextoInteiroNaDica(DBGrid1);

  PopupGrade = new QMenu(DBGrid1);
  PopupGrade->setObjectName(QStringLiteral("PopupGrade"));
  ClassificarColuna = PopupGrade->addAction(QStringLiteral("Classificar a coluna selecionada"));
  QuantidadeDeRegistros = PopupGrade->addAction(QStringLiteral("Identificar quantidade de registros"));
  Filtrar = PopupGrade->addAction(QStringLiteral("Filtrar"));
  DesfazerFiltro = PopupGrade->addAction(QStringLiteral("Desfazer filtro"));
  DesfazerFiltro->setEnabled(false);
  ImprimirAsInconsistencias = PopupGrade->addAction(QStringLiteral("&Imprimir as inconsistências"));
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &p) { PopupGrade->popup(DBGrid1->viewport()->mapToGlobal(p)); });
  connect(ClassificarColuna, &QAction::triggered, this, [this] {
    // Read-only but for the length of the sort.
    dsInconsistencias->setReadOnly(false);
    ClassificaColuna(DBGrid1, -1, false);
    dsInconsistencias->setReadOnly(true);
  });
  connect(QuantidadeDeRegistros, &QAction::triggered, this, [this] { ContaRegistros(cdsInconsistencias); });
  connect(Filtrar, &QAction::triggered, this, [this] {
    // The two entries swap only once a filter has actually taken hold, so Filtrar stays usable
    // after a cancelled or failed filter.
    if (FiltraPelaCelula(DBGrid1) && cdsInconsistencias->Filtered()) {
      Filtrar->setEnabled(false);
      DesfazerFiltro->setEnabled(true);
    }
  });
  connect(DesfazerFiltro, &QAction::triggered, this, [this] {
    DesfazFiltro(DBGrid1);
    Filtrar->setEnabled(true);
    DesfazerFiltro->setEnabled(false);
  });

  // --- the registration acts ---
  cdsTabCNIEE = new ClientDataSet(this, QStringLiteral("cdsTabCNIEE"));
  cdsTabCNIEE->setObjectName(QStringLiteral("cdsTabCNIEE"));
  cdsTabCNIEE->ProviderName = QStringLiteral("dspConsulta");
  // Without a data module the data sets are built with no server. With one, the acts' connection
  // is opened just before each open and closed right after it.
  if (dm) {
    cdsTabCNIEE->setRemoteServer(dm->spc());
    cdsTabCNIEE->BeforeOpen = [](ClientDataSet &) { dm->spc()->Open(); };
    cdsTabCNIEE->AfterOpen = [](ClientDataSet &) { dm->spc()->Close(); };
  }

  cdsExecutaSQL = new ClientDataSet(this, QStringLiteral("cdsExecutaSQL"));
  cdsExecutaSQL->setObjectName(QStringLiteral("cdsExecutaSQL"));
  cdsExecutaSQL->ProviderName = QStringLiteral("dspConsulta");
  if (dm)
    cdsExecutaSQL->setRemoteServer(dm->spc());

  // Built once and owned by this window, then fitted to the screen's resolution. Each use only
  // runs exec on them again.
  fConfirma_Midia = new TfConfirma_Midia(this);
  AjustaFormularioResolucao(fConfirma_Midia);
  fFormulario = new TfFormulario(this);
  AjustaFormularioResolucao(fFormulario);
  fOcorrencias_Validador = new TfOcorrencias_Validador(this);
  AjustaFormularioResolucao(fOcorrencias_Validador);

  // --- handlers ---
  connect(rgTipoArquivo, &TRadioGroup::itemIndexChanged, this, [this] { rgTipoArquivoClick(); });
  connect(btAbrir, &QToolButton::clicked, this, [this] { btAbrirClick(); });
  connect(btValidar, &QToolButton::clicked, this, [this] { btValidarClick(); });
  connect(btLimpar, &QToolButton::clicked, this, [this] { btLimparClick(); });
  connect(btExcel, &QToolButton::clicked, this, [this] { btExcelClick(); });
  connect(btAjuda, &QToolButton::clicked, this, [this] { btAjudaClick(); });
  connect(btMidias, &QToolButton::clicked, this, [this] { btMidiasClick(); });
  connect(btSair, &QToolButton::clicked, this, [this] { close(); });
  connect(btOcorrencias, &QToolButton::clicked, this, [this] { btOcorrenciasClick(); });
  connect(ImprimirInconsistencias, &QAction::triggered, this, [this] { ImprimirInconsistenciasClick(); });
  connect(ImprimirAsInconsistencias, &QAction::triggered, this, [this] { ImprimirInconsistenciasClick(); });
  connect(ImprimirTabelaCNIEE, &QAction::triggered, this, [this] { ImprimirTabelaCNIEEClick(); });
  connect(ImprimirNotificacoes, &QAction::triggered, this, [this] { ImprimirNotificacoesClick(); });
  connect(PesquisaPorIntervalo, &QAction::triggered, this, [this] { PesquisaPorIntervaloClick(); });
  connect(PesquisaPorNumero, &QAction::triggered, this, [this] { PesquisaPorNumeroClick(); });
  connect(PesquisaPorDataDeEnvio, &QAction::triggered, this, [this] { PesquisaPorDataDeEnvioClick(); });
  // Clicking the main part of either split button opens its menu, so neither button has an action
  // of its own.
  connect(btImprimir, &QToolButton::clicked, btImprimir, &QToolButton::showMenu);
  connect(btPesquisa, &QToolButton::clicked, btPesquisa, &QToolButton::showMenu);
  // LINHA in the findings counts from 1 and LinhaAtual from 0. The view scrolls only to a line
  // within it; the viewer opens either way.
  connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
    if (!cdsInconsistencias->Active() || cdsInconsistencias->IsEmpty())
      return;
    LinhaAtual = int(cdsInconsistencias->FieldByName(QStringLiteral("LINHA"))->AsInteger()) - 1;
    if (LinhaAtual < RichEdit1->QuantidadeDeLinhas())
      RichEdit1->LinhaNoTopo(LinhaAtual);
    AbreVisualizador();
  });
  // The viewer opens on the line under the cursor. An empty view only gets the notice.
  connect(RichEdit1, &VisaoDoArquivo::duploClique, this, [this] {
    if (RichEdit1->Vazia()) {
      Mensagem(QStringLiteral("Não há linhas para exibição"));
      return;
    }
    LinhaAtual = RichEdit1->LinhaDoCursor();
    AbreVisualizador();
  });
  // The cursor's line is shown counting from 1, while the view counts from 0.
  connect(RichEdit1, &VisaoDoArquivo::clicado, this,
          [this] { StatusBar1[0]->setText(QStringLiteral("Lin:") + QString::number(RichEdit1->LinhaDoCursor() + 1)); });
  // The messages of tab 2 answer the user's click on it; a tab the program
  // brings forward (the sending shows its progress there) says nothing.
  connect(PageControl1, &QTabWidget::tabBarClicked, this, [this](int indice) {
    if (PageControl1->widget(indice) == tsInconsistencias)
      MensagensDaAbaDeInconsistencias();
  });
  // currentChanged also fires when AtualizaControles hides a tab. PageControl1Change ignores those
  // calls through ajustandoAbas_.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

  // Tab 3 starts hidden, and opening a new file hides it again.
  PageControl1->setTabVisible(PageControl1->indexOf(tsResultadoEnvio), false);
  AtualizaControles();
}

// The filter installed at each show is removed here too, covering a window destroyed while it is
// shown.
TfValidador::~TfValidador() { qApp->removeEventFilter(this); }

// --- life of the window --------------------------------------------------------------

void TfValidador::Legenda() {
  // The title names the program's version, the logged user's profile and the user's name. It is
  // rewritten at every activation.
  setWindowTitle(VersaoDoExecutavel() + QStringLiteral(": ECF - Informações de Inicializações e Senhas Geradas -> ") +
                 LegendaDoPerfil(UsuarioLogado.CodigoPerfil) + QStringLiteral(" - ") + UsuarioLogado.NomeUsuario.str());
}

void TfValidador::showEvent(QShowEvent *e) {
  // Only a show the program asks for, not one the window system sends on restore, does this. It
  // sizes the window to 80% of the screen, e.g. 1536×864 on 1920×1080, centres it, returns to tab
  // 0, resets the flags and installs the filter.
  if (!e->spontaneous()) {
    if (QScreen *tela = screen()) {
      const QRect r = tela->geometry();
      resize(r.width() * 8 / 10, r.height() * 8 / 10);
      CentraJanela(this);
    }
    PageControl1->setCurrentWidget(tsRegistroInicial);
    deJanelaPropria_ = false;
    Validado = true;
    Legenda();
    qApp->installEventFilter(this);
  }
  QDialog::showEvent(e);
  AtualizaControles();
}

void TfValidador::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  // Only activation changes matter, and only while the window is visible.
  if (e->type() != QEvent::ActivationChange || !isVisible())
    return;
  if (isActiveWindow()) {
    // Back from a window of its own nothing else could have changed the acts
    // (the program waited on that window): they are not asked for again.
    if (std::exchange(deJanelaPropria_, false))
      Legenda();
    else
      FormActivate();
    return;
  }
  // Left for a window shown modally over it, or for another program.
  QWidget *modal = QApplication::activeModalWidget();
  // Set only when a different modal widget took the focus. Losing it to another program clears the
  // flag, so coming back reads the acts again.
  deJanelaPropria_ = modal && modal != this;
}

// Rewrites the title and reads the acts again on activation, unless a scan, a transmission or an
// open connection is under way.
void TfValidador::FormActivate() {
  Legenda();
  // A request under way (the window activated while a sending or a query
  // waits for its answer) keeps the connection: the acts are read another time.
  if (varrendo_ || transmitindo_ || (dm && dm->spc()->Connected()))
    return;
  CarregaAtos();
}

// Reads the acts afresh each time. It empties the set, defines the index IDX1 on CD_CNI, runs the
// query and then applies the index, so AtosDoValidador walks the rows in code order.
void TfValidador::CarregaAtos() {
  WaitCursor ampulheta;
  stNomeArquivo->setText(QStringLiteral("Identificando modelos de ECF. Aguarde..."));
  // The repaint puts the waiting text on screen before the blocking query starts.
  stNomeArquivo->repaint();
  try {
    LimpaClientDataSet(cdsTabCNIEE);
    cdsTabCNIEE->AddIndex(QStringLiteral("IDX1"), QStringLiteral("CD_CNI"));
    cdsTabCNIEE->CommandText = QStringLiteral("SELECT distinct * FROM VAZORO.TBATO_HOMOLOGATORIO");
    cdsTabCNIEE->Open();
    cdsTabCNIEE->setIndexName(QStringLiteral("IDX1"));
  } catch (...) {
    // Closes a connection left open by the failed open. FormActivate skips loading while
    // connected, so without this it would never try again.
    if (dm && dm->spc()->Connected())
      dm->spc()->Close();
    stNomeArquivo->clear();
    // Told in a box over the window: its closing, a return from a window of
    // its own, does not try again (it would loop on a server that is down).
    handleApplicationException(std::current_exception());
    return;
  }
  stNomeArquivo->setText(kConcluido);
}

void TfValidador::done(int r) {
  if (varrendo_)
    return; // the scan's loop ends first (Esc)
  // Before the state is cleared, the current tab's index is saved to the settings file under
  // PAGE_CONTROL/Pagina.
  if (ConfigIni)
    ConfigIni->WriteInteger(QStringLiteral("PAGE_CONTROL"), QStringLiteral("Pagina"), PageControl1->currentIndex());
  // Limpa empties the findings and the file. The table is then closed until the next scan builds
  // it up again.
  Limpa();
  cdsInconsistencias->Close();
  qApp->removeEventFilter(this);
  QDialog::done(r);
}

void TfValidador::keyPressEvent(QKeyEvent *e) {
  // Esc does not close the window: it only stops a scan.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Installed on the whole application while the window is shown, so it sees events meant for child
// windows too.
bool TfValidador::eventFilter(QObject *o, QEvent *e) {
  // The notification is read-only: Delete, with or without Ctrl, is refused.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete &&
      (o == RichEdit2 || o == RichEdit2->viewport())) {
    Mensagem(QStringLiteral("Exclusão não permitida com esse recurso!"));
    return true;
  }
  // The controls follow the window's state after every user action.
  switch (e->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::WindowActivate:
      // Turns a burst of events into one queued AtualizaControles. The flag stays set until the
      // queued call runs, so a release and the activation it causes give one update, run after the
      // event has been handled.
      if (!atualizacaoPendente_) {
        atualizacaoPendente_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
              atualizacaoPendente_ = false;
              AtualizaControles();
            },
            Qt::QueuedConnection);
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(o, e);
}

// Sets every control from the window's state: `carregado` when the view has lines, `comLinhas`
// when the findings table is open and holds rows.
void TfValidador::AtualizaControles() {
  // Hiding a tab moves the current one: that is no change the user asked for.
  struct Ajuste {
    bool &f;
    bool antes;
    ~Ajuste() { f = antes; }
  } ajuste{ajustandoAbas_, ajustandoAbas_};
  ajustandoAbas_ = true;
  const bool carregado = !RichEdit1->Vazia();
  const bool comLinhas = cdsInconsistencias->Active() && cdsInconsistencias->RecordCount() > 0;
  PageControl1->setTabVisible(PageControl1->indexOf(tsRegistroInicial), carregado);
  PageControl1->setTabVisible(PageControl1->indexOf(tsArquivoFonte), carregado);
  PageControl1->setTabVisible(PageControl1->indexOf(tsInconsistencias), comLinhas);
  PageControl2->setTabVisible(PageControl2->indexOf(tsRegistroS1), TipoArquivo == kTipoS);
  PageControl2->setTabVisible(PageControl2->indexOf(tsRegistroI1), TipoArquivo == kTipoI);
  // The whole tool bar is disabled during a scan; the scan's own guard turns it back on at the
  // end.
  ToolBar1->setEnabled(!varrendo_);
  btAbrir->setEnabled(!carregado);
  btValidar->setEnabled(carregado);
  btLimpar->setEnabled(carregado);
  btOcorrencias->setEnabled(!ListaDePesquisa.isEmpty());
  Pesquisarumexpressoneste1->setEnabled(carregado);
  // Export is offered only on the findings tab, with rows present, and not while an export is
  // already running.
  btExcel->setEnabled(PageControl1->currentWidget() == tsInconsistencias && comLinhas && !exportando_);
  // Printing is offered only when Tabela_CNIEE.bin is in the program's folder. The CNIEE table
  // entry follows the button.
  btImprimir->setEnabled(QFileInfo::exists(PastaAplicativo + QStringLiteral("Tabela_CNIEE.bin")));
  ImprimirInconsistencias->setEnabled(comLinhas);
  ImprimirAsInconsistencias->setEnabled(comLinhas);
  ImprimirTabelaCNIEE->setEnabled(btImprimir->isEnabled());
  ImprimirNotificacoes->setEnabled(!RichEdit2->document()->isEmpty());
  // The third panel follows the tab when the tab changes; in between it keeps
  // what the scan last wrote there ("Concluído").
  QWidget *atual = PageControl1->currentWidget();
  // abaDoPainel_ remembers the tab that last wrote the panel, so the panel is rewritten once per
  // tab change and not on every update.
  if (varrendo_ || atual == abaDoPainel_)
    return;
  abaDoPainel_ = atual;
  if (atual == tsRegistroInicial)
    StatusBar1[2]->setText(QStringLiteral("Dados do registro inicial"));
  else if (atual == tsArquivoFonte)
    StatusBar1[2]->setText(QStringLiteral("Conteúdo do arquivo-fonte. Dê um duplo clique na linha desejada para ver "
                                          "mais detalhes do registro"));
  else if (atual == tsInconsistencias)
    StatusBar1[2]->setText(QStringLiteral("Inconsistências encontradas no arquivo-fonte"));
}

// Responds only to tab changes made outside AtualizaControles.
void TfValidador::PageControl1Change() {
  if (!ajustandoAbas_)
    AtualizaControles();
}

// Checked in order: no file, then a file not yet scanned, then a scan without findings. The first
// that applies gives the only message, and none is shown during a scan.
void TfValidador::MensagensDaAbaDeInconsistencias() {
  if (!varrendo_) {
    if (RichEdit1->Vazia())
      Mensagem(QStringLiteral("Arquivo ainda não está disponível para consistência!"));
    else if (!Validado)
      Mensagem(QStringLiteral("Consistência ainda não foi efetuada para o arquivo atualmente selecionado!"));
    else if (cdsInconsistencias->RecordCount() == 0)
      Mensagem(QStringLiteral("Arquivo atual sem ocorrências de erros ou avisos"));
  }
}

// Builds the hit list and the underline marks together. There is one list entry per hit, so a line
// with two hits appears twice. The list is framed by a start entry numbered 1 and an end entry
// numbered one past the last line.
void TfValidador::PesquisaNoArquivo(const QString &texto) {
  ListaDePesquisa.clear();
  QVector<VisaoDoArquivo::Marca> marcas;
  // The next search starts after the whole hit, so hits do not overlap: "aa" in "aaaa" is found at
  // 0 and 2. The max keeps the step at least 1.
  const qsizetype passo = std::max<qsizetype>(1, texto.size());
  // The list opens and closes as the shared text search's does.
  ListaDePesquisa << AlinhaDireita(QStringLiteral("1"), 10) + QStringLiteral("   Início do texto");
  // An empty text skips the loop and leaves only the start and end entries.
  for (int i = 0; !texto.isEmpty() && i < Linhas.Quantidade(); ++i) {
    const QString linha = TextoParaExibicao(Linhas.Linha(i));
    for (qsizetype p = linha.indexOf(texto, 0, Qt::CaseInsensitive); p >= 0;
         p = linha.indexOf(texto, p + passo, Qt::CaseInsensitive)) {
      marcas.push_back({i, int(p), int(texto.size())});
      // The hit under its line's number in the file (from 1), the number
      // a click takes back to the view.
      ListaDePesquisa << AlinhaDireita(QString::number(i + 1), 10) + QStringLiteral("   ") + linha.trimmed();
    }
  }
  ListaDePesquisa << AlinhaDireita(QString::number(Linhas.Quantidade() + 1), 10) + QStringLiteral("   Final do texto");
  RichEdit1->DefineMarcas(marcas);
}

void TfValidador::PesquisarClick() {
  if (RichEdit1->Vazia())
    return;
  // The last searched text is offered again as the default, and kept only when the user confirms.
  QString texto = TextoPesquisadoNoValidador;
  if (!Dialogs::instance().InputQuery(QStringLiteral("Pesquisa:"), QStringLiteral("Informe texto a pesquisar: "), texto))
    return;
  TextoPesquisadoNoValidador = texto;
  {
    WaitCursor ampulheta;
    PesquisaNoArquivo(texto);
  }
  // The list of hits opens right after the search.
  btOcorrenciasClick();
}

void TfValidador::btOcorrenciasClick() {
  PageControl1->setCurrentWidget(tsArquivoFonte);
  fOcorrencias_Validador->ListBox1->clear();
  fOcorrencias_Validador->ListBox1->addItems(ListaDePesquisa);
  // The controls are updated whether or not an entry was chosen. The chosen number comes back in
  // LinhaEscolhidaNoValidador.
  const bool escolhida = fOcorrencias_Validador->exec() == QDialog::Accepted;
  AtualizaControles();
  if (!escolhida)
    return;
  // The chosen line's first hit underlined, the line at the top; the start
  // and end of the text only move the view.
  const int indice = LinhaEscolhidaNoValidador - 1;
  const int entrada = fOcorrencias_Validador->EntradaEscolhida;
  // Entry 0 is the start and the last entry is the end, so only entries between them underline.
  // With 3 hits the list has 5 entries, and entries 1 to 3 underline.
  if (entrada > 0 && entrada < int(ListaDePesquisa.size()) - 1)
    for (const VisaoDoArquivo::Marca &m : RichEdit1->Marcas())
      if (m.linha == indice) {
        RichEdit1->Sublinha(m);
        break;
      }
  // The end entry's number, one past the file, lands on the last line.
  RichEdit1->LinhaNoTopo(std::min(indice, Linhas.Quantidade() - 1));
}

// The first two characters of the line name its record kind. A line shorter than two characters,
// or a kind with no layout fields, is refused before the form opens.
void TfValidador::AbreVisualizador() {
  const QByteArrayView linha = Linhas.Linha(LinhaAtual);
  const QString tipo = TextoParaExibicao(linha.first(std::min<qsizetype>(2, linha.size())));
  if (tipo.size() != 2 || CamposDoTipo(tipo).isEmpty()) {
    Mensagem(QStringLiteral("Tipo ") + tipo + QStringLiteral(" inválido para este arquivo"));
    return;
  }
  fFormulario->exec();
}

// --- kind, opening, clearing ------------------------------------------------------------

void TfValidador::rgTipoArquivoClick() {
  // -1 arrives when the program clears the choice after a scan, an unrecognised file or a refused
  // sender.
  const int item = rgTipoArquivo->ItemIndex();
  if (item < 0)
    return; // the choice cleared: the kind stays
  TipoArquivo = item == 0 ? kTipoS : kTipoI;
  // The kind's folder and its sources folder are derived from the program's folder; mkpath creates
  // any that are missing.
  PastaTipo = PastaAplicativo + Tipo()->Pasta();
  PastaFontes = PastaTipo + QLatin1Char('/') + QLatin1String(kArquivosFontes);
  QDir().mkpath(PastaFontes);
  // Changing the kind drops the open file, the findings and the header fields.
  Limpa();
  btAbrir->setEnabled(true);
  AtualizaControles();
}

// Drops the filter before emptying the table, so the next file's findings are not hidden by it.
// Validado is set so that tab 2's "not yet scanned" message waits for the next opened file.
void TfValidador::Limpa() {
  if (cdsInconsistencias->Active()) {
    DesfazFiltro(DBGrid1);
    Filtrar->setEnabled(true);
    DesfazerFiltro->setEnabled(false);
    cdsInconsistencias->EmptyDataSet();
  }
  RichEdit1->Limpa();
  Linhas.Limpa();
  ListaDePesquisa.clear();
  for (TLabeledEdit *e : std::as_const(CamposDoCabecalho))
    e->clear();
  Validado = true;
}

void TfValidador::btLimparClick() {
  Limpa();
  AtualizaControles();
}

void TfValidador::btAbrirClick() {
  // The guard's destructor updates the controls on every exit, including the early returns.
  struct Fim {
    TfValidador *f;
    ~Fim() { f->AtualizaControles(); }
  } fim{this};
  if (!Tipo()) {
    Mensagem(QStringLiteral("Tipo de arquivo não selecionado!"));
    return;
  }
  // The findings are emptied before the dialog, so even a cancelled opening clears them.
  if (cdsInconsistencias->Active())
    cdsInconsistencias->EmptyDataSet();
  // The start folder is the last one used, as kept in the settings, or otherwise the kind's
  // folder.
  QString inicial = ConfigIni ? ConfigIni->ReadString(QStringLiteral("ULTIMO_PATH"), QStringLiteral("Path")) : QString();
  if (inicial.isEmpty())
    inicial = PastaTipo;
  const QString arquivo =
      Dialogs::instance().OpenFileName(QString(), inicial, QStringLiteral("Arquivos txt (*.txt)|*.txt"));
  if (arquivo.isEmpty())
    return;
  const QString anterior = NomeArquivo;
  NomeArquivo = arquivo;
  // The folder is saved before the checks, so a refused file's folder is still offered next time.
  if (ConfigIni)
    ConfigIni->WriteString(QStringLiteral("ULTIMO_PATH"), QStringLiteral("Path"),
                           QDir::toNativeSeparators(QFileInfo(arquivo).absolutePath()));
  // Matched anywhere in the upper-cased path, not only at its end.
  if (!arquivo.toUpper().contains(QStringLiteral(".TXT"))) {
    Mensagem(QStringLiteral("Arquivo de  origem  dos dados\ndeve ser do tipo texto (.txt)!"));
    return;
  }
  QFile f(arquivo);
  QByteArray bytes;
  // The comma expression reads the bytes only after a successful open, then tests the read's error
  // status.
  if (!f.open(QIODevice::ReadOnly) || (bytes = f.readAll(), f.error() != QFileDevice::NoError)) {
    // Nothing changes: the window stays as it was.
    Mensagem(QStringLiteral("Não foi possível ler o arquivo ") + QDir::toNativeSeparators(arquivo) +
             QStringLiteral(":\n") + f.errorString());
    NomeArquivo = anterior;
    return;
  }
  f.close();
  // Tab 3 is hidden for the new file.
  PageControl1->setTabVisible(PageControl1->indexOf(tsResultadoEnvio), false);
  Linhas.Indexa(bytes);
  bytes.clear();
  RichEdit1->DefineLinhas(&Linhas);
  // Validado stays false until a scan ends, which is what tab 2's messages report.
  Validado = false;
  // On a refused first line the view and lines are emptied, and the guard then enables the open
  // button again. NomeArquivo keeps the refused name.
  const QString erro = VerificaPrimeiraLinha(*Tipo(), Linhas.Linha(0));
  if (!erro.isEmpty()) {
    Mensagem(erro);
    RichEdit1->Limpa();
    Linhas.Limpa();
    return;
  }
  MostraCabecalho();
  AtualizaControles();
  PageControl1->setCurrentWidget(tsRegistroInicial);
  stNomeArquivo->setText(NomeArquivo);
}

// Fills the edits of the kind's header record from the first line's columns. A field with no edit
// is skipped.
void TfValidador::MostraCabecalho() {
  const QByteArrayView primeira = Linhas.Linha(0);
  for (const CampoDoLeiaute &c : CamposDoTipo(Tipo()->Cabecalho()))
    if (TLabeledEdit *e = CamposDoCabecalho.value(c.Nome()))
      e->setText(TextoParaExibicao(CampoDaLinha(primeira, c.coluna, c.tamanho)));
}

// --- validation -----------------------------------------------------------------------------

bool TfValidador::RemetenteConfere() {
  if (!Tipo())
    return false;
  // The identifier shown by the login form when that form and its label exist; otherwise the
  // logged user's access identifier.
  const QString identificador = fLogin && fLogin->labIdentificador ? fLogin->labIdentificador->text()
                                                                   : UsuarioLogado.IdentificadorAcesso.str();
  const QString erro = VerificaRemetente(*Tipo(), Linhas.Linha(0), identificador);
  if (erro.isEmpty())
    return true;
  Mensagem(erro);
  // Only the choice in the radio group is cleared; TipoArquivo keeps its value.
  rgTipoArquivo->setItemIndex(-1);
  return false;
}

void TfValidador::btValidarClick() {
  struct Fim {
    TfValidador *f;
    ~Fim() { f->AtualizaControles(); }
  } fim{this};
  if (!Tipo() || Linhas.Vazio())
    return;
  // The sender is checked before every scan, a restart with the choice
  // cleared included.
  if (!RemetenteConfere())
    return;
  Mensagem(QStringLiteral("Atenção!\n\nEsta rotina de validação e transmissão de dados\nconsidera apenas os registros "
                          "indicando QZ como\nunidade da federação"));
  // Results of an earlier scan are cleared before the new scan fills them again.
  NotaSemMovimento.clear();
  CodigosDeModelo.clear();
  Varre();
}

// Maps ChaveDoCodigo of each CD_CNI to the act's type, number format and code as stored. A closed
// table gives an empty map, and the scan runs without acts.
AtosPorCodigo TfValidador::AtosDoValidador() const {
  AtosPorCodigo atos;
  if (!cdsTabCNIEE->Active())
    return atos;
  Field *cni = cdsTabCNIEE->FieldByName(QStringLiteral("CD_CNI"));
  Field *tipo = cdsTabCNIEE->FieldByName(QStringLiteral("TP_ATO_HOMOLOGATORIO"));
  Field *formato = cdsTabCNIEE->FieldByName(QStringLiteral("CD_FORMATO_NUM_FABRICACAO"));
  const int n = cdsTabCNIEE->RecordCount();
  for (int r = 0; r < n; ++r) {
    const QString codigo = cdsTabCNIEE->ValueAt(r, cni->Index()).toString();
    const QString chave = ChaveDoCodigo(codigo);
    // The first act of a code in the index's order, as a search by key finds it.
    if (!atos.contains(chave))
      atos.insert(chave, {cdsTabCNIEE->ValueAt(r, tipo->Index()).toString(),
                          cdsTabCNIEE->ValueAt(r, formato->Index()).toString(), codigo});
  }
  return atos;
}

void TfValidador::RegistraOcorrencia(const Ocorrencia &o) {
  cdsInconsistencias->Append();
  cdsInconsistencias->FieldByName(QStringLiteral("TIPO_ERRO"))->setAsString(o.tipoErro);
  cdsInconsistencias->FieldByName(QStringLiteral("TIPO_REGISTRO"))->setAsString(o.tipoRegistro);
  cdsInconsistencias->FieldByName(QStringLiteral("LINHA"))->setAsInteger(o.linha);
  cdsInconsistencias->FieldByName(QStringLiteral("POS_INICIAL"))->setAsInteger(o.posInicial);
  cdsInconsistencias->FieldByName(QStringLiteral("TAMANHO"))->setAsInteger(o.tamanho);
  cdsInconsistencias->FieldByName(QStringLiteral("CONTEUDO"))->setAsString(o.conteudo);
  cdsInconsistencias->FieldByName(QStringLiteral("MENSAGEM"))->setAsString(o.mensagem);
  cdsInconsistencias->Post();
}

void TfValidador::Varre() {
  const TipoDeArquivo &tipo = *Tipo();
  if (!EstruturaReconhecida(tipo, Linhas.Linha(0))) {
    Mensagem(QStringLiteral("Arquivo objeto da validação, não\nreconhecido para este validador!"));
    rgTipoArquivo->setItemIndex(-1);
    StatusBar1[2]->setText(kConcluido);
    return;
  }
  // Acts that are not loaded yet are read now. If that fails the scan still goes on, with an empty
  // map.
  if (!cdsTabCNIEE->Active())
    CarregaAtos();
  // The header's month and year are judged by the server's clock.
  const QDateTime agora = dm ? dm->RetornaDataServidor() : QDateTime();
  // Without a data module, or with no valid answer from the server, the scan does not start.
  if (!agora.isValid())
    return;
  DataHoraServidor = agora;
  const AtosPorCodigo atos = AtosDoValidador();

  cdsInconsistencias->EmptyDataSet();
  ResultadoDaVarredura r;
  {
    // The destructor clears varrendo_ and enables the tool bar on any exit, including a cancel.
    struct Estado {
      TfValidador *f;
      ~Estado() {
        f->varrendo_ = false;
        f->ToolBar1->setEnabled(true);
      }
    } estado{this};
    varrendo_ = true;
    const KeyState::Job teclas(this);
    WaitCursor ampulheta;
    ToolBar1->setEnabled(false);
    StatusBar1[2]->setText(QStringLiteral("Validando o arquivo <") + NomeArquivo);
    // The maximum is at least 1, so an empty file still gives a valid bar.
    ProgressBar1->setRange(0, std::max(1, Linhas.Quantidade()));
    ProgressBar1->setValue(0);

    EntradaDaVarredura entrada;
    entrada.tipo = &tipo;
    entrada.bytes = Linhas.Bytes();
    entrada.atos = &atos;
    entrada.hoje = agora.date();
    QElapsedTimer relogio;
    relogio.start();
    // Starting at -1000 makes the first callback update at once.
    qint64 ultimaVez = -1000;
    r = VarreArquivo(entrada, [&](int indice, qsizetype) {
      // The view follows the line and the window's events run, at most every 50 ms.
      if (relogio.elapsed() - ultimaVez >= 50) {
        ultimaVez = relogio.elapsed();
        RichEdit1->SelecionaInicioDaLinha(indice);
        ProgressBar1->setValue(indice);
        QCoreApplication::processEvents();
      }
      // Esc (0x1B) is read from the key state, because keyPressEvent only swallows it. Returning
      // false asks VarreArquivo to stop.
      if (TeclaPressionada(0x1B)) {
        Mensagem(QStringLiteral("Tarefa cancelada pelo usuário!"));
        return false;
      }
      return true;
    });
    RichEdit1->SelecionaInicioDaLinha(std::max(0, r.linhasVarridas - 1));
    ProgressBar1->setValue(r.linhasVarridas);
  }
  // Called after the guard's scope, so the scan state is cleared before the dialogs below open.
  Conclui(r);
}

void TfValidador::Conclui(const ResultadoDaVarredura &r) {
  const TipoDeArquivo &tipo = *Tipo();
  // Controls are disabled while the rows are appended and enabled again before moving to the first
  // row.
  cdsInconsistencias->DisableControls();
  for (const Ocorrencia &o : r.ocorrencias)
    RegistraOcorrencia(o);
  cdsInconsistencias->EnableControls();
  cdsInconsistencias->First();
  Validado = true;
  CodigosDeModelo = r.codigosDeModelo;
  AtualizaControles();

  if (r.erros + r.avisos > 0) {
    Mensagem(QStringLiteral("V a l i d a ç ã o   C O N C L U Í D A\nTotal de linhas do arquivo: ") +
             QString::number(r.linhas) + QStringLiteral("\n\nTotal de destinatários QZ: ") +
             QString::number(r.destinatariosQZ) + QStringLiteral("\n\nTotal de erros: ") + QString::number(r.erros) +
             QStringLiteral("\nTotal de avisos: ") + QString::number(r.avisos) + QStringLiteral("\n\n") +
             QString::fromUtf8(tipo.notaDosAvisos) +
             QStringLiteral("\n\nClique em OK para visualizar a tabela de inconsistências"));
    PageControl1->setCurrentWidget(tsInconsistencias);
    if (tipo.numero == kTipoI)
      ClassificaColuna(DBGrid1, dsInconsistencias->columnOf(QStringLiteral("LINHA")), true);
  }
  // Sending is offered only when there are no errors; warnings alone still allow it. With no QZ
  // recipients, the note marks the file as having no movement.
  if (r.erros == 0) {
    NotaSemMovimento = r.destinatariosQZ == 0 ? QStringLiteral("\n*** Sem movimento ***\n\n") : QString();
    fConfirma_Midia->Prepara(r.linhas, r.destinatariosQZ, NotaSemMovimento);
    // Read before exec: Prepara decides whether OK is available, and the cancel message depends on
    // it.
    const bool comEnvio = fConfirma_Midia->btOK->isEnabled();
    // On top of the window however the window manager stacked the scan's repaints.
    QTimer::singleShot(0, fConfirma_Midia, [d = fConfirma_Midia] {
      d->raise();
      d->activateWindow();
    });
    if (fConfirma_Midia->exec() == QDialog::Accepted)
      Mensagem(TransmiteDados(TipoArquivo) ? QStringLiteral("Operação concluída!")
                                           : QStringLiteral("Transmissão dos dados à QAL/QZ não realizada"));
    else
      Mensagem(comEnvio ? QStringLiteral("Operação cancelada pelo usuário!")
                        : QStringLiteral("Transmissão não justificada.\nArquivo sem movimento!"));
  }
  // Whatever the outcome, the kind choice is cleared and the panel shows Concluído.
  rgTipoArquivo->setItemIndex(-1);
  StatusBar1[2]->setText(kConcluido);
  AtualizaControles();
}

// --- export, help, sources ------------------------------------------------------------------

void TfValidador::btExcelClick() {
  // The flag keeps AtualizaControles from enabling the button again while the question or the
  // export is open. The guard clears it on every exit.
  exportando_ = true;
  btExcel->setEnabled(false);
  struct Fim {
    TfValidador *f;
    ~Fim() {
      f->exportando_ = false;
      f->AtualizaControles();
    }
  } fim{this};
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Confirma exportação destas inconsistêncais para uma planilha Excel?"),
          QStringLiteral("Exportação"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  PageControl1->setCurrentWidget(tsInconsistencias);
  ExportaParaExcel(cdsInconsistencias);
}

void TfValidador::btAjudaClick() {
  // The help file is looked for in the program's folder and opened by the system. A missing file
  // only gets the notice.
  const QString arquivo = PastaAplicativo + QStringLiteral("Validadores ECF.hlp");
  if (!QFileInfo::exists(arquivo)) {
    Mensagem(QStringLiteral("Arquivo de HELP não encontrado!"));
    return;
  }
  Shell::instance().open(arquivo);
}

void TfValidador::btMidiasClick() {
  // The button is off while the dialog is open and comes back on once it closes.
  btMidias->setEnabled(false);
  // Only a look at the folder: the files chosen are not acted on.
  Dialogs::instance().OpenFileName(QDir::toNativeSeparators(PastaFontes), PastaFontes,
                                   QStringLiteral("Arquivos fontes |*.txt"));
  btMidias->setEnabled(true);
  AtualizaControles();
}
