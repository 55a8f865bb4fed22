/*
 * Lets an intervention company request authorisation to replace an ECF's MFD, and lets other
 * profiles consult. A 13-digit IE enables Confirmar. btConfirmarClick checks the IE, records it in
 * confirmada_, then reads the taxpayer's stored requests, registration data and ECF list. A double
 * click on an ECF row (company profile only) runs SolicitaSubstituicao, which checks the row, runs
 * the cessation declaration for the TDM file, finds the next id, the server date and the taxpayer
 * data, and inserts the request. A stored request reruns the confirmation without its load tip.
 * Editing the IE withdraws the confirmation and empties every dataset and box, and done does the
 * same on close.
 */
#include "services/uSubstituicaoMFD.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "core/uPrincipalFormularios.h"
#include "documents/uAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Espera.h"
#include "platform/ui/StatusLine.h"
#include "services/uPecasDosFormularios.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Shorthand for the program's single dialogs object used by every message below.
Dialogs &dlg() { return Dialogs::instance(); }

// The same orange fills the legend entry and the ECF rows, so the two match.
const QColor kLaranja(255, 140, 0);
// The only MFD type whose replacement is allowed; both the style hook and RecusaDoTipoDeMFD
// compare it against the trimmed DS_MFD.
const QString kRemovivel = QStringLiteral("REMOVÍVEL LACRADA");
const QString kFalhaDaGravacao =
    QStringLiteral("Ocorreu um erro ao gravar o pedido de autorização de substituição da MFD!");

// Titles of the requests' columns.
const char *const kTitulosDosPedidos[][2] = {
    {"ID_SUBST_MFD", "Identificador"},
    {"CD_ECF_NUM_FAB", "NR_Fabricacao_ECF"},
    {"ID_MODELO_FORMULARIO", "Modelo_Formulario"},
    {"ID_VERSAO_SOFT", "Versao_Soft"},
    {"DT_TRANSMISSAO", "Data_Transmissao"},
    {"NM_INTERVENTORA", "Interventora"},
    {"CD_TCR_INTERVENTORA", "TCR_interventora"},
    {"NM_EMPRESA", "Empresa_Usuaria_ECF"},
    {"CD_EMPRESA_IE", "Inscricao_Estadual"},
    {"CD_EMPRESA_IM", "Inscricao_Municipal"},
    {"CD_EMPRESA_CNPJ", "CNPJ"},
    {"DS_EMPRESA_ENDERECO", "Endereco"},
    {"DS_EMPRESA_BAIRRO", "Bairro"},
    {"DS_EMPRESA_MUNICIPIO", "Municipio"},
    {"CD_EMPRESA_CEP", "CEP"},
    {"SG_EMPRESA_UF", "UF"},
    {"CD_ECF_CNIE", "CNIE"},
    {"CD_ECF_ATO", "Ato de Registro"},
    {"CD_ECF_TP_EQUIP", "Tipo"},
    {"CD_ECF_MARCA", "Marca"},
    {"CD_ECF_MODELO", "Modelo"},
    {"DS_ECF_VERSAO_SB", "Versao_Soft_Basico"},
    {"NM_ARQUIVO", "Arquivo_Leitura_MFD"},
    {"CD_MD5_ARQUIVO", "MD5_Arquivo"},
    {"CD_SITUACAO_ARQ", "Situacao_Arquivo"},
    {"ID_ATESTADO", "ID_Atestado_Substituicao_MFD"},
};
// Titles of the ECF list's columns, including the two counts that SqlDosECF computes.
const char *const kTitulosDosECF[][2] = {
    {"EM_ABERTO", "Em_Aberto"},
    {"REALIZADAS", "Substituições Realizadas"},
    {"NR_SERIE_EQUIPAMENTO", "Nr.Fabricação"},
    {"CD_ATO_HOMOLOGATORIO", "Ato de Registro"},
    {"TP_ATO_HOMOLOGATORIO", "Tipo"},
    {"DS_MARCA_ECF", "Marca"},
    {"DS_MODELO_ECF", "Modelo"},
    {"DS_VERSAO_SOFTWARE_BASICO", "Versão SB"},
    {"DS_MFD", "MFD"},
    {"DS_PROTECAO_SB", "Proteção SB"},
    {"DS_PROTECAO_MFD", "Proteção_MFD"},
    {"QT_LACRES_EXT", "Qtde_Lacres"},
    {"CD_IE", "IE"},
};

// Sets the titles from the table, hides ID_SUBST_MFD wherever it exists and shows the two counts
// as whole numbers through the "0" format, in whichever dataset it is given.
template <size_t N>
void Titula(ClientDataSet *ds, const char *const (&titulos)[N][2]) {
  for (const auto &t : titulos)
    if (Field *f = ds->FindField(QString::fromLatin1(t[0])))
      f->DisplayLabel = QString::fromUtf8(t[1]);
  if (Field *f = ds->FindField(QStringLiteral("ID_SUBST_MFD")))
    f->Visible = false;
  for (const char *c : {"EM_ABERTO", "REALIZADAS"})
    if (Field *f = ds->FindField(QString::fromLatin1(c)))
      f->DisplayFormat = QStringLiteral("0");
}

// An invalid colour leaves the label unfilled with only its box frame, as the "Outras situações"
// entry is.
QLabel *Legenda(QWidget *pai, const QString &texto, const QColor &cor) {
  auto *l = new QLabel(texto, pai);
  l->setTextFormat(Qt::PlainText);
  l->setAutoFillBackground(cor.isValid());
  l->setFrameShape(QFrame::Box);
  if (cor.isValid())
    l->setStyleSheet(QStringLiteral("background-color: %1; color: black; padding: 2px;").arg(cor.name()));
  return l;
}

// The taxpayer view by the IE split 9, 2 and 2.
QString SqlDoContribuinte(const QString &ie) {
  // The IE must have its 13 digits. Example: "1234567890123" gives IE_NUCLEO "123456789",
  // IE_FILIAL "01" and IE_DV "23"; a shorter IE leaves the later parts short or empty.
  return QStringLiteral(" SELECT  A.*  FROM VAZORO.VWUSUARIOS_ECF A  WHERE A.IE_NUCLEO  = ") + QuotedStr(ie.mid(0, 9)) +
         QStringLiteral("   AND A.IE_FILIAL  = ") + QuotedStr(ie.mid(9, 2)) + QStringLiteral("   AND A.IE_DV      = ") +
         QuotedStr(ie.mid(11, 2));
}

// A field the dataset lacks gives an empty string instead of a failure.
QString Campo(ClientDataSet *ds, const char *nome) {
  Field *f = ds->FindField(QString::fromLatin1(nome));
  return f ? f->AsString() : QString();
}

} // namespace

// --- rules -------------------------------------------------------------------------------

QString TfSubstituicaoMFD::SqlDosECF(const QString &ie, int perfil, const QString &tcr) {
  // Builds a correlated subquery counting the requests stored for the row's serial. "IS NULL" on
  // ID_ATESTADO counts requests still open, and "IS NOT NULL" counts those carried out.
  const auto conta = [](const char *condicao, const char *nome) {
    return QStringLiteral("(   SELECT cast(COUNT(*) as INTEGER) FROM VAZORO.TBVOK_SUBST_MFD S    WHERE "
                          "S.CD_ECF_NUM_FAB=E.NR_SERIE_EQUIPAMENTO      AND S.ID_ATESTADO ") +
           QString::fromLatin1(condicao) + QStringLiteral("  ) ") + QString::fromLatin1(nome);
  };
  QString sql = QStringLiteral(" SELECT DISTINCT  ") + conta("IS NULL", "EM_ABERTO") + QStringLiteral(", ") +
                conta("IS NOT NULL", "REALIZADAS") +
                QStringLiteral(", E.NR_SERIE_EQUIPAMENTO, A.CD_ATO_HOMOLOGATORIO, A.TP_ATO_HOMOLOGATORIO, "
                               "A.DS_MARCA_ECF, A.DS_MODELO_ECF, A.DS_VERSAO_SOFTWARE_BASICO, A.DS_MFD, "
                               "A.DS_PROTECAO_SB, A.DS_PROTECAO_MFD, A.QT_LACRES_EXT, E.CD_IE"
                               " FROM VazORO.TBECF E "
                               "  LEFT JOIN VazORO.TBATO_HOMOLOGATORIO A     ON "
                               "(E.CD_ATO_HOMOLOGATORIO=A.CD_ATO_HOMOLOGATORIO) "
                               "  LEFT JOIN VazORO.TBMARCA_ECF M             ON (A.DS_MARCA_ECF=M.DS_MARCA_ECF) "
                               "  LEFT JOIN VazORO.TBMARCA_ECF_CREDENCIADA C ON (M.ID_MARCA_ECF=C.ID_MARCA_ECF) "
                               "  WHERE E.CD_IE=") +
                QuotedStr(ie);
  // Company and technician profiles see only ECFs that are neither ceased nor cancelled, of a
  // brand the logged company is accredited for with no end date. The conditions on C in the WHERE
  // drop rows the left join left without an accreditation. Other profiles see every ECF of the IE.
  if (perfil == perfilInterventora || perfil == perfilTecnico)
    sql += QStringLiteral(" AND (E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NULL AND C.DT_FIM IS NULL)  AND "
                          "C.CD_TCR_INTERVENTORA=") +
           QuotedStr(tcr);
  // Sorting by serial also sets the order in which a double click meets the rows.
  return sql + QStringLiteral(" ORDER BY E.NR_SERIE_EQUIPAMENTO");
}

QString TfSubstituicaoMFD::PerguntaDeTrocas(int realizadas) {
  // No earlier swaps means no question, and the request goes on unasked.
  if (realizadas <= 0)
    return QString();
  // Example: 1 gives the singular sentence; 3 gives "Já foram realizadas 3 trocas de MFD para este
  // equipamento!".
  const QString meio = realizadas == 1 ? QStringLiteral("Já houve 1 troca de MFD para este equipamento!")
                                       : QStringLiteral("Já foram realizadas ") + QString::number(realizadas) +
                                             QStringLiteral(" trocas de MFD para este equipamento!");
  return QStringLiteral("Senhor usuário,\n\n") + meio +
         QStringLiteral("\n\nTrata-se de uma nova substituição desse dispositivo?");
}

QString TfSubstituicaoMFD::RecusaDoTipoDeMFD(const QString &tipo) {
  const QString t = tipo.trimmed();
  // An empty result means the type is allowed.
  if (t == kRemovivel)
    return QString();
  if (t == QStringLiteral("NÃO POSSUI"))
    return QStringLiteral("Equipamento não possui MFD");
  // Any other type, including an empty one, is named at the end of the refusal.
  return QStringLiteral("Substituição de MFD não permitida para o tipo ") + t;
}

// The value is cut to the column's width before the blank check. Example: a 90-character name with
// tamanho 80 keeps its first 80 characters, and a value EstaEmBranco finds blank is replaced by
// `vazio`.
QString TfSubstituicaoMFD::TextoDoContribuinte(const QString &valor, int tamanho, const QString &vazio) {
  const QString v = valor.left(tamanho);
  return EstaEmBranco(v) ? vazio : v;
}

// --- the window ----------------------------------------------------------------------------

TfSubstituicaoMFD::TfSubstituicaoMFD(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fSubstituicaoMFD"));
  resize(1200, 700);
  auto *layout = new QVBoxLayout(this);

  auto *barra = new QHBoxLayout;
  btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setAutoDefault(false);
  barra->addWidget(btFechar);
  barra->addSpacing(20);
  barra->addWidget(new QLabel(QStringLiteral("Inscrição Estadual:"), this));
  meIE = new QLineEdit(this);
  meIE->setObjectName(QStringLiteral("meIE"));
  // The mask holds 3 + 6 + 4 = 13 digits; IE() strips its punctuation.
  meIE->setInputMask(QStringLiteral("999.999999-9999"));
  meIE->setToolTip(QStringLiteral("Informe aqui a inscrição do usuário do ECF"));
  meIE->setMaximumWidth(160);
  barra->addWidget(meIE);
  btConfirmar = new QPushButton(QStringLiteral("&Confirmar           "), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setDefault(true);
  btConfirmar->setToolTip(QStringLiteral("Clique para confirmar a inscrição"));
  // textChanged enables it once the box holds all 13 digits.
  btConfirmar->setEnabled(false);
  barra->addWidget(btConfirmar);
  barra->addStretch(1);
  layout->addLayout(barra);

  GroupBox1 = new QGroupBox(QStringLiteral("Dados cadastrais do usuário do ECF:"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *painel = new QGridLayout(GroupBox1);
  // Each box is read-only and takes no focus, so Tab moves only among the IE, the buttons and the
  // grids. Its label sits at `coluna`, and the box spans `largura` cells from the next column.
  const auto campo = [this, painel](const char *nome, const QString &rotulo, int linha, int coluna, int largura) {
    auto *e = new QLineEdit(GroupBox1);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    painel->addWidget(new QLabel(rotulo, GroupBox1), linha, coluna);
    painel->addWidget(e, linha, coluna + 1, 1, largura);
    return e;
  };
  edNome = campo("edNome", QStringLiteral("Nome empresarial:"), 0, 0, 3);
  edCNPJ = campo("edCNPJ", QStringLiteral("CNPJ:"), 0, 4, 1);
  edEndereco = campo("edEndereco", QStringLiteral("Endereço:"), 1, 0, 3);
  edBairro = campo("edBairro", QStringLiteral("Bairro:"), 1, 4, 1);
  edCodMunicipio = campo("edCodMunicipio", QStringLiteral("Cod.Município:"), 2, 0, 1);
  edMunicipio = campo("edMunicipio", QStringLiteral("Município:"), 2, 2, 1);
  edCEP = campo("edCEP", QStringLiteral("CEP"), 2, 4, 1);
  edUF = campo("edUF", QStringLiteral("UF:"), 3, 0, 1);
  layout->addWidget(GroupBox1);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSolicitacoes = new QWidget;
  TabSolicitacoes->setObjectName(QStringLiteral("TabSolicitacoes"));
  auto *pg1 = new QVBoxLayout(TabSolicitacoes);
  DBGrid1 = GradeSomenteLeitura(TabSolicitacoes, "DBGrid1");
  pg1->addWidget(DBGrid1);
  PageControl1->addTab(TabSolicitacoes, QStringLiteral("&Solicitações"));
  TabAutorizacoes = new QWidget;
  TabAutorizacoes->setObjectName(QStringLiteral("TabAutorizacoes"));
  auto *pg2 = new QVBoxLayout(TabAutorizacoes);
  DBGrid2 = GradeSomenteLeitura(TabAutorizacoes, "DBGrid2");
  pg2->addWidget(DBGrid2);
  PageControl1->addTab(TabAutorizacoes, QStringLiteral("&Autorizações concedidas"));
  layout->addWidget(PageControl1, 1);

  pnLegenda = new QWidget(this);
  pnLegenda->setObjectName(QStringLiteral("pnLegenda"));
  auto *legenda = new QHBoxLayout(pnLegenda);
  legenda->setContentsMargins(0, 0, 0, 0);
  legenda->addWidget(new QLabel(QStringLiteral("Legenda:"), pnLegenda));
  legenda->addWidget(Legenda(pnLegenda, QStringLiteral("Autorizações em aberto"), QColor(0x87, 0xCE, 0xEB)));
  legenda->addWidget(Legenda(pnLegenda, QStringLiteral("Substituições realizadas"), QColor(Qt::yellow)));
  lbOrange = Legenda(pnLegenda, QStringLiteral("MFD  inexistente/insubstituível"), kLaranja);
  lbOutras = Legenda(pnLegenda, QStringLiteral("Outras situações"), QColor());
  legenda->addWidget(lbOrange);
  legenda->addWidget(lbOutras);
  legenda->addStretch(1);
  layout->addWidget(pnLegenda);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagens);

  cdsContribuinte = DataSetDoFormulario(this, QStringLiteral("cdsContribuinte"));
  cdsCredenciados = DataSetDoFormulario(this, QStringLiteral("cdsCredenciados"));
  cdsAutorizados = DataSetDoFormulario(this, QStringLiteral("cdsAutorizados"));
  dsCredenciados = new DataSetModel(cdsCredenciados, this);
  dsCredenciados->setObjectName(QStringLiteral("dsCredenciados"));
  dsCredenciados->setReadOnly(true);
  dsCredenciados->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);
  dsAutorizados = new DataSetModel(cdsAutorizados, this);
  dsAutorizados->setObjectName(QStringLiteral("dsAutorizados"));
  dsAutorizados->setReadOnly(true);
  dsAutorizados->attachView(DBGrid2);
  LarguraDasColunasACadaAbertura(DBGrid2);

  // ECFs: orange where no replacement is possible; the counts coloured.
  dsCredenciados->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &st) {
    st.background = CorDaJanela();
    st.foreground = Qt::black;
    if (ErroNaPinturaDaGrade)
      return;
    // Example: DS_MFD "NÃO POSSUI" paints every cell of that row orange with window-coloured text.
    if (m.value(row, QStringLiteral("DS_MFD")).toString().trimmed() != kRemovivel) {
      st.background = kLaranja;
      st.foreground = CorDaJanela();
      return;
    }
    const QString nome = f.FieldName().toUpper();
    if (nome == QLatin1String("EM_ABERTO") && m.value(row, nome).toDouble() > 0)
      st.background = CorAzulClaro;
    else if (nome == QLatin1String("REALIZADAS") && m.value(row, nome).toDouble() > 0)
      st.background = CorAmarelo;
  });
  // Requests: the serial blue while open, yellow once carried out.
  dsAutorizados->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &st) {
    // Only the serial's cell is coloured; every other column keeps the default set above.
    st.background = CorDaJanela();
    st.foreground = Qt::black;
    if (ErroNaPinturaDaGrade || f.FieldName().toUpper() != QLatin1String("CD_ECF_NUM_FAB"))
      return;
    st.background = m.value(row, QStringLiteral("ID_ATESTADO")).isNull() ? CorAzul : CorAmarelo;
  });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  N3 = PopupMenu1->addAction(QStringLiteral("Gerar documento de Autorização"));
  N3->setObjectName(QStringLiteral("N3"));
  opIrParaPasta = PopupMenu1->addAction(QStringLiteral("Ir para a pasta de Autorizações geradas"));
  opIrParaPasta->setObjectName(QStringLiteral("IrparaapastadeAutorizaesgeradas1"));
  opContarLinhas = PopupMenu1->addAction(QStringLiteral("Contar linhas da planilha"));
  opContarLinhas->setObjectName(QStringLiteral("Contarlinhasdaplanilha1"));
  for (QTableView *g : {DBGrid1, DBGrid2}) {
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu's state is recomputed just before each popup, from the tab and the row current at
    // that moment.
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint &p) {
      PopupMenu1Popup();
      PopupMenu1->exec(g->viewport()->mapToGlobal(p));
    });
  }
  connect(N3, &QAction::triggered, this, [this] { N3Click(); });
  connect(opIrParaPasta, &QAction::triggered, this, [] {
    AbrePastaDeDocumentosPDF(QStringLiteral("Autorizacoes Substituição MFD geradas"),
                             QStringLiteral("Substituicoes_MFD_Geradas"), true);
  });
  connect(opContarLinhas, &QAction::triggered, this, [this] {
    // Counts the rows of the dataset whose tab is visible.
    ContaRegistros(PageControl1->currentWidget() == TabAutorizacoes ? cdsAutorizados : cdsCredenciados);
  });

  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
  // Typing only enables the button; the data change only when Confirmar is clicked.
  connect(meIE, &QLineEdit::textChanged, this, [this] { btConfirmar->setEnabled(IE().size() == 13); });
  // Any edit that changes the digits after a confirmation closes every dataset and empties the
  // boxes through RetiraConfirmacao.
  confirmada_.Acompanha(meIE, [this] { RetiraConfirmacao(); });
  connect(btConfirmar, &QPushButton::clicked, this, [this] { btConfirmarClick(); });
  connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
  // On the ECF tab the orange and "other" legend entries are shown, because they describe only
  // that grid. Moving to the requests tab rereads them when an IE is confirmed, so requests stored
  // since then appear.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    MostraMensagem(stMensagens, QStringLiteral("Preparando página de dados. Aguarde..."));
    const bool primeira = PageControl1->currentWidget() == TabSolicitacoes;
    lbOrange->setVisible(primeira);
    lbOutras->setVisible(primeira);
    if (!primeira && confirmada_.Confirmada())
      LeAutorizacoes();
    MostraMensagem(stMensagens, QString());
  });
}

TfSubstituicaoMFD::~TfSubstituicaoMFD() = default;

void TfSubstituicaoMFD::PopupMenu1Popup() {
  // N3 is enabled only on the requests tab, with an open, non-empty dataset whose current row has
  // no certificate (ID_ATESTADO null or 0).
  const bool segunda = PageControl1->currentWidget() == TabAutorizacoes;
  const Field *atestado = cdsAutorizados->Active() ? cdsAutorizados->FindField(QStringLiteral("ID_ATESTADO")) : nullptr;
  N3->setEnabled(segunda && atestado && !cdsAutorizados->IsEmpty() && (atestado->IsNull() || atestado->AsFloat() == 0));
}

// Keeps the digits only, so blanks left in the mask drop out and a partly typed IE has fewer than
// 13.
QString TfSubstituicaoMFD::IE() const {
  QString d;
  for (QChar c : meIE->text())
    if (c.isDigit())
      d += c;
  return d;
}

void TfSubstituicaoMFD::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only a show sent by the program resets the form; a spontaneous one, such as a restore, leaves
  // it as it was.
  if (!e->spontaneous())
    FormShow();
}

void TfSubstituicaoMFD::FormShow() {
  setWindowState(windowState() | Qt::WindowMaximized);
  setWindowTitle(VersaoDoExecutavel() +
                 QStringLiteral(" - Formulário auxiliar para <Autorização> de substituição de dispositivo MFD"));
  // The first confirmation after each showing shows the load tip; a stored request turns it off
  // for the rerun.
  dicaDeCarga_ = true;
  PageControl1->setCurrentWidget(TabSolicitacoes);
  TipoFormularioAuxiliar = 2;
  // Only the ECF list is closed here, since done has already closed all three datasets on the last
  // close.
  cdsCredenciados->Close();
  meIE->setFocus();
  const bool empresa = UsuarioLogado.CodigoPerfil == perfilInterventora;
  DBGrid1->setToolTip(empresa ? QStringLiteral("Para solicitar autorização, dê um duplo clique sobre a linha "
                                               "correspondente ao ECF")
                              : QString());
  DBGrid2->setToolTip(empresa ? QStringLiteral("Para outras opções clique com o botão direito sobre esta área")
                              : QString());
  MostraMensagem(stMensagens, QStringLiteral("Informe inscrição do usuário do "));
}

// Called by confirmada_ after it has cleared the IE. It empties everything the withdrawn
// confirmation had filled.
void TfSubstituicaoMFD::RetiraConfirmacao() {
  cdsContribuinte->Close();
  cdsCredenciados->Close();
  cdsAutorizados->Close();
  for (QLineEdit *e : {edNome, edCNPJ, edEndereco, edBairro, edCodMunicipio, edMunicipio, edCEP, edUF})
    e->clear();
  MostraMensagem(stMensagens, QStringLiteral("Informe inscrição do usuário do "));
}

// Every way out (Fechar, Esc, the close box) ends here. The IE is forgotten without the callback,
// and datasets and boxes are emptied so the next showing starts blank.
void TfSubstituicaoMFD::done(int r) {
  confirmada_.Esquece();
  cdsContribuinte->Close();
  cdsCredenciados->Close();
  cdsAutorizados->Close();
  for (QLineEdit *e : {edNome, edCNPJ, edEndereco, edBairro, edCodMunicipio, edMunicipio, edCEP, edUF})
    e->clear();
  QDialog::done(r);
}

void TfSubstituicaoMFD::LeAutorizacoes() {
  LimpaClientDataSet(cdsAutorizados);
  // Names the confirmed IE, not the box's current text.
  cdsAutorizados->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_SUBST_MFD  WHERE CD_EMPRESA_IE=") +
                                QuotedStr(confirmada_.IE()) + QStringLiteral(" ORDER BY CD_ECF_NUM_FAB,ID_SUBST_MFD");
  withConnection(dm->spc(), [this] { cdsAutorizados->Open(); });
  // The titles are set after the open, when the dataset's fields exist.
  Titula(cdsAutorizados, kTitulosDosPedidos);
  cdsAutorizados->ReadOnly = true;
  dsAutorizados->refreshColumns();
}

void TfSubstituicaoMFD::btConfirmarClick() {
  // Its destructor runs on every way out of the method, early returns and escaping exceptions
  // included. It closes the connection and clears the status line.
  struct Fim {
    TfSubstituicaoMFD *f;
    ~Fim() {
      if (dm)
        dm->spc()->Close();
      MostraMensagem(f->stMensagens, QString());
    }
  } fim{this};
  const QString ie = IE();
  // Checked before anything reaches the server.
  if (ie.size() != 13 || !ValidaIEQZ(ie)) {
    dlg().ShowMessage(QStringLiteral("Inscrição Estadual do contribuinte inválida"));
    meIE->setFocus();
    return;
  }
  // Without the resolution rule set, or when it refuses the IE, the method stops without
  // confirming.
  if (!FormulariosDoMenu::RegraResolucao5234 || !FormulariosDoMenu::RegraResolucao5234(ie))
    return;
  // The IE checked: what follows, and every request until the box is
  // edited, names it.
  confirmada_.Confirma(ie);
  // A failure reading the requests only warns; the taxpayer and ECF reads still go on.
  try {
    LeAutorizacoes();
    dlg().ShowMessage(cdsAutorizados->IsEmpty()
                          ? QStringLiteral("Nenhuma Autorização foi encontrada para equipamentos deste contribuinte")
                          : QStringLiteral("Para gerar a Autorização dê um duplo clique sobre a linha "
                                           "correspondente ao ECF"));
  } catch (const std::exception &) {
    dlg().ShowMessage(QStringLiteral("Erro ao executar este procedimento!"));
  }
  MostraMensagem(stMensagens, QStringLiteral("Buscando dados do contribuinte para a IE: ") + ie);
  EsperaSemTravar(100);
  // Not inside a try: an exception here leaves the method, and Fim still closes the connection.
  LimpaClientDataSet(cdsContribuinte);
  cdsContribuinte->CommandText = SqlDoContribuinte(ie);
  withConnection(dm->spc(), [this] { cdsContribuinte->Open(); });
  const bool achou = !cdsContribuinte->IsEmpty();
  // With no taxpayer found, the boxes get whatever Campo and the formatters make of empty values.
  edNome->setText(Campo(cdsContribuinte, "NM_CONTRIBUINTE"));
  edCNPJ->setText(FormataCNPJ(Campo(cdsContribuinte, "CD_CNPJ")));
  edEndereco->setText(Campo(cdsContribuinte, "DS_ENDERECO"));
  edBairro->setText(Campo(cdsContribuinte, "NM_BAIRRO"));
  edCodMunicipio->setText(Campo(cdsContribuinte, "CD_MUNICIPIO"));
  edMunicipio->setText(Campo(cdsContribuinte, "NM_MUNICIPIO"));
  edCEP->setText(FormataCEP(Campo(cdsContribuinte, "CD_CEP")));
  edUF->setText(Campo(cdsContribuinte, "SG_UF"));
  if (!achou)
    dlg().ShowMessage(
        QStringLiteral("Contribuinte não localizado!\nProvavelmente não cadastrado no ambiente de teste."));
  try {
    LimpaClientDataSet(cdsCredenciados);
    cdsCredenciados->CommandText = SqlDosECF(ie, UsuarioLogado.CodigoPerfil, UsuarioLogado.TCRInterventora.str());
    withConnection(dm->spc(), [this] { cdsCredenciados->Open(); });
    Titula(cdsCredenciados, kTitulosDosECF);
    cdsCredenciados->ReadOnly = true;
    dsCredenciados->refreshColumns();
  } catch (const std::exception &) {
    dlg().ShowMessage(QStringLiteral("Erro ao abrir a Tabela de Equipamentos!\nTente novamente ou contate o "
                                     "fornecedor se o problema persistir"));
    // After this failure the load tip is skipped.
    return;
  }
  // Shown only when dicaDeCarga_ is set, so a confirmation rerun after a stored request stays
  // quiet.
  if (dicaDeCarga_)
    dlg().ShowMessage(!cdsCredenciados->IsEmpty()
                          ? QStringLiteral("Para gerar a Autorização de Substituiçao de MFD\ndê um duplo clique "
                                           "sobre a linha do ECF objeto\nda autorização")
                          : QStringLiteral("Dados não encontrados para esta inscrição!"));
}

void TfSubstituicaoMFD::DBGrid1DblClick() {
  struct Fim {
    StatusLine *s;
    ~Fim() { MostraMensagem(s, QString()); }
  } fim{stMensagens};
  // A request needs a confirmed IE and an ECF list that is open and not empty.
  if (!confirmada_.Confirmada() || !cdsCredenciados->Active() || cdsCredenciados->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Sem dados para esta ação. Informe inscrição de um usuário de ECF: "));
    return;
  }
  // Only the company profile may request; a technician can only consult the list.
  if (UsuarioLogado.CodigoPerfil != perfilInterventora) {
    dlg().ShowMessage(QStringLiteral("Ação não aplicável ao perfil de usuário: ") +
                      LegendaDoPerfil(UsuarioLogado.CodigoPerfil));
    return;
  }
  if (SolicitaSubstituicao()) {
    dicaDeCarga_ = false;
    // A box edit would have withdrawn the confirmation, so the IE in the box still holds the
    // confirmed digits when this reruns everything.
    btConfirmarClick();
  }
}

// The request of the ECF current in the list; true when it was stored.
bool TfSubstituicaoMFD::SolicitaSubstituicao() {
  // Every value written names the confirmed IE, not the box.
  const QString ie = confirmada_.IE();
  ClientDataSet *e = cdsCredenciados;
  // The serial of the row current in the ECF list.
  const QString serie = Campo(e, "NR_SERIE_EQUIPAMENTO").trimmed();
  const QString aberta = QStringLiteral("Já existe uma solicitação para substituição de MFD ainda não realizada para "
                                        "este ECF (") +
                         serie + QStringLiteral(")!");
  // The list's count can be stale; the same check runs against the server just before the insert.
  if (e->FieldByName(QStringLiteral("EM_ABERTO"))->AsFloat() >= 1) {
    dlg().ShowMessage(aberta);
    return false;
  }
  // The question's default is No, so any answer but Yes stops the request.
  const QString pergunta = PerguntaDeTrocas(int(e->FieldByName(QStringLiteral("REALIZADAS"))->AsFloat()));
  if (!pergunta.isEmpty() &&
      dlg().MessageBox(pergunta, QStringLiteral("Atenção!"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return false;
  const QString recusa = RecusaDoTipoDeMFD(Campo(e, "DS_MFD"));
  if (!recusa.isEmpty()) {
    dlg().ShowMessage(recusa);
    return false;
  }
  // The cessation declaration in its MFD mode: the TDM file of the memory's data.
  QDialog *auxiliar = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfMotivosBaixaECF"));
  if (!auxiliar)
    return false;
  auto *opcoes = auxiliar->findChild<TRadioGroup *>(QStringLiteral("RadioGroup1"));
  auto *arquivo = auxiliar->findChild<QLineEdit *>(QStringLiteral("labNomeArquivo"));
  auto *md5 = auxiliar->findChild<QLineEdit *>(QStringLiteral("labMD5"));
  if (!opcoes || !arquivo || !md5)
    return false;
  TipoFormularioAuxiliar = 2;
  arquivo->clear();
  md5->clear();
  // The declaration refuses a TDM file that names another ECF.
  const FormulariosDoMenu::EcfDaDeclaracao doEcf(auxiliar, serie);
  if (auxiliar->exec() != QDialog::Accepted)
    return false;
  // The index 0 or 1 becomes the situation 1 or 2 stored in CD_SITUACAO_ARQ. No choice (-1) gives
  // 0 and stops.
  const int situacao = opcoes->ItemIndex() + 1;
  if (situacao < 1 || situacao > 2)
    return false;
  const QString nomeTdm = arquivo->text().trimmed();
  const QString md5Tdm = md5->text().trimmed();

  // Up to three tries, ending at the first non-zero number. An exception zeroes the number and the
  // next try runs.
  qint64 numero = 0;
  for (int tentativa = 1; tentativa <= 3 && numero == 0; ++tentativa) {
    MostraMensagem(stMensagens,
                   QStringLiteral("Atualizando número da Autorização para Substituição de MFD. Aguarde..."));
    EsperaSemTravar(100);
    try {
      ClientDataSet *t = dm->cdsTempo1;
      LimpaClientDataSet(t);
      t->CommandText = QStringLiteral("SELECT max(ID_SUBST_MFD) as maximo FROM VAZORO.TBVOK_SUBST_MFD");
      withConnection(dm->spc(), [t] { t->Open(); });
      // Example: a maximum of 41 gives 42. The number is read, not reserved, before the insert.
      numero = qint64(t->FieldByName(QStringLiteral("MAXIMO"))->AsFloat()) + 1;
      t->Close();
    } catch (const std::exception &) {
      numero = 0;
    }
  }
  if (numero == 0) {
    dlg().ShowMessage(kFalhaDaGravacao);
    return false;
  }
  // The server's time goes into the global DataHoraServidor and is written as DT_TRANSMISSAO.
  DataHoraServidor = dm->RetornaDataServidor();
  if (!DataHoraServidor.isValid()) {
    dlg().ShowMessage(QStringLiteral("Não foi possível recuperar a data do servidor\nTente novamente!"));
    return false;
  }
  // The taxpayer comes from the ECF row's own IE (CD_IE), which SqlDosECF restricted to the
  // confirmed IE.
  const QString ieEcf = Campo(e, "CD_IE").trimmed();
  MostraMensagem(stMensagens, QStringLiteral("Buscando dados do contribuinte par a IE: ") +
                                  FormataIEQZ(ieEcf, QStringLiteral("QZ")));
  EsperaSemTravar(100);
  ClientDataSet *c = dm->cdsTempo2;
  LimpaClientDataSet(c);
  c->CommandText = SqlDoContribuinte(ieEcf);
  withConnection(dm->spc(), [c] { c->Open(); });
  if (c->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Dados não contrados na tabela de contribuintes para a IE:") +
                      FormataIEQZ(ieEcf, QStringLiteral("QZ")));
    return false;
  }
  const QString naoCadastrado = QStringLiteral("Não cadastrado");
  // The values follow, by position, the columns after ID_SUBST_MFD in the insert below, 25 of
  // each. Adding a column needs a value at the same place. The name is cut to 80 characters, the
  // address to 70, and the district and municipality to 50. The IM is written as " - ", the CNIE
  // as null, and ID_ATESTADO as null, which marks the request open.
  const QStringList valores = {
      QuotedStr(QStringLiteral("000000")),
      QuotedStr(VersaoDoExecutavel()),
      SqlData(DataHoraServidor),
      QuotedStr(UsuarioLogado.NomeInterventora.str()),
      QuotedStr(UsuarioLogado.TCRInterventora.str()),
      QuotedStr(TextoDoContribuinte(Campo(c, "NM_CONTRIBUINTE"), 80, QStringLiteral("Não cadastrada"))),
      QuotedStr(ie),
      QuotedStr(QStringLiteral(" - ")),
      QuotedStr(Campo(c, "CD_CNPJ")),
      QuotedStr(TextoDoContribuinte(Campo(c, "DS_ENDERECO"), 70, naoCadastrado)),
      QuotedStr(TextoDoContribuinte(Campo(c, "NM_BAIRRO"), 50, naoCadastrado)),
      QuotedStr(TextoDoContribuinte(Campo(c, "NM_MUNICIPIO"), 50, naoCadastrado)),
      QuotedStr(Campo(c, "CD_CEP")),
      QuotedStr(Campo(c, "SG_UF")),
      QuotedStr(serie),
      QStringLiteral("null"),
      QuotedStr(Campo(e, "CD_ATO_HOMOLOGATORIO")),
      QuotedStr(Campo(e, "TP_ATO_HOMOLOGATORIO")),
      QuotedStr(Campo(e, "DS_MARCA_ECF")),
      QuotedStr(Campo(e, "DS_MODELO_ECF")),
      QuotedStr(Campo(e, "DS_VERSAO_SOFTWARE_BASICO")),
      QuotedStr(nomeTdm),
      QuotedStr(md5Tdm),
      SqlNumero(qint64(situacao)),
      QStringLiteral("null"),
  };
  // Every value has been read from the taxpayer dataset, so it can close.
  c->Close();
  try {
    // The list may be minutes old: another open request of the serial stops this one.
    ClientDataSet *t = dm->cdsTempo1;
    LimpaClientDataSet(t);
    // Checks the server again just before writing, for an open request of this serial stored since
    // the list was read.
    t->CommandText = QStringLiteral("SELECT ID_SUBST_MFD FROM VAZORO.TBVOK_SUBST_MFD WHERE CD_ECF_NUM_FAB=") +
                     QuotedStr(serie) + QStringLiteral(" AND ID_ATESTADO IS NULL");
    withConnection(dm->spc(), [t] { t->Open(); });
    const bool outra = !t->IsEmpty();
    t->Close();
    if (outra) {
      dlg().ShowMessage(aberta);
      return false;
    }
    ClientDataSet *g = dm->cdsGenerico;
    LimpaClientDataSet(g);
    g->CommandText =
        QStringLiteral("INSERT INTO VAZORO.TBVOK_SUBST_MFD (ID_SUBST_MFD, ID_MODELO_FORMULARIO, ID_VERSAO_SOFT, "
                       "DT_TRANSMISSAO, NM_INTERVENTORA, CD_TCR_INTERVENTORA, NM_EMPRESA, CD_EMPRESA_IE, "
                       "CD_EMPRESA_IM, CD_EMPRESA_CNPJ, DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, DS_EMPRESA_MUNICIPIO, "
                       "CD_EMPRESA_CEP, SG_EMPRESA_UF, CD_ECF_NUM_FAB, CD_ECF_CNIE, CD_ECF_ATO, CD_ECF_TP_EQUIP, "
                       "CD_ECF_MARCA, CD_ECF_MODELO, DS_ECF_VERSAO_SB, NM_ARQUIVO, CD_MD5_ARQUIVO, CD_SITUACAO_ARQ, "
                       "ID_ATESTADO  ) VALUES ( ") +
        SqlNumero(numero) + QStringLiteral(", ") + valores.join(QStringLiteral(", ")) + QStringLiteral(" ) ");
    // A failure of the recheck or of the insert shows the same message and stores nothing here.
    withConnection(dm->spc(), [g] { g->Execute(); });
  } catch (const std::exception &) {
    dlg().ShowMessage(kFalhaDaGravacao);
    return false;
  }
  return true;
}

void TfSubstituicaoMFD::N3Click() {
  // The authorisation is generated from the requests tab's current row.
  if (!cdsAutorizados->Active() || cdsAutorizados->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Sem dados de <Autorizações> para este usuário de ECF"));
    return;
  }
  // No certificate yet: null or 0.
  const Field *atestado = cdsAutorizados->FieldByName(QStringLiteral("ID_ATESTADO"));
  if (!atestado->IsNull() && atestado->AsFloat() != 0) {
    dlg().ShowMessage(QStringLiteral("Não há solicitações em aberto para este ECF!"));
    return;
  }
  // The earlier status text is put back once generation ends.
  const QString antes = stMensagens->text();
  MostraMensagem(stMensagens, QStringLiteral("Gerando Autorização. Aguarde..."));
  // Without fAtestado nothing is generated, yet the status text is still restored.
  if (fAtestado)
    fAtestado->GeraAutorizacaoSubstituicaoMFD(cdsAutorizados, stMensagens);
  MostraMensagem(stMensagens, QString());
  MostraMensagem(stMensagens, antes);
}
