/*
 * Runs the window for technical-intervention certificates on an ECF. It builds a fixed three-page
 * form whose line edits and combos a DataBinder ties to the shared dm->cdsPendentes, and it
 * installs its own methods in the global hooks of FormulariosDoMenu, ServicosDoCertificado and
 * TfAtestado, which the destructor clears again. Control runs from exec and showEvent to FormShow,
 * then to the first activation, FormActivate and CarregaPendentes, which load the user's pending
 * file. Dataset callbacks fill, check and save records, and every change to a field or combo
 * queues one AplicaRegras run that applies the field states RegrasDosCampos computes. Closing goes
 * through FormCloseQuery and FormClose, sharing state with other code through the file-scope
 * globals below.
 */
#include "certificates/uManutencao.h"

#include "certificates/uManutencaoInterno.h"
#include "certificates/uManutencaoRegras.h"
#include "certificates/uManutencaoValidacao.h"
#include "certificates/uNavegador.h"
#include "certificates/uPendentesCampos.h"
#include "core/uValorRecusado.h"
#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "core/uSequencia.h"
#include "core/uServicosDoCertificado.h"
#include "documents/uAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/FieldColours.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWindow>

using namespace manutencao;

// Path of the pending-certificate file for the logged user and use type, set in FormShow from
// NomeArquivoPendentes; while it is empty SalvaPendentes writes nothing.
QString ArquivoPendentes;
// Set only by btFecharClick just before close(). While set, FormCloseQuery asks before dropping an
// edit, AfterInsert skips its setup and BeforePost aborts every post; FormShow and a refused close
// reset it.
bool FechandoManutencao = false;
// Count of external seal pairs worked out by ArrumaLacresExternos and shown in the title of page
// 3. It is 0 unless the use type is 1 or the motive is 4.
int QtdeLacresExternos = 0;
// Written by AplicaRegras even while the window is inactive, and by Atualiza_MudancasComboMotivo
// as motive code == 1.
bool MotivoLacracaoInicial = false;
// The first two characters of the motive text, taken only for use type 1 in
// Atualiza_MudancasComboMotivo.
QString MotivoAoEntrar;
int IdSubstMFDPendente = 0;
int SituacaoArqSubstMFD = 0;
// The live window, set in the constructor and cleared by the destructor only while it still points
// to that instance.
TfManutencao *fManutencao = nullptr;

namespace {

// ConfigIni section that holds PosPendentes, the row FormClose records and CarregaPendentes seeks
// again.
const char *kSecaoParametros = "PARAMETROS";

// The record whose DT_INICIALIZACAO equals `chave` (to the second), if any.
bool LocalizaInicializacao(ClientDataSet *ds, const QDateTime &chave) {
  // An invalid key or an empty dataset returns false at once, without moving the cursor.
  if (!chave.isValid() || ds->IsEmpty())
    return false;
  // Comparing text to the second ignores milliseconds, so 10:15:30.250 and 10:15:30.000 both give
  // "...101530" and match.
  const QString alvo = chave.toString(QStringLiteral("yyyyMMddhhmmss"));
  Field *f = ds->FieldByName(QStringLiteral("DT_INICIALIZACAO"));
  // The bookmark lets a miss put the cursor back where it was; on a hit the cursor stays on the
  // found row.
  const Bookmark volta = ds->GetBookmark();
  // Bound widgets are not refreshed for every row the scan passes; EnableControls below turns
  // refreshing back on on both paths.
  ds->DisableControls();
  bool achou = false;
  // Linear scan from the first row, so with duplicate keys the first matching row wins; null dates
  // are skipped.
  for (ds->First(); !ds->Eof(); ds->Next())
    if (!f->IsNull() && f->AsDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) == alvo) {
      achou = true;
      break;
    }
  if (!achou)
    ds->GotoBookmark(volta);
  ds->EnableControls();
  return achou;
}

QString NomeLivre(const QString &base) {
  QString nome = base + QStringLiteral(".ilegivel");
  for (int n = 2; QFileInfo::exists(nome); ++n)
    nome = base + QStringLiteral(".ilegivel.%1").arg(n);
  return nome;
}

} // namespace

// Builds pasta + "Pendentes_" + identifier + "_" + type + ".bin", so pasta "/app/", identifier
// "123" and type 2 give "/app/Pendentes_123_2.bin". pasta is joined as it is, so it must end in a
// separator. An identifier that is empty or holds any non-digit, or a type outside 1..3, gives an
// empty string, and exec then refuses to open.
QString NomeArquivoPendentes(const QString &pasta, const QString &identificador, int tipoDeUso) {
  static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
  if (!digitos.match(identificador).hasMatch() || tipoDeUso < 1 || tipoDeUso > 3)
    return QString();
  return pasta + QStringLiteral("Pendentes_") + identificador + u'_' + QString::number(tipoDeUso) +
         QStringLiteral(".bin");
}

// A null widget is ignored. Line edits and the editor of an editable combo get real read-only; any
// other widget only gets the property and the colour. The "ReadOnly" property is what
// SomenteLeitura and the focus loop in AplicaRegras read back.
void DefineSomenteLeitura(QWidget *w, bool somenteLeitura) {
  if (!w)
    return;
  if (auto *le = qobject_cast<QLineEdit *>(w))
    le->setReadOnly(somenteLeitura);
  else if (auto *cb = qobject_cast<QComboBox *>(w)) {
    if (cb->lineEdit())
      cb->lineEdit()->setReadOnly(somenteLeitura);
  }
  // The property is set for every widget kind, so a combo with no line edit still reports
  // read-only to SomenteLeitura.
  w->setProperty("ReadOnly", somenteLeitura);
  setFieldBackground(w, somenteLeitura ? kPrata : kBranco);
}

// A null widget, or one never passed through DefineSomenteLeitura, counts as editable because the
// property is missing.
bool SomenteLeitura(const QWidget *w) { return w && w->property("ReadOnly").toBool(); }

// --- the window ------------------------------------------------------------------

TfManutencao::TfManutencao(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fManutencao"));
  // Published before anything else, so code that reaches the window through this pointer during
  // construction finds it.
  fManutencao = this;
  // Builds every widget and the DataBinder; the signal connections below look up edits by field
  // name and need them to exist.
  CriaComponentes();
  // Publishes this window's methods through global function hooks; the destructor sets each one
  // back to nullptr, so callers find no hook once the window is gone.
  FormulariosDoMenu::TecnicoOK = [this] { return Tecnico_OK(); };
  FormulariosDoMenu::RegraResolucao5234 = [this](const QString &ie) { return TrataResolucao_5234_2019(ie); };
  namespace S = ServicosDoCertificado;
  S::GeraListaECF = [this](int modo) { GeraListaECF(modo); };
  S::GeraECFcredenciados = [this] { return GeraECFcredenciados(); };
  S::GeraATOShomologatorios = [this](const QString &ie) { return GeraATOShomologatorios(ie); };
  S::DataInicializacao = [this](const QString &ecf, const QString &cnpj) { return DataInicializacao(ecf, cnpj); };
  S::JaInicializado = [this](const QString &ecf) { return JaInicializado(ecf); };
  S::fQtdeLacresExterno = [this](const QString &ato) { return fQtdeLacresExterno(ato); };
  S::Parametros_Autorizacao_Subst_MFD = [this](const QString &ecf) { Parametros_Autorizacao_Subst_MFD(ecf); };
  S::Valida_ComboText = [this](const QStringList &l, const QString &t) { return Valida_ComboText(l, t); };
  S::ExisteInformacaoISSQN = [this] { return ExisteInformacaoISSQN(); };
  TfAtestado::ContextoDaManutencao = [this] { return ContextoDaValidacaoDe(this); };

  // Every page change, however it is made, first commits the typed text; if the record refuses it,
  // the page change is undone.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int aba) {
    // A page turned (a click, a mnemonic, Ctrl+Tab) uses the record: what
    // is typed is written first, and a refusal keeps the page it is on.
    const int antes = std::exchange(abaAtual_, aba);
    // While hidden, or before the first activation has loaded data, only the index is tracked and
    // no record is touched.
    if (!isVisible() || ativacaoPendente_)
      return;
    // Only a turn away from the page of the text typed writes it: the page
    // a refusal brings back turns freely.
    QWidget *digitado = dsPendentes->typedWidget();
    // For example, text typed on Parte 1 followed by Ctrl+Tab to Parte 2: Parte 1 is the page left
    // and holds the typed widget, so updateRecord runs; a refusal puts Parte 1 back.
    QWidget *deixada = PageControl1->widget(antes);
    if (digitado && deixada && deixada->isAncestorOf(digitado) && dm->cdsPendentes->Active() &&
        !dsPendentes->updateRecord()) {
      // Blocking the tab signals keeps the setCurrentIndex below from calling this lambda again.
      const QSignalBlocker semAviso(PageControl1);
      PageControl1->setCurrentIndex(antes);
      abaAtual_ = antes;
      return;
    }
    // Only a page change that is accepted runs the per-page updates.
    PageControl1Change();
  });
  // Starts the tracked page from the current one, so the first change has a valid previous page to
  // go back to.
  abaAtual_ = PageControl1->currentIndex();
  // A motive chosen from the list runs the motive-dependent updates inside ExecutaNoDataSet, so
  // aborts and database errors are shown rather than escaping the signal.
  connect(DbComboMotivo, &QComboBox::activated, this,
          [this] { ExecutaNoDataSet([this] { Atualiza_MudancasComboMotivo(false); }); });
  ClientDataSet *ds = dm->cdsPendentes;
  // Changes to the dataset, row moves, state changes, typing in the key edits and motive text all
  // schedule the rules; AgendaRegras merges a burst of them into one queued run.
  connect(ds, &ClientDataSet::recordChanged, this, [this] { AgendaRegras(); });
  connect(ds, &ClientDataSet::scrolled, this, [this] { AgendaRegras(); });
  connect(ds, &ClientDataSet::stateChanged, this, [this] { AgendaRegras(); });
  for (const char *c : {"CD_EMPRESA_IE", "CD_EMPRESA_IM", "NR_MFD_ANTES", "NR_MFD_APOS", "DS_ECF_MFD"})
    connect(Edit(QString::fromLatin1(c)), &QLineEdit::textChanged, this, [this] { AgendaRegras(); });
  connect(DbComboMotivo, &QComboBox::currentTextChanged, this, [this] { AgendaRegras(); });
  LigaCampos();
  // Last, so that Enter moves on before the field's own filters see it.
  EnterPassaAoProximo(this);
}

// Each global is cleared only while it still points to this instance.
TfManutencao::~TfManutencao() {
  if (fManutencao == this)
    fManutencao = nullptr;
  if (dm && dm->DonoDasPerguntas == this)
    dm->DonoDasPerguntas = nullptr;
  // The dataset belongs to dm and outlives the window, so callbacks that capture this are removed
  // here.
  if (dm && dm->cdsPendentes) {
    ClientDataSet *ds = dm->cdsPendentes;
    ds->AfterInsert = nullptr;
    ds->BeforePost = nullptr;
    ds->AfterPost = nullptr;
    ds->AfterScroll = nullptr;
    ds->AfterCancel = nullptr;
    ds->AfterDelete = nullptr;
  }
  // Same hooks as set in the constructor, set back to nullptr so no caller reaches a destroyed
  // window.
  FormulariosDoMenu::TecnicoOK = nullptr;
  FormulariosDoMenu::RegraResolucao5234 = nullptr;
  namespace S = ServicosDoCertificado;
  S::GeraListaECF = nullptr;
  S::GeraECFcredenciados = nullptr;
  S::GeraATOShomologatorios = nullptr;
  S::DataInicializacao = nullptr;
  S::JaInicializado = nullptr;
  S::fQtdeLacresExterno = nullptr;
  S::Parametros_Autorizacao_Subst_MFD = nullptr;
  S::Valida_ComboText = nullptr;
  S::ExisteInformacaoISSQN = nullptr;
  TfAtestado::ContextoDaManutencao = nullptr;
}

// Fixed absolute layout in a 1024x720 window: the banner at y 0, the tabs from y 24 to 644, the
// tool bar at 648 and the status line at 694.
void TfManutencao::CriaComponentes() {
  setWindowTitle(QStringLiteral("Manutenção de ECF - Intervenções"));
  setFixedSize(1024, 720);
  QFont fonte(QStringLiteral("Tahoma"));
  fonte.setPointSize(8);
  setFont(fonte);

  stIntervencaoAtiva = new QLabel(QStringLiteral("..."), this);
  stIntervencaoAtiva->setObjectName(QStringLiteral("stIntervencaoAtiva"));
  stIntervencaoAtiva->setGeometry(0, 0, 1024, 22);
  stIntervencaoAtiva->setAlignment(Qt::AlignCenter);
  stIntervencaoAtiva->setAutoFillBackground(true);
  {
    QPalette p = stIntervencaoAtiva->palette();
    p.setColor(QPalette::Window, kAmarelo);
    stIntervencaoAtiva->setPalette(p);
    QFont f = stIntervencaoAtiva->font();
    f.setBold(true);
    stIntervencaoAtiva->setFont(f);
  }

  // Created before the pages because NovoEdit and NovoCombo bind every field through dsPendentes.
  dsPendentes = new DataBinder(dm->cdsPendentes, this);
  MostraErrosDaDigitacao(dsPendentes);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 24, 1024, 620);
  PageControl1->setFocusPolicy(Qt::NoFocus);
  tsIntervencao_Parte1 = new QWidget;
  tsIntervencao_Parte1->setObjectName(QStringLiteral("tsIntervencao_Parte1"));
  tsIntervencao_Parte2 = new QWidget;
  tsIntervencao_Parte2->setObjectName(QStringLiteral("tsIntervencao_Parte2"));
  tsIntervencao_Parte3 = new QWidget;
  tsIntervencao_Parte3->setObjectName(QStringLiteral("tsIntervencao_Parte3"));
  PageControl1->addTab(tsIntervencao_Parte1, QStringLiteral("     Parte 1     "));
  PageControl1->addTab(tsIntervencao_Parte2, QStringLiteral("Parte 2"));
  PageControl1->addTab(tsIntervencao_Parte3, QStringLiteral("Parte 3"));
  CriaParte1();
  CriaParte2();
  CriaParte3();
  CriaBarra();

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setGeometry(0, 694, 1024, 26);
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(kAmarelo);
  stMensagens->setText(QStringLiteral("---"));
}

// The label sits 16 px above the field, as wide as the largest of the field width, 190 and the
// label text, so a 40 px UF field still gets a 190 px label. The object name is the dataset field
// name, which is how Edit(), Trava and AplicaRegras find it later.
QLineEdit *TfManutencao::NovoEdit(QWidget *pai, const QString &campo, const QString &rotulo, int x, int y, int largura,
                                  bool somenteLeitura) {
  if (!rotulo.isEmpty()) {
    auto *l = new QLabel(rotulo, pai);
    // As wide as its text when that is longer than the field.
    l->setGeometry(x, y - 16, std::max({largura, 190, l->sizeHint().width()}), 16);
  }
  auto *e = new QLineEdit(pai);
  e->setObjectName(campo);
  e->setGeometry(x, y, largura, 22);
  dsPendentes->bind(e, campo);
  DefineSomenteLeitura(e, somenteLeitura);
  // Read-only edits take focus only by click, so Tab passes over them.
  if (somenteLeitura)
    e->setFocusPolicy(Qt::ClickFocus);
  return e;
}

// Combos are editable with NoInsert, so typed text never becomes a list item. The "Campo" property
// keeps the field name for DefineTexto, and every combo starts editable.
QComboBox *TfManutencao::NovoCombo(QWidget *pai, const QString &nome, const QString &campo, const QString &rotulo,
                                   int x, int y, int largura) {
  if (!rotulo.isEmpty()) {
    auto *l = new QLabel(rotulo, pai);
    l->setGeometry(x, y - 16, std::max({largura, 120, l->sizeHint().width()}), 16);
  }
  auto *c = new QComboBox(pai);
  c->setObjectName(nome);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setGeometry(x, y, largura, 22);
  c->setProperty("Campo", campo);
  dsPendentes->bind(c, campo);
  DefineSomenteLeitura(c, false);
  return c;
}

// The issuer fields are read-only because AfterInsert fills them from the current cdsInterventoras
// row.
void TfManutencao::CriaParte1() {
  QWidget *t = tsIntervencao_Parte1;
  GroupBox6 = new QGroupBox(QStringLiteral("Identificação da empresa interventora  emitente:"), t);
  GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
  GroupBox6->setGeometry(4, 4, 1010, 110);
  NovoEdit(GroupBox6, QStringLiteral("NM_EMITENTE"), QStringLiteral("Nome empresarial:"), 8, 34, 420, true);
  NovoEdit(GroupBox6, QStringLiteral("CD_EMITENTE_IE"), QStringLiteral("Insc.Estadual:"), 436, 34, 120, true);
  NovoEdit(GroupBox6, QStringLiteral("CD_EMITENTE_CNPJ"), QStringLiteral("CNPJ:"), 564, 34, 140, true);
  NovoEdit(GroupBox6, QStringLiteral("CD_EMITENTE_TCR"), QStringLiteral("Termo de Credenciamento:"), 712, 34, 150,
           true);
  NovoEdit(GroupBox6, QStringLiteral("DS_EMITENTE_ENDERECO"),
           QStringLiteral("Endereço (logradouro,número,complemento):"), 8, 76, 420, true);
  NovoEdit(GroupBox6, QStringLiteral("CD_EMITENTE_CEP"), QStringLiteral("CEP:"), 436, 76, 90, true);
  NovoEdit(GroupBox6, QStringLiteral("DS_EMITENTE_BAIRRO"), QStringLiteral("Bairro:"), 534, 76, 180, true);
  NovoEdit(GroupBox6, QStringLiteral("DS_EMITENTE_CIDADE"), QStringLiteral("Município:"), 722, 76, 200, true);
  NovoEdit(GroupBox6, QStringLiteral("SG_EMITENTE_UF"), QStringLiteral("UF:"), 930, 76, 40, true);

  GroupBox7 = new QGroupBox(QStringLiteral("Identificação do estabelecimento usuário do equipamento:"), t);
  GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
  GroupBox7->setGeometry(4, 118, 1010, 110);
  NovoEdit(GroupBox7, QStringLiteral("NM_EMPRESA"), QStringLiteral("Nome empresarial:"), 8, 34, 420, true);
  // IE and CNPJ are created editable; DefineFocoDaInscricao later makes one of them read-only
  // according to the use type.
  NovoEdit(GroupBox7, QStringLiteral("CD_EMPRESA_IE"), QStringLiteral("Insc.Estadual:"), 436, 34, 120);
  NovoEdit(GroupBox7, QStringLiteral("CD_EMPRESA_CNPJ"), QStringLiteral("CNPJ:"), 564, 34, 140);
  NovoEdit(GroupBox7, QStringLiteral("CD_EMPRESA_IM"), QStringLiteral("Insc.Municipal:"), 712, 34, 150)
      ->setFocusPolicy(Qt::ClickFocus);
  // The user company's address line has no labels; it sits under the labelled line above at the
  // same x positions.
  NovoEdit(GroupBox7, QStringLiteral("DS_EMPRESA_ENDERECO"), QString(), 8, 76, 420, true);
  NovoEdit(GroupBox7, QStringLiteral("CD_EMPRESA_CEP"), QString(), 436, 76, 90, true);
  NovoEdit(GroupBox7, QStringLiteral("DS_EMPRESA_BAIRRO"), QString(), 534, 76, 180, true);
  NovoEdit(GroupBox7, QStringLiteral("DS_EMPRESA_MUNICIPIO"), QString(), 722, 76, 200, true);
  NovoEdit(GroupBox7, QStringLiteral("SG_EMPRESA_UF"), QString(), 930, 76, 40, true);

  GroupBox8 = new QGroupBox(QStringLiteral("Identificação do equipamento:"), t);
  GroupBox8->setObjectName(QStringLiteral("GroupBox8"));
  GroupBox8->setGeometry(4, 232, 1010, 70);
  DbComboNumFab = NovoCombo(GroupBox8, QStringLiteral("DbComboNumFab"), QStringLiteral("CD_ECF_NUMFAB"),
                            QStringLiteral("Num.Fabricação:"), 8, 36, 170);
  DbComboNumFab->setMaxVisibleItems(16);
  DbComboNumFab->setFont(QFont(QStringLiteral("Courier New"), 9));
  DbComboNumFab->setToolTip(QStringLiteral("Duplo clique para carregar a lista de ECF "));
  NovoEdit(GroupBox8, QStringLiteral("CD_ECF_ATO"), QStringLiteral("Ato de registro:"), 186, 36, 120, true);
  NovoEdit(GroupBox8, QStringLiteral("CD_ECF_TIPO_EQUIP"), QStringLiteral("Tipo:"), 314, 36, 80, true);
  NovoEdit(GroupBox8, QStringLiteral("CD_ECF_MARCA"), QStringLiteral("Marca:"), 402, 36, 160, true);
  NovoEdit(GroupBox8, QStringLiteral("CD_ECF_MODELO"), QStringLiteral("Modelo:"), 570, 36, 170, true);
  NovoEdit(GroupBox8, QStringLiteral("DS_ECF_VERSAO_SB"), QStringLiteral("Versão SB:"), 748, 36, 90, true);
  NovoEdit(GroupBox8, QStringLiteral("DS_ECF_MFD"), QStringLiteral("MFD"), 846, 36, 150, true);

  GroupBox5 = new QGroupBox(QStringLiteral("Dados Gerais da Intervenção:"), t);
  GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
  GroupBox5->setGeometry(4, 306, 1010, 280);
  DbComboLocal = NovoCombo(GroupBox5, QStringLiteral("DbComboLocal"), QStringLiteral("DS_INTERV_LOCAL"),
                           QStringLiteral("Local intervenção:"), 8, 36, 260);
  DbComboLocal->setFocusPolicy(Qt::ClickFocus);
  // With no edit text set, neither local item counts as selected until one is chosen.
  DbComboLocal->addItems(
      {QStringLiteral("1-ESTABELECIMENTO USUÁRIO         "), QStringLiteral("2-ESTABELECIMENTO INTERVENTOR")});
  DbComboLocal->setEditText(QString());
  NovoEdit(GroupBox5, QStringLiteral("DT_INTERV_INICIO"), QStringLiteral("Início da intervenção dd/mm/aaaa:"), 280, 36,
           110);
  NovoEdit(GroupBox5, QStringLiteral("DT_INTERV_TERMINO"), QStringLiteral("Término da intervenção  dd/mm/aaaa:"), 480,
           36, 110);
  DbComboMotivo = NovoCombo(GroupBox5, QStringLiteral("DbComboMotivo"), QStringLiteral("DS_INTERV_MOTIVO"),
                            QStringLiteral("Motivo da intervenção:"), 8, 82, 720);
  DBComboServico = NovoCombo(GroupBox5, QStringLiteral("DBComboServico"), QStringLiteral("DS_INTERV_SERVICO"),
                             QStringLiteral("Principal serviço executado:"), 8, 128, 720);
  gbEmpresaInterventoraAnterior = new QGroupBox(QStringLiteral("Empresa interventora anterior:"), GroupBox5);
  gbEmpresaInterventoraAnterior->setObjectName(QStringLiteral("gbEmpresaInterventoraAnterior"));
  gbEmpresaInterventoraAnterior->setGeometry(8, 160, 740, 70);
  dbComboEmpresaAnterior = NovoCombo(gbEmpresaInterventoraAnterior, QStringLiteral("dbComboEmpresaAnterior"),
                                     QStringLiteral("NM_INTERV_EMP_ANTERIOR"), QString(), 8, 36, 520);
  dbComboEmpresaAnterior->setFont(QFont(QStringLiteral("Courier New"), 9));
  NovoEdit(gbEmpresaInterventoraAnterior, QStringLiteral("ID_INTERV_ATS_ANTERIOR"),
           QStringLiteral("Atestado anterior:"), 540, 36, 120);
  labFlags = new QLabel(QStringLiteral("---------------"), GroupBox5);
  labFlags->setObjectName(QStringLiteral("labFlags"));
  labFlags->setGeometry(780, 250, 200, 20);
  // Shows the control flag; FormShow makes this label visible only for one specific TCR value.
  dsPendentes->bind(labFlags, QStringLiteral("FL_FLAG_CONTROLE"));
}

// Each row is a label with two edits named raiz + "_ANTES" and raiz + "_APOS"; for example
// "QT_COO" gives QT_COO_ANTES at x+150 and QT_COO_APOS at x+306. Every panel has a left column at
// x 8 and a right column at x 508.
void TfManutencao::CriaParte2() {
  QWidget *t = tsIntervencao_Parte2;
  struct Linha {
    const char *rotulo;
    const char *raiz; // before/after fields: raiz + "_ANTES" / "_APOS"
  };
  const auto painel = [&](const QString &titulo, int y, int altura) {
    auto *g = new QGroupBox(titulo, t);
    g->setGeometry(4, y, 1010, altura);
    return g;
  };
  const auto linhas = [&](QGroupBox *g, const std::vector<Linha> &ls, int x, int y0) {
    int y = y0;
    for (const Linha &l : ls) {
      auto *r = new QLabel(QString::fromUtf8(l.rotulo), g);
      r->setGeometry(x, y, 150, 22);
      NovoEdit(g, QString::fromLatin1(l.raiz) + QStringLiteral("_ANTES"), QString(), x + 150, y, 150);
      NovoEdit(g, QString::fromLatin1(l.raiz) + QStringLiteral("_APOS"), QString(), x + 306, y, 150);
      y += 26;
    }
  };
  // Column headings over a row block, placed at x, x+150 and x+306 to line up with the label and
  // the two edits.
  const auto cabecalho = [&](QGroupBox *g, const QString &primeira, int x) {
    int cx = x;
    for (const QString &c : {primeira, QStringLiteral("Antes da intervenção"), QStringLiteral("Após a intervenção")}) {
      auto *h = new QLabel(c, g);
      h->setGeometry(cx, 18, c == primeira ? 150 : 150, 18);
      // Steps 150 after the first heading and 156 after the others: for x 8 the headings land at
      // 8, 158 and 314, matching the edits of linhas.
      cx += c == primeira ? 150 : 156;
    }
  };
  auto *g5 = painel(QStringLiteral("05 - VALORES ACUMULADOS NOS CONTADORES"), 2, 92);
  cabecalho(g5, QStringLiteral("Contadores"), 8);
  cabecalho(g5, QStringLiteral("Contadores"), 508);
  linhas(g5, {{"Ordem de operação (COO)", "QT_COO"}, {"Redução Z (CRZ)", "QT_CRZ"}}, 8, 38);
  linhas(g5, {{"Reinício operação (CRO)", "QT_CRO"}, {"Cupom fiscal (CCF)", "QT_CCF"}}, 508, 38);
  auto *g6 = painel(QStringLiteral("06 - VALORES ACUMULADOS NOS TOTALIZADORES GERAIS"), 96, 66);
  cabecalho(g6, QStringLiteral("Totalizador"), 8);
  cabecalho(g6, QStringLiteral("Totalizador"), 508);
  linhas(g6, {{"Totalizador geral (GT)", "VLR_GT"}}, 8, 38);
  linhas(g6, {{"Venda bruta diária", "VLR_VBD"}}, 508, 38);
  // Row i holds the percentage edit perc+i and the values valor+i with _ANTES and _APOS; for i 3
  // this gives ALIQ_PERC_ICMS_ALIQUOTA3, ALIQ_ICMS_ALIQ3_ANTES and ALIQ_ICMS_ALIQ3_APOS.
  const auto aliquotas = [&](QGroupBox *g, const QString &perc, const QString &valor, int primeira, int ultima, int x,
                             int y0) {
    int y = y0;
    for (int i = primeira; i <= ultima; ++i) {
      auto *r = new QLabel(QStringLiteral("Alíquota %1").arg(i), g);
      r->setGeometry(x, y, 70, 22);
      NovoEdit(g, perc + QString::number(i), QString(), x + 72, y, 76);
      NovoEdit(g, valor + QString::number(i) + QStringLiteral("_ANTES"), QString(), x + 150, y, 150);
      NovoEdit(g, valor + QString::number(i) + QStringLiteral("_APOS"), QString(), x + 306, y, 150);
      y += 26;
    }
  };
  auto *g7 = painel(QStringLiteral("07 - VALORES ACUMULADOS NOS TOTALIZADORES DE ICMS"), 164, 248);
  cabecalho(g7, QStringLiteral("Totalizador"), 8);
  cabecalho(g7, QStringLiteral("Totalizador"), 508);
  linhas(g7, {{"Cancelamento", "VLR_CANCEL"}, {"Desconto", "VLR_DESC"}, {"Acréscimo", "VLR_ACRESC"}}, 8, 38);
  linhas(g7, {{"Isento", "VLR_ISENTO"}, {"Não incidência", "VLR_NI"}, {"Subst.Tributária", "VLR_ST"}}, 508, 38);
  // ICMS rates 1 to 5 go in the left column and 6 to 10 in the right, below the three totaliser
  // rows (y 116 = 38 + 3 x 26).
  aliquotas(g7, QStringLiteral("ALIQ_PERC_ICMS_ALIQUOTA"), QStringLiteral("ALIQ_ICMS_ALIQ"), 1, 5, 8, 116);
  aliquotas(g7, QStringLiteral("ALIQ_PERC_ICMS_ALIQUOTA"), QStringLiteral("ALIQ_ICMS_ALIQ"), 6, 10, 508, 116);
  auto *g8 = painel(QStringLiteral("08 - VALORES ACUMULADOS NOS TOTALIZADORES DE ISSQN"), 414, 170);
  cabecalho(g8, QStringLiteral("Totalizador"), 8);
  cabecalho(g8, QStringLiteral("Totalizador"), 508);
  linhas(g8, {{"Cancelamento", "VLR_ISSQN_CANCEL"}, {"Desconto", "VLR_ISSQN_DESC"}, {"Acréscimo", "VLR_ISSQN_ACRESC"}},
         8, 38);
  linhas(g8, {{"Isento", "VLR_ISSQN_ISENTO"}, {"Não incidência", "VLR_ISSQN_NI"}, {"Subs.Tributária", "VLR_ISSQN_ST"}},
         508, 38);
  // Two ISSQN rates, one per column; ExisteInformacaoISSQN looks for any field named with _ISSQN_.
  aliquotas(g8, QStringLiteral("ALIQ_ISSQN_ALIQUOTA"), QStringLiteral("ALIQ_ISSQN_ALIQ"), 1, 1, 8, 116);
  aliquotas(g8, QStringLiteral("ALIQ_ISSQN_ALIQUOTA"), QStringLiteral("ALIQ_ISSQN_ALIQ"), 2, 2, 508, 116);
}

// Page 3: devices, external and internal seals, the declaration and the technician. The edits that
// follow are the ones ArrumaLacresExternos and Atualiza_MudancasComboMotivo lock and empty.
void TfManutencao::CriaParte3() {
  QWidget *t = tsIntervencao_Parte3;
  auto *g9 = new QGroupBox(QStringLiteral("09 - D I S P O S I T I V O S"), t);
  g9->setGeometry(4, 2, 1010, 70);
  NovoEdit(g9, QStringLiteral("DS_DISP_VSB_ANTES"), QStringLiteral("Versão Soft Básico"), 8, 38, 150, true);
  // The SB version after the intervention is a combo whose list PageControl1Change fills from the
  // approved family of the ECF act.
  dbComboSBapos =
      NovoCombo(g9, QStringLiteral("dbComboSBapos"), QStringLiteral("DS_DISP_VSB_APOS"), QString(), 164, 38, 250);
  {
    QPalette p = dbComboSBapos->palette();
    p.setColor(QPalette::Text, QColor(0, 0, 128));
    dbComboSBapos->setPalette(p);
  }
  // Both MFD numbers are editable; the constructor schedules the rules whenever they are typed in,
  // since the rules may copy or empty NR_MFD_APOS.
  NovoEdit(g9, QStringLiteral("NR_MFD_ANTES"), QStringLiteral("Número da MFD"), 508, 38, 200);
  NovoEdit(g9, QStringLiteral("NR_MFD_APOS"), QString(), 714, 38, 200);

  auto *g10 = new QGroupBox(t);
  g10->setGeometry(4, 76, 1010, 160);
  StaticText6 = new QLabel(QStringLiteral("10 - L A C R E S    E X T E R N O S"), g10);
  StaticText6->setObjectName(QStringLiteral("StaticText6"));
  StaticText6->setGeometry(0, 0, 1010, 18);
  StaticText6->setAlignment(Qt::AlignCenter);
  auto *h1 = new QLabel(QStringLiteral("Removidos antes da intervenção"), g10);
  h1->setGeometry(0, 20, 505, 18);
  h1->setAlignment(Qt::AlignCenter);
  auto *h2 = new QLabel(QStringLiteral("Aplicados no final da intervenção"), g10);
  h2->setGeometry(505, 20, 505, 18);
  h2->setAlignment(Qt::AlignCenter);
  // Made in the order Tab takes them, left to right along the line.
  for (int i = 1; i <= 3; ++i)
    NovoEdit(g10, QStringLiteral("NR_LAC_EXT_REMOV_ANTES%1").arg(i), QString(), 8 + (i - 1) * 164, 42, 150);
  // Applied seals 1 to 3 at x 513, 677 and 841, in the right half of the box.
  for (int i = 1; i <= 3; ++i)
    NovoEdit(g10, QStringLiteral("NR_LAC_EXT_APLIC_APOS%1").arg(i), QString(), 513 + (i - 1) * 164, 42, 150);
  auto *h3 = new QLabel(QStringLiteral("Utilizados durante a intervenção"), g10);
  h3->setGeometry(0, 74, 1010, 18);
  h3->setAlignment(Qt::AlignCenter);
  // Six seals used during the intervention, x 8 to 828; ArrumaLacresExternos locks all six unless
  // the use type is 1 and seals are counted.
  for (int i = 1; i <= 6; ++i)
    NovoEdit(g10, QStringLiteral("NR_LAC_EXT_DURANTE%1").arg(i), QString(), 8 + (i - 1) * 164, 98, 150);

  auto *g11 = new QGroupBox(QStringLiteral("11 - L A C R E S      I N T E R N O S"), t);
  g11->setGeometry(4, 240, 1010, 100);
  for (const auto &[texto, x] : {std::pair{"Dispositivo", 8}, {"Removido", 258}, {"Aplicado", 514}}) {
    auto *h = new QLabel(QString::fromUtf8(texto), g11);
    h->setGeometry(x, 18, 240, 18);
  }
  auto *sb = new QLabel(QStringLiteral("Software básico"), g11);
  sb->setGeometry(8, 40, 240, 22);
  // Internal seals start read-only; Atualiza_MudancasComboMotivo can unlock the applied MFD seal
  // for motive 4.
  NovoEdit(g11, QStringLiteral("NR_LAC_INT_SB_REMOVIDA"), QString(), 258, 40, 240, true);
  NovoEdit(g11, QStringLiteral("NR_LAC_INT_SB_APLICADA"), QString(), 514, 40, 240, true);
  auto *mfd = new QLabel(QStringLiteral("Memória de fita-detalhe"), g11);
  mfd->setGeometry(8, 68, 240, 22);
  NovoEdit(g11, QStringLiteral("NR_LAC_INT_MFD_REMOVIDA"), QString(), 258, 68, 240, true);
  NovoEdit(g11, QStringLiteral("NR_LAC_INT_MFD_APLICADA"), QString(), 514, 68, 240, true);

  Memo1 = new QTextEdit(t);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(4, 344, 1010, 120);
  Memo1->setReadOnly(true);
  Memo1->setPlainText(
      QStringLiteral("\nD E C L A R A Ç Ã O\n\nATESTO COM PLENO CONHECIMENTO DA LEGISLAÇÃO RELATIVA A CRIMES DE "
                     "SONEGAÇÃO FISCAL E SOB NOSSA INTEIRA RESPONSABILIDADE,\nQUE PARA A REALIZAÇÃO DA INTERVENÇÃO "
                     "TÉCNICA A QUE SE REFERE ESTE ATESTADO FORAM OBSERVADAS TODAS AS DISPOSIÇÕES\nPERTINENTES "
                     "PREVISTAS NA LEGISLAÇÃO TRIBUTÁRIA."));
  // Selects the whole declaration so that every paragraph, not just the first, is centred.
  QTextCursor todo(Memo1->document());
  todo.select(QTextCursor::Document);
  QTextBlockFormat centro;
  centro.setAlignment(Qt::AlignCenter);
  todo.mergeBlockFormat(centro);

  auto *gt = new QGroupBox(QStringLiteral("IDENTIFICAÇÃO DO TÉCNICO INTERVENTOR"), t);
  gt->setGeometry(4, 468, 1010, 70);
  NovoEdit(gt, QStringLiteral("NM_TECNICO_NOME"), QStringLiteral("Nome:"), 8, 38, 480, true);
  NovoEdit(gt, QStringLiteral("CD_TECNICO_CPF"), QStringLiteral("CPF:"), 500, 38, 150, true);
  NovoEdit(gt, QStringLiteral("CD_TECNICO_IDENTIDADE"), QStringLiteral("Identidade:"), 660, 38, 150, true);
}

// The navigator is 9 buttons of 28 px; the hints follow the button order, first record through
// cancel.
void TfManutencao::CriaBarra() {
  ToolBar1 = new QWidget(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setGeometry(0, 648, 1024, 44);
  DBNavigator1 = new TDBNavigator(QStringLiteral("DBNavigator1"), ToolBar1);
  DBNavigator1->setGeometry(4, 8, 9 * 28, 26);
  DBNavigator1->setHints(
      {QStringLiteral("Primeiro registro"), QStringLiteral("Registro anterior"), QStringLiteral("Próximo registro"),
       QStringLiteral("Último registro"), QStringLiteral("Abrir um novo registro de intervenção"),
       QStringLiteral("Excluir o registro atual"), QStringLiteral("Habilitar o registro para alteração"),
       QStringLiteral("Gravar os dados como temporários até a fase de finalização"),
       QStringLiteral("Cancelar as alterações correntes")});
  DBNavigator1->setDataSet(dm->cdsPendentes);
  // Every navigator action runs through ExecutaNoDataSet, so an Abort raised in BeforePost is
  // swallowed and other errors are shown.
  DBNavigator1->Executor = [this](const std::function<void()> &operacao) { ExecutaNoDataSet(operacao); };

  // Buttons start 8 px after the navigator and each moves x on by its width + 4: the first at 264,
  // the second at 264 + 140 + 4 = 408.
  int x = 4 + 9 * 28 + 8;
  const auto botao = [&](const QString &nome, const QString &texto, const QString &dica, int largura) {
    auto *b = new QPushButton(texto, ToolBar1);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setGeometry(x, 6, largura, 30);
    // No button becomes a default that Enter would press; Enter is left to field navigation.
    b->setAutoDefault(false);
    x += largura + 4;
    return b;
  };
  btDadosComplementares = botao(QStringLiteral("btDadosComplementares"), QStringLiteral("Dados complementares"),
                                QStringLiteral("Coletar Informações complementares para inicialização"), 140);
  // Tag 1, set in CarregaPendentes for use type 1 with motive 1, makes Validar open the
  // initial-sealing dialog instead of validating.
  btDadosComplementares->setProperty("Tag", 0);
  btValidarAtestado = botao(QStringLiteral("btValidarAtestado"), QStringLiteral("Validar "),
                            QStringLiteral("Pré validar os dados"), 90);
  btPreVisualizarAtestado =
      botao(QStringLiteral("btPreVisualizarAtestado"), QStringLiteral("Pré-visualizar o Atestado"),
            QStringLiteral("Visualiza o Atestado em formato formulário"), 160);
  btConfirmarDadosAtestado = botao(QStringLiteral("btConfirmarDadosAtestado"), QStringLiteral("Finalizar Atestado"),
                                   QStringLiteral("Finaliza a digitação e envia dos dados para o banco de dados"), 130);
  btFechar = botao(QStringLiteral("btFechar"), QStringLiteral("&Fechar"), QStringLiteral("Fechar o formulário"), 90);
  btTodos = botao(QStringLiteral("btTodos"), QStringLiteral("*"),
                  QStringLiteral("Alternar filtro dos registros pendentes"), 30);
  // Hidden until FormShow finds the user in UsuariosPrivilegiados.
  btTodos->setVisible(false);

  // Finalizar runs inside the dataset guard; the other handlers set up their own guards or need
  // none.
  connect(btConfirmarDadosAtestado, &QPushButton::clicked, this,
          [this] { ExecutaNoDataSet([this] { btConfirmarDadosAtestadoClick(); }); });
  connect(btValidarAtestado, &QPushButton::clicked, this, [this] { btValidarAtestadoClick(); });
  connect(btDadosComplementares, &QPushButton::clicked, this, [this] { btDadosComplementaresClick(); });
  connect(btPreVisualizarAtestado, &QPushButton::clicked, this, [this] { btPreVisualizarAtestadoClick(); });
  RegraDoEsc::sai(btFechar);
  connect(btFechar, &QPushButton::clicked, this, [this] { btFecharClick(); });
  connect(btTodos, &QPushButton::clicked, this, [this] { btTodosClick(); });
}

// Found by object name, which NovoEdit sets to the field name; nullptr when no edit has that name.
QLineEdit *TfManutencao::Edit(const QString &campo) const { return findChild<QLineEdit *>(campo); }

int TfManutencao::TagDadosComplementares() const { return btDadosComplementares->property("Tag").toInt(); }

// The combo's items in order; the list passed to ItemDaLista and Valida_ComboText checks.
QStringList TfManutencao::ItensDe(const QComboBox *combo) {
  QStringList r;
  for (int i = 0; i < combo->count(); ++i)
    r << combo->itemText(i);
  return r;
}

// Index of the item equal to the current text, ignoring case, or -1 when the text matches no item,
// so free text typed into a combo counts as no choice.
int TfManutencao::ItemIndex(const QComboBox *combo) {
  const QString t = combo->currentText();
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).compare(t, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

bool TfManutencao::Valida_ComboText(const QStringList &lista, const QString &Texto) const {
  return ItemDaLista(lista, Texto, true);
}

// False while the dataset is closed. Otherwise it scans the fields from index 90 onward and
// returns true at the first field named with _ISSQN_ whose text is not blank.
bool TfManutencao::ExisteInformacaoISSQN() const {
  const ClientDataSet *ds = dm->cdsPendentes;
  if (!ds->Active())
    return false;
  const auto &campos = ds->Fields();
  for (int i = 90; i < campos.size(); ++i)
    if (campos[i]->FieldName().contains(QStringLiteral("_ISSQN_")) && !campos[i]->AsString().trimmed().isEmpty())
      return true;
  return false;
}

// --- dataset events ------------------------------------------------------------------

void TfManutencao::LigaEventosDoDataSet() {
  ClientDataSet *ds = dm->cdsPendentes;
  ds->AfterInsert = [this](ClientDataSet &) { cdsPendentesAfterInsert(); };
  ds->BeforePost = [this](ClientDataSet &) { cdsPendentesBeforePost(); };
  ds->AfterPost = [this](ClientDataSet &) { cdsPendentesAfterPost(); };
  ds->AfterScroll = [this](ClientDataSet &) { cdsPendentesAfterScroll(); };
  // A cancelled edit shows the record as stored: the ECF list with it.
  ds->AfterCancel = [this](ClientDataSet &) { ListaSegueORegistro(); };
  // A deleted certificate must not come back as pending after a crash.
  ds->AfterDelete = [this](ClientDataSet &) { SalvaPendentes(); };
  // No edit check is installed; a record can be put into edit freely.
  ds->BeforeEdit = nullptr;
}

// Fills a new certificate: server time as its key, issuer and technician from their current rows,
// the control flag, and which of IE or CNPJ the user must type.
void TfManutencao::cdsPendentesAfterInsert() {
  // A post or insert made while closing skips this setup.
  if (FechandoManutencao)
    return;
  // Keys typed meanwhile wait for the end of the job that made it (the
  // window's job guard) and then land whole where the focus is.
  ClientDataSet *ds = dm->cdsPendentes;
  MostraMensagem(stMensagens, QStringLiteral("Inicializando novo Atestado. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  PageControl1->setCurrentIndex(0);

  // Reopened to read the server's current time, which becomes DT_INICIALIZACAO, the key that
  // LocalizaInicializacao and PosPendentes use later.
  dm->cdsDataServer->Close();
  dm->cdsDataServer->Open();
  const auto campo = [ds](const char *n) { return ds->FieldByName(QString::fromLatin1(n)); };
  campo("FL_EMPRESA_ANTERIOR_CAPTURADA")->setAsString(QStringLiteral("N"));
  campo("ID_ATESTADO")->setAsInteger(0);
  campo("DT_INICIALIZACAO")
      ->setAsDateTime(dm->cdsDataServer->FieldByName(QStringLiteral("DATASERVIDOR"))->AsDateTime());
  campo("DS_MODELO_FORMULARIO")->setAsString(ArqFormularioAtestado.mid(11, 6));

  ClientDataSet *emp = dm->cdsInterventoras;
  // Issuer data is copied only when the companies dataset is open and has a row; the address is
  // cut to 60 characters.
  if (emp->Active() && !emp->IsEmpty()) {
    const auto de = [emp](const char *n) { return emp->FieldByName(QString::fromLatin1(n))->AsString(); };
    campo("NM_EMITENTE")->setAsString(de("NM_EMPRESA_INTERVENTORA"));
    campo("CD_EMITENTE_IE")->setAsString(de("CD_IE"));
    campo("CD_EMITENTE_CNPJ")->setAsString(de("CD_CNPJ"));
    campo("CD_EMITENTE_TCR")->setAsString(de("CD_TCR"));
    campo("DS_EMITENTE_ENDERECO")->setAsString(de("DS_ENDERECO").left(60));
    campo("DS_EMITENTE_BAIRRO")->setAsString(de("DS_BAIRRO"));
    campo("DS_EMITENTE_CIDADE")->setAsString(de("DS_MUNICIPIO"));
    campo("CD_EMITENTE_CEP")->setAsString(de("CD_CEP"));
    campo("SG_EMITENTE_UF")->setAsString(de("CD_UF"));
  }
  campo("FL_FLAG_CONTROLE")->setAsString(QString(15, u'-'));
  ClientDataSet *tec = dm->cdsTecnicos;
  if (tec->Active() && !tec->IsEmpty()) {
    const auto de = [tec](const char *n) { return tec->FieldByName(QString::fromLatin1(n))->AsString(); };
    campo("CD_TECNICO_CPF")->setAsString(de("CD_CPF"));
    campo("NM_TECNICO_NOME")->setAsString(de("DS_NOME"));
    campo("CD_TECNICO_IDENTIDADE")->setAsString(de("CD_DOC_IDENTIDADE"));
  }
  // The banner and the control flag are both derived from the new key and the use type.
  stIntervencaoAtiva->setText(TextoIdentificador(campo("DT_INICIALIZACAO")->AsDateTime(), TipoDeUso));
  campo("FL_FLAG_CONTROLE")->setAsString(FlagInicial(TipoDeUso));

  QLineEdit *ie = Edit(QStringLiteral("CD_EMPRESA_IE"));
  QLineEdit *cnpj = Edit(QStringLiteral("CD_EMPRESA_CNPJ"));
  // The new certificate is made: what follows asks for its first field.
  if ((TipoDeUso == 2 && !cnpj->hasFocus()) || (TipoDeUso != 2 && !ie->hasFocus()))
    MostraMensagem(stMensagens, QString());
  // Use type 2 asks for the CNPJ, fills the IE with 13 zeros and locks it; every other type asks
  // for the IE and locks the CNPJ.
  if (TipoDeUso == 2) {
    if (!cnpj->hasFocus()) {
      Dialogs::instance().ShowMessage(QStringLiteral("Informe CNPJ da empresa desenvolvedora de PAF."));
      cnpj->setFocus();
    }
    campo("CD_EMPRESA_IE")->setAsString(QString(13, u'0'));
    DefineSomenteLeitura(ie, true);
    DefineSomenteLeitura(cnpj, false);
  } else {
    if (!ie->hasFocus()) {
      Dialogs::instance().ShowMessage(QStringLiteral("Informe inscrição do contribuinte usuário do ECF."));
      ie->setFocus();
    }
    DefineSomenteLeitura(ie, false);
    DefineSomenteLeitura(cnpj, true);
  }
  // Types 2 and 3 have a single service item, which is selected and written to the record at once.
  if ((TipoDeUso == 2 || TipoDeUso == 3) && DBComboServico->count() > 0) {
    DBComboServico->setCurrentIndex(0);
    campo("DS_INTERV_SERVICO")->setAsString(DBComboServico->itemText(0));
  }
}

// Raising Abort here cancels the post; ExecutaNoDataSet and the navigator's executor swallow it
// without a message.
void TfManutencao::cdsPendentesBeforePost() {
  ClientDataSet *ds = dm->cdsPendentes;
  MostraMensagem(stMensagens, QString());
  // Every post is refused while closing.
  if (FechandoManutencao)
    Abort();
  // The credentialed ECF list is loaded first, so the typed ECF is judged against a real list; an
  // empty result clears the stored ECF.
  CarregaListaVaziaDeECF();
  DadosBasicos d;
  d.listaECF = ItensDe(DbComboNumFab);
  d.textoECF = DbComboNumFab->currentText();
  if (d.listaECF.isEmpty()) {
    DefineTexto(DbComboNumFab, QString());
    ds->FieldByName(QStringLiteral("CD_ECF_NUMFAB"))->Clear();
  }
  d.inicioVazio = ds->FieldByName(QStringLiteral("DT_INTERV_INICIO"))->IsNull();
  d.terminoVazio = ds->FieldByName(QStringLiteral("DT_INTERV_TERMINO"))->IsNull();
  d.local = DbComboLocal->currentText();
  d.motivoSelecionado = ItemIndex(DbComboMotivo) >= 0;
  d.servicoSelecionado = ItemIndex(DBComboServico) >= 0;
  const QString problemas = ProblemasBasicos(d);
  Field *flag = ds->FieldByName(QStringLiteral("FL_FLAG_CONTROLE"));
  // The flag is given position 6 and the digit of the use type, '3' for type 3, before the check,
  // so an aborted post keeps it in the edit buffer.
  flag->setAsString(DefineFlag(flag->AsString(), 6, QChar(u'0' + char16_t(TipoDeUso))));
  // When leaving through Fechar the problems are ignored and the post goes ahead; otherwise they
  // are shown on page 1 and the post is aborted.
  if (!problemas.isEmpty() && !SaindoPeloFechar()) {
    Dialogs::instance().ShowMessage(kTituloProblemasBasicos + problemas);
    PageControl1->setCurrentIndex(0);
    MostraMensagem(stMensagens, QString());
    Abort();
  }
  PageControl1->setCurrentIndex(0);
  MostraMensagem(stMensagens, QString());
}

// Every successful post writes the whole pending list to disk.
void TfManutencao::cdsPendentesAfterPost() { SalvaPendentes(); }

// The banner shows the record's key when there is a row or an edit, otherwise the no-certificate
// text.
void TfManutencao::cdsPendentesAfterScroll() {
  ClientDataSet *ds = dm->cdsPendentes;
  if (!ds->IsEmpty() || Editando(ds))
    stIntervencaoAtiva->setText(
        TextoIdentificador(ds->FieldByName(QStringLiteral("DT_INICIALIZACAO"))->AsDateTime(), TipoDeUso));
  else
    stIntervencaoAtiva->setText(TextoSemAtestado());
  ListaSegueORegistro();
  // An ECF text the list does not contain empties the list, leaving the text in the combo.
  if (!ItemDaLista(ItensDe(DbComboNumFab), DbComboNumFab->currentText()))
    EsvaziaListaDeECF();
  labFlags->setText(ds->FieldByName(QStringLiteral("FL_FLAG_CONTROLE"))->AsString());
}

// The current list is kept as listaAnterior_ only when it has a key, so an empty list never
// replaces a stored one.
void TfManutencao::EsvaziaListaDeECF() {
  if (!lista_.chave.isEmpty())
    listaAnterior_ = lista_;
  lista_ = ListaDeECF();
  // clear() also wipes the editable text, so the text is saved and put back.
  const QString texto = DbComboNumFab->currentText();
  DbComboNumFab->clear();
  DbComboNumFab->setEditText(texto);
  GroupBox8->setTitle(QStringLiteral("Identificação do equipamento:"));
}

// Skipped when there is no file name or the file is in use elsewhere; the caller is not told.
void TfManutencao::SalvaPendentes() {
  if (ArquivoPendentes.isEmpty() || ArquivoEmUso(ArquivoPendentes))
    return;
  dm->cdsPendentes->SaveToFile(ArquivoPendentes);
}

// True when focus is on the Fechar button, as it is while its click runs; used to keep warnings
// and basic checks quiet while leaving.
bool TfManutencao::SaindoPeloFechar() const { return QApplication::focusWidget() == btFechar || btFechar->hasFocus(); }

// EAbort is silent. A database error saying a field "must have a value" shows the server's text
// for the pending dataset, or the raw message when that text is empty. Every other exception goes
// to TrataExcecoes.
void TfManutencao::ExecutaNoDataSet(const std::function<void()> &acao) {
  try {
    acao();
  } catch (const EAbort &) {
  } catch (const EDatabaseError &e) {
    if (e.message().contains(QStringLiteral("must have a value"), Qt::CaseInsensitive)) {
      const QString texto = dm->TextoDoErroDoServidor(dm->cdsPendentes, QStringLiteral("Field value required."));
      Dialogs::instance().ShowMessage(texto.isEmpty() ? e.message() : texto);
      return;
    }
    TrataExcecoes(std::current_exception());
  } catch (...) {
    TrataExcecoes(std::current_exception());
  }
}

// Typed text is committed first; a refusal does nothing else.
void TfManutencao::btPreVisualizarAtestadoClick() {
  if (!dsPendentes->updateRecord())
    return;
  stMensagens->showMessage(QStringLiteral("Aguarde..."));
  const FocoNaBarra focoNaBarra(this, ToolBar1);
  btPreVisualizarAtestado->setEnabled(false);
  ToolBar1->setEnabled(false);
  // The guard re-enables the button and the tool bar and clears the status on every return path
  // below.
  struct Fim {
    TfManutencao *f;
    ~Fim() {
      f->stMensagens->showMessage(QString());
      f->btPreVisualizarAtestado->setEnabled(true);
      f->ToolBar1->setEnabled(true);
    }
  } fim{this};
  ArqFormularioAtual = ArqFormularioAtestado;
  if (!QFileInfo::exists(PastaAplicativo + ArqFormularioAtestado)) {
    Dialogs::instance().ShowMessage(QStringLiteral("Arquivo de formulário não está presente!"));
    return;
  }
  // With no certificate form nothing is shown, but the guard still restores the bar.
  if (!fAtestado)
    return;
  fAtestado->dsFonteDados.DataSet = dm->cdsPendentes;
  bool gravado = false;
  // The record is put into edit if needed, ID_ATESTADO is set to 0 and it is posted, which runs
  // BeforePost's checks and AfterPost's save. gravado is set only after Post returns, so an
  // aborted post shows no preview.
  ExecutaNoDataSet([&gravado] {
    ClientDataSet *ds = dm->cdsPendentes;
    if (ds->State() == DataSetState::Browse)
      ds->Edit();
    ds->FieldByName(QStringLiteral("ID_ATESTADO"))->setValue(0);
    ds->Post();
    gravado = true;
  });
  if (gravado && !fAtestado->isVisible())
    fAtestado->ShowModal();
}

// Loads only when the combo has no items, from GeraECFcredenciados split on newlines with empty
// lines dropped.
void TfManutencao::CarregaListaVaziaDeECF() {
  if (DbComboNumFab->count() > 0)
    return;
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  PoeListaDeECF(GeraECFcredenciados().split(u'\n', Qt::SkipEmptyParts));
}

// Typed text is committed first; the guard then re-enables the controls, clears the status and
// reschedules the rules on every return path.
void TfManutencao::btValidarAtestadoClick() {
  if (!dsPendentes->updateRecord())
    return;
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  const FocoNaBarra focoNaBarra(this, ToolBar1);
  btValidarAtestado->setEnabled(false);
  ToolBar1->setEnabled(false);
  struct Fim {
    TfManutencao *f;
    ~Fim() {
      f->btValidarAtestado->setEnabled(true);
      f->ToolBar1->setEnabled(true);
      MostraMensagem(f->stMensagens, QString());
      f->AgendaRegras();
    }
  } fim{this};
  ExecutaNoDataSet([this] {
    // A fiscal-use initial sealing is judged by the phase-out rule first; a refusal ends here.
    if (TipoDeUso == 1 && MotivoIntervencao == 1 && !TrataResolucao_5234_2019(Texto("CD_EMPRESA_IE").trimmed()))
      return;
    const auto primeiraAba = [this](QWidget *foco) {
      PageControl1->setCurrentIndex(0);
      if (foco)
        foco->setFocus();
    };
    // The required registration follows the use type: CNPJ for type 2, IE for the others; the IE
    // warning is not shown while leaving through Fechar.
    if (TipoDeUso == 2) {
      QLineEdit *cnpj = Edit(QStringLiteral("CD_EMPRESA_CNPJ"));
      if (cnpj->text().trimmed().isEmpty()) {
        MostraAviso(QStringLiteral("CNPJ da empresa desenvolvedora de PAF ainda não informado!"));
        primeiraAba(cnpj);
        return;
      }
    } else {
      QLineEdit *ie = Edit(QStringLiteral("CD_EMPRESA_IE"));
      if (ie->text().trimmed().isEmpty()) {
        if (!SaindoPeloFechar()) {
          MostraAviso(QStringLiteral("Inscrição do usuário do ECF ainda não informada!"));
          primeiraAba(nullptr);
          // Focus goes to the IE only when it is shown and editable; otherwise only the page
          // changes.
          if (ie->isVisible() && !SomenteLeitura(ie))
            ie->setFocus();
        }
        return;
      }
    }
    if (DbComboMotivo->currentText().trimmed().isEmpty()) {
      if (!SaindoPeloFechar()) {
        MostraAviso(QStringLiteral("Motivo da intervenção ainda não informado!"));
        CorDeFundo(DbComboMotivo, kAmarelo);
        primeiraAba(DbComboMotivo);
      }
      return;
    }
    // Initial sealing with Tag 1 opens the initial-sealing dialog modally and stops; validation
    // runs on a later click.
    if (TipoDeUso == 1 && MotivoIntervencao == 1 && TagDadosComplementares() == 1) {
      MostraAviso(QStringLiteral("Favor completar as informações adicionais de lacração inicial"));
      if (QDialog *d = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfLacracaoInicial")))
        d->exec();
      return;
    }
    // The ECF list is loaded before validating, so an empty combo is judged against the
    // credentialed ECFs.
    CarregaListaVaziaDeECF();
    ValidaAtestadoDaManutencao(this);
  });
}

// Runs navigator button botao under the dataset guard, as the navigator's own clicks do.
void TfManutencao::Navega(int botao) {
  ExecutaNoDataSet([this, botao] { DBNavigator1->executa(TDBNavigator::Botao(botao)); });
}

// --- opening and closing ----------------------------------------------------------------

int TfManutencao::exec() {
  // Refuses before the window is shown when no valid file name can be built, for example when the
  // access identifier holds a letter or the use type is 4.
  if (NomeArquivoPendentes(PastaAplicativo, UsuarioLogado.IdentificadorAcesso, TipoDeUso).isEmpty()) {
    Dialogs::instance().ShowMessage(
        QStringLiteral("Identificador de acesso inválido para o arquivo de atestados pendentes!"));
    return QDialog::Rejected;
  }
  return QDialog::exec();
}

void TfManutencao::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Show events coming from the window system, such as restoring a minimised window, do not reset
  // the form.
  if (e->spontaneous())
    return;
  FormShow();
  // The load waits for the first activation; if the window is already active it runs now.
  ativacaoPendente_ = true;
  if (isActiveWindow())
    FormActivate();
}

void TfManutencao::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  // Only the first activation after a showing loads: dialogs opened over the
  // form re-activate it, and a reload would drop the record being edited.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && ativacaoPendente_)
    FormActivate();
  // The rules waited while a dialog was over the form; they catch up now.
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    AgendaRegras();
}

// Prepares the form on every program-made show. The pending records themselves are loaded later,
// in FormActivate.
void TfManutencao::FormShow() {
  FechandoManutencao = false;
  // Built with the same check as exec, so it is not empty once exec has let the window open.
  ArquivoPendentes = NomeArquivoPendentes(PastaAplicativo, UsuarioLogado.IdentificadorAcesso, TipoDeUso);
  dm->DonoDasPerguntas = this;
  // Installs the dataset callbacks this window handles; the destructor removes them.
  LigaEventosDoDataSet();
  PageControl1->setCurrentIndex(0);
  if (fPrincipal && fPrincipal->stMensagens)
    MostraMensagem(fPrincipal->stMensagens, QString());
  PageControl1->setCurrentIndex(0);
  ClientDataSet *ds = dm->cdsPendentes;
  // Reads whatever the dataset holds when the form is shown, before CarregaPendentes reloads it; a
  // captured previous company locks its two fields.
  const bool capturada =
      ds->Active() && ds->FindField(QStringLiteral("FL_EMPRESA_ANTERIOR_CAPTURADA")) &&
      ds->FieldByName(QStringLiteral("FL_EMPRESA_ANTERIOR_CAPTURADA"))->AsString() == QStringLiteral("S");
  DefineSomenteLeitura(dbComboEmpresaAnterior, capturada);
  DefineSomenteLeitura(Edit(QStringLiteral("ID_INTERV_ATS_ANTERIOR")), capturada);
  // The motive and service lists are rebuilt for the current use type, keeping the current text
  // only if it is still an item.
  PreencheComboMotivos(TipoDeUso);
  PreencheComboServicoExecutado(TipoDeUso);
  DefineFocoDaInscricao();
  if (fPrincipal && fPrincipal->stMensagens)
    fPrincipal->stMensagens->setText(QStringLiteral("..."));
  labFlags->setVisible(UsuarioLogado.TCRInterventora == QStringLiteral("999999"));
  // Fechar is enabled by the rules; btTodos is shown only when the displayed identifier, or
  // failing that the access identifier, is in UsuariosPrivilegiados.
  btTodos->setVisible(UsuariosPrivilegiados.contains(
      fLogin && fLogin->labIdentificador ? fLogin->labIdentificador->text() : UsuarioLogado.IdentificadorAcesso.str()));
}

// Cleared first, so activations set off while loading do not load again.
void TfManutencao::FormActivate() {
  ativacaoPendente_ = false;
  // A sequence-seeding failure is held back so the pending list still loads; it is reported after
  // the load.
  std::exception_ptr erroDaSemeadura;
  try {
    const int ambiente = fLogin ? fLogin->rgConexoes->ItemIndex() : 0;
    if (PeriodoDeSemeadura(DataHoraServidor, QStringLiteral("0101"), QStringLiteral("0107"), ambiente))
      SemeiaSequencias(DataHoraServidor.date().year());
  } catch (...) {
    erroDaSemeadura = std::current_exception();
  }
  // A load failure closes spc and is reported; spc is closed again below on both paths.
  try {
    CarregaPendentes();
  } catch (...) {
    dm->spc()->Close();
    TrataExcecoes(std::current_exception());
  }
  dm->spc()->Close();
  if (erroDaSemeadura)
    TrataExcecoes(erroDaSemeadura);
  AgendaRegras();
}

// The dataset is rebuilt empty and unfiltered before loading, so a missing file leaves an empty
// pending list.
void TfManutencao::CarregaPendentes() {
  ClientDataSet *ds = dm->cdsPendentes;
  ds->Close();
  CriaDataSetPendentes(ds);
  PreparaDataSet(ds);
  ds->setFiltered(false);
  if (!ArquivoPendentes.isEmpty() && QFileInfo::exists(ArquivoPendentes)) {
    try {
      // A file that cannot be read is renamed aside under a free name and the dataset is recreated
      // empty if it closed, so the save at close cannot overwrite the unread certificates.
      ds->LoadFromFile(ArquivoPendentes);
    } catch (const EDatabaseError &) {
      // Never saved over: the close would otherwise replace every pending
      // certificate with an empty list.
      const QString copia = NomeLivre(ArquivoPendentes);
      QFile::rename(ArquivoPendentes, copia);
      if (!ds->Active())
        CriaDataSetPendentes(ds);
      Dialogs::instance().ShowMessage(QStringLiteral("Arquivo de atestados pendentes não pôde ser lido:\n") +
                                      ArquivoPendentes + QStringLiteral("\n\nFoi preservado como ") + copia);
    }
  }
  // Positions on the row whose key matches the user's ParamInicializacao, or on the last row when
  // none does; a readable PosPendentes then moves the cursor again, and a miss there leaves it
  // where it is.
  const QString secao = UsuarioLogado.IdentificadorAcesso.str().trimmed();
  if (ConfigIni && !LocalizaInicializacao(ds, ConfigIni->ReadDateTime(secao, QStringLiteral("ParamInicializacao"))))
    ds->Last();
  if (!ds->IsEmpty()) {
    if (ConfigIni)
      LocalizaInicializacao(
          ds, ConfigIni->ReadDateTime(QString::fromLatin1(kSecaoParametros), QStringLiteral("PosPendentes")));
    // The motive-dependent state is applied with Abertura true, so the empty-IE warning is not
    // shown while loading.
    Atualiza_MudancasComboMotivo(true);
  }
  // Called by hand to refresh the banner, the ECF list and the flag label for the row now current.
  cdsPendentesAfterScroll();
  // Tag is 1 only for use type 1 with motive 1; btValidarAtestadoClick reads it.
  btDadosComplementares->setProperty("Tag", MotivoIntervencao == 1 && TipoDeUso == 1 ? 1 : 0);
  LigaValidacaoDosCampos();
}

// Esc and other rejects go through close(), so closeEvent's checks and FormClose always run.
void TfManutencao::reject() { close(); }

// A refused query leaves the window open; otherwise FormClose saves and done ends the exec loop
// with Rejected.
void TfManutencao::closeEvent(QCloseEvent *e) {
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
  QDialog::done(QDialog::Rejected);
}

// Returns false to keep the window open. Any edit still open is cancelled on the way out, so
// unposted changes are dropped rather than posted.
bool TfManutencao::FormCloseQuery() {
  ClientDataSet *ds = dm->cdsPendentes;
  // What is still being typed counts, unwritten (leaving checks nothing); a
  // record the exit handlers only rewrote with what it holds has nothing to lose.
  QWidget *digitado = dsPendentes->typedWidget();
  // The question is asked only when leaving through Fechar with an open edit that has typed text
  // or differs from the stored record; closing any other way cancels without asking.
  if (FechandoManutencao && Editando(ds) && (digitado || ds->DiffersFromRecord())) {
    if (Dialogs::instance().MessageBox(
            QStringLiteral("Senhor usuário,\n\nVocê está fechando esta sessão sem salvar o registro atual!\n\nDeseja "
                           "retornar mesmo assim?"),
            QStringLiteral("Atenção!"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes) {
      // Cleared so a later close through another path is not treated as a Fechar exit.
      FechandoManutencao = false;
      // Back where it was typed, as typed.
      if (digitado && digitado->isVisible() && digitado->isEnabled())
        digitado->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
  if (Editando(ds))
    ds->Cancel();
  return true;
}

// Saves the pending list, then records the current row and the time for the next opening; the
// first error is kept and reported once at the end.
void TfManutencao::FormClose() {
  MostraMensagem(stMensagens, QStringLiteral("Fechando formulário. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  if (fLogin && fLogin->cdsTempo)
    LimpaClientDataSet(fLogin->cdsTempo);
  ClientDataSet *ds = dm->cdsPendentes;
  std::exception_ptr erro;
  try {
    if (ds->Active())
      SalvaPendentes();
  } catch (...) {
    erro = std::current_exception();
  }
  if (ConfigIni) {
    try {
      // PosPendentes is written only when CONFIG.INI is not in use, and holds the current row's
      // key, or the fixed date-time built below when the list is empty.
      if (!ArquivoEmUso(PastaAplicativo + QStringLiteral("CONFIG.INI"))) {
        QDateTime pos(QDate(1899, 12, 30), QTime(0, 0));
        if (ds->Active() && !ds->IsEmpty())
          pos = ds->FieldByName(QStringLiteral("DT_INICIALIZACAO"))->AsDateTime();
        ConfigIni->WriteDateTime(QString::fromLatin1(kSecaoParametros), QStringLiteral("PosPendentes"), pos);
      }
      // ParamInicializacao is written with the current time for the user's section, even when the
      // PosPendentes write was skipped.
      ConfigIni->WriteDateTime(UsuarioLogado.IdentificadorAcesso.str().trimmed(), QStringLiteral("ParamInicializacao"),
                               Clock::instance().now());
    } catch (...) {
      if (!erro)
        erro = std::current_exception();
    }
  }
  if (erro)
    TrataExcecoes(erro);
}

// The tool bar is disabled while pending events run, so a second click cannot land during the
// close.
void TfManutencao::btFecharClick() {
  ToolBar1->setEnabled(false);
  QApplication::processEvents();
  FechandoManutencao = true;
  close();
  // Re-enabled after close() returns, which matters when the close was refused and the window
  // stays.
  ToolBar1->setEnabled(true);
}

// Toggles between every pending row and only the rows of this technician and TCR.
void TfManutencao::btTodosClick() {
  ClientDataSet *ds = dm->cdsPendentes;
  if (ds->Filtered()) {
    ds->setFiltered(false);
    ds->setFilter(QString());
    return;
  }
  const QString id =
      fLogin && fLogin->labIdentificador ? fLogin->labIdentificador->text() : UsuarioLogado.IdentificadorAcesso.str();
  // For example, identifier 123 and TCR 456 give a filter on CD_TECNICO_CPF and CD_EMITENTE_TCR
  // with each value passed through QuotedStr.
  ds->setFilter(QStringLiteral("CD_TECNICO_CPF=") + QuotedStr(id) + QStringLiteral(" and CD_EMITENTE_TCR=") +
                QuotedStr(UsuarioLogado.TCRInterventora));
  ds->setFiltered(true);
}

// --- lists ------------------------------------------------------------------------------------

void TfManutencao::PreencheComboMotivos(int TipoIntervencao) {
  static const char *fiscal[] = {"01 - INICIALIZAÇÃO E LACRAÇÃO INICIAL DE ECF PARA AUTORIZAÇÃO DE USO FISCAL",
                                 "02 - MANUTENÇÃO SEM SUBSTITUIÇÃO DE VERSÃO SB DE ECF DE USO FISCAL",
                                 "03 - MANUTENÇÃO COM SUBSTITUIÇÃO DE VERSÃO SB DE ECF DE USO FISCAL",
                                 "04 - CESSAÇÃO DE USO DE ECF UTILIZADO PARA USO FISCAL",
                                 "05 - SUBSTITUIÇÃO DE LACRE POR ROMPIMENTO ACIDENTAL",
                                 "06 - SUSPENSÃO TEMPORÁRIA DE ATIVIDADE DO ESTABELECIMENTO",
                                 "07 - REATIVAÇÃO DE SUSPENSÃO TEMPORÁRIA DE ATIVIDADE DO ESTABELECIMENTO"};
  static const char *paf[] = {"01 - INICIALIZAÇÃO E LACRAÇÃO INICIAL DE ECF P/ TESTES DE DESENVOLVIMENTO DE PAF",
                              "02 - MANUTENÇÃO DE ECF PARA TESTES DE DESENVOLVIMENTO DE PAF-ECF",
                              "04 - CESSAÇÃO DE USO DE ECF UTILIZADO PARA TESTES DE DESENVOLVIMENTO DE PAF"};
  static const char *demo[] = {"01 - INICIALIZAÇÃO E LACRAÇÃO INICIAL DE ECF PARA DEMONSTRAÇÃO PELO REVENDEDOR",
                               "02 - MANUTENÇÃO DE ECF PARA DEMONSTRAÇÃO PELO REVENDEDOR",
                               "04 - CESSAÇÃO DE USO DE ECF UTILIZADO PARA DEMONSTRAÇÃO PELO REVENDEDOR"};
  QStringList itens;
  // Type 1 gets the fiscal motives, type 2 the PAF ones and any other type the demonstration ones.
  if (TipoIntervencao == 1)
    for (const char *s : fiscal)
      itens << QString::fromUtf8(s);
  else
    for (const char *s : TipoIntervencao == 2 ? paf : demo)
      itens << QString::fromUtf8(s);
  // The typed or chosen text survives the refill only when the new list contains it; clear() would
  // otherwise wipe it.
  const QString texto = DbComboMotivo->currentText();
  DbComboMotivo->clear();
  DbComboMotivo->addItems(itens);
  DbComboMotivo->setEditText(ItemDaLista(itens, texto) ? texto : QString());
}

void TfManutencao::PreencheComboServicoExecutado(int TipoIntervencao) {
  static const char *fiscal[] = {
      "101 - SUBSTITUIÇÃO DA PLACA CONTROLADORA FISCAL",
      "102 - REPARO NO CIRCUITO IMPRESSO DA PLACA CONTROLADORA FISCAL",
      "103 - SUBSTITUIÇÃO DA BATERIA DA PLACA CONTROLADORA FISCAL",
      "104 - SUBSTITUIÇÃO DO DISPOSITIVO DE MEMÓRIA DO SOFTWARE BÁSICO",
      "105 - SUBSTITUIÇÃO DO DISPOSITIVO DA MEMÓRIA DE TRABALHO",
      "106 - SUBSTITUIÇÃO DO DISPOSITIVO DE MEMÓRIA DO RELÓGIO",
      "107 - SUBSTITUIÇÃO DO PROCESSADOR DA PLACA CONTROLADORA FISCAL",
      "108 - SUBSTITUIÇÃO DE OUTRO COMPONENTE DA PLACA CONTROLADORA FISCAL NÃO RELACIONADO",
      "203 - SUBSTITUIÇÃO DE DISPOSITIVO DE MEMÓRIA DE FITA DETALHE REMOVÍVEL",
      "301 - SUBSTITUIÇÃO DE PLACA CONTROLADORA DO MECANISMO IMPRESSOR",
      "302 - REPARO NO CIRCUITO IMPRESSO DA PLACA CONTROLADORA DO MECANISMO IMPRESSOR",
      "303 - SUBSTITUIÇÃO DE COMPONENTE DA PLACA CONTROLADORA DO MECANISMO IMPRESSOR",
      "304 - SUBSTITUIÇÃO DA PLACA DE COMUNICAÇÃO DO MECANISMO IMPRESSOR",
      "305 - REPARO NO CIRCUITO IMPRESSO DA PLACA DE COMUNICAÇÃO DO MECANISMO IMPRESSOR",
      "306 - SUBSTITUIÇÃO DE COMPONENTE DA PLACA DE COMUNICAÇÃO DO MECANISMO IMPRESSOR",
      "307 - SUBSTITUIÇÃO DO MECANISMO IMPRESSOR",
      "308 - REPARO DO MECANISMO IMPRESSOR",
      "309 - LIMPEZA DO MECANISMO IMPRESSOR",
      "401 - SUBSTITUIÇÃO DA FONTE DE ALIMENTAÇÃO",
      "402 - REPARO NO CIRCUITO IMPRESSO DA FONTE DE ALIMENTAÇÃO",
      "403 - SUBSTITUIÇÃO DE COMPONENTE DA FONTE DE ALIMENTAÇÃO",
      "501 - SUBSTITUIÇÃO DE CONECTOR DA PORTA DE COMUNICAÇÃO COM PC (GERAL)",
      "502 - REPARO NO CONECTOR DA PORTA DE COMUNICAÇÃO COM PC (GERAL)",
      "503 - SUBSTITUIÇÃO DE CONECTOR DA PORTA DE COMUNICAÇÃO COM PC (DE USO EXCLUSIVO DO FISCO)",
      "504 - REPARO NO CONECTOR DA PORTA DE COMUNICAÇÃO COM PC (DE USO EXCLUSIVO DO FISCO)",
      "505 - SUBSTITUIÇÃO DE CONECTOR DA GAVETA",
      "506 - REPARO NO CONECTOR DA GAVETA",
      "507 - SUBSTITUIÇÃO DE CONECTOR DA BALANÇA",
      "508 - REPARO NO CONECTOR DA BALANÇA",
      "509 - SUBSTITUIÇÃO DE CONECTOR DO LEITOR ÓPTICO",
      "510 - REPARO NO CONECTOR DO LEITOR ÓPTICO",
      "511 - SUBSTITUIÇÃO DE OUTRO CONECTOR EXTERNO NÃO RELACIONADO",
      "512 - REPARO EM OUTRO CONECTOR EXTERNO NÃO RELACIONADO",
      "513 - SUBSTITUIÇÃO DE FIOS OU CABOS INTERNOS",
      "514 - REPARO EM FIOS OU CABOS INTERNOS",
      "601 - SUBSTITUIÇÃO DE BOTÕES DE ACIONAMENTO",
      "602 - REPARO EM BOTÕES DE ACIONAMENTO",
      "603 - SUBSTITUIÇÃO DO TECLADO DE ECF-MR OU ECF-PDV",
      "604 - REPARO NO TECLADO DE ECF-MR OU ECF-PDV",
      "701 - SUBSTITUIÇÃO DO DISPLAY DE ECF-MR OU ECF-PDV",
      "702 - REPARO NO DISPLAY DE ECF-MR OU ECF-PDV",
      "801 - SUBSTITUIÇÃO DO LEITOR CMC-7",
      "802 - REPARO NO LEITOR CMC-7",
      "901 - CONFIGURAÇÃO DO RELÓGIO",
      "902 - PROGRAMAÇÃO DE DADOS DO USUÁRIO",
      "903 - PROGRAMAÇÃO DE PARÂMETROS DE FUNCIONAMENTO",
      "904 - OUTROS SERVIÇOS NÃO RELACIONADOS SEM SUBSTITUIÇÃO OU REPARO DE PARTES, PEÇAS E COMPONENTES",
      "905 - OUTROS SERVIÇOS NÃO RELACIONADOS COM SUBSTITUIÇÃO DE PARTES, PEÇAS E COMPONENTES",
      "906 - OUTROS SERVIÇOS NÃO RELACIONADOS COM REPARO DE PARTES, PEÇAS E COMPONENTES",
      "907 - NÃO REALIZAÇÃO DE SERVIÇO POR FALTA  DE APROVAÇÃO DE ORÇAMENTO"};
  QStringList itens;
  // Type 1 lists every fiscal service, type 2 gets the PAF item and any other type the
  // demonstration item.
  if (TipoIntervencao == 1) {
    for (const char *s : fiscal)
      itens << QString::fromUtf8(s);
  } else if (TipoIntervencao == 2) {
    itens << QStringLiteral("991 - MANUTENÇÃO GERAL EM ECF DESTINADO A TESTES DE DESENVOLVIMENTO DE PAF-ECF");
  } else {
    itens << QStringLiteral("992 - MANUTENÇÃO GERAL EM ECF DESTINADO A DEMONSTRAÇÃO PELO REVENDEDOR");
  }
  const QString texto = DBComboServico->currentText();
  DBComboServico->clear();
  DBComboServico->addItems(itens);
  // Types 2 and 3 select their single item; any other type keeps the previous text only if it is
  // listed, so type 0 shows the demonstration item unselected.
  if (TipoIntervencao == 2 || TipoIntervencao == 3)
    DBComboServico->setCurrentIndex(0);
  else
    DBComboServico->setEditText(ItemDaLista(itens, texto) ? texto : QString());
}

// Sets read-only, not focus: type 2 locks the IE and unlocks the CNPJ, every other type the
// opposite.
void TfManutencao::DefineFocoDaInscricao() {
  const bool fiscal = TipoDeUso != 2;
  DefineSomenteLeitura(Edit(QStringLiteral("CD_EMPRESA_IE")), !fiscal);
  DefineSomenteLeitura(Edit(QStringLiteral("CD_EMPRESA_CNPJ")), fiscal);
}

// --- field states, tabs and the motive ------------------------------------------------------

void TfManutencao::DefineTexto(QComboBox *combo, const QString &texto) {
  // A box shows its field: a text set here is the record's too.
  combo->setEditText(texto);
  ClientDataSet *ds = dm->cdsPendentes;
  const QString campo = combo->property("Campo").toString();
  if (Editando(ds) && !campo.isEmpty())
    ds->FieldByName(campo)->setAsString(texto);
}

// Merges many change signals into one queued AplicaRegras run after the current event finishes.
void TfManutencao::AgendaRegras() {
  if (regrasAgendadas_)
    return;
  regrasAgendadas_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the run, so a change that the run itself causes schedules one more run.
        regrasAgendadas_ = false;
        AplicaRegras();
      },
      Qt::QueuedConnection);
}

void TfManutencao::AplicaRegras(bool mesmoInativo) {
  ClientDataSet *ds = dm->cdsPendentes;
  EntradasDosCampos e;
  e.tipoDeUso = TipoDeUso;
  // The motive counts only when its text is a list item; free text is passed as empty.
  e.motivo = ItemIndex(DbComboMotivo) >= 0 ? DbComboMotivo->currentText() : QString();
  e.inscricao = Texto("CD_EMPRESA_IE");
  e.tipoMfd = Texto("DS_ECF_MFD");
  // A disabled tool bar disables its buttons by itself; their own state is
  // what they get back when it is enabled again.
  e.barraHabilitada = true;
  // With the dataset closed, the protection, MFD and capture inputs stay at their defaults.
  if (ds->Active()) {
    const auto v = [ds](const char *n) { return ds->FieldByName(QString::fromLatin1(n))->AsString(); };
    e.protecaoSb = v("DS_ECF_MFD_TIPO");
    e.protecaoMfd = v("DS_ECF_MFD_PROTECAO");
    e.mfdAntes = Texto("NR_MFD_ANTES");
    e.mfdApos = Texto("NR_MFD_APOS");
    e.anteriorCapturada = v("FL_EMPRESA_ANTERIOR_CAPTURADA") == QStringLiteral("S");
  }
  e.inscricaoMunicipalVazia = Texto("CD_EMPRESA_IM").trimmed().isEmpty();
  const EstadoDosCampos s = RegrasDosCampos(e);
  // Stored before the activity check, so the global follows the record even while another dialog
  // is over the form.
  MotivoLacracaoInicial = s.motivoLacracaoInicial;
  // The rules watch the form only while the user works in it; a dialog over
  // it has the rules wait until it closes.
  if (!mesmoInativo && !isActiveWindow())
    return;
  MotivoIntervencao = s.motivoIntervencao;
  PageControl1->setTabVisible(1, s.parte2Visivel);
  gbEmpresaInterventoraAnterior->setVisible(s.anteriorVisivel);
  btDadosComplementares->setEnabled(s.btDadosComplementares);
  btValidarAtestado->setEnabled(s.btValidarAtestado);
  btPreVisualizarAtestado->setEnabled(s.btPreVisualizarAtestado);
  btConfirmarDadosAtestado->setEnabled(s.btConfirmarDadosAtestado);
  btFechar->setEnabled(s.btFechar);
  // Data actions only on a record: an empty list must not start one by itself.
  const bool temRegistro = ds->Active() && (!ds->IsEmpty() || Editando(ds));
  // Copies the MFD number before into after when the rules ask and there is one; PoeEmEdicao puts
  // the record into edit first.
  if (temRegistro && s.copiaMfdAntes && !e.mfdAntes.isEmpty()) {
    PoeEmEdicao(ds);
    ds->FieldByName(QStringLiteral("NR_MFD_APOS"))->setAsString(e.mfdAntes);
  }
  // Empties the MFD number after when the rules ask and it holds something, so an empty field is
  // not put into edit again.
  if (temRegistro && s.esvaziaMfdApos && !e.mfdApos.isEmpty()) {
    PoeEmEdicao(ds);
    ds->FieldByName(QStringLiteral("NR_MFD_APOS"))->Clear();
  }
  for (const auto &[controle, leitura] : s.somenteLeitura)
    if (QLineEdit *w = Edit(controle))
      DefineSomenteLeitura(w, leitura);
  // A blocked previous company is made read-only and disabled; unblocked, it is only re-enabled
  // and keeps its read-only state.
  for (QWidget *w : {static_cast<QWidget *>(dbComboEmpresaAnterior),
                     static_cast<QWidget *>(Edit(QStringLiteral("ID_INTERV_ATS_ANTERIOR")))}) {
    if (s.anteriorBloqueado)
      DefineSomenteLeitura(w, true);
    w->setEnabled(!s.anteriorBloqueado);
  }
  // Edits: in the tab order exactly when editable, silver when read-only.
  for (QLineEdit *le : findChildren<QLineEdit *>()) {
    // Skips unnamed edits and combo editors, and acts only on edits that have the ReadOnly
    // property, so edits never passed through DefineSomenteLeitura keep their focus policy.
    if (le->objectName().isEmpty() || qobject_cast<QComboBox *>(le->parentWidget()))
      continue;
    if (le->property("ReadOnly").isValid())
      le->setFocusPolicy(le->isReadOnly() ? Qt::ClickFocus : Qt::StrongFocus);
  }
  // Combos are in the tab order unless marked read-only.
  for (QComboBox *cb : findChildren<QComboBox *>())
    cb->setFocusPolicy(SomenteLeitura(cb) ? Qt::ClickFocus : Qt::StrongFocus);
  // Reapplies the motive box's own read-only colour, over any background set elsewhere, such as
  // the yellow validation gives it.
  DefineSomenteLeitura(DbComboMotivo, SomenteLeitura(DbComboMotivo));
}

// Locking disables the widget and takes it out of focus. With esvazia, a line edit is cleared and
// so is its field when the record is in edit; other widget kinds are not cleared.
void TfManutencao::Trava(QWidget *w, bool travado, bool esvazia) {
  if (!w)
    return;
  if (esvazia) {
    if (auto *le = qobject_cast<QLineEdit *>(w)) {
      ClientDataSet *ds = dm->cdsPendentes;
      if (Field *f = ds->FindField(le->objectName()); f && Editando(ds))
        f->Clear();
      le->clear();
    }
  }
  DefineSomenteLeitura(w, travado);
  w->setEnabled(!travado);
  w->setFocusPolicy(travado ? Qt::NoFocus : Qt::StrongFocus);
}

void TfManutencao::ArrumaLacresExternos() {
  const int motivo = MotivoIntervencao;
  // The seal count comes from the ECF act only for use type 1 or motive 4; otherwise it is 0.
  QtdeLacresExternos = (TipoDeUso == 1 || motivo == 4) ? fQtdeLacresExterno(Texto("CD_ECF_ATO")) : 0;
  for (int n = 1; n <= 3; ++n) {
    QLineEdit *removido = Edit(QStringLiteral("NR_LAC_EXT_REMOV_ANTES%1").arg(n));
    QLineEdit *aplicado = Edit(QStringLiteral("NR_LAC_EXT_APLIC_APOS%1").arg(n));
    // Pairs up to the count stay: removed seals editable only for use type 1, applied seals
    // unlocked for type 1 or motive 4. Pairs beyond it are locked and emptied; with count 2, pair
    // 3 is cleared.
    if (n <= QtdeLacresExternos) {
      Trava(removido, TipoDeUso != 1, false);
      if (TipoDeUso == 1 || motivo == 4)
        Trava(aplicado, false, false);
    } else {
      Trava(removido, true, true);
      Trava(aplicado, true, true);
    }
  }
  // The six seals used during the intervention are open only for use type 1 with seals counted,
  // otherwise locked and emptied.
  const bool durante = QtdeLacresExternos > 0 && TipoDeUso == 1;
  for (int n = 1; n <= 6; ++n)
    Trava(Edit(QStringLiteral("NR_LAC_EXT_DURANTE%1").arg(n)), !durante, !durante);
  // Types 2 and 3 never record a removed internal MFD seal.
  if (TipoDeUso == 2 || TipoDeUso == 3)
    Trava(Edit(QStringLiteral("NR_LAC_INT_MFD_REMOVIDA")), true, true);
}

// Does nothing with the dataset closed; otherwise the per-page updates run inside the dataset
// guard, and the rules are scheduled afterwards.
void TfManutencao::PageControl1Change() {
  ClientDataSet *ds = dm->cdsPendentes;
  if (!ds->Active())
    return;
  ExecutaNoDataSet([&] {
    // Every page change puts the record into edit before the checks below write to it.
    PoeEmEdicao(ds);
    DefineFocoDaInscricao();
    // The ECF shown is judged against the record's own list: an empty one
    // (a cancel or a row change left none for it) is filled first, as the
    // post does, so a stored ECF is not blanked for want of a list.
    if (DbComboNumFab->count() == 0 && !DbComboNumFab->currentText().trimmed().isEmpty() &&
        !DbComboNumFab->currentText().startsWith(u'<') && ItemIndex(DbComboMotivo) >= 0 &&
        !ChaveDaLista().startsWith(u'|'))
      CarregaListaVaziaDeECF();
    // An ECF text the list does not contain is blanked in both the combo and the record.
    if (!ItemDaLista(ItensDe(DbComboNumFab), DbComboNumFab->currentText()))
      DefineTexto(DbComboNumFab, QString());
    Monitora_Caixa_Motivo_e_Servico();
    // Page 3 recounts the seals, shows the count in its title and refills the SB list when the
    // current text lacks the first five characters of the ECF act.
    if (PageControl1->currentWidget() == tsIntervencao_Parte3) {
      ArrumaLacresExternos();
      StaticText6->setText(QStringLiteral("10 - L A C R E S    E X T E R N O S  -  ") +
                           QString::number(QtdeLacresExternos));
      const QString ato = Texto("CD_ECF_ATO");
      if (!dbComboSBapos->currentText().contains(ato.left(5))) {
        // The text is kept across the refill, since clear() wipes it.
        const QString texto = dbComboSBapos->currentText();
        dbComboSBapos->clear();
        dbComboSBapos->addItems(GeraFamiliaATOShomologatorios(ato, false).split(u'\n', Qt::SkipEmptyParts));
        dbComboSBapos->setEditText(texto);
      }
    }
  });
  AgendaRegras();
}

void TfManutencao::Monitora_Caixa_Motivo_e_Servico() {
  // Only page 1 is checked, since it holds the motive and service combos.
  if (PageControl1->currentIndex() != 0)
    return;
  ClientDataSet *ds = dm->cdsPendentes;
  PoeEmEdicao(ds);
  if (ItemIndex(DbComboMotivo) < 0)
    DefineTexto(DbComboMotivo, QString());
  // Types 2 and 3 always carry their single service; for the others unlisted text is blanked in
  // the combo and the record.
  if (TipoDeUso == 2 || TipoDeUso == 3) {
    if (ItemIndex(DBComboServico) < 0 || DBComboServico->currentText().trimmed().isEmpty()) {
      DBComboServico->setCurrentIndex(0);
      ds->FieldByName(QStringLiteral("DS_INTERV_SERVICO"))->setAsString(DBComboServico->itemText(0));
    }
  } else if (ItemIndex(DBComboServico) < 0) {
    DefineTexto(DBComboServico, QString());
  }
}

// Reapplies everything tied to the motive: SB version locks, the previous company, the MFD fields
// for motive 4, the ECF list and the flag. With Abertura true the empty-IE warning is skipped.
void TfManutencao::Atualiza_MudancasComboMotivo(bool Abertura) {
  MostraMensagem(stMensagens, QStringLiteral("Consistindo dados. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  ClientDataSet *ds = dm->cdsPendentes;
  PoeEmEdicao(ds);
  const auto campo = [ds](const char *n) { return ds->FieldByName(QString::fromLatin1(n)); };
  // The motive code is taken only from a listed item; free text gives whatever CodigoDoMotivo
  // returns for an empty string.
  MotivoIntervencao = CodigoDoMotivo(ItemIndex(DbComboMotivo) >= 0 ? DbComboMotivo->currentText() : QString());
  MotivoLacracaoInicial = MotivoIntervencao == 1;
  const int motivo = MotivoIntervencao;
  QLineEdit *vsbAntes = Edit(QStringLiteral("DS_DISP_VSB_ANTES"));
  const auto sbAposBloqueado = [&] {
    dbComboSBapos->clear();
    DefineTexto(dbComboSBapos, QString());
    DefineSomenteLeitura(dbComboSBapos, true);
    dbComboSBapos->setEnabled(false);
  };
  if (TipoDeUso == 1) {
    // Motive 3 copies the ECF SB version into the before field and unlocks the after combo; every
    // other motive empties and locks the combo.
    if (motivo == 3) {
      DefineSomenteLeitura(vsbAntes, false);
      campo("DS_DISP_VSB_ANTES")->setAsString(campo("DS_ECF_VERSAO_SB")->AsString());
      dbComboSBapos->setEnabled(true);
      DefineSomenteLeitura(dbComboSBapos, false);
    } else {
      sbAposBloqueado();
    }
    QLineEdit *atsAnterior = Edit(QStringLiteral("ID_INTERV_ATS_ANTERIOR"));
    // An initial sealing has no previous company or certificate: they are cleared and locked, and
    // the SB after field is emptied.
    if (motivo == 1) {
      campo("NM_INTERV_EMP_ANTERIOR")->Clear();
      campo("ID_INTERV_ATS_ANTERIOR")->Clear();
      DefineTexto(dbComboEmpresaAnterior, QString());
      for (QWidget *w : {static_cast<QWidget *>(dbComboEmpresaAnterior), static_cast<QWidget *>(atsAnterior)}) {
        DefineSomenteLeitura(w, true);
        w->setEnabled(false);
      }
      campo("DS_DISP_VSB_APOS")->Clear();
      DefineTexto(dbComboSBapos, QString());
      DefineSomenteLeitura(dbComboSBapos, true);
    } else {
      // Cessation of an ECF whose MFD is removable and sealed clears the MFD number after and the
      // applied MFD seal, locking the number and unlocking the seal.
      if (motivo == 4 && campo("DS_ECF_MFD")->AsString() == QStringLiteral("REMOVÍVEL LACRADA")) {
        campo("NR_MFD_APOS")->Clear();
        campo("NR_LAC_INT_MFD_APLICADA")->Clear();
        DefineSomenteLeitura(Edit(QStringLiteral("NR_MFD_APOS")), true);
        DefineSomenteLeitura(Edit(QStringLiteral("NR_LAC_INT_MFD_APLICADA")), false);
      }
      for (QWidget *w : {static_cast<QWidget *>(dbComboEmpresaAnterior), static_cast<QWidget *>(atsAnterior)}) {
        DefineSomenteLeitura(w, false);
        w->setEnabled(true);
      }
    }
    // Any motive other than 1 reopens the previous company fields before searching for the
    // previous certificate.
    PesquisaAtestadoAnterior();
    QLineEdit *ie = Edit(QStringLiteral("CD_EMPRESA_IE"));
    // Without an IE no ECF list is built; the warning is shown only on page 1 and not while
    // opening.
    if (ie->text().trimmed().isEmpty()) {
      if (!Abertura && PageControl1->currentIndex() == 0) {
        MostraMensagem(stMensagens, QString());
        MostraAviso(QStringLiteral("Informe inscrição da empresa usuária do ECF."));
        if (ie->isVisible() && ie->text().trimmed().isEmpty())
          ie->setFocus();
      }
    } else {
      // Motive 1 lists in mode 1, every other motive in mode 2.
      GeraListaECF(motivo == 1 ? 1 : 2);
    }
    Field *flag = campo("FL_FLAG_CONTROLE");
    const QString capturada = campo("FL_EMPRESA_ANTERIOR_CAPTURADA")->AsString();
    // DefineFlag is given position 1 and the first character of the capture flag, or '-' when that
    // flag is empty.
    flag->setAsString(DefineFlag(flag->AsString(), 1, capturada.isEmpty() ? u'-' : capturada[0]));
    MotivoAoEntrar = DbComboMotivo->currentText().left(2);
    // With no ECF act there is no SB family to offer.
    if (Texto("CD_ECF_ATO").trimmed().isEmpty())
      dbComboSBapos->clear();
  } else {
    // Use types other than 1 have no SB versions: both are emptied and locked, and the ECF list is
    // rebuilt as for type 1.
    campo("DS_DISP_VSB_ANTES")->Clear();
    DefineSomenteLeitura(vsbAntes, true);
    sbAposBloqueado();
    GeraListaECF(motivo == 1 ? 1 : 2);
  }
  // An ECF the motive no longer lists is no longer the certificate's: nor is its act.
  if (!ItemDaLista(ItensDe(DbComboNumFab), DbComboNumFab->currentText()) &&
      !(DbComboNumFab->count() == 0 && DbComboNumFab->currentText() == kEcfNaoEncontrado))
    EsqueceECF();
  // Unlisted motive or service text is blanked in both the combo and the record.
  if (ItemIndex(DbComboMotivo) < 0)
    DefineTexto(DbComboMotivo, QString());
  if (ItemIndex(DBComboServico) < 0)
    DefineTexto(DBComboServico, QString());
  // The field states are refreshed once this update ends.
  AgendaRegras();
}
