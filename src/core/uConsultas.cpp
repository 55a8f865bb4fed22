/*
 * Implements the Consultas dialog, a read-only grid over a ClientDataSet that MostraConsulta hands
 * in, with tools that depend on which fields the result has. FormShow inspects the dataset's
 * fields and command text to pick the users' table, which it stores in the file-wide
 * UsuarioSelecionado, and to decide whether the name search, the initial-password buttons and the
 * term button are shown. FormClose is reached through done and closes the dataset once. Cell
 * colours come from pintaCelula through the model's style hook. The password tools update the
 * selected row's table through dm's temporary datasets and then reopen the result, and
 * RvTermoPrint lays out the responsibility term for preview and print.
 */
#include "core/uConsultas.h"
#include "core/uPerfis.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/print/PageCanvas.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/ModalForm.h"
#include "platform/ui/StatusLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

// The form slot that MostraConsulta passes to ShowModalForm.
TfConsultas *fConsultas = nullptr;
// Set by FormShow from the dataset's command text and read by the password and term tools; because
// it is file-wide, it describes whichever result was shown last.
TabelaDeUsuarios UsuarioSelecionado;
// Optional replacement for the default record view; when it is unset, ExibeRegistroEmOutroFormato
// shows the current record as text in a message box.
std::function<void(QTableView *)> TfConsultas::ExibirEmOutroFormato;

void TfConsultas::ExibeRegistroEmOutroFormato(QTableView *grade) {
  if (ExibirEmOutroFormato)
    ExibirEmOutroFormato(grade);
  else
    Dialogs::instance().ShowMessage(RegistroComoTexto(DataSetDaGrade(grade)));
}
// Called by DBGrid1DblClick with dm->cdsTempo4 holding the certificate that was found; when it is
// unset, a found certificate is not shown.
std::function<void(ClientDataSet *)> TfConsultas::ExibeAtestado;

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

const QString kGerada = QStringLiteral("Gerada");
const QString kIniciada = QStringLiteral("Iniciada");
const QString kIndefinida = QStringLiteral("Indefinida");

// Yes/No question with No as the default button; it returns true only when the user chooses Yes.
bool pergunta(const QString &texto, const QString &titulo) {
  return dlg().MessageBox(texto, titulo, mbYes | mbNo, MsgIcon::Question, mbNo) == mrYes;
}

} // namespace

// ===========================================================================
// Unit routines

TabelaDeUsuarios SelecionaTabelaDeUsuarios(const QString &comandoSql) {
  // The order matters: a technicians' list joins the companies' table, and
  // one table's name contains another's.
  static const CodigoDePerfil ordem[] = {perfilTecnico,       perfilInterventora,     perfilFabricanteLacre,
                                         perfilFabricanteECF, perfilDesenvolvedorPAF, perfilQAL};
  // The first profile in the order whose table name appears anywhere in the statement, ignoring
  // case, wins; when none appears, a default-constructed TabelaDeUsuarios is returned.
  for (CodigoDePerfil c : ordem)
    if (const Perfil *p = PerfilDoCodigo(c); comandoSql.contains(p->tabela, Qt::CaseInsensitive))
      return {p->tabela, p->colunaNome, p->descricaoTabela, p->codigo};
  return {};
}

// An initial password stays valid three months from the server time of its generation, e.g. one
// generated on the 15th of a month at 10:00 is valid until the 15th three months later at 10:00.
QDateTime ValidadeDaSenhaInicial(const QDateTime &geracao) { return geracao.addMonths(3); }

// ===========================================================================
// The form

TfConsultas::TfConsultas(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fConsultas"));
  setWindowTitle(QStringLiteral("Consultas"));
  // The colour palette is built on first use, and later forms find CorCinzaClaro already valid.
  if (!CorCinzaClaro.isValid())
    DefinePaletaDeCores();

  auto *layout = new QVBoxLayout(this);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto *botoes = new QHBoxLayout(Panel1);
  botoes->setContentsMargins(2, 2, 2, 2);
  // Creates a captioned button in the top panel; autoDefault is off, so Enter does not press a
  // button merely because it has focus.
  auto botao = [&](const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, Panel1);
    b->setObjectName(QString::fromLatin1(nome));
    // At least the usual width; a longer caption widens its button.
    b->setMinimumWidth(130);
    b->setAutoDefault(false);
    botoes->addWidget(b);
    return b;
  };
  btGerarSenhaInicial = botao("btGerarSenhaInicial", QStringLiteral("Gerar Senha Inicial"));
  btImprimirRecibo = botao("btImprimirRecibo", QStringLiteral("Imprimir Termo/Recibo"));
  btLerSenha = botao("btLerSenha", QStringLiteral("Ler Senha Inicial"));
  btFechar = botao("btFechar", QStringLiteral("&Fechar"));
  botoes->addStretch(1);
  layout->addWidget(Panel1);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows have a fixed height of the font height plus 6 pixels.
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
  DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Lets eventFilter intercept Ctrl+Delete on the grid.
  DBGrid1->installEventFilter(this);
  layout->addWidget(DBGrid1, 1);

  // The model starts without a dataset; setDataSet attaches one before the form is shown.
  dsConsultas = new DataSetModel(nullptr, this);
  dsConsultas->setObjectName(QStringLiteral("dsConsultas"));
  dsConsultas->setReadOnly(true);
  dsConsultas->attachView(DBGrid1);
  // The result read again (a password generated) keeps columns as wide as its fields.
  LarguraDasColunasACadaAbertura(DBGrid1);
  // Every cell's colours are decided by pintaCelula for its row and field.
  dsConsultas->setStyleHook(
      [this](const DataSetModel &, int row, const Field &f, CellStyle &st) { pintaCelula(row, f, st); });

  GroupBox1 = new QGroupBox(QStringLiteral("Localize um nome digitando aqui as iniciais correspondentes: "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *caixa = new QHBoxLayout(GroupBox1);
  mePesquisa = new QLineEdit(GroupBox1);
  mePesquisa->setObjectName(QStringLiteral("mePesquisa"));
  QFont fonte(QStringLiteral("Tahoma"));
  fonte.setPixelSize(16);
  mePesquisa->setFont(fonte);
  QPalette p = mePesquisa->palette();
  p.setColor(QPalette::Base, QColor(192, 192, 192));
  mePesquisa->setPalette(p);
  caixa->addWidget(mePesquisa);
  // Stays hidden until FormShow finds an NM_EMPRESA field, which is the field mePesquisaChange
  // searches.
  GroupBox1->setVisible(false);
  layout->addWidget(GroupBox1);

  stMensagem = new StatusLine(this);
  stMensagem->setObjectName(QStringLiteral("stMensagem"));
  stMensagem->setBackground(QColor(255, 255, 0));
  QFont negrito = stMensagem->font();
  negrito.setBold(true);
  stMensagem->setFont(negrito);
  stMensagem->setVisible(false);
  layout->addWidget(stMensagem);

  OpcoesMenuDaGrade opcoes;
  opcoes.exibirComoTexto = &ExibeRegistroEmOutroFormato;
  opcoes.exportar = [this](QTableView *) { ExportarparaarquivoCSVExcel1Click(); };
  // The grid's context menu offers the record as text through ExibeRegistroEmOutroFormato and CSV
  // export through this form's handler; the returned actions are kept so the filter actions can be
  // hooked below.
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);
  // The viewer paints the filtered grid through its cell colours.
  connect(PopupGrade.Filtro, &QAction::triggered, this, [this] {
    // When the Filtro action is disabled after it fires, the grid is given the light grey; in both
    // cases the repaint lets pintaCelula recolour the cells.
    if (!PopupGrade.Filtro->isEnabled())
      DefineCorDaGrade(DBGrid1, CorCinzaClaro);
    DBGrid1->viewport()->update();
  });
  connect(PopupGrade.DesativarFiltro, &QAction::triggered, this, [this] { DBGrid1->viewport()->update(); });
  // Read-only is switched off only for the length of the sort (the header
  // click sorts the same way).
  ClassificaGradeSomenteLeitura(PopupGrade, DBGrid1);
  Exibirdadoscadastraisdousurio1 = AcrescentaDadosCadastraisDoUsuario(PopupGrade, DBGrid1);

  connect(btGerarSenhaInicial, &QPushButton::clicked, this, &TfConsultas::btGerarSenhaInicialClick);
  connect(btImprimirRecibo, &QPushButton::clicked, this, &TfConsultas::btImprimirReciboClick);
  connect(btLerSenha, &QPushButton::clicked, this, &TfConsultas::btLerSenhaClick);
  // Fechar ends the dialog with result code 8 through done, so FormClose runs first.
  connect(btFechar, &QPushButton::clicked, this, [this] { done(8); });
  connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
  connect(mePesquisa, &QLineEdit::textChanged, this, [this] { mePesquisaChange(); });
  connect(dsConsultas, &DataSetModel::error, this, [](const QString &m) { dlg().ShowMessage(m); });

  // The term's report system: the runner's own titles and texts ("Opções de
  // saída", "Status", "Pré-visualização", "Gerando página %p", "Imprimindo
  // página %p", job "Relatório"), the preview by default, maximised at 125 %,
  // centimetres, portrait.
  RvTermo.onPrint = [this](PageDocument &doc) { RvTermoPrint(doc); };
  resize(900, 600);
}

TfConsultas::~TfConsultas() = default;

// Clears fechado_, so the next FormClose closes this newly attached dataset.
void TfConsultas::setDataSet(ClientDataSet *ds) {
  dsConsultas->setDataSet(ds);
  fechado_ = false;
}

ClientDataSet *TfConsultas::DataSet() const { return dsConsultas->dataSet(); }

// Returns the current record's field as a string, or an empty string when there is no dataset or
// no such field, so callers cannot tell a missing field from an empty one.
QString TfConsultas::texto(const QString &campo) const {
  ClientDataSet *ds = DataSet();
  Field *f = ds ? ds->FindField(campo) : nullptr;
  return f ? f->AsString() : QString();
}

// Meant to be called before the form is shown; FormShow keeps both password buttons hidden while
// semSenhaInicial_ is set.
void TfConsultas::EscondeSenhaInicial() {
  semSenhaInicial_ = true;
  btGerarSenhaInicial->hide();
  btLerSenha->hide();
}

void TfConsultas::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only a show requested by the program runs FormShow, not one coming from the window system.
  if (!e->spontaneous())
    FormShow();
}

void TfConsultas::done(int r) {
  // While a CSV export runs the dialog refuses to close, because the export is reading this
  // dataset.
  if (exportando_)
    return;
  FormClose();
  QDialog::done(r);
}

void TfConsultas::FormShow() {
  ClientDataSet *ds = DataSet();
  auto tem = [ds](const char *campo) { return ds && ds->FindField(QString::fromLatin1(campo)); };
  GroupBox1->setVisible(tem("NM_EMPRESA"));
  // The title names the logged user's profile and user name.
  setWindowTitle(QStringLiteral("VOKe - Consultas -> ") + LegendaDoPerfil(UsuarioLogado.CodigoPerfil) +
                 QStringLiteral(" - ") + UsuarioLogado.NomeUsuario.str());
  MostraMensagem(stMensagem, QString());
  // Chooses the users' table by the statement text; with no dataset the text is empty, so no table
  // matches.
  UsuarioSelecionado = SelecionaTabelaDeUsuarios(ds ? ds->CommandText : QString());
  // Generating needs SN_ACESSO; the term button also needs the logged user to have the QAL
  // profile, and reading the password only needs the tools to be allowed.
  btGerarSenhaInicial->setVisible(!semSenhaInicial_ && tem("SN_ACESSO"));
  btImprimirRecibo->setVisible(tem("SN_ACESSO") && UsuarioLogado.CodigoPerfil == perfilQAL);
  btLerSenha->setVisible(!semSenhaInicial_);
  DefineCorDaGrade(DBGrid1, CorDaJanela());
  LarguraDasColunasPelosCampos(DBGrid1);
  fechado_ = false;
}

void TfConsultas::FormClose() {
  // FormClose runs once per attached dataset, because done can be reached again and the flag
  // prevents a second close.
  if (fechado_)
    return;
  fechado_ = true;
  DesativaFiltroDaGrade(PopupGrade, DBGrid1);
  // Resets the flag so that the next result's filtered cells are painted grey again.
  ErroNaPinturaDaGrade = false;
  if (ClientDataSet *ds = DataSet())
    ds->Close();
}

// ===========================================================================
// Cell colours

void TfConsultas::pintaCelula(int row, const Field &f, CellStyle &st) const {
  // Cells are black on the window colour unless one of the rules below matches.
  st.foreground = Qt::black;
  st.background = CorDaJanela();
  try {
    const QString nome = f.FieldName();
    // This is the value of the row being painted, not of the current record.
    const QString valor = f.TextOf(dsConsultas->value(row, nome), false);
    const QString aparado = valor.trimmed();
    const QString maiusculo = nome.toUpper();
    // Most names are compared case-sensitively, but the RECADASTRAMENTO suffix and the last
    // STATUS_ECF rule use the uppercased name, so a field named status_ecf skips this branch and
    // reaches the later one, which gives only yellow or white.
    if (nome == QLatin1String("Status")) {
      if (valor == QLatin1String("Autorizado"))
        st.background = CorAmarelo;
    } else if (nome == QLatin1String("FL_AUTORIZADO")) {
      if (valor == QLatin1String("S"))
        st.background = CorAmarelo;
    } else if (nome == QLatin1String("Status_ECF")) {
      if (valor == QLatin1String("Pendente") || valor == QLatin1String("Disponivel") ||
          valor == QLatin1String("Exclusivo_Cessacao"))
        st.background = CorAmarelo;
      else if (valor == QLatin1String("Autorizado"))
        st.background = CorCianoClaro;
      else if (valor == QLatin1String("Cancelado"))
        st.background = CorVermelho;
      else if (valor == QLatin1String("Normal"))
        st.background = CorBranca;
    } else if (maiusculo.right(15) == QLatin1String("RECADASTRAMENTO")) {
      // Any field whose name ends in RECADASTRAMENTO, such as DS_RECADASTRAMENTO, is matched on
      // its trimmed value.
      if (aparado == QLatin1String("RECADASTRADO"))
        st.background = CorCianoClaro;
      else if (aparado == QStringLiteral("NÃO RECADASTRADO"))
        st.background = CorAmarelo;
      else if (aparado == QStringLiteral("NÃO EXIGIDO"))
        st.background = CorCinza;
    } else if (nome == QLatin1String("FL_ACESSO_INICIAL")) {
      // The three states here (Indefinida, Iniciada, Gerada) are the same texts the password tools
      // test.
      if (aparado == kIndefinida)
        st.background = CorBranca;
      else if (aparado == kIniciada)
        st.background = CorAmarelo;
      else if (aparado == kGerada)
        st.background = CorAzulClaro;
    } else if (maiusculo == QLatin1String("STATUS_ECF")) {
      st.background = aparado == QLatin1String("Exclusivo_Cessacao") ? CorAmarelo : CorBranca;
    } else if (!ErroNaPinturaDaGrade && f.DataSet() && f.DataSet()->Filtered()) {
      // Any other cell turns light grey while its dataset is filtered, unless an earlier painting
      // error has switched this off until FormClose.
      st.background = CorCinzaClaro;
    }
  } catch (const std::exception &) {
    // An exception leaves this cell in the default colours and turns off the filtered grey for
    // every later cell.
    logDropped("cor da célula da consulta");
    ErroNaPinturaDaGrade = true;
  }
}

bool TfConsultas::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    // Ctrl+Delete, from the keypad or not, is swallowed with a message; other keys, including
    // plain Delete, pass on.
    if (k->key() == Qt::Key_Delete && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
      dlg().ShowMessage(QStringLiteral("Método não permitido para exclusão de registro!"));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ===========================================================================
// Name search and the previous certificate

void TfConsultas::mePesquisaChange() {
  ClientDataSet *ds = DataSet();
  // The search runs only when the box is visible, the dataset is open and the text is not empty,
  // so clearing the box leaves the cursor where it is.
  if (!GroupBox1->isVisibleTo(this) || !ds || !ds->Active() || mePesquisa->text().isEmpty())
    return;
  try {
    // With an index the dataset's own nearest search is used; a database error from it falls
    // through to the linear scan below.
    if (!ds->IndexName().isEmpty() || !ds->IndexFieldNames().isEmpty()) {
      ds->FindNearest({mePesquisa->text()});
      return;
    }
  } catch (const EDatabaseError &) {
    logDropped("índice por nome da consulta");
  }
  // Without an index the list is in the query's order, by name: the nearest
  // name is the first one that is not smaller.
  Field *nome = ds->FindField(QStringLiteral("NM_EMPRESA"));
  if (!nome)
    return;
  const QString procurado = mePesquisa->text();
  const int n = ds->RecordCount();
  // The scan compares case-insensitively: typing 'ab' skips 'Aa Ltda' and stops on 'Abc Ltda', the
  // first name that is not smaller; RecNo is one-based, which is why r + 1 is used.
  for (int r = 0; r < n; ++r) {
    const QString v = nome->TextOf(ds->ValueAt(r, nome->Index()), false);
    if (v.compare(procurado, Qt::CaseInsensitive) >= 0) {
      ds->setRecNo(r + 1);
      return;
    }
  }
  // When the text sorts after every name, the cursor moves to the last record.
  ds->Last();
}

void TfConsultas::DBGrid1DblClick() {
  Field *f = CampoSelecionado(DBGrid1);
  // Only a double click on an ATESTADO_ANTERIOR cell holding digits opens a certificate.
  if (!f || f->FieldName().toUpper() != QLatin1String("ATESTADO_ANTERIOR"))
    return;
  const QString valor = f->AsString().trimmed().toUpper();
  if (valor.isEmpty() || !ContemSomenteDigitos(valor))
    return;
  QString numero;
  try {
    // Only a number reaches the statement ("12-3" passes the digit check).
    numero = SqlNumero(valor);
  } catch (const ESqlValor &) {
    logDropped("número de atestado digitado");
    return;
  }
  const QString anterior = stMensagem->text();
  MostraMensagem(stMensagem, QStringLiteral("Buscando dados. Aguarde..."));
  // Clears the status line on every way out of the method.
  struct Limpa {
    StatusLine *linha;
    ~Limpa() { MostraMensagem(linha, QString()); }
  } limpa{stMensagem};
  // The certificate form file must exist in the application folder before the database is queried.
  if (!QFileInfo::exists(PastaAplicativo + ArqFormularioAtestado)) {
    dlg().ShowMessage(QStringLiteral("Arquivo de formulário não está presente!"));
    return;
  }
  if (!dm)
    return;
  {
    // The connection is scoped to this block, which only reopens the query.
    ScopedConnection conexao(dm->spc());
    dm->cdsTempo4->Close();
    // numero is the SqlNumero form of the digits, so only a number follows ID_ATESTADO=.
    dm->cdsTempo4->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=") + numero;
    dm->cdsTempo4->Open();
  }
  // An empty result means there is no intervention row with that certificate id.
  if (dm->cdsTempo4->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Atestado ") + valor + QStringLiteral(" não encontrado!"));
    return;
  }
  MostraMensagem(stMensagem, anterior);
  if (ExibeAtestado)
    ExibeAtestado(dm->cdsTempo4);
}

// ===========================================================================
// CSV export

void TfConsultas::ExportarparaarquivoCSVExcel1Click() {
  ClientDataSet *ds = DataSet();
  // Export needs an open result, and the user must confirm it before a file dialog appears.
  if (!ds || !ds->Active())
    return;
  if (!pergunta(QStringLiteral("Confirma exportação destes dados para um arquivo csv?"),
                QStringLiteral("Exportação de dados")))
    return;
  const QString pasta = PastaDeConsultasSalvas();
  QDir().mkpath(pasta);
  // The time stamp in the file name comes from the server's date, or else the last server time
  // that was read, or else the local clock; yyyyMMdd_HHmmss gives Consulta_ followed by eight date
  // digits, an underscore and six time digits.
  QDateTime agora = dm ? dm->RetornaDataServidor() : QDateTime();
  if (!agora.isValid())
    agora = DataHoraServidor.isValid() ? DataHoraServidor : QDateTime::currentDateTime();
  const QString proposto =
      QStringLiteral("Consulta_") + agora.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".csv");
  QString arquivo = dlg().SaveFileName(QStringLiteral("Exportação de dados"), pasta,
                                       QStringLiteral("Arquivos CSV (*.csv);;Todos os arquivos (*)"), proposto);
  if (arquivo.isEmpty())
    return;
  const QFileInfo info(arquivo);
  // Any extension the user types is replaced by .csv, so 'dados.txt' becomes 'dados.csv'; a name
  // without an extension is kept as typed.
  if (!info.suffix().isEmpty())
    arquivo = info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
  struct Limpa {
    StatusLine *linha;
    ~Limpa() { MostraMensagem(linha, QString()); }
  } limpa{stMensagem};
  MostraMensagem(stMensagem, QStringLiteral("Exportando para tipo csv. Aguarde..."));
  {
    // The guard's destructor resets exportando_ however the block ends, including the early return
    // when the export fails, so done accepts closing again afterwards.
    struct Exportando {
      bool &flag;
      ~Exportando() { flag = false; }
    } exportando{exportando_};
    exportando_ = true;
    // One box says it is done: this one, with the folder and the name.
    if (!ExportaDataSetParaCSV(ds, arquivo, this, stMensagem, false))
      return;
  }
  const QFileInfo gravado(arquivo);
  // Shown only after a successful export, with the folder in native separators and the file name
  // on its own line.
  dlg().ShowMessage(QStringLiteral("Concluido!\n\nPasta: \n") + QDir::toNativeSeparators(gravado.absolutePath()) +
                    u'\n' + QStringLiteral("Arquivo: ") + u'\n' + gravado.fileName());
}

// ===========================================================================
// Initial-password tools

void TfConsultas::btGerarSenhaInicialClick() {
  ClientDataSet *ds = DataSet();
  // Needs an open result and the data module.
  if (!ds || !ds->Active() || !dm)
    return;
  // The scoped connection lives for the whole method and covers both the server-time query and the
  // update.
  ScopedConnection conexao(dm->spc());
  const QString descricao = UsuarioSelecionado.descricao;
  // Only results that carry the password column can have one generated.
  if (!ds->FindField(QStringLiteral("SN_ACESSO"))) {
    dlg().ShowMessage(QStringLiteral("Tabela não contém propriedades objeto desta função!"));
    return;
  }
  if (ds->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Tabela vazia!"));
    return;
  }
  // When the result has ID_SITUACAO the row must hold 1, and a null counts as inactive; when it
  // has SITUACAO the value must read ATIVO in any letter case.
  if (Field *f = ds->FindField(QStringLiteral("ID_SITUACAO")); f && (f->IsNull() || f->AsInteger() != 1)) {
    dlg().ShowMessage(descricao + QStringLiteral(" inativo!"));
    return;
  }
  if (Field *f = ds->FindField(QStringLiteral("SITUACAO")); f && f->AsString().toUpper() != QLatin1String("ATIVO")) {
    dlg().ShowMessage(descricao + QStringLiteral(" inativo!"));
    return;
  }
  // A technician whose DT_FIM is set is no longer credentialed.
  if (UsuarioSelecionado.perfil == perfilTecnico) {
    Field *fim = ds->FindField(QStringLiteral("DT_FIM"));
    if (fim && !fim->IsNull()) {
      dlg().ShowMessage(descricao + QStringLiteral(" não credenciado!"));
      return;
    }
  }
  // Gerada and Iniciada each ask an extra confirmation before the final one; any other state goes
  // straight to the final question.
  const QString estado = texto("FL_ACESSO_INICIAL").trimmed();
  const QString nome = UsuarioSelecionado.campoNome.isEmpty() ? QString() : texto(UsuarioSelecionado.campoNome);
  if (estado == kGerada && !pergunta(QStringLiteral("Senha já está definida como inicial\n\nDeseja redefinir?"),
                                     QStringLiteral("Definição de senha inicial")))
    return;
  if (estado == kIniciada &&
      !pergunta(QStringLiteral("Já existe uma senha cadastrada e iniciada para este usuário!\nEste procedimento "
                               "bloqueia o usuário até a regularização de sua nova senha.\n\nDeseja, mesmo assim, "
                               "gerar uma nova senha para o usuário selecionado?"),
                QStringLiteral("Redefinição de senha inicial")))
    return;
  if (!pergunta(QStringLiteral("Confirma definição de senha inicial para o usuário:\n\n") + nome,
                QStringLiteral("Definição de senha inicial")))
    return;

  const QString senha = GeraSenhaAleatoria();

  // The validity is based on the server's SYSDATE, which is also kept in DataHoraServidor, the
  // value the CSV export falls back on.
  dm->cdsDataServer->Close();
  dm->cdsDataServer->CommandText = QStringLiteral("SELECT SYSDATE AS DATASERVIDOR FROM DUAL");
  dm->cdsDataServer->Open();
  DataHoraServidor = dm->cdsDataServer->FieldByName(QStringLiteral("DATASERVIDOR"))->AsDateTime();
  const QDateTime validade = ValidadeDaSenhaInicial(DataHoraServidor);

  // The key of the row shown, never the logged user's: a technician's row is
  // his own company's.
  const Perfil *perfil = PerfilDoCodigo(UsuarioSelecionado.perfil);
  // If the selected table has no profile, the method stops before any update.
  if (!perfil) {
    dlg().ShowMessage(QStringLiteral("Comando SQL não definido!"));
    return;
  }
  const QString &tabela = perfil->tabela;
  // The row is chosen by the profile's key column and the current record's trimmed value; a
  // technician's row also needs the TCR, taken from the result when it has CD_TCR_INTERVENTORA and
  // otherwise from the logged user.
  QString condicao = perfil->colunaChave + u'=' + QuotedStr(texto(perfil->colunaChave).trimmed());
  if (perfil->codigo == perfilTecnico) {
    const QString tcr = ds->FindField(QStringLiteral("CD_TCR_INTERVENTORA"))
                            ? texto("CD_TCR_INTERVENTORA").trimmed()
                            : UsuarioLogado.TCRInterventora.str().trimmed();
    condicao += QStringLiteral(" AND CD_TCR_INTERVENTORA=") + QuotedStr(tcr);
  }
  LimpaClientDataSet(dm->cdsTempo2);
  // The stored password is passed through CriptografaTexto with C, and btLerSenhaClick reads it
  // back with D; FL_ACESSO_INICIAL becomes 'S' and the validity date is set.
  dm->cdsTempo2->CommandText = QStringLiteral("UPDATE VAZORO.") + tabela + QStringLiteral(" SET SN_ACESSO=") +
                               QuotedStr(CriptografaTexto(QStringLiteral("C"), senha)) +
                               QStringLiteral(", FL_ACESSO_INICIAL='S', DT_ACESSO_VALIDADE=") + SqlData(validade) +
                               QStringLiteral(" WHERE ") + condicao;
  MostraMensagem(stMensagem, QStringLiteral("Salvando senha inicial para ") + nome);
  bool salvo = false;
  try {
    // The password counts as saved only when the statement changed at least one row; an exception
    // counts as not saved.
    salvo = withConnection(dm->spc(), [] { return dm->cdsTempo2->Execute(); }) > 0;
  } catch (const std::exception &) {
    logDropped("gravação da senha inicial"); // the user is told just below
  }
  dm->cdsTempo2->CommandText.clear(); // the statement holds the enciphered password
  MostraMensagem(stMensagem, QString());
  if (salvo)
    dlg().ShowMessage(QStringLiteral("Senha Inicial: ") + senha +
                      QStringLiteral(" concluída com sucesso!\n\npara o usuário ") + nome);
  else
    dlg().ShowMessage(QStringLiteral("Não foi possível salvar a definição de senha atual!"));

  // Closes the result and reopens it after 300 ms so the row shows its new state, then reapplies
  // the titles and refreshes the model's columns; if this fails, the saved password stays and only
  // a message is shown.
  try {
    ds->Close();
    QThread::msleep(300);
    ds->Open();
    DefineTitulosDasColunas(ds);
    dsConsultas->refreshColumns();
    QCoreApplication::processEvents();
  } catch (const std::exception &) {
    dlg().ShowMessage(QStringLiteral("Não foi possível atualizar o resultado da consulta!"));
  }
}

void TfConsultas::btLerSenhaClick() {
  ClientDataSet *ds = DataSet();
  // Reading needs the password column in the result.
  if (!ds || !ds->FindField(QStringLiteral("SN_ACESSO"))) {
    dlg().ShowMessage(QStringLiteral("Tabela não contém propriedades objeto desta função!"));
    return;
  }
  // The selected users' table must have its name column in the result, because that name is shown
  // with the password.
  if (UsuarioSelecionado.campoNome.isEmpty() || !ds->FindField(UsuarioSelecionado.campoNome)) {
    dlg().ShowMessage(QStringLiteral("Consulta não objeto desta função de <Ler Senha>!"));
    return;
  }
  const QString estado = texto("FL_ACESSO_INICIAL").trimmed();
  // Iniciada means the user has already replaced the password; only a password in the Gerada state
  // is readable.
  if (estado == kIniciada) {
    dlg().ShowMessage(QStringLiteral("Senha inicial já convertida em senha definitiva pelo usuário"));
    return;
  }
  // Only a generated initial password is ever shown.
  if (estado != kGerada || ds->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Senha inicial ainda não foi definida para este usuário"));
    return;
  }
  QString senha;
  try {
    // A value that cannot be deciphered is reported as not yet defined.
    senha = CriptografaTexto(QStringLiteral("D"), texto("SN_ACESSO"));
  } catch (const ERotinaErro &) {
    dlg().ShowMessage(QStringLiteral("Senha inicial ainda não foi definida para este usuário"));
    return;
  }
  dlg().ShowMessage(QStringLiteral("Identificação da senha inicial para encaminhamento ao interessado\n\nUsuário: ") +
                    texto(UsuarioSelecionado.campoNome) + u'\n' + QStringLiteral("Senha inicial: ") + senha);
}

// ===========================================================================
// Responsibility term

void TfConsultas::PrintString(PageDocument &RVSystem, double Row, double Column, const QString &TextToPrint,
                              const QString &NewFontName, double NewFontSize, const QColor &NewFontColor,
                              bool Negrito) {
  // The colour argument is ignored, so every line prints in black.
  Q_UNUSED(NewFontColor);
  RVSystem.PrintString(Row, Column, TextToPrint, NewFontName, NewFontSize, Qt::black, Negrito);
}

// Builds the term on a fresh page of RvTermo's size and orientation without running the report.
PageDocument TfConsultas::TermoDeResponsabilidade() const {
  PageDocument doc(RvTermo.pageSize, RvTermo.orientation);
  RvTermoPrint(doc);
  return doc;
}

void TfConsultas::RvTermoPrint(PageDocument &doc) const {
  ClientDataSet *ds = DataSet();
  // Throws instead of printing an empty term; btImprimirReciboClick shows the message.
  if (!ds)
    throw EDatabaseError(QStringLiteral("Nenhum DataSet definido para esta grade!"));
  const DeploymentSettings &cfg = DeploymentSettings::instance();
  const QString fonte = QStringLiteral("Courier New");
  // Positions are in centimetres: text starts 3 cm from the left, lines are 0.38 cm apart and the
  // block starts at 2 cm, e.g. the title sits at 2 + 7 × 0.38 = 4.66 cm.
  const double x = 3, p = 0.38, y0 = 2;
  auto linha = [&](double y, const QString &t, double tamanho) {
    PrintString(doc, y, x, t, fonte, tamanho, Qt::black, true);
  };
  // The header lines are centred in 70 characters and the title in 80.
  linha(y0 + 1 * p, Centraliza(cfg.authorityText(QStringLiteral("nome")).toUpper(), 70), 11);
  linha(y0 + 2 * p, Centraliza(cfg.authorityText(QStringLiteral("subsecretaria")).toUpper(), 70), 11);
  linha(y0 + 3 * p, Centraliza(QStringLiteral("SISTEMA VOKe"), 70), 11);
  linha(y0 + 7 * p, Centraliza(QStringLiteral("TERMO DE RESPONSABILIDADE"), 80), 10);
  const double y1 = y0 + 9 * p;
  // The name comes from the selected table's name column, or from NM_EMPRESA when no table was
  // matched; a result without the field fails here and the error reaches btImprimirReciboClick.
  const QString nome = ds->FieldByName(UsuarioSelecionado.campoNome.isEmpty() ? QStringLiteral("NM_EMPRESA")
                                                                              : UsuarioSelecionado.campoNome)
                           ->AsString();
  linha(y1 + 1 * p, AlinhaEsquerda(QStringLiteral("Empresa.........................: ") + nome, 90), 9);
  linha(y1 + 2 * p,
        QStringLiteral("CNPJ............................: ") +
            FormataCNPJ(ds->FieldByName(QStringLiteral("CD_CNPJ"))->AsString()),
        9);
  // The IE line uses CD_IE, or else CD_IE_QZ, and is left out when neither field exists.
  const char *campoIE = ds->FindField(QStringLiteral("CD_IE"))      ? "CD_IE"
                        : ds->FindField(QStringLiteral("CD_IE_QZ")) ? "CD_IE_QZ"
                                                                    : nullptr;
  if (campoIE)
    linha(y1 + 3 * p,
          QStringLiteral("Inscrição Estadual..............: ") +
              FormataIEQZ(texto(QString::fromLatin1(campoIE)), QStringLiteral("QZ")),
          9);
  // Blocks are spaced in line steps: the declaration starts 7 steps below the company block, and
  // the date starts 12 steps below the declaration.
  const double y2 = y1 + 7 * p;
  linha(y2 + 1 * p,
        QStringLiteral("A empresa acima identificada,  por meio de  seu  representante legal abaixo identifica-"), 9);
  linha(y2 + 2 * p,
        QStringLiteral("do, declara estar tecnicamente apta a  utilizar  o  programa Sistema VOKe, desenvolvido"), 9);
  linha(y2 + 3 * p,
        QStringLiteral("pela QAL/QZ, assumindo total responsabilidade pelo seu uso, e compromete-se a  executar"), 9);
  linha(y2 + 4 * p,
        QStringLiteral("os procedimentos de instalação e ativação do Sistema conforme orientações recebidas."), 9);
  const double y3 = y2 + 12 * p;
  linha(y3 + 1 * p,
        AlinhaEsquerda(cfg.authorityText(QStringLiteral("cidade")) +
                           QStringLiteral(", _____ de __________________ de _______"),
                       90),
        9);
  linha(y3 + 5 * p, QStringLiteral("Representante legal da empresa:"), 9);
  linha(y3 + 7 * p, QStringLiteral("Nome.........: _________________________________________________________"), 9);
  linha(y3 + 9 * p, QStringLiteral("Identidade...: ________________________ CPF: ___________________________"), 9);
  linha(y3 + 11 * p, QStringLiteral("Qualificação.: _________________________________________________________"), 9);
  linha(y3 + 13 * p, QStringLiteral("               _________________________________________________________"), 9);
  linha(y3 + 14 * p, QStringLiteral("                                        Assinatura                      "), 9);
}

void TfConsultas::btImprimirReciboClick() {
  ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active())
    return;
  const QString nome = UsuarioSelecionado.campoNome.isEmpty() ? QString() : texto(UsuarioSelecionado.campoNome);
  // The term is printed only for a row whose initial password is in the Gerada state.
  if (texto("FL_ACESSO_INICIAL").trimmed() != kGerada) {
    dlg().ShowMessage(QStringLiteral("Senha Inicial ainda não foi definida para o usuário:\n") + nome);
    return;
  }
  // Files saved from the report go to the application folder.
  RvTermo.settings.saveFolder = PastaAplicativo;
  try {
    RvTermo.Execute(this);
  } catch (const EDatabaseError &e) {
    // Lists without a CNPJ (technicians, staff) have no term.
    dlg().ShowMessage(e.message());
  }
}

// ===========================================================================

int MostraConsulta(ClientDataSet *ds, QWidget *dono, const std::function<void(TfConsultas &)> &prepara) {
  // Shows the dialog modally over dono with ds attached; prepara runs after the dataset is set,
  // e.g. to call EscondeSenhaInicial before FormShow decides which buttons are visible.
  return ShowModalForm<TfConsultas>(
      fConsultas, dono,
      [&](TfConsultas &f) {
        f.setDataSet(ds);
        if (prepara)
          prepara(f);
      },
      ModalOptions{0.9, false, true});
}
