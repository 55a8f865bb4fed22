/*
 * A maximized window runs SQL that is typed into or loaded into its editor against the server, and
 * shows the results in a grid. It also offers a set of one-off tools: sample queries on the VAZORO
 * tables, running a script file line by line, generating a fix script from a query, importing
 * cancellation reasons from a text file, re-sending a fiscal-memory file, and exporting the grid
 * to CSV or Excel. The grid's model is switched between ClientDataSet1 and the data module's
 * scratch datasets. DataSetDoGrid, the exports and AtualizaBotoes therefore act on whichever
 * dataset is shown at that moment. The long tasks pump events between lines and stop when a
 * cancellation is requested.
 */
#include "admin/uTesteConsultas.h"

#include "admin/uArquivoBinario_DBA.h"
#include "admin/uGerente.h"
#include "admin/uTesteConsultasRegras.h"
#include "core/uAplicativo.h"
#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/StatusLine.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

// The constructor sets this pointer. The destructor clears it only while it still points at that
// window.
TfTesteConsultas *fTesteConsultas = nullptr;

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

const QString kContaSqlExecutar = QStringLiteral("sql_executar");
const QString kTituloInterrupcao = QStringLiteral("Interrupção de Tarefa");

// The script run lets the server's connection go and come back this often.
constexpr int kLinhasPorConexao = 15;

// The sky blue of the editor outside the environments that show a banner.
const QColor kAzulCeu(0xA6, 0xCA, 0xF0);

void NaoAbriu(const QString &arquivo) {
  dlg().ShowMessage(QStringLiteral("Não foi possível abrir o arquivo ") + QDir::toNativeSeparators(arquivo));
}

} // namespace

// The check is whether the logged user's access identifier is designated for the "sql_executar"
// account. It decides the Execute button's visibility at each showing, and the handler checks it
// again.
bool TfTesteConsultas::PodeExecutarSQL() {
  return ContaDesignada(kContaSqlExecutar, UsuarioLogado.IdentificadorAcesso.str());
}

TfTesteConsultas::TfTesteConsultas(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fTesteConsultas"));
  fTesteConsultas = this;
  setWindowTitle(QStringLiteral("Teste de consulta interativa via SQL - Fase de desenvolvimento"));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  resize(1200, 700);
  setWindowState(windowState() | Qt::WindowMaximized);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);

  // The banner starts hidden. FormShow shows it, with the main window's text, only while the main
  // window's own banner is visible.
  stAmbiente = AdicionaFaixaDoAmbiente(layout, this, 14);
  QPalette p = stAmbiente->palette();
  p.setColor(QPalette::WindowText, Qt::black);
  stAmbiente->setPalette(p);
  stAmbiente->hide();

  auto *meio = new QHBoxLayout;
  auto *coluna = new QVBoxLayout;
  // Each button is appended to the left column in creation order. Auto-default is off, so a
  // focused button does not become the dialog's default.
  const auto botao = [this, coluna](const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, this);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    coluna->addWidget(b);
    return b;
  };
  btExecutarSQL = botao("btExecutarSQL", QStringLiteral("&Executar"));
  btLimparAspas = botao("btLimparAspas", QStringLiteral("Limpa Aspas SQL"));
  btLimpar = botao("btLimpar", QStringLiteral("&Limpar tudo"));
  btExportaCSV = botao("btExportaCSV", QStringLiteral("Exporta CSV"));
  btExportarExcel = botao("btExportarExcel", QStringLiteral("Exportar E&xcel"));
  btGeraScriptTabela = botao("btGeraScriptTabela", QStringLiteral("Gerar Script - Sobre Tabela"));
  btGeraScriptTexto = botao("btGeraScriptTexto", QStringLiteral("Gera Script - Sobre Texto"));
  btExecutarScriptArquivo = botao("btExecutarScriptArquivo", QStringLiteral("Executar Arquivo-Script"));
  btDataHora = botao("btDataHora", QStringLiteral("Data/Hora"));
  BitBtn1 = botao("BitBtn1", QStringLiteral("Arquivos MF não enviados pelo usuário"));
  btUsuariosECF = botao("btUsuariosECF", QStringLiteral("Contribuintes -> Usuarios ECF"));
  btFechar = botao("btFechar", QStringLiteral("&Fechar"));

  gbTabelas = new QGroupBox(QStringLiteral("Amostra Tabelas  (10 linhas):"), this);
  gbTabelas->setObjectName(QStringLiteral("gbTabelas"));
  auto *gl = new QVBoxLayout(gbTabelas);
  lbTabelas = new QListWidget(gbTabelas);
  lbTabelas->setObjectName(QStringLiteral("lbTabelas"));
  gl->addWidget(lbTabelas);
  coluna->addWidget(gbTabelas, 1);
  auto *esquerda = new QWidget(this);
  esquerda->setLayout(coluna);
  esquerda->setFixedWidth(300);
  meio->addWidget(esquerda);

  auto *direita = new QVBoxLayout;
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::Monospace);
  courier.setPointSize(10);
  Memo1->setFont(courier);
  Memo1->setAutoFillBackground(true);
  direita->addWidget(Memo1);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  direita->addWidget(DBGrid1, 1);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  direita->addWidget(StatusBar1);
  meio->addLayout(direita, 1);
  layout->addLayout(meio, 1);

  StaticText1 = new StatusLine(this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setBackground(QColor(255, 255, 0));
  layout->addWidget(StaticText1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);

  ClientDataSet1 = new ClientDataSet(this, QStringLiteral("ClientDataSet1"));
  // Without a data module the dataset gets no remote server.
  if (dm)
    ClientDataSet1->setRemoteServer(dm->spc());
  ClientDataSet1->ProviderName = QStringLiteral("dspConsulta");
  DataSource1 = new DataSetModel(ClientDataSet1, this);
  DataSource1->setObjectName(QStringLiteral("DataSource1"));
  DataSource1->setReadOnly(true);
  DataSource1->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);

  // The shared grid tools, three of them.
  OpcoesMenuDaGrade opcoes;
  opcoes.exibirComoTexto = &TfConsultas::ExibeRegistroEmOutroFormato;
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);
  ClassificaGradeSomenteLeitura(PopupGrade, DBGrid1);
  // The other actions of the shared menu stay attached but hidden. Only sorting, counting and the
  // text view remain.
  for (QAction *a : PopupGrade.menu->actions())
    a->setVisible(a == PopupGrade.Classificar || a == PopupGrade.Contar || a == PopupGrade.ExibirComoTexto);
  PopupGrade.ExibirComoTexto->setText(QStringLiteral("Exibir em  formato texto"));

  connect(lbTabelas, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { lbTabelasClick(i); });
  connect(btUsuariosECF, &QPushButton::clicked, this, [this] { btUsuariosECFClick(); });
  connect(btDataHora, &QPushButton::clicked, this, [this] { btDataHoraClick(); });
  connect(btLimparAspas, &QPushButton::clicked, this, [this] { btLimparAspasClick(); });
  connect(btLimpar, &QPushButton::clicked, this, [this] { btLimparClick(); });
  connect(btExecutarSQL, &QPushButton::clicked, this, [this] { btExecutarSQLClick(); });
  connect(btExecutarScriptArquivo, &QPushButton::clicked, this, [this] { btExecutarScriptArquivoClick(); });
  connect(btGeraScriptTabela, &QPushButton::clicked, this, [this] { btGeraScriptTabelaClick(); });
  connect(btGeraScriptTexto, &QPushButton::clicked, this, [this] { btGeraScriptTextoClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(btExportaCSV, &QPushButton::clicked, this, [this] { btExportaCSVClick(); });
  connect(btExportarExcel, &QPushButton::clicked, this, [this] { btExportarExcelClick(); });
  connect(btFechar, &QPushButton::clicked, this, &QDialog::accept);

  // The button states follow the editor and whichever dataset the grid shows.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { AtualizaBotoes(); });
  connect(DataSource1, &QAbstractItemModel::modelReset, this, [this] { AtualizaBotoes(); });
  connect(DataSource1, &QAbstractItemModel::rowsInserted, this, [this] { AtualizaBotoes(); });
  connect(DataSource1, &QAbstractItemModel::rowsRemoved, this, [this] { AtualizaBotoes(); });
  // With an empty editor and no open dataset, the first call leaves Execute, the clearing buttons
  // and both exports disabled.
  AtualizaBotoes();
}

TfTesteConsultas::~TfTesteConsultas() {
  // The children die after this body: no button state for a half-gone window.
  disconnect(DataSource1, nullptr, this, nullptr);
  disconnect(Memo1, nullptr, this, nullptr);
  // A later window may have replaced the pointer, and its value must not be cleared here.
  if (fTesteConsultas == this)
    fTesteConsultas = nullptr;
}

void TfTesteConsultas::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // FormShow runs on every show, including the spontaneous ones, so the banner, the editor colour
  // and the permission are refreshed each time.
  FormShow();
}

void TfTesteConsultas::resizeEvent(QResizeEvent *e) {
  QDialog::resizeEvent(e);
  // The editor keeps a third of the window's height. A 900-pixel window gives a 300-pixel editor,
  // and the grid takes the rest.
  Memo1->setFixedHeight(height() / 3);
}

ClientDataSet *TfTesteConsultas::DataSetDoGrid() const { return DataSource1->dataSet(); }

QString TfTesteConsultas::PastaDeScripts() const { return PastaAplicativo + QStringLiteral("Scripts/"); }

// An empty file name means the user cancelled, and the method returns false quietly. An unopenable
// file shows a message. Only on success are the decoded lines placed in *linhas and shown in the
// editor joined by newlines, so the user sees what will run.
bool TfTesteConsultas::CarregaArquivo(const QString &titulo, QString *arquivo, QStringList *linhas) {
  *arquivo = dlg().OpenFileName(titulo, PastaAplicativo, QString());
  if (arquivo->isEmpty())
    return false;
  QFile f(*arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    NaoAbriu(*arquivo);
    return false;
  }
  *linhas = LinhasDoTexto(TextoDeArquivoDePessoas(f.readAll()));
  Memo1->setPlainText(linhas->join(u'\n'));
  return true;
}

void TfTesteConsultas::FormShow() {
  // When the banner is shown, the editor takes the button colour. Otherwise it is sky blue. The
  // text is black in both cases.
  const bool banner = fPrincipal && fPrincipal->stAmbiente && !fPrincipal->stAmbiente->isHidden();
  stAmbiente->setText(banner ? fPrincipal->stAmbiente->text() : QString());
  stAmbiente->setVisible(banner);
  QPalette p = Memo1->palette();
  p.setColor(QPalette::Base, banner ? QApplication::palette().color(QPalette::Button) : kAzulCeu);
  p.setColor(QPalette::Text, Qt::black);
  Memo1->setPalette(p);
  Memo1->setFixedHeight(height() / 3);

  btExecutarSQL->setVisible(PodeExecutarSQL());

  // The owner's tables are fetched only while the list is empty, so later showings reuse it. On a
  // failure the scratch dataset is closed and the wait message is cleared before the exception
  // goes on.
  if (lbTabelas->count() == 0 && dm) {
    MostraMensagem(StaticText1, QStringLiteral("Aguarde..."));
    ClientDataSet *g = dm->cdsGenerico;
    LimpaClientDataSet(g);
    g->CommandText = QStringLiteral("SELECT * FROM ALL_ALL_TABLES WHERE OWNER='VAZORO' order by TABLE_NAME");
    try {
      withConnection(dm->spc(), [g] { g->Open(); });
      Field *nome = g->FieldByName(QStringLiteral("TABLE_NAME"));
      for (g->First(); !g->Eof(); g->Next())
        lbTabelas->addItem(nome->AsString());
      g->Close();
    } catch (...) {
      g->Close();
      MostraMensagem(StaticText1, QString());
      throw;
    }
    MostraMensagem(StaticText1, QString());
  }
  AtualizaBotoes();
}

// Execute needs text and no run in progress. The clearing buttons need text. The exports need an
// open dataset with at least one row.
void TfTesteConsultas::AtualizaBotoes() {
  const bool texto = !Memo1->toPlainText().isEmpty();
  btExecutarSQL->setEnabled(texto && !ocupado_);
  btLimpar->setEnabled(texto);
  btLimparAspas->setEnabled(texto);
  ClientDataSet *ds = DataSetDoGrid();
  const bool linhas = ds && ds->Active() && ds->RecordCount() > 0;
  btExportaCSV->setEnabled(linhas);
  btExportarExcel->setEnabled(linhas);
}

// --- editor helpers ----------------------------------------------------------------

void TfTesteConsultas::lbTabelasClick(QListWidgetItem *item) {
  if (!item)
    return;
  // The sample is capped at ten rows with Oracle's rownum.
  Memo1->setPlainText(QStringLiteral("select * from VAZORO.") + item->text() + QStringLiteral("\nwhere rownum <= 10"));
}

void TfTesteConsultas::btUsuariosECFClick() {
  Memo1->setPlainText(QStringLiteral("select *  from VAZORO.VWCONTRIBUINTES where rownum <= 10"));
}

void TfTesteConsultas::btDataHoraClick() {
  Memo1->setPlainText(QStringLiteral("SELECT TO_CHAR(SYSDATE, 'DD.MM.YYYY HH:MI:SS') AS \"DataHora\" FROM DUAL"));
}

void TfTesteConsultas::btLimparAspasClick() {
  // SQL pasted from program source: the string delimiters and concatenations go.
  QString t = Memo1->toPlainText();
  // Every quote and plus sign is removed. For example, 'select a ' + 'from t' becomes select a
  // from t.
  t.remove(u'\'').remove(u'+');
  Memo1->setPlainText(t);
}

void TfTesteConsultas::btLimparClick() { Memo1->clear(); }

// --- the editor's statement ----------------------------------------------------------

void TfTesteConsultas::btExecutarSQLClick() {
  // The handler checks the permission again instead of relying on the hidden button.
  if (!PodeExecutarSQL())
    return;
  // The grid switches back to ClientDataSet1 before anything runs, even if a script tool had shown
  // a scratch dataset.
  DataSource1->setDataSet(ClientDataSet1);
  // Fim runs on every exit of the inner block: empty text, missing WHERE, success or failure. It
  // reports the status, closes the connection, clears the busy flag and refreshes the buttons.
  struct Fim {
    TfTesteConsultas *f;
    bool comFoco;
    bool falhou = false;
    ~Fim() {
      // A statement that failed did not conclude.
      MostraMensagem(f->StaticText1, falhou ? QStringLiteral("Não concluído") : QStringLiteral("Concluído"));
      if (dm)
        dm->spc()->Close();
      f->ocupado_ = false;
      f->AtualizaBotoes();
      // Disabled, the button handed its focus on: it takes it back, so that
      // an error names the control that ran the statement.
      if (comFoco && f->btExecutarSQL->isEnabled())
        f->btExecutarSQL->setFocus();
    }
  };
  // Focus is read before the button is disabled, because disabling it moves the focus away.
  const bool comFoco = btExecutarSQL->hasFocus();
  // ocupado_ keeps Execute disabled while model resets during the run call AtualizaBotoes.
  ocupado_ = true;
  btExecutarSQL->setEnabled(false);
  const QString sql = Memo1->toPlainText();
  std::exception_ptr falha;
  {
    Fim fim{this, comFoco};
    // A text of spaces only enables the button but is refused here.
    if (sql.trimmed().isEmpty()) {
      dlg().ShowMessage(QStringLiteral("Náo há sentença SQL a executar!"));
      return;
    }
    const TipoDaSentenca tipo = ClassificaSentenca(sql);
    // WHERE as a keyword: inside a text or a comment it limits nothing.
    if (tipo.exigeWhere() && !tipo.temWhere) {
      dlg().ShowMessage(QStringLiteral("Este comando requer uma cláusula condicional <WHERE>"));
      return;
    }
    try {
      // The connection is opened explicitly, and Fim closes it on every path.
      dm->spc()->Open();
      MostraMensagem(StaticText1, QStringLiteral("Executando consulta/atualização!. Aguarde..."));
      LimpaClientDataSet(ClientDataSet1);
      ClientDataSet1->CommandText = sql;
      // A query opens into the grid. Any other statement runs only after a Yes to a warning that
      // names its command word. A No runs nothing and still reports "Concluído".
      if (tipo.consulta) {
        ClientDataSet1->Open();
      } else if (dlg().MessageBox(QStringLiteral("Esta sentença SQL contém um comando ") + tipo.palavra +
                                      QStringLiteral("\nCertifique-se desse procedimento sob o risco de executar\n"
                                                     "uma modificação indevida no banco de dados.\n\n"
                                                     "Deseja prosseguir mesmo assim?"),
                                  QStringLiteral("Atenção"), mbYes | mbNo, MsgIcon::Warning, mbNo, this) == mrYes) {
        ClientDataSet1->Execute();
      }
    } catch (...) {
      // The exception is stored so that the block, and with it Fim, finishes before the error is
      // told.
      falha = std::current_exception();
      fim.falhou = true;
    }
  }
  // The failure is told once the window is settled, with the server's own
  // message when the server refused the statement.
  if (falha)
    TrataExcecoesDoServidor(falha);
}

// --- a script file -------------------------------------------------------------------

void TfTesteConsultas::btExecutarScriptArquivoClick() {
  QString arquivo;
  QStringList linhas;
  if (!CarregaArquivo(QStringLiteral("Executar Arquivo-Script"), &arquivo, &linhas))
    return;
  if (dlg().MessageBox(QStringLiteral("Confirma execução dos scripts listados acima?"),
                       QStringLiteral("Execução de Scripts"), mbYes | mbNo, MsgIcon::Question, 0, this) != mrYes)
    return;

  // The error file is appended to, not replaced, so lines refused in earlier runs remain in it.
  const QString nomeErros = PastaAplicativo + QStringLiteral("Erros_Execucao_de_Script.txt");
  QFile erros(nomeErros);
  if (!erros.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
    NaoAbriu(nomeErros);
    return;
  }
  ServerConnection *conexao = dm->spc();
  auto fecha = ScopedConnection::closingOnly(*conexao);
  conexao->Open();
  // The range is 0 to n-1, so the last line fills the bar. For an empty file, max keeps the range
  // at 0..0 instead of a negative maximum.
  ProgressBar1->setRange(0, std::max(0, int(linhas.size()) - 1));
  ProgressBar1->setValue(0);
  StatusBar1->showMessage(QStringLiteral("Total de linhas do script ") + QString::number(linhas.size()));

  // Rows the statements changed, and the statements that changed none (a
  // fix script run twice changes nothing the second time).
  qint64 atualizadas = 0;
  int semEfeito = 0;
  int semSalto = 0;
  const KeyState::Job teclas(this);
  for (int i = 0; i < linhas.size(); ++i) {
    // Events are pumped before each line, so the window repaints and a cancellation request can be
    // seen. Breaking out skips the rest but still closes the connection and reports the totals.
    QCoreApplication::processEvents();
    if (CancelamentoPedido(kTituloInterrupcao, this))
      break;
    ProgressBar1->setValue(i);
    const QString &linha = linhas[i];
    const LinhaDoScript tipo = ClassificaLinhaDoScript(linha);
    // Lines classified SemWhere are skipped entirely. They are not run, not written to the error
    // file and not counted for reconnection.
    if (tipo == LinhaDoScript::SemWhere)
      continue;
    if (tipo == LinhaDoScript::Executa) {
      ClientDataSet1->CommandText = linha;
      try {
        // Execute returns the number of rows the statement changed.
        const qint64 linhasAlteradas = ClientDataSet1->Execute();
        atualizadas += linhasAlteradas;
        if (linhasAlteradas == 0)
          ++semEfeito;
      } catch (const std::exception &) {
        logDropped("linha de script recusada pelo servidor");
        // A refused line goes to the error file and the loop goes on with the next one.
        erros.write(linha.toUtf8() + '\n');
      }
      ClientDataSet1->Close();
    }
    // The server's connection is let go now and again on long scripts.
    if (++semSalto % kLinhasPorConexao == 0) {
      QCoreApplication::processEvents();
      conexao->Close();
      QThread::msleep(100);
      conexao->Open();
    }
  }
  conexao->Close();
  erros.close();
  QString fim = QStringLiteral("Concluído! ") + QString::number(atualizadas) +
                QStringLiteral(" linhas atualizadas para o arquivo ") + QDir::toNativeSeparators(arquivo);
  // With three statements that changed nothing, the text reads "3 comandos executados não
  // alteraram nenhuma linha".
  if (semEfeito == 1)
    fim += QStringLiteral("\n\n1 comando executado não alterou nenhuma linha.");
  else if (semEfeito > 1)
    fim += QStringLiteral("\n\n") + QString::number(semEfeito) +
           QStringLiteral(" comandos executados não alteraram nenhuma linha.");
  dlg().ShowMessage(fim);
}

// --- the re-registration fix script --------------------------------------------------

void TfTesteConsultas::btGeraScriptTabelaClick() {
  const QString nome = PastaDeScripts() + QStringLiteral("Update_PENDENTE_TABECF.txt");
  QDir().mkpath(PastaDeScripts());
  // QSaveFile writes to a temporary file and replaces the target only on commit. An early return
  // or an exception leaves any previous script untouched.
  QSaveFile saida(nome);
  if (!saida.open(QIODevice::WriteOnly | QIODevice::Text)) {
    NaoAbriu(nome);
    return;
  }
  ClientDataSet *t1 = dm->cdsTempo1;
  // The scratch dataset is closed and the hourglass gone however it ends.
  struct Fim {
    ClientDataSet *t1;
    bool ampulheta = true;
    void tiraAmpulheta() {
      // std::exchange restores the cursor only once, whether tiraAmpulheta runs early or from the
      // destructor.
      if (std::exchange(ampulheta, false))
        QApplication::restoreOverrideCursor();
    }
    ~Fim() {
      t1->Close();
      tiraAmpulheta();
    }
  } fim{t1};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  LimpaClientDataSet(t1);
  // One row per ECF to fix: an ECF with several cessation certificates is
  // paired with its latest one only, so it gives one line of the script.
  t1->CommandText =
      QStringLiteral("SELECT A.*, B.DS_VERSAO_SOFT FROM VAZORO.TBECF A, VAZORO.TBVOK_INTERVENCOES B  WHERE  "
                     "(B.CD_ECF_NUMFAB=A.NR_SERIE_EQUIPAMENTO  AND TRIM(B.CD_EMPRESA_IE)=TRIM(A.CD_IE))  AND "
                     "SUBSTR(B.DS_INTERV_MOTIVO,1,2)='04'  AND A.DS_RECADASTRAMENTO='RECADASTRADO'  AND "
                     "B.ID_ATESTADO=(SELECT MAX(C.ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES C  WHERE  "
                     "C.CD_ECF_NUMFAB=A.NR_SERIE_EQUIPAMENTO  AND TRIM(C.CD_EMPRESA_IE)=TRIM(A.CD_IE)  AND "
                     "SUBSTR(C.DS_INTERV_MOTIVO,1,2)='04') ");
  withConnection(dm->spc(), [t1] { t1->Open(); });
  // The grid shows the rows the script is built from.
  DataSource1->setDataSet(t1);
  Field *ano = t1->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"));
  Field *processamento = t1->FieldByName(QStringLiteral("NR_PROCESSAMENTO"));
  Field *serie = t1->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"));
  // Each row gives one script line, built from the authorization year, the processing number and
  // the equipment serial.
  for (t1->First(); !t1->Eof(); t1->Next())
    saida.write(
        LinhaDeCorrecaoDoRecadastramento(ano->AsInteger(), processamento->AsInteger(), serie->AsString()).toUtf8() +
        '\n');
  // The hourglass goes before any message box, so the box shows a normal cursor.
  fim.tiraAmpulheta();
  // When the commit fails, the user sees the failure instead of "Concluído" and the target stays
  // as it was.
  if (!saida.commit()) {
    dlg().ShowMessage(QStringLiteral("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(nome));
    return;
  }
  dlg().ShowMessage(QStringLiteral("Concluído!"));
}

// --- the cancellation reasons import -------------------------------------------------

void TfTesteConsultas::btGeraScriptTextoClick() {
  QString arquivo;
  QStringList linhas;
  if (!CarregaArquivo(QStringLiteral("Gera Script - Sobre Texto"), &arquivo, &linhas))
    return;
  // The error file is named after the input file, inside the Scripts folder. It is written afresh
  // on each run, and it is committed even after a cancellation.
  const QString nomeErros = PastaDeScripts() + QStringLiteral("Erros_") + QFileInfo(arquivo).fileName();
  QDir().mkpath(PastaDeScripts());
  QSaveFile erros(nomeErros);
  if (!erros.open(QIODevice::WriteOnly | QIODevice::Text)) {
    NaoAbriu(nomeErros);
    return;
  }
  ProgressBar1->setRange(0, std::max(0, int(linhas.size()) - 1));
  ProgressBar1->setValue(0);
  // The grid is given the closed cdsTempo1, so it shows nothing while the inserts run through
  // cdsGenerico.
  dm->cdsTempo1->Close();
  DataSource1->setDataSet(dm->cdsTempo1);

  int importados = 0;
  ClientDataSet *g = dm->cdsGenerico;
  PecasDoMotivo pecas;
  const KeyState::Job teclas(this);
  for (int i = 0; i < linhas.size(); ++i) {
    QCoreApplication::processEvents();
    if (CancelamentoPedido(kTituloInterrupcao, this))
      break;
    ProgressBar1->setValue(i);
    LePecasDoMotivo(linhas[i], pecas);
    // An empty statement means the line could not be turned into an insert, and it is counted as
    // an error line.
    const QString sql = InsertDoMotivo(pecas);
    bool gravou = false;
    if (!sql.isEmpty()) {
      // Closing the dataset and clearing its parameters keeps the previous insert from leaking
      // into the next one.
      g->Close();
      g->clearParams();
      g->CommandText = sql;
      try {
        withConnection(dm->spc(), [g] { g->Execute(); });
        gravou = true;
      } catch (const std::exception &) {
        logDropped("motivo de cancelamento recusado pelo servidor");
      }
    }
    // Each line either counts as imported or is copied to the error file. With ten lines and eight
    // accepted, the result is "Importados 8" and two lines in the error file.
    if (gravou)
      ++importados;
    else
      erros.write(linhas[i].toUtf8() + '\n');
  }
  // Even when the error file cannot be saved, the import count is still shown.
  if (!erros.commit())
    dlg().ShowMessage(QStringLiteral("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(nomeErros));
  dlg().ShowMessage(QStringLiteral("Importados ") + QString::number(importados));
}

// --- a fiscal-memory file the user did not send ---------------------------------------

void TfTesteConsultas::BitBtn1Click() {
  TfArquivoBinario_DBA *envio = fArquivoBinario_DBA;
  // Nothing happens without the send dialog or when it is not accepted. The chosen file is checked
  // only afterwards.
  if (!envio || envio->ShowModal() != QDialog::Accepted)
    return;
  const QString arquivo = envio->OpenDialogBinario.FileName;
  if (!QFileInfo::exists(arquivo)) {
    dlg().ShowMessage(QStringLiteral("Arquivo MF indicado como: \n\n") + arquivo + QStringLiteral("\n\n") +
                      QStringLiteral("não encontrado!"));
    return;
  }
  StatusLine *status = fPrincipal ? fPrincipal->stMensagens : nullptr;
  // However the attempts end, the main window's status line and the return
  // text lose what they set: no stale attempt for the next re-send to show.
  struct Fim {
    StatusLine *status;
    ~Fim() {
      if (status)
        MostraMensagem(status, QString());
      MensagemRetorno.clear();
    }
  };
  std::exception_ptr falha;
  {
    Fim fim{status};
    try {
      // There are up to three attempts. They stop on a write, on a refusal or on a key violation,
      // and any other error retries. If attempts 1 and 2 fail and attempt 3 writes, three lines
      // pile up in MensagemRetorno.
      for (int tentativa = 1; tentativa <= 3; ++tentativa) {
        const QString n = QString::number(tentativa) + QStringLiteral("/3");
        if (status)
          MostraMensagem(status, QStringLiteral("Enviando arquivo da memória fiscal: tentativa ") + n);
        QString erro;
        const ResultadoDoEnvioMF r = envio->GravaArquivoBinario_DBA(envio->EditAtestado->text(),
                                                                    envio->EditNrFabricacaoECF->text(), arquivo, &erro);
        if (r == ResultadoDoEnvioMF::Gravado) {
          MensagemRetorno +=
              QStringLiteral("Envio do arquivo binário da MF - Tentativa ") + n + QStringLiteral(": OK \n");
          break;
        }
        if (r == ResultadoDoEnvioMF::Recusado) {
          // Nothing was written: no "OK" for a row that does not exist.
          MensagemRetorno += QStringLiteral("Envio do arquivo binário da MF - Tentativa ") + n +
                             QStringLiteral(": Não enviado (registro não criado)\n");
          break;
        }
        MensagemRetorno +=
            QStringLiteral("Envio do arquivo binário da MF -  Tentativa ") + n + QStringLiteral(": Erro - ");
        // A key violation fails the same way every time: said once, no retry.
        if (erro.contains(QStringLiteral("ORA-00001"))) {
          MensagemRetorno += dm->TextoDoErroDoServidor(nullptr, erro) + u'\n';
          break;
        }
        MensagemRetorno += u'\n';
      }
      // The status line is cleared before the message box, so it does not keep showing the last
      // attempt behind the box.
      if (status)
        MostraMensagem(status, QString());
      dlg().ShowMessage(MensagemRetorno);
    } catch (...) {
      // The compression, the digest or the row lookup failed: the attempts
      // end here and the error is told once the texts are cleared.
      falha = std::current_exception();
    }
  }
  if (falha)
    handleApplicationException(falha);
}

// --- exports -------------------------------------------------------------------------

void TfTesteConsultas::btExportaCSVClick() {
  // The export acts on whichever dataset the grid shows, and it must be open.
  ClientDataSet *ds = DataSetDoGrid();
  if (!ds || !ds->Active())
    return;
  // The file name is stamped with the server's date and time using the pattern
  // yyyy_MM-dd_hh_mm_ss, so exports made in different seconds do not collide.
  const QString arquivo = PastaAplicativo + QStringLiteral("Consulta_") +
                          dm->RetornaDataServidor().toString(QStringLiteral("yyyy_MM-dd_hh_mm_ss")) +
                          QStringLiteral(".csv");
  // The completion message appears only when the export reports success.
  if (ExportaDataSetParaCSV(ds, arquivo, this, StaticText1, false))
    dlg().ShowMessage(QStringLiteral("CONCLUÍDO PARA ") + QDir::toNativeSeparators(arquivo));
}

void TfTesteConsultas::btExportarExcelClick() {
  ClientDataSet *ds = DataSetDoGrid();
  // Without an open dataset the Excel export does nothing and shows no message.
  if (ds && ds->Active())
    ExportaParaExcel(ds);
}
