/*
 * Queries, downloads, inflates and converts fiscal-memory files held on the server. A registration
 * query fills cdsArquivosMF, which feeds the grid and the enabled state of the per-row buttons.
 * Each download then reads a single serial's blob into cdsArquivosMF_Baixa, writes it as a
 * compressed file and inflates it beside itself as ".MF". The bulk run reuses cdsArquivosMF for
 * the list of registrations and keeps its resume point in the settings. The conversion runs each
 * chosen ".MF" through its maker's library and adds one line per file to the log tab.
 */
#include "admin/uConsultaArquivosMF.h"

#include "admin/uConversaoMF.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uSelecionarDiretorio.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/Espera.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QSaveFile>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every message box and file dialog of the window goes through this shared instance.
Dialogs &dlg() { return Dialogs::instance(); }

// Settings section and key names: PATH/ArquivosMF holds the download folder, and PARAM_IE/Ultima
// holds the bulk run's resume registration.
const QString kSecaoPath = QStringLiteral("PATH");
const QString kChaveArquivosMF = QStringLiteral("ArquivosMF");
const QString kSecaoIE = QStringLiteral("PARAM_IE");
const QString kChaveUltima = QStringLiteral("Ultima");
const QString kCancelarComEsc = QStringLiteral("Para cancelar, pressione ESC até aparecer a mensagem de confirmação");

// The folder of the last download, for the rest of the run.
QString UltimaPastaDeBaixa;

// Reads a field of the current row by name and trims it. A field the query did not return gives an
// empty string, not a throw.
QString Texto(ClientDataSet *ds, const char *campo) {
  Field *f = ds->FindField(QString::fromLatin1(campo));
  return f ? f->AsString().trimmed() : QString();
}

QString Nativo(const QString &caminho) { return QDir::toNativeSeparators(caminho); }

// Adds a "/" only when one is missing, so "/tmp/mf" and "/tmp/mf/" both become "/tmp/mf/". A
// trailing backslash is not recognised.
QString ComSeparador(const QString &pasta) { return pasta.endsWith(u'/') ? pasta : pasta + u'/'; }

// QDir::mkpath also succeeds when the folder already exists, so this throws only when the folder
// can't be made.
void CriaPasta(const QString &pasta) {
  if (!QDir().mkpath(pasta))
    throw ERotinaErro(QStringLiteral("Não foi possível criar a pasta ") + Nativo(pasta));
}

// Gates the bulk download and the conversion. Both the button state and the click handlers test it
// again on every call.
bool DepartamentoKovan() { return UsuarioLogado.Departamento.str().trimmed() == QLatin1String("KOVAN"); }

} // namespace

// ===========================================================================
// Rules

QString RetornaNomeFabricante(const QString &nomeArquivo) {
  // Prefix-to-folder table, searched in order. The first matching prefix wins.
  static const struct {
    const char *prefixo;
    const char *pasta;
  } kFabricantes[] = {
      {"BE", "Bematech"}, {"DR", "Daruma"}, {"EL", "Elgin"}, {"DT", "Dataregis"}, {"EP", "Epson"},
      {"IB", "IBM"},      {"IP", "Itautec"}, {"UR", "Urano"}, {"ZP", "ZPM"},       {"IW", "AIDC"},
      {"NC", "NCR"},      {"SI", "Sonda"},  {"SW", "Sweda"},
  };
  // Only the first two characters count, compared case-sensitively. A lowercase prefix, or a name
  // shorter than two characters, falls through to the default folder.
  const QString prefixo = nomeArquivo.left(2);
  for (const auto &f : kFabricantes)
    if (prefixo == QLatin1String(f.prefixo))
      return QString::fromLatin1(f.pasta);
  return QStringLiteral("Outros_Fabricantes");
}

QString NomeLocalDoArquivo(const QString &nomeArmazenado) {
  // Takes the later of the two separators so names from either path style reduce to their last
  // part. For "C:\MF\X1.zib", '/' gives -1 and '\' gives 5, so the result is "X1.zib". With no
  // separator at all, the maximum is -1 and the whole name is kept.
  const qsizetype barra = qMax(nomeArmazenado.lastIndexOf(u'/'), nomeArmazenado.lastIndexOf(u'\\'));
  const QString nome = nomeArmazenado.mid(barra + 1);
  // An empty result here makes GravaArquivoCompactado refuse the row. This keeps a stored name
  // from reaching outside the chosen folder.
  if (nome.trimmed().isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
    return QString();
  return nome;
}

QString TextoDaFalhaDeArquivo(const QString &base, const QString &falha) {
  // Example: a base with the failure "timeout" gives "base:\n\n(timeout)". Any text containing
  // "http" is dropped, leaving only "base!".
  if (falha.contains(QLatin1String("http")))
    return base + u'!';
  return base + QStringLiteral(":\n\n(") + falha + u')';
}

namespace ConsultasArquivosMF {

QString DaInscricao(const QString &ie) {
  // The column aliases are the field names read back elsewhere: Texto takes "Nr_Serie_Equipamento"
  // from the current row. The registration is added through QuotedStr instead of being spliced in
  // as it stands.
  return QStringLiteral(
             "SELECT M.NR_SERIE_EQUIPAMENTO as \"Nr_Serie_Equipamento\", M.ID_ATESTADO as \"Atestado\", "
             "M.NM_ARQUIVO as \"Arquivo_MF\", M.CD_MD5_ARQMF as \"Arquivo_MD5\", I.CD_ECF_MARCA as \"ECF_Marca\", "
             "I.CD_ECF_MODELO as \"ECF_Modelo\", I.CD_EMPRESA_IE as \"Empresa_IE\", I.CD_EMPRESA_CNPJ as "
             "\"Empresa_CNPJ\", I.NM_EMPRESA as \"Empresa_Nome\" FROM VAZORO.TBVOK_ARQ_MF M, "
             "VAZORO.TBVOK_INTERVENCOES I WHERE I.ID_ATESTADO=M.ID_ATESTADO AND I.CD_EMPRESA_IE=") +
         QuotedStr(ie) + QStringLiteral(" ORDER BY M.NR_SERIE_EQUIPAMENTO");
}

QString DoECF(const QString &serie) {
  // Rows without a blob are filtered out in SQL, so an empty result means there is nothing to
  // write for that serial.
  return QStringLiteral("SELECT ARQ_MF, NM_ARQUIVO FROM VAZORO.TBVOK_ARQ_MF WHERE NR_SERIE_EQUIPAMENTO=") +
         QuotedStr(serie) + QStringLiteral(" AND ARQ_MF IS NOT NULL");
}

QString InscricoesComArquivos(const QString &retomada) {
  // Uses ">=" so the resume registration itself is fetched again, since the run that stopped may
  // have left it half done. Ordering by CD_IE keeps the resume point meaningful; the comparison is
  // on strings, so it matches numeric order only when lengths agree.
  return QStringLiteral("SELECT DISTINCT E.CD_IE FROM VAZORO.TBVOK_ARQ_MF M, VAZORO.TBECF E WHERE "
                        "E.NR_SERIE_EQUIPAMENTO=M.NR_SERIE_EQUIPAMENTO AND M.ARQ_MF IS NOT NULL AND E.CD_IE >= ") +
         QuotedStr(retomada) + QStringLiteral(" ORDER BY E.CD_IE");
}

// An ECF authorized twice for one registration has two rows of TBECF: the
// file is taken once.
QString ArquivosDaInscricao(const QString &ie) {
  return QStringLiteral("SELECT M.NM_ARQUIVO, M.NR_SERIE_EQUIPAMENTO FROM VAZORO.TBVOK_ARQ_MF M WHERE M.ARQ_MF IS "
                        "NOT NULL AND EXISTS (SELECT 1 FROM VAZORO.TBECF E WHERE "
                        "E.NR_SERIE_EQUIPAMENTO=M.NR_SERIE_EQUIPAMENTO AND E.CD_IE=") +
         QuotedStr(ie) + QStringLiteral(") ORDER BY M.NR_SERIE_EQUIPAMENTO");
}

} // namespace ConsultasArquivosMF

// ===========================================================================
// The window

int TfConsultaArquivosMF::PausaAposFalhaMs = 180000;

// Builds the toolbar, the two tabs, the progress bar and the status line. It then binds both data
// sets to the remote server, when a data module exists, under the "dspConsulta" provider.
TfConsultaArquivosMF::TfConsultaArquivosMF(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fConsultaArquivosMF"));
  setWindowTitle(QStringLiteral("Consultas de Arquivos de Memória Fiscal enviados pelas interventoras"));
  // The shared palette is defined only once, by whichever window needs it first.
  if (!CorCinzaClaro.isValid())
    DefinePaletaDeCores();
  resize(1100, 650);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto *barra = new QToolBar(this);
  barra->setObjectName(QStringLiteral("ToolBar1"));
  tbConsultar = AdicionaBotaoDaBarra(barra, QStringLiteral("tbConsultar"), QStringLiteral("&Consultar"));
  tbSelecionado = AdicionaBotaoDaBarra(barra, QStringLiteral("tbSelecionado"), QStringLiteral("Baixar &Selecionado"));
  tbTodosDaIE = AdicionaBotaoDaBarra(barra, QStringLiteral("tbTodosDaIE"), QStringLiteral("Todos da IE"));
  tbTodosDoSistema =
      AdicionaBotaoDaBarra(barra, QStringLiteral("tbTodosDoSistema"), QStringLiteral("Todos do Sistema"));
  tbDescompactar = AdicionaBotaoDaBarra(barra, QStringLiteral("tbDescompactar"), QStringLiteral("Descompactar"));
  tbConverter = AdicionaBotaoDaBarra(barra, QStringLiteral("tbConverter"), QStringLiteral("Converter"));
  tbFechar = AdicionaBotaoDaBarra(barra, QStringLiteral("tbFechar"), QStringLiteral("&Fechar"));
  layout->addWidget(barra);
  connect(tbConsultar, &QToolButton::clicked, this, [this] { tbConsultarClick(); });
  connect(tbSelecionado, &QToolButton::clicked, this, [this] { tbSelecionadoClick(); });
  connect(tbTodosDaIE, &QToolButton::clicked, this, [this] { tbTodosDaIEClick(); });
  connect(tbTodosDoSistema, &QToolButton::clicked, this, [this] { tbTodosDoSistemaClick(); });
  connect(tbDescompactar, &QToolButton::clicked, this, [this] { tbDescompactarClick(); });
  connect(tbConverter, &QToolButton::clicked, this, [this] { tbConverterClick(); });
  // Close goes through reject, and so through done(), which runs FormClose.
  connect(tbFechar, &QToolButton::clicked, this, &QDialog::reject);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  tsConsultas_Baixas = new QWidget(PageControl1);
  tsConsultas_Baixas->setObjectName(QStringLiteral("tsConsultas_Baixas"));
  auto *pagina1 = new QVBoxLayout(tsConsultas_Baixas);
  pagina1->setContentsMargins(0, 0, 0, 0);
  DBGrid1 = new QTableView(tsConsultas_Baixas);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setFont(QFont(QStringLiteral("Courier New")));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pagina1->addWidget(DBGrid1);
  PageControl1->addTab(tsConsultas_Baixas, QStringLiteral("Consultas e Baixas"));

  tsLogConversaoMF = new QWidget(PageControl1);
  tsLogConversaoMF->setObjectName(QStringLiteral("tsLogConversaoMF"));
  auto *pagina2 = new QVBoxLayout(tsLogConversaoMF);
  pagina2->setContentsMargins(0, 0, 0, 0);
  auto *painel = new QWidget(tsLogConversaoMF);
  painel->setObjectName(QStringLiteral("Panel1"));
  auto *linhaPainel = new QHBoxLayout(painel);
  cbIgnorarBematechs = new QCheckBox(QStringLiteral("Ignorar modelos Bematech"), painel);
  cbIgnorarBematechs->setObjectName(QStringLiteral("cbIgnorarBematechs"));
  cbIgnorarBematechs->setChecked(true);
  linhaPainel->addWidget(cbIgnorarBematechs);
  linhaPainel->addStretch(1);
  pagina2->addWidget(painel);
  RichEdit1 = new QTextEdit(tsLogConversaoMF);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setFont(QFont(QStringLiteral("Courier New")));
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  pagina2->addWidget(RichEdit1, 1);
  PageControl1->addTab(tsLogConversaoMF, QStringLiteral("Log Conversões MF"));
  layout->addWidget(PageControl1, 1);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagens);

  cdsArquivosMF = new ClientDataSet(this, QStringLiteral("cdsArquivosMF"));
  cdsArquivosMF_Baixa = new ClientDataSet(this, QStringLiteral("cdsArquivosMF_Baixa"));
  // Both data sets share one setup. Without dm they get no remote server, and Open depends on
  // withConnection.
  for (ClientDataSet *ds : {cdsArquivosMF, cdsArquivosMF_Baixa}) {
    ds->setObjectName(ds->Name());
    if (dm)
      ds->setRemoteServer(dm->spc());
    ds->ProviderName = QStringLiteral("dspConsulta");
  }
  dsArquivosMF = new DataSetModel(cdsArquivosMF, this);
  dsArquivosMF->setObjectName(QStringLiteral("dsArquivosMF"));
  dsArquivosMF->setReadOnly(true);
  dsArquivosMF->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);
  // Any change to the query data set, such as opening, closing or clearing it, re-evaluates the
  // per-row buttons.
  connect(cdsArquivosMF, &ClientDataSet::dataSetChanged, this, [this] { AtualizaBotoes(); });

  OpcoesMenuDaGrade opcoes;
  opcoes.exibirComoTexto = &TfConsultas::ExibeRegistroEmOutroFormato;
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);
  ClassificaGradeSomenteLeitura(PopupGrade, DBGrid1);
  // Called here so the per-row buttons start disabled before any query runs.
  AtualizaBotoes();
}

TfConsultaArquivosMF::~TfConsultaArquivosMF() = default;

// Spontaneous shows come from the window system, such as restoring from minimised. Only a show the
// program asked for re-arms fechado_ and runs the opening steps.
void TfConsultaArquivosMF::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) {
    fechado_ = false;
    FormShow();
  }
}

// Each time the window gains activation, the department check and the search path are refreshed.
void TfConsultaArquivosMF::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

// FormClose runs before the base class hides the dialog. The fechado_ flag stops it running twice.
void TfConsultaArquivosMF::done(int r) {
  FormClose();
  QDialog::done(r);
}

void TfConsultaArquivosMF::FormShow() {
  // The screen's work area, title bar and borders included, whatever size
  // the opening gave.
  setWindowState(windowState() | Qt::WindowMaximized);
  // Runs the activation steps at once, without waiting for an activation change event.
  FormActivate();
}

void TfConsultaArquivosMF::FormActivate() {
  // Only these two buttons depend on the department. The other per-row buttons are left to
  // AtualizaBotoes.
  const bool kovan = DepartamentoKovan();
  tbTodosDoSistema->setEnabled(kovan);
  tbConverter->setEnabled(kovan);
  // Only the converter's search path, and only folders of the program's
  // own: the program's environment stays as it was.
  const QString programa = QDir::cleanPath(PastaAplicativo);
  Adiciona_PATH(CaminhoDasBibliotecas, programa);
  Adiciona_PATH(CaminhoDasBibliotecas, programa + QStringLiteral("/Arquivos_MF_Salvos"));
  Adiciona_PATH(CaminhoDasBibliotecas, programa + QStringLiteral("/Arquivos_MF_Salvos/Arquivos Binários"));
  AtualizaBotoes();
}

// Closing frees both data sets, including any blob still held. A later non-spontaneous show clears
// the flag again.
void TfConsultaArquivosMF::FormClose() {
  if (fechado_)
    return;
  fechado_ = true;
  cdsArquivosMF->Close();
  cdsArquivosMF_Baixa->Close();
}

void TfConsultaArquivosMF::AtualizaBotoes() {
  // A closed set and an open but empty set both disable downloading and inflating from the grid.
  const bool linhas = cdsArquivosMF->Active() && !cdsArquivosMF->IsEmpty();
  tbSelecionado->setEnabled(linhas);
  tbTodosDaIE->setEnabled(linhas);
  tbDescompactar->setEnabled(linhas);
}

// ===========================================================================
// Query

void TfConsultaArquivosMF::tbConsultarClick() {
  QString ie;
  // Keeps asking until a registration is non-blank and passes ValidaIEQZ. Cancel leaves without
  // touching the grid. The rejected text stays in the box for editing.
  for (;;) {
    if (!dlg().InputQuery(QStringLiteral("Consulta"), QStringLiteral("Informe Inscrição do usuário:"), ie))
      return;
    ie = ie.trimmed();
    if (EstaEmBranco(ie))
      dlg().ShowMessage(QStringLiteral("Inscrição não informada!"));
    else if (!ValidaIEQZ(ie))
      dlg().ShowMessage(QStringLiteral("Inscrição inválida!"));
    else
      break;
  }
  // The destructor clears the status line and re-evaluates the buttons on every way out, including
  // an exception thrown by Open.
  struct Fim {
    TfConsultaArquivosMF *f;
    ~Fim() {
      MostraMensagem(f->stMensagens, QString());
      f->AtualizaBotoes();
    }
  } fim{this};
  LimpaClientDataSet(cdsArquivosMF);
  cdsArquivosMF->CommandText = ConsultasArquivosMF::DaInscricao(ie);
  MostraMensagem(stMensagens, QStringLiteral("Consultando arquivos Memória Fiscal enviados. Aguarde..."));
  withConnection(cdsArquivosMF->RemoteServer(), [this] { cdsArquivosMF->Open(); });
  DefineTitulosDasColunas(cdsArquivosMF);
  // The model is pointed at the data set again after it reopens, so the grid picks up the new
  // columns and titles.
  dsArquivosMF->setDataSet(cdsArquivosMF);
}

// ===========================================================================
// Downloads

bool TfConsultaArquivosMF::EscolhePastaDeBaixa(QString *pasta) {
  // Without the shared folder dialog there is no way to choose a folder, so the download is
  // treated as cancelled.
  TfSelecionarDiretorio *d = fSelecionarDiretorio;
  if (!d)
    return false;
  const auto define = [d] {
    // The stored folder wins, and the folder of the last download in this run is only the default.
    // A path that is missing or not a directory counts as not set.
    const QString chave =
        ConfigIni ? ConfigIni->ReadString(kSecaoPath, kChaveArquivosMF, UltimaPastaDeBaixa) : UltimaPastaDeBaixa;
    if (chave.isEmpty() || !QFileInfo(chave).isDir())
      return false;
    d->DirectoryListBox1->setDirectory(chave);
    return true;
  };
  // A folder gone since: the key is emptied and the setting tried once more.
  if (!define()) {
    if (ConfigIni)
      ConfigIni->WriteString(kSecaoPath, kChaveArquivosMF, QString());
    // The result of this second attempt is ignored. If it fails too, the dialog keeps whatever
    // folder it already showed.
    define();
  }
  if (d->exec() != QDialog::Accepted)
    return false;
  *pasta = d->DirectoryListBox1->Directory();
  if (ConfigIni)
    ConfigIni->WriteString(kSecaoPath, kChaveArquivosMF, *pasta);
  // Kept for this run even without a settings file; tbDescompactarClick starts its file dialog
  // here.
  UltimaPastaDeBaixa = *pasta;
  return true;
}

QString TfConsultaArquivosMF::GravaArquivoCompactado(const QString &pasta) {
  // Works on cdsArquivosMF_Baixa's current row, so that data set must be open and positioned on
  // the wanted file.
  const QString armazenado = Texto(cdsArquivosMF_Baixa, "NM_ARQUIVO");
  // The name comes from the server: only a plain name inside the folder.
  const QString nome = NomeLocalDoArquivo(armazenado);
  if (nome.isEmpty())
    throw ERotinaErro(QStringLiteral("Nome de arquivo inválido: <") + armazenado + u'>');
  const QString caminho = ComSeparador(pasta) + nome;
  // QSaveFile writes to a temporary file and replaces the target only on commit. A failed write
  // never leaves a truncated file, and an existing file of the same name stays as it was.
  QSaveFile f(caminho);
  const QByteArray conteudo = cdsArquivosMF_Baixa->FieldByName(QStringLiteral("ARQ_MF"))->AsBytes();
  // Short-circuits in order. A failed open, a short write or a failed commit all throw, with the
  // save file's own error text.
  if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit())
    throw ERotinaErro(QStringLiteral("Erro ao gravar o arquivo ") + Nativo(caminho) + QStringLiteral(": ") +
                      f.errorString());
  return caminho;
}

void TfConsultaArquivosMF::tbSelecionadoClick() {
  if (!cdsArquivosMF->Active() || cdsArquivosMF->IsEmpty())
    return;
  // The serial is taken from the grid row before the folder dialog opens, so the selection at the
  // moment of the click is what is downloaded.
  const QString serie = Texto(cdsArquivosMF, "Nr_Serie_Equipamento");
  QString pasta;
  if (!EscolhePastaDeBaixa(&pasta))
    return;
  // The destructor runs on every exit, so the blob is released and the status cleared even after
  // an early return or a caught failure.
  struct Fim {
    TfConsultaArquivosMF *f;
    ~Fim() {
      f->cdsArquivosMF_Baixa->Close();
      MostraMensagem(f->stMensagens, QString());
    }
  } fim{this};
  try {
    LimpaClientDataSet(cdsArquivosMF_Baixa);
    cdsArquivosMF_Baixa->CommandText = ConsultasArquivosMF::DoECF(serie);
    MostraMensagem(stMensagens, QStringLiteral("Localizando e baixando o arquivo. Aguarde..."));
    withConnection(cdsArquivosMF_Baixa->RemoteServer(), [this] { cdsArquivosMF_Baixa->Open(); });
    // Happens when the serial has no stored blob. The set is still closed by the guard.
    if (cdsArquivosMF_Baixa->IsEmpty()) {
      MostraMensagem(stMensagens, QString());
      dlg().ShowMessage(QStringLiteral("Arquivo MF não encontrado para este ECF"));
      return;
    }
    // The chosen folder came from the dialog and exists, so no CriaPasta call is made here, unlike
    // the two loops.
    const QString zib = GravaArquivoCompactado(pasta);
    // The blob is released before inflating, so only the file on disk stays in use.
    cdsArquivosMF_Baixa->Close();
    const QString mf = TrocaExtensao(zib, QStringLiteral(".MF"));
    // The overwrite question covers only the ".MF". The compressed file has already been written,
    // and it stays on disk if the answer is No.
    if (QFileInfo::exists(mf) &&
        dlg().MessageBox(QStringLiteral("Atenção!\nArquivo já existe na pasta \n") + Nativo(pasta) +
                             QStringLiteral("\n\nDeseja sobrepor?"),
                         QStringLiteral("Baixa de arquivo binario MF"), mbYes | mbNo, MsgIcon::Question,
                         mbNo) != mrYes)
      return;
    DescompactaArquivo(zib, mf);
    MostraMensagem(stMensagens, QStringLiteral("Concluído!"));
    dlg().ShowMessage(QStringLiteral("Arquivo binário salvo e descompactado como como: \n\n") + Nativo(zib) + u'\n' +
                      Nativo(mf) + QStringLiteral("\n\nLocal: ") + Nativo(ComSeparador(pasta)));
  } catch (const std::exception &e) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(TextoDaFalhaDeArquivo(QStringLiteral("Erro ao tentar recuperar o arquivo"),
                                            QString::fromUtf8(e.what())));
  }
}

void TfConsultaArquivosMF::tbTodosDaIEClick() {
  if (!cdsArquivosMF->Active() || cdsArquivosMF->IsEmpty())
    return;
  QString pasta;
  if (!EscolhePastaDeBaixa(&pasta))
    return;
  struct Fim {
    TfConsultaArquivosMF *f;
    ~Fim() {
      f->cdsArquivosMF_Baixa->Close();
      MostraMensagem(f->stMensagens, QString());
    }
  } fim{this};
  try {
    // Walks the grid's own data set, so the grid cursor ends past the last row. Rows whose serial
    // has no blob are skipped without a message.
    for (cdsArquivosMF->First(); !cdsArquivosMF->Eof(); cdsArquivosMF->Next()) {
      const QString serie = Texto(cdsArquivosMF, "Nr_Serie_Equipamento");
      LimpaClientDataSet(cdsArquivosMF_Baixa);
      cdsArquivosMF_Baixa->CommandText = ConsultasArquivosMF::DoECF(serie);
      MostraMensagem(stMensagens,
                     QStringLiteral("Localizando e baixando o arquivo MF para o ECF ") + serie +
                         QStringLiteral(". Aguarde..."));
      withConnection(cdsArquivosMF_Baixa->RemoteServer(), [this] { cdsArquivosMF_Baixa->Open(); });
      if (cdsArquivosMF_Baixa->IsEmpty())
        continue;
      // The folder is made again for each file, so one removed during the loop is recreated.
      CriaPasta(pasta);
      const QString zib = GravaArquivoCompactado(pasta);
      // Each blob goes as soon as it is on disk.
      cdsArquivosMF_Baixa->Close();
      // Unlike the single download, an existing ".MF" is overwritten without asking.
      DescompactaArquivo(zib, TrocaExtensao(zib, QStringLiteral(".MF")));
    }
    MostraMensagem(stMensagens, QStringLiteral("Concluído!"));
    dlg().ShowMessage(QStringLiteral("Arquivos binários salvos e descompactados em:\n\n") + Nativo(pasta));
  } catch (const std::exception &e) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(TextoDaFalhaDeArquivo(QStringLiteral("Erro ao tentar recuperar o arquivo"),
                                            QString::fromUtf8(e.what())));
  }
}

// ===========================================================================
// Bulk download

void TfConsultaArquivosMF::tbTodosDoSistemaClick() {
  // Checked again here, since the button's state is only refreshed on activation.
  if (!DepartamentoKovan())
    return;
  // The grid's data set is about to hold registrations instead of files, so downloads from the
  // grid are blocked. The guard's AtualizaBotoes runs after the set is closed, and so leaves them
  // disabled.
  tbTodosDaIE->setEnabled(false);
  tbSelecionado->setEnabled(false);
  struct Fim {
    TfConsultaArquivosMF *f;
    ~Fim() {
      f->cdsArquivosMF->Close();
      f->cdsArquivosMF_Baixa->Close();
      MostraMensagem(f->stMensagens, QString());
      f->AtualizaBotoes();
    }
  } fim{this};

  // Without a settings file, or with no key stored, the run starts from kInicioDaBaixaGeral. A
  // string greater than that means an earlier run stopped part way.
  const QString retomada =
      (ConfigIni ? ConfigIni->ReadString(kSecaoIE, kChaveUltima, kInicioDaBaixaGeral) : kInicioDaBaixaGeral).trimmed();
  if (retomada > kInicioDaBaixaGeral)
    dlg().ShowMessage(QStringLiteral("O sistema estará executando este processo\na partir da IE: ") + retomada +
                      QStringLiteral("\n\nPara alterar este parâmetro edit o arquivo CONFIG.INI\ne altere o parametro "
                                     "<Ultima> do grupo <PARAM_IE>\npara a IE que deseja ser configurada como a "
                                     "primeira"));
  // Saves the shared folder dialog's current folder under the download-folder key, so a later
  // single download starts there.
  if (ConfigIni && fSelecionarDiretorio)
    ConfigIni->WriteString(kSecaoPath, kChaveArquivosMF, fSelecionarDiretorio->DirectoryListBox1->Directory());

  LimpaClientDataSet(cdsArquivosMF);
  cdsArquivosMF->CommandText = ConsultasArquivosMF::InscricoesComArquivos(retomada);
  MostraMensagem(stMensagens, QStringLiteral("Localizando IE com arquivos MF entregues. Aguarde..."));
  withConnection(cdsArquivosMF->RemoteServer(), [this] { cdsArquivosMF->Open(); });
  if (cdsArquivosMF->IsEmpty()) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Nenhuma IE foi encontrada com arquivos MF entregue!"));
    return;
  }

  // pesquisadas and semArquivos count registrations, baixados counts written files, and tentativas
  // counts every attempt including retries. falhas counts failures across the whole run, not per
  // file.
  int pesquisadas = 0, baixados = 0, semArquivos = 0, falhas = 0, tentativas = 0;
  const int encontradas = cdsArquivosMF->RecordCount();
  bool parado = false;
  // The list of the registration's files, read before its blobs: one blob in
  // memory at a time, however many files a registration holds.
  ClientDataSet arquivos(nullptr, QStringLiteral("ArquivosDaIE"));
  // Shares the server and provider of the query data set. Being local, it is closed and freed when
  // the method returns.
  arquivos.setRemoteServer(cdsArquivosMF->RemoteServer());
  arquivos.ProviderName = cdsArquivosMF->ProviderName;

  // Lives until the method returns, for the whole loop that polls TeclaPressionada.
  const KeyState::Job teclas(this);
  cdsArquivosMF->First();
  while (!cdsArquivosMF->Eof() && !parado) {
    const QString ie = Texto(cdsArquivosMF, "CD_IE");
    LimpaClientDataSet(&arquivos);
    arquivos.CommandText = ConsultasArquivosMF::ArquivosDaInscricao(ie);
    MostraMensagem(stMensagens, QStringLiteral("Localizando arquivos MF para a IE ") + ie + u'.' + kCancelarComEsc);
    withConnection(arquivos.RemoteServer(), [&arquivos] { arquivos.Open(); });
    ++pesquisadas;
    // A registration listed with files can come back empty here, when its rows changed after the
    // list was read.
    if (arquivos.IsEmpty()) {
      ++semArquivos;
      cdsArquivosMF->Next();
      continue;
    }
    for (arquivos.First(); !arquivos.Eof() && !parado; arquivos.Next()) {
      const QString serie = Texto(&arquivos, "NR_SERIE_EQUIPAMENTO");
      // Retries the same serial until it succeeds, the run is stopped, or the failure limit is
      // reached.
      for (;;) {
        // ESC is polled once per attempt, so a press is noticed only between downloads. Answering
        // No lets the attempt go ahead.
        if (TeclaPressionada(0x1B)) {
          // Restores the normal cursor before the question, so it is not shown with a busy cursor.
          QApplication::restoreOverrideCursor();
          if (dlg().MessageBox(QStringLiteral("Confirma cancelamento desta baixa de arquivos MF?"),
                               QStringLiteral("Interrupção do processo"), mbYes | mbNo, MsgIcon::Warning,
                               mbNo) == mrYes) {
            parado = true;
            break;
          }
        }
        ++tentativas;
        MostraMensagem(stMensagens, QStringLiteral("Baixando arquivo MF para a IE ") + ie +
                                        QStringLiteral(" - ECF: ") + serie + u' ' + QString::number(tentativas) +
                                        u'/' + QString::number(encontradas) + QStringLiteral(". Aguarde... ") +
                                        kCancelarComEsc);
        try {
          LimpaClientDataSet(cdsArquivosMF_Baixa);
          cdsArquivosMF_Baixa->CommandText = ConsultasArquivosMF::DoECF(serie);
          withConnection(cdsArquivosMF_Baixa->RemoteServer(), [this] { cdsArquivosMF_Baixa->Open(); });
          // A file taken away since the list was read is no failure.
          if (!cdsArquivosMF_Baixa->IsEmpty()) {
            // The maker folder comes from the stored name's first two characters, via
            // RetornaNomeFabricante.
            const QString pasta = PastaAplicativo + RetornaNomeFabricante(Texto(cdsArquivosMF_Baixa, "NM_ARQUIVO")) +
                                  QStringLiteral("/Arquivos Binários");
            CriaPasta(pasta);
            const QString zib = GravaArquivoCompactado(pasta);
            cdsArquivosMF_Baixa->Close();
            DescompactaArquivo(zib, TrocaExtensao(zib, QStringLiteral(".MF")));
            ++baixados;
          }
          // Reached both after a write and when the serial had no blob. Closing an already closed
          // set happens on the first path.
          cdsArquivosMF_Baixa->Close();
          break;
        } catch (const std::exception &) {
          cdsArquivosMF_Baixa->Close();
          logDropped("baixa geral de arquivos MF");
          ++falhas;
          // Failures 1 to 3 pause and retry. The 4th still pauses, then stops the run. For
          // example, two failures on one file and two on another end the run at the second file.
          if (falhas < 4)
            MostraMensagem(stMensagens, QStringLiteral("Hibernando por 3 minutos...!"));
          else
            parado = true;
          // Waits without blocking the interface, as the function name says. Tests shorten it
          // through PausaAposFalhaMs.
          EsperaSemTravar(PausaAposFalhaMs);
          if (parado)
            break;
        }
      }
    }
    // The next run starts again with this registration.
    if (ConfigIni)
      ConfigIni->WriteString(kSecaoIE, kChaveUltima, ie);
    // When stopped, the cursor stays on this registration and the loop ends through its own
    // condition.
    if (!parado)
      cdsArquivosMF->Next();
  }
  // A run that finished resets the resume point to the start. A stopped run keeps the registration
  // saved above.
  if (!parado && ConfigIni)
    ConfigIni->WriteString(kSecaoIE, kChaveUltima, kInicioDaBaixaGeral);
  arquivos.Close();
  MostraMensagem(stMensagens, QString());
  dlg().ShowMessage(QStringLiteral("Concluído!\n\n") + QString::number(pesquisadas) +
                    QStringLiteral(" IE pesquisadas\n") + QString::number(baixados) +
                    QStringLiteral(" arquivos baixados\n") + QString::number(semArquivos) +
                    QStringLiteral(" arquivos não disponíveis"));
}

// ===========================================================================
// A .zib from disk

void TfConsultaArquivosMF::tbDescompactarClick() {
  if (dlg().MessageBox(
          QStringLiteral("A opção <Descompactar> objetiva descompactar um arquivo de extensão .zib\n\nA opção <Baixar "
                         "arquivo> já realiza a descompactação logo após a baixa do arquivo,\nficando esta opção "
                         "destinada a descompactar um arquivo obtido fora deste recurso.\n\nDeseja continuar?"),
          QStringLiteral("Descompactação de Arquivo MF"), mbYes | mbNo, MsgIcon::Question, mbNo) != mrYes)
    return;
  dlg().ShowMessage(QStringLiteral("Clique OK e localize o arquivo de extensão .zib\n\n(Extensões zib correspondem a "
                                   "compactações geradas\nespecificamente por esta aplicação e relacionadas\na "
                                   "arquivos de Memória Fiscal enviados à QAL"));
  // Starts at the folder of the last download made in this run, or at the program folder when
  // there is none.
  const QString inicial = UltimaPastaDeBaixa.isEmpty() ? PastaAplicativo : UltimaPastaDeBaixa;
  const QString arquivo = dlg().OpenFileName(QStringLiteral("Descompactar"), inicial, QString());
  if (arquivo.isEmpty())
    return;
  // The suffix test ignores case, so "a.zib" and "A.ZIB" both pass. The ".MF" is written beside
  // the chosen file.
  if (QFileInfo(arquivo).suffix().toUpper() != QLatin1String("ZIB")) {
    dlg().ShowMessage(QStringLiteral("Função aplicável somente a arquivos tipo .ZIB"));
    return;
  }
  try {
    DescompactaArquivo(arquivo, TrocaExtensao(arquivo, QStringLiteral(".MF")));
  } catch (const std::exception &e) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(TextoDaFalhaDeArquivo(QStringLiteral("Erro ao tentar descompactar o arquivo"),
                                            QString::fromUtf8(e.what())));
    return;
  }
  dlg().ShowMessage(QStringLiteral("Arquivo descompactado com sucesso!\nClique OK para acessar a pasta."));
  // Shows the folder; the choice is not used.
  dlg().OpenFileName(QStringLiteral("Descompactar"), QFileInfo(arquivo).absolutePath(), QString());
}

// ===========================================================================
// Conversion

void TfConsultaArquivosMF::ConverteBinarioMFParaTexto(const QString &arquivo) {
  // The ".MF" test is case-sensitive. A name ending in ".mf" returns without adding a log line.
  const QString nome = QFileInfo(arquivo).fileName();
  if (!nome.endsWith(QLatin1String(".MF")))
    return;
  // The first four characters choose the library through BibliotecaDoModelo. The first two choose
  // the maker folder.
  const QString modelo = nome.left(4);
  const QString programa = QDir::cleanPath(PastaAplicativo);
  const QString pastaDaBiblioteca = programa + QStringLiteral("/Dlls/") + RetornaNomeFabricante(nome);
  Adiciona_PATH(CaminhoDasBibliotecas, programa);
  Adiciona_PATH(CaminhoDasBibliotecas, pastaDaBiblioteca);
  // The maker folder and each working folder listed by PastasDeTrabalhoDaBiblioteca are created
  // and added to the converter's search path before the library is looked up. This happens even
  // for models with no library.
  QDir().mkpath(pastaDaBiblioteca);
  for (const QString &pasta : PastasDeTrabalhoDaBiblioteca()) {
    QDir().mkpath(pastaDaBiblioteca + u'/' + pasta);
    Adiciona_PATH(CaminhoDasBibliotecas, pastaDaBiblioteca + u'/' + pasta);
  }
  const QString parte = ParteDoNomeNoLog(nome);
  const QString biblioteca = BibliotecaDoModelo(modelo);
  if (biblioteca.isEmpty()) {
    AnotaNoLog(parte + QStringLiteral("Resultado: Modelo não contemplado na rotina de conversão"));
    return;
  }
  // The maker's shared object under the table's name.
  const QString caminho = pastaDaBiblioteca + u'/' + TrocaExtensao(biblioteca, QStringLiteral(".so"));
  // When both the model test and the check box hold, the converter is told to skip the file. Its
  // line in the log then names the user's choice, unless execution itself failed.
  const bool dispensa = ModeloBematech(modelo) && cbIgnorarBematechs->isChecked();
  const std::optional<int> codigo = ConversorMF::Executa(caminho, arquivo, dispensa, CaminhoDasBibliotecas);
  // An empty result means the library could not be run, and it takes precedence over the skip.
  // Otherwise the numeric code is turned into text by TextoDoResultado.
  if (!codigo)
    AnotaNoLog(parte + QStringLiteral(" Resultado: Erro de execução"));
  else if (dispensa)
    AnotaNoLog(parte + QStringLiteral(" Resultado: Conversão dispensada por opção do usuário"));
  else
    AnotaNoLog(parte + QStringLiteral(" Resultado: ") + TextoDoResultado(*codigo));
}

void TfConsultaArquivosMF::AnotaNoLog(const QString &linha) {
  // As plain text: a file name may hold "<" or "&".
  QTextCursor c(RichEdit1->document());
  c.movePosition(QTextCursor::End);
  // A block break is inserted only after existing text. After RichEdit1->clear(), the first line
  // has no blank line before it.
  if (!RichEdit1->document()->isEmpty())
    c.insertBlock();
  c.insertText(linha);
}

void TfConsultaArquivosMF::tbConverterClick() {
  if (!DepartamentoKovan())
    return;
  // The starting folder comes from PATH/PathArqMF. An empty stored value falls back to the program
  // folder.
  QString pasta = ConfigIni ? ConfigIni->ReadString(kSecaoPath, QStringLiteral("PathArqMF"), PastaAplicativo)
                            : PastaAplicativo;
  if (pasta.isEmpty())
    pasta = PastaAplicativo;
  const QStringList arquivos =
      dlg().OpenFileNames(QStringLiteral("Converter"), pasta, QStringLiteral("Arquivo MF | *.MF"));
  if (!arquivos.isEmpty()) {
    MostraMensagem(stMensagens, QStringLiteral("Convertendo arquivos MF para Texto. Aguarde..."));
    RichEdit1->clear();
    // The range is the number of files. After each file the bar is set to how many files are done,
    // so it is full when the loop ends.
    ProgressBar1->setRange(0, int(arquivos.size()));
    ProgressBar1->setValue(1);
    for (int i = 0; i < arquivos.size(); ++i) {
      // Repaints the status line and progress bar while the loop runs, without letting clicks or
      // keys re-enter the window.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      MostraMensagem(stMensagens, QStringLiteral("Convertendo arquivos ") + QString::number(i + 1) + u'/' +
                                      QString::number(arquivos.size()) + QStringLiteral(" (") +
                                      QFileInfo(arquivos[i]).fileName() + QStringLiteral(") para Texto. Aguarde..."));
      ConverteBinarioMFParaTexto(arquivos[i]);
      ProgressBar1->setValue(i + 1);
    }
  }
  // Reached whether or not any file was chosen, so the message and the switch to the log tab also
  // follow a cancelled file dialog.
  MostraMensagem(stMensagens, QString());
  dlg().ShowMessage(QStringLiteral("Concluído!"));
  PageControl1->setCurrentWidget(tsLogConversaoMF);
}
