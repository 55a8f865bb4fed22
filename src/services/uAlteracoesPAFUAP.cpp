/*
 * Runs the form that records a change of accessory (a PAF by its MD5 or a UAP by its act) for a
 * taxpayer's ECFs, and finds the notices already sent for one ECF. The work goes in order: the IE
 * is confirmed and loads the taxpayer and its ECFs, the accessory is picked in
 * fDlgComunicacaoAlteracao, rows are marked in the grid, and Confirmar sends the marks. Sending
 * splits the marked serials into blocks of kSlotsDaComunicacao. Each block inserts one
 * communication row, then updates each ECF's current authorization and adds a history row. A
 * failed attempt is undone before the single retry. The steps share confirmada_ (the confirmed
 * IE), DataHoraServidor (the server's time) and dm's temporary datasets; the second tab searches
 * TBVOK_ALT_PAF by serial and hands the chosen row to fAtestado.
 */
#include "services/uAlteracoesPAFUAP.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "documents/uAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/Transport.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/Espera.h"
#include "platform/ui/StatusLine.h"
#include "services/uDlgComunicacaoAlteracao.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShowEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfAlteracoesPAFUAP *fAlteracoesPAFUAP = nullptr;

// Every pause in this file goes through this replaceable function; by default it hands the
// milliseconds to EsperaSemTravar.
std::function<void(int)> TfAlteracoesPAFUAP::Pausa = [](int ms) { EsperaSemTravar(ms); };

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

const QColor kLaranja(255, 140, 0);
const QColor kAmarelo(255, 255, 0);
// One string holds both types that may not be marked; NaoSelecionavel matches against it with a
// substring test.
const QString kNaoSelecionaveis = QStringLiteral("ECF-MR/ECF-PDV");
// Shown after a notice search and again after a document is generated.
const QString kImpressao =
    QStringLiteral("Para gerar e imprimir o documento de comunicação, clique botão direito do mouse sobre a linha "
                   "desejada");

// A substring test, so "ECF-MR" and "ECF-PDV" are not selectable while "ECF-IF" is. An empty type
// is kept selectable by the isEmpty guard, since every string contains the empty string.
bool NaoSelecionavel(const QString &tipo) { return !tipo.isEmpty() && kNaoSelecionaveis.contains(tipo); }

// The serial in each of the 24 slots of a communication.
QString SlotsDaComunicacao(const QString &alias, const char *separador) {
  // Builds the list of slot columns used as "serial IN (slots)", which asks whether any slot of a
  // row holds the serial. With alias "X" and ",  " it gives "X.CD_ECF_NUMFAB1,  X.CD_ECF_NUMFAB2,
  // ..." up to the slot count.
  QStringList s;
  for (int n = 1; n <= kSlotsDaComunicacao; ++n)
    s << alias + QStringLiteral(".CD_ECF_NUMFAB%1").arg(n);
  return s.join(QString::fromLatin1(separador));
}

// The marker column's images: an empty box (0) and a ticked one (1).
QPixmap Imagem(bool marcada) {
  // A 16×16 transparent pixmap, so only the box and the tick cover the cell.
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(60, 60, 60), 1));
  g.setBrush(Qt::white);
  // The half-pixel offset puts the 1-pixel antialiased border on pixel centres, so it draws as a
  // sharp line and not a blurred 2-pixel one.
  g.drawRect(QRectF(1.5, 1.5, 13, 13));
  if (marcada) {
    g.setPen(QPen(QColor(0, 128, 0), 2.2));
    g.drawPolyline(QPolygonF{QPointF(4, 8), QPointF(7, 11), QPointF(12, 4)});
  }
  return p;
}

// Paints the marker cell: cleared, its image 30 pixels in and 1 down.
class DelegateDoMarcador : public QStyledItemDelegate {
 public:
  // Both images are drawn once here, so paint only blits a cached pixmap for each row.
  DelegateDoMarcador(int coluna, QObject *parent) : QStyledItemDelegate(parent), coluna_(coluna) {
    imagens_[0] = Imagem(false);
    imagens_[1] = Imagem(true);
  }
  void paint(QPainter *p, const QStyleOptionViewItem &opcao, const QModelIndex &i) const override {
    // Every other column keeps the default painting, and with it the colours from the model's
    // style hook.
    if (i.column() != coluna_) {
      QStyledItemDelegate::paint(p, opcao, i);
      return;
    }
    // Filling with the Base colour hides the cell's own "S"/"N" text and any row colour, so the
    // marker cell shows only the image.
    p->fillRect(opcao.rect, opcao.palette.color(QPalette::Base));
    // Only "S" shows the tick; "N", an empty value or anything else shows the empty box.
    const bool marcada = i.data(Qt::DisplayRole).toString() == QLatin1String("S");
    p->drawPixmap(opcao.rect.left() + 30, opcao.rect.top() + 1, imagens_[marcada ? 1 : 0]);
  }
  void setColuna(int c) { coluna_ = c; }

 private:
  int coluna_;
  QPixmap imagens_[2];
};

// A read-only labelled box sized for a given number of characters. For example, 60 characters at
// an average width of 7 px give a minimum of 60×7+12 = 432 px.
TLabeledEdit *Caixa(const char *nome, const char *rotulo, QWidget *dono, int caracteres) {
  auto *e = new TLabeledEdit(QString::fromLatin1(nome), QString::fromUtf8(rotulo), dono);
  e->setReadOnly(true);
  e->setMinimumWidth(caracteres * e->fontMetrics().averageCharWidth() + 12);
  return e;
}

} // namespace

TfAlteracoesPAFUAP::TfAlteracoesPAFUAP(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fAlteracoesPAFUAP"));
  setWindowTitle(
      QStringLiteral("Formulário para Comunicação de Alterações de PAF-ECF-UAP utilizado com equipamento ECF"));
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  auto *layout = new QVBoxLayout(this);

  // --- tool bar ---
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  meIE = new QLineEdit(ToolBar1);
  meIE->setObjectName(QStringLiteral("meIE"));
  // The mask holds 3+6+4 = 13 digits, with "_" for blanks; IE() keeps only the digits, so the
  // value counts as complete only when all 13 are typed.
  meIE->setInputMask(QStringLiteral("999.999999-9999;_"));
  meIE->setToolTip(QStringLiteral("Informe aqui  a inscrição do usuário de ECF"));
  // The width fits the mask's sample plus one extra character and 16 px of padding, so the whole
  // IE stays visible.
  meIE->setFixedWidth(meIE->fontMetrics().horizontalAdvance(QStringLiteral("999.999999-99990")) + 16);
  ToolBar1->addWidget(new QLabel(QStringLiteral(" IE: "), ToolBar1));
  ToolBar1->addWidget(meIE);
  btConfirmarIE = AdicionaBotaoDaBarra(ToolBar1, QStringLiteral("btConfirmarIE"), QStringLiteral(" Confirmar IE        "));
  btFechar = AdicionaBotaoDaBarra(ToolBar1, QStringLiteral("btFechar"), QStringLiteral("&Fechar"));
  // Enabled by the textChanged handler only once IE() has 13 digits.
  btConfirmarIE->setEnabled(false);
  layout->addWidget(ToolBar1);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);

  // --- tab 1: the taxpayer, the accessory, the ECFs ---
  tsManutencao = new QWidget;
  tsManutencao->setObjectName(QStringLiteral("tsManutencao"));
  auto *l1 = new QVBoxLayout(tsManutencao);
  gbContribuinte = new QGroupBox(QStringLiteral("Dados do usuário de ECF:"), tsManutencao);
  gbContribuinte->setObjectName(QStringLiteral("gbContribuinte"));
  auto *gc = new QGridLayout(gbContribuinte);
  gc->setContentsMargins(8, 26, 8, 6);
  gc->setVerticalSpacing(24);
  edNome = Caixa("edNome", "Nome empresarial:", gbContribuinte, 60);
  edCNPJ = Caixa("edCNPJ", "CNPJ:", gbContribuinte, 18);
  edEndereco = Caixa("edEndereco", "Endereço:", gbContribuinte, 60);
  edBairro = Caixa("edBairro", "Bairro:", gbContribuinte, 30);
  edCodMunicipio = Caixa("edCodMunicipio", "Cod.Município:", gbContribuinte, 10);
  edMunicipio = Caixa("edMunicipio", "Município:", gbContribuinte, 30);
  gc->addWidget(edNome, 0, 0, 1, 2);
  gc->addWidget(edCNPJ, 0, 2);
  gc->addWidget(edEndereco, 1, 0, 1, 2);
  gc->addWidget(edBairro, 1, 2);
  gc->addWidget(edCodMunicipio, 1, 3);
  gc->addWidget(edMunicipio, 1, 4);
  // The empty column 5 takes all spare width, so the boxes keep their minimum widths and stay to
  // the left.
  gc->setColumnStretch(5, 1);
  l1->addWidget(gbContribuinte);

  gbAcessorio = new QGroupBox(
      QStringLiteral("Identificação do acessório utilizado com equipamentos ECF (Novo PAF-ECF ou UAP): "), tsManutencao);
  gbAcessorio->setObjectName(QStringLiteral("gbAcessorio"));
  auto *ga = new QGridLayout(gbAcessorio);
  ga->setContentsMargins(8, 26, 8, 6);
  ga->setVerticalSpacing(24);
  labAcessorio = Caixa("labAcessorio", "Tipo", gbAcessorio, 4);
  labAtoUAP = Caixa("labAtoUAP", "Ato UAP", gbAcessorio, 14);
  labMarcaUAP = Caixa("labMarcaUAP", "Marca", gbAcessorio, 15);
  labModeloUAP = Caixa("labModeloUAP", "Modelo", gbAcessorio, 20);
  labVersaoUAP = Caixa("labVersaoUAP", "Versão", gbAcessorio, 10);
  labNrFabricacaoUAP = Caixa("labNrFabricacaoUAP", "Nr.Fabricação UAP", gbAcessorio, 12);
  labMD5PAF = Caixa("labMD5PAF", "MD5-PAF", gbAcessorio, 34);
  labNomePAF = Caixa("labNomePAF", "Nome PAF", gbAcessorio, 30);
  labArquivoPrincipal = Caixa("labArquivoPrincipal", "Arquivo Principal", gbAcessorio, 20);
  labVersaoPAF = Caixa("labVersaoPAF", "Versão PAF", gbAcessorio, 10);
  labTipoDesenvolvimento = Caixa("labTipoDesenvolvimento", "Tipo Desenvolvimento", gbAcessorio, 18);
  labTCRDesenvolvedora = Caixa("labTCRDesenvolvedora", "TCR Desenvolvedora", gbAcessorio, 8);
  labDesenvolvedora = Caixa("labDesenvolvedora", "Desenvolvedora:", gbAcessorio, 40);
  ga->addWidget(labAcessorio, 0, 0);
  ga->addWidget(labAtoUAP, 0, 1);
  ga->addWidget(labMarcaUAP, 0, 2);
  ga->addWidget(labModeloUAP, 0, 3);
  ga->addWidget(labVersaoUAP, 0, 4);
  ga->addWidget(labNrFabricacaoUAP, 0, 5);
  ga->addWidget(labMD5PAF, 1, 0, 1, 2);
  ga->addWidget(labNomePAF, 1, 2, 1, 2);
  ga->addWidget(labArquivoPrincipal, 1, 4);
  ga->addWidget(labVersaoPAF, 1, 5);
  ga->addWidget(labTipoDesenvolvimento, 2, 0, 1, 2);
  ga->addWidget(labTCRDesenvolvedora, 2, 2);
  ga->addWidget(labDesenvolvedora, 2, 3, 1, 3);
  auto *botoes = new QVBoxLayout;
  btSelecionarAcessorio = new QPushButton(QStringLiteral("&Selecionar Acessório"), gbAcessorio);
  btSelecionarAcessorio->setObjectName(QStringLiteral("btSelecionarAcessorio"));
  btSelecionarAcessorio->setToolTip(QStringLiteral("Clique aqui para selecionar o acessório objeto da substituição"));
  btConfirmar = new QPushButton(QStringLiteral("&Confirmar"), gbAcessorio);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setToolTip(QStringLiteral("Clique aqui para confirmar os dados"));
  for (QPushButton *b : {btSelecionarAcessorio, btConfirmar}) {
    b->setAutoDefault(false);
    botoes->addWidget(b);
  }
  botoes->addStretch(1);
  // The two buttons take column 6 across all three rows; the empty column 7 takes the spare width,
  // as in the taxpayer group.
  ga->addLayout(botoes, 0, 6, 3, 1);
  ga->setColumnStretch(7, 1);
  l1->addWidget(gbAcessorio);

  DBGrid1 = new QTableView(tsManutencao);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setToolTip(QStringLiteral("Clique na coluna <Selecionado> para indicar o equipamento alvo da alteração"));
  // Nothing is edited in place: a click on the marker column is handled by DBGrid1CellClick, which
  // writes "S"/"N" into the dataset.
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  // Hidden until a taxpayer's ECF query returns rows; every path that closes the list hides it
  // again.
  DBGrid1->setVisible(false);
  l1->addWidget(DBGrid1, 1);
  labStatus = new QLabel(tsManutencao);
  labStatus->setObjectName(QStringLiteral("labStatus"));
  l1->addWidget(labStatus);
  PageControl1->addTab(tsManutencao, QStringLiteral("&Manutenção"));

  // --- tab 2: the notices ---
  tsImpressao = new QWidget;
  tsImpressao->setObjectName(QStringLiteral("tsImpressao"));
  auto *l2 = new QVBoxLayout(tsImpressao);
  gbECF = new QGroupBox(QStringLiteral("Informe número do ECF: "), tsImpressao);
  gbECF->setObjectName(QStringLiteral("gbECF"));
  auto *le = new QHBoxLayout(gbECF);
  ComboECFs = new QComboBox(gbECF);
  ComboECFs->setObjectName(QStringLiteral("ComboECFs"));
  // Editable with NoInsert: a serial typed by hand is searched by btOK through currentText, yet it
  // is never added to the list.
  ComboECFs->setEditable(true);
  ComboECFs->setInsertPolicy(QComboBox::NoInsert);
  ComboECFs->setMaxVisibleItems(30);
  ComboECFs->setMinimumWidth(240);
  ComboECFs->lineEdit()->setPlaceholderText(QStringLiteral("Selecione o ECF:"));
  btOK = new QPushButton(QStringLiteral("OK"), gbECF);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setAutoDefault(false);
  le->addWidget(ComboECFs);
  le->addWidget(btOK);
  le->addStretch(1);
  l2->addWidget(gbECF);
  DBGrid2 = new QTableView(tsImpressao);
  DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
  DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
  // The menu is opened by the customContextMenuRequested handler below, over the row under the
  // mouse.
  DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
  l2->addWidget(DBGrid2, 1);
  PopupComunicacoes = new QMenu(DBGrid2);
  PopupComunicacoes->setObjectName(QStringLiteral("PopupComunicacoes"));
  Imprimircomunicao1 = PopupComunicacoes->addAction(QStringLiteral("Gera  documento de comunicação"));
  Imprimircomunicao1->setObjectName(QStringLiteral("Imprimircomunicao1"));
  IrParaPasta1 = PopupComunicacoes->addAction(QStringLiteral("Ir para a pasta de Comunicações geradas"));
  IrParaPasta1->setObjectName(QStringLiteral("IrParaPasta1"));
  PageControl1->addTab(tsImpressao, QStringLiteral("Impressão do Documento"));

  stMensagens = AdicionaLinhaDeMensagens(layout, this, QString());

  // --- datasets ---
  const auto remoto = [this](ClientDataSet *ds) {
    ds->ProviderName = QStringLiteral("dspConsulta");
    if (dm)
      ds->setRemoteServer(dm->spc());
  };
  cdsContribuinte = new ClientDataSet(this, QStringLiteral("cdsContribuinte"));
  cdsContribuinte->setObjectName(QStringLiteral("cdsContribuinte"));
  cdsCredenciadosClone = new ClientDataSet(this, QStringLiteral("cdsCredenciadosClone"));
  cdsCredenciadosClone->setObjectName(QStringLiteral("cdsCredenciadosClone"));
  // Marks are local edits of this clone; it is set again after each LimpaClientDataSet, before the
  // ECFs are loaded.
  cdsCredenciadosClone->LogChanges = false;
  cdsComunicacoes = new ClientDataSet(this, QStringLiteral("cdsComunicacoes"));
  cdsComunicacoes->setObjectName(QStringLiteral("cdsComunicacoes"));
  cdsExecutaSQL = new ClientDataSet(this, QStringLiteral("cdsExecutaSQL"));
  cdsExecutaSQL->setObjectName(QStringLiteral("cdsExecutaSQL"));
  for (ClientDataSet *ds : {cdsContribuinte, cdsCredenciadosClone, cdsComunicacoes, cdsExecutaSQL})
    remoto(ds);

  dsCredenciadosClone = new DataSetModel(cdsCredenciadosClone, this);
  dsCredenciadosClone->setReadOnly(true);
  // Text is black by default. The marker column gets no background here, since its delegate paints
  // over the cell. Rows of a non-selectable type are orange with Base-coloured text. Marked rows
  // are yellow and the others take the Base colour.
  dsCredenciadosClone->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &s) {
    s.foreground = Qt::black;
    const bool marcada = m.value(row, QStringLiteral("SELECIONADO")).toString() == QLatin1String("S");
    if (f.FieldName() == QLatin1String("SELECIONADO"))
      return;
    if (NaoSelecionavel(m.value(row, QStringLiteral("TP_ATO_HOMOLOGATORIO")).toString().trimmed())) {
      s.background = kLaranja;
      s.foreground = QApplication::palette().color(QPalette::Base);
    } else {
      s.background = marcada ? kAmarelo : QApplication::palette().color(QPalette::Base);
    }
  });
  dsCredenciadosClone->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);
  // The ECF query lists 'N' AS SELECIONADO first, so column 0 is the marker column the delegate
  // draws.
  DBGrid1->setItemDelegate(new DelegateDoMarcador(0, DBGrid1));
  dsComunicacoes = new DataSetModel(cdsComunicacoes, this);
  dsComunicacoes->setReadOnly(true);
  dsComunicacoes->attachView(DBGrid2);
  LarguraDasColunasACadaAbertura(DBGrid2);

  // --- handlers ---
  connect(meIE, &QLineEdit::textChanged, this, [this] { btConfirmarIE->setEnabled(IE().size() == 13); });
  confirmada_.Acompanha(meIE, [this] { RetiraConfirmacao(); });
  // Every click and menu handler below, except closing and the tab change, runs its work inside
  // Protegido.
  connect(btConfirmarIE, &QToolButton::clicked, this, [this] { Protegido([this] { btConfirmarIEClick(); }); });
  connect(btFechar, &QToolButton::clicked, this, [this] { close(); });
  connect(btSelecionarAcessorio, &QPushButton::clicked, this,
          [this] { Protegido([this] { btSelecionarAcessorioClick(); }); });
  connect(btConfirmar, &QPushButton::clicked, this, [this] { Protegido([this] { btConfirmarClick(); }); });
  // Only valid cells get through; DBGrid1CellClick still checks the row against the record count.
  connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex &i) {
    if (i.isValid())
      Protegido([this, i] { DBGrid1CellClick(i.row(), i.column()); });
  });
  connect(btOK, &QPushButton::clicked, this, [this] { Protegido([this] { btOKClick(); }); });
  // For a scroll area this signal gives a position in viewport coordinates, so the viewport maps
  // it to the screen.
  connect(DBGrid2, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &p) { PopupComunicacoes->popup(DBGrid2->viewport()->mapToGlobal(p)); });
  connect(Imprimircomunicao1, &QAction::triggered, this, [this] { Protegido([this] { Imprimircomunicao1Click(); }); });
  connect(IrParaPasta1, &QAction::triggered, this, [this] { Protegido([this] { IrParaPasta1Click(); }); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (PageControl1->currentWidget() == tsImpressao)
      MostraMensagem(stMensagens,
                     QStringLiteral("Selecione um ECF da lista e clique OK para pesquisar os registros de comunicação "
                                    "gerados"));
  });
  MostraMensagem(stMensagens, QStringLiteral("Informe inscrição do usuário e clique em <Confirmar inscrição>"));
}

// --- life of the form --------------------------------------------------------------------------------

void TfAlteracoesPAFUAP::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only a show requested by the program resets the form; a show from the window system, such as a
  // restore, keeps it as it is.
  if (e->spontaneous())
    return;
  // Another login since the last showing: nothing of the previous user stays.
  const QString usuario = QString::number(UsuarioLogado.CodigoPerfil) + u'/' + UsuarioLogado.IdentificadorAcesso.str();
  if (usuario != usuario_) {
    Limpa();
    usuario_ = usuario;
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  PageControl1->setCurrentWidget(tsManutencao);
  meIE->setFocus();
}

// Closing clears the IE and the ECF list. Marcados then returns 0 for the closed dataset, so the
// status label goes blank. The taxpayer and accessory boxes are cleared only by Limpa or
// RetiraConfirmacao.
void TfAlteracoesPAFUAP::done(int r) {
  meIE->clear();
  cdsCredenciadosClone->Close();
  DBGrid1->setVisible(false);
  AtualizaStatus();
  QDialog::done(r);
}

// Resets all the state that a different user must not see: every box, the three datasets, the ECF
// combo, the confirmed IE and the accessory dialog, if it exists.
void TfAlteracoesPAFUAP::Limpa() {
  meIE->clear();
  for (TLabeledEdit *e : {edNome, edCNPJ, edEndereco, edBairro, edCodMunicipio, edMunicipio, labAcessorio, labAtoUAP,
                          labMarcaUAP, labModeloUAP, labVersaoUAP, labNrFabricacaoUAP, labMD5PAF, labNomePAF,
                          labArquivoPrincipal, labVersaoPAF, labTipoDesenvolvimento, labTCRDesenvolvedora,
                          labDesenvolvedora})
    e->clear();
  cdsContribuinte->Close();
  cdsCredenciadosClone->Close();
  cdsComunicacoes->Close();
  ComboECFs->clear();
  DBGrid1->setVisible(false);
  confirmada_.Esquece();
  AtualizaStatus();
  if (fDlgComunicacaoAlteracao)
    fDlgComunicacaoAlteracao->Limpa();
}

// Called through confirmada_ for meIE. Closing the taxpayer first makes PreencheContribuinte blank
// the boxes; the chosen accessory stays.
void TfAlteracoesPAFUAP::RetiraConfirmacao() {
  cdsContribuinte->Close();
  PreencheContribuinte();
  cdsCredenciadosClone->Close();
  DBGrid1->setVisible(false);
  ComboECFs->clear();
  AtualizaStatus();
  MostraMensagem(stMensagens, QStringLiteral("Informe inscrição do usuário e clique em <Confirmar inscrição>"));
}

// Keeps only the digits, dropping mask punctuation and blanks; e.g. "123.456789-0123" gives
// "1234567890123".
QString TfAlteracoesPAFUAP::IE() const {
  QString d;
  for (QChar c : meIE->text())
    if (c.isDigit())
      d += c;
  return d;
}

// --- rules ---------------------------------------------------------------------------------------------

QString TfAlteracoesPAFUAP::TextoDoStatus(int marcados) {
  return QString::number(marcados) +
         (marcados < 2 ? QStringLiteral(" item selecionado") : QStringLiteral(" itens selecionados"));
}

// Describes the age of a communication. For example, 5 days gives " há 5 dias (dd/MM/yyyy
// hh:mm:ss)" with the date filled in. Any value other than 0, 1 or 2 falls into the last case,
// including a negative one.
QString TfAlteracoesPAFUAP::QuandoFoi(int dias, const QDateTime &quando) {
  QString t;
  if (dias == 0)
    t = QStringLiteral(" hoje (");
  else if (dias == 1)
    t = QStringLiteral(" ontem (");
  else if (dias == 2)
    t = QStringLiteral(" anteontem (");
  else
    t = QStringLiteral(" há ") + QString::number(dias) + QStringLiteral(" dias (");
  return t + quando.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + u')';
}

// Cuts the serials into consecutive blocks of at most kSlotsDaComunicacao. If the slot count is
// 24, 50 serials give blocks of 24, 24 and 2; an empty list gives no block.
QList<QStringList> TfAlteracoesPAFUAP::Blocos(const QStringList &series) {
  QList<QStringList> blocos;
  for (qsizetype i = 0; i < series.size(); i += kSlotsDaComunicacao)
    blocos << series.mid(i, kSlotsDaComunicacao);
  return blocos;
}

// Counts rows holding "S" by reading values by row, without moving the dataset's cursor. A closed
// dataset or a missing marker field counts as 0.
int TfAlteracoesPAFUAP::Marcados() const {
  if (!cdsCredenciadosClone->Active())
    return 0;
  Field *f = cdsCredenciadosClone->FindField(QStringLiteral("SELECIONADO"));
  if (!f)
    return 0;
  int n = 0;
  for (int r = 0; r < cdsCredenciadosClone->RecordCount(); ++r)
    if (cdsCredenciadosClone->ValueAt(r, f->Index()).toString() == QLatin1String("S"))
      ++n;
  return n;
}

void TfAlteracoesPAFUAP::AtualizaStatus() {
  const int n = Marcados();
  // Blank at zero marks; DBGrid1CellClick instead writes the count even when it is 0.
  labStatus->setText(n > 0 ? TextoDoStatus(n) : QString());
}

// Only the interventora profile may change accessories; any other profile gets a message naming
// its profile and false.
bool TfAlteracoesPAFUAP::PerfilPodeAlterar() {
  if (UsuarioLogado.CodigoPerfil == perfilInterventora)
    return true;
  dlg().ShowMessage(QStringLiteral("Ação não aplicável ao perfil de usuário: ") +
                    LegendaDoPerfil(UsuarioLogado.CodigoPerfil));
  return false;
}

QString TfAlteracoesPAFUAP::Acessorio(TLabeledEdit *e) const { return e->text(); }

// --- the taxpayer -------------------------------------------------------------------------------------

void TfAlteracoesPAFUAP::PreencheContribuinte() {
  const auto campo = [this](const char *c) {
    Field *f = cdsContribuinte->Active() ? cdsContribuinte->FindField(QString::fromLatin1(c)) : nullptr;
    return f ? f->AsString() : QString();
  };
  edNome->setText(campo("NM_CONTRIBUINTE"));
  edCNPJ->setText(campo("CD_CNPJ"));
  edEndereco->setText(campo("DS_ENDERECO"));
  edBairro->setText(campo("NM_BAIRRO"));
  edCodMunicipio->setText(campo("CD_MUNICIPIO"));
  edMunicipio->setText(campo("NM_MUNICIPIO"));
}

void TfAlteracoesPAFUAP::btConfirmarIEClick() {
  const QString ie = IE();
  // The 13 digits must pass ValidaIEQZ before any query is made; on failure the form is left
  // unchanged and focus goes back to the IE box.
  if (!ValidaIEQZ(ie)) {
    dlg().ShowMessage(QStringLiteral("Inscrição Estadual do contribuinte inválida"));
    meIE->setFocus();
    return;
  }
  // Its destructor runs on every exit below, including an early return or an exception. It closes
  // the server connection, clears the message, re-enables the button when the box still holds 13
  // digits and refreshes the status.
  struct Fim {
    TfAlteracoesPAFUAP *f;
    ~Fim() {
      if (dm && dm->spc()->Connected())
        dm->spc()->Close();
      MostraMensagem(f->stMensagens, QString());
      f->btConfirmarIE->setEnabled(f->IE().size() == 13);
      f->AtualizaStatus();
    }
  } fim{this};
  MostraMensagem(stMensagens, QStringLiteral("Buscando dados do contribuinte para a IE: ") + ie);
  btConfirmarIE->setEnabled(false);
  // A new taxpayer: the list and the marks of the last one go.
  confirmada_.Esquece();
  cdsCredenciadosClone->Close();
  DBGrid1->setVisible(false);
  ComboECFs->clear();
  Pausa(100);
  LimpaClientDataSet(cdsContribuinte);
  // The IE is split into nucleus, branch and check digits. For example, "1234567890123" gives
  // IE_NUCLEO "123456789", IE_FILIAL "01" and IE_DV "23".
  cdsContribuinte->CommandText =
      QStringLiteral(" SELECT  A.*  FROM VAZORO.VWUSUARIOS_ECF A  WHERE A.IE_NUCLEO  = ") + QuotedStr(ie.left(9)) +
      QStringLiteral("   AND A.IE_FILIAL  = ") + QuotedStr(ie.mid(9, 2)) + QStringLiteral("   AND A.IE_DV      = ") +
      QuotedStr(ie.mid(11, 2));
  {
    ScopedConnection conexao(dm->spc());
    cdsContribuinte->Open();
  }
  // Not found: the dataset is closed before PreencheContribuinte, so the boxes go blank and the IE
  // stays unconfirmed.
  if (cdsContribuinte->IsEmpty()) {
    cdsContribuinte->Close();
    PreencheContribuinte();
    dlg().ShowMessage(QStringLiteral("Contribuinte não localizado!\nProvavelmente não cadastrado no ambiente de teste."));
    return;
  }
  PreencheContribuinte();
  // The IE is confirmed only once the taxpayer is found; btConfirmarClick later sends this value
  // and not the box's text.
  confirmada_.Confirma(ie);
  // Only the ECF loading is caught here. A failure of the taxpayer query above propagates to
  // Protegido, with fim's cleanup still run.
  try {
    const QDateTime agora = dm->RetornaDataServidor();
    // The server time is kept only when valid; DBGrid1CellClick measures the age of the last
    // communication against it.
    if (agora.isValid())
      DataHoraServidor = agora;
    ScopedConnection conexao(dm->spc());
    LimpaClientDataSet(cdsCredenciadosClone);
    cdsCredenciadosClone->LogChanges = false;
    // A company sees the ECFs in use whose brand it is credentialed for (or
    // that no credential names); the staff see every ECF of the taxpayer.
    const bool empresa = UsuarioLogado.CodigoPerfil == perfilInterventora ||
                         UsuarioLogado.CodigoPerfil == perfilTecnico;
    // Every row starts unmarked as 'N'. DISTINCT collapses the identical rows that the credential
    // join can repeat. Rows are ordered by serial.
    cdsCredenciadosClone->CommandText =
        QStringLiteral("SELECT DISTINCT 'N' AS SELECIONADO,  E.NR_SERIE_EQUIPAMENTO,  A.CD_ATO_HOMOLOGATORIO,  "
                       "A.TP_ATO_HOMOLOGATORIO,  A.DS_MARCA_ECF,  A.DS_MODELO_ECF,  A.DS_VERSAO_SOFTWARE_BASICO,  "
                       "A.DS_MFD,  A.DS_PROTECAO_SB,  A.DS_PROTECAO_MFD,  A.QT_LACRES_EXT,  E.NM_FABRICAO_UAP,  "
                       "E.CD_MD5  FROM VAZORO.TBECF E  LEFT JOIN VAZORO.TBATO_HOMOLOGATORIO A ON "
                       "(A.CD_ATO_HOMOLOGATORIO=E.CD_ATO_HOMOLOGATORIO)  LEFT JOIN VAZORO.TBMARCA_ECF M ON "
                       "(M.DS_MARCA_ECF=A.DS_MARCA_ECF)  LEFT JOIN VAZORO.TBMARCA_ECF_CREDENCIADA C ON "
                       "(C.ID_MARCA_ECF=M.ID_MARCA_ECF)  WHERE E.CD_IE=") +
        QuotedStr(ie) +
        (empresa ? QStringLiteral(" AND (E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NULL AND C.DT_FIM IS NULL) ")
                 : QString()) +
        QStringLiteral(" ORDER BY E.NR_SERIE_EQUIPAMENTO");
    cdsCredenciadosClone->Open();
    static const char *const titulos[][2] = {
        {"SELECIONADO", "Selecionado"},
        {"NR_SERIE_EQUIPAMENTO", "Nr.Fabricação"},
        {"CD_ATO_HOMOLOGATORIO", "Ato de Registro"},
        {"TP_ATO_HOMOLOGATORIO", "Tipo"},
        {"DS_MARCA_ECF", "Marca"},
        {"DS_MODELO_ECF", "Modelo"},
        {"DS_VERSAO_SOFTWARE_BASICO", "Versão SB"},
        {"DS_MFD", "MFD"},
        {"DS_PROTECAO_SB", "Proteção SB"},
        {"DS_PROTECAO_MFD", "Proteção MFD"},
        {"QT_LACRES_EXT", "Qtde Lacres"},
        {"NM_FABRICAO_UAP", "Nr.Fabricação_UAP"},
        {"CD_MD5", "Cod_MD5"},
    };
    // A label is set only for fields the query returned; a missing one is skipped.
    for (const auto &t : titulos)
      if (Field *f = cdsCredenciadosClone->FindField(QString::fromLatin1(t[0])))
        f->DisplayLabel = QString::fromUtf8(t[1]);
    const bool comLinhas = !cdsCredenciadosClone->IsEmpty();
    DBGrid1->setVisible(comLinhas);
    if (!comLinhas)
      dlg().ShowMessage(QStringLiteral("ECF não encontrados para esta inscrição!"));
    // The combo lists only serials of the types found in "ECF-IF/ECF-MFB" (a substring test),
    // without duplicates and sorted.
    QStringList series;
    Field *tipo = cdsCredenciadosClone->FieldByName(QStringLiteral("TP_ATO_HOMOLOGATORIO"));
    Field *serie = cdsCredenciadosClone->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"));
    for (int r = 0; r < cdsCredenciadosClone->RecordCount(); ++r) {
      const QString t = cdsCredenciadosClone->ValueAt(r, tipo->Index()).toString().trimmed();
      if (!t.isEmpty() && QStringLiteral("ECF-IF/ECF-MFB").contains(t))
        series << cdsCredenciadosClone->ValueAt(r, serie->Index()).toString();
    }
    series.removeDuplicates();
    series.sort();
    ComboECFs->addItems(series);
    // No item is preselected, so the placeholder shows until the user picks or types a serial.
    ComboECFs->setCurrentIndex(-1);
    ComboECFs->setEditText(QString());
    // The marker column is kept at least 80 px wide, whatever width the columns got on opening.
    DBGrid1->setColumnWidth(0, std::max(DBGrid1->columnWidth(0), 80));
  } catch (const std::exception &) {
    // On any std::exception, the ECF list is closed and hidden, while the taxpayer stays
    // confirmed.
    cdsCredenciadosClone->Close();
    DBGrid1->setVisible(false);
    dlg().ShowMessage(QStringLiteral("Erro ao abrir a Tabela de Equipamentos!\nTente novamente ou contate o fornecedor se "
                                     "o problema persistir"));
  }
}

// --- the accessory ---------------------------------------------------------------------------------------

void TfAlteracoesPAFUAP::btSelecionarAcessorioClick() {
  if (!PerfilPodeAlterar())
    return;
  if (!confirmada_.Confirmada()) {
    dlg().ShowMessage(QStringLiteral("Contribuinte nâo selecionado!"));
    return;
  }
  TfDlgComunicacaoAlteracao *d = fDlgComunicacaoAlteracao;
  if (!d || d->exec() != QDialog::Accepted)
    return;
  // Cleared only after the dialog is accepted. A lookup that then fails leaves the type empty,
  // which blocks both marking and sending until a new choice succeeds.
  for (TLabeledEdit *e : {labAcessorio, labAtoUAP, labMarcaUAP, labModeloUAP, labVersaoUAP, labNrFabricacaoUAP,
                          labMD5PAF, labNomePAF, labArquivoPrincipal, labVersaoPAF, labTipoDesenvolvimento,
                          labTCRDesenvolvedora, labDesenvolvedora})
    e->clear();
  const QString tipo = d->TipoAcessorio().trimmed();
  const QString contato = QStringLiteral("\nContate (") + DeploymentSettings::instance().supportMailbox() +
                          QStringLiteral(") para orientações.");
  ClientDataSet *t = dm->cdsTempo1;
  // Each lookup uses dm's shared cdsTempo1, reset, queried and closed again before this method
  // returns.
  const auto le = [t](const QString &sql) {
    LimpaClientDataSet(t);
    t->CommandText = sql;
    ScopedConnection conexao(dm->spc());
    t->Open();
  };
  const auto v = [t](const char *c) { return t->FieldByName(QString::fromLatin1(c))->AsString(); };
  // A PAF is looked up by the MD5 chosen in the dialog; the developer's TCR and name are copied
  // from the dialog and not from the query.
  if (tipo == QStringLiteral("PAF")) {
    const QString md5 = d->MD5();
    le(QStringLiteral("SELECT * FROM VAZORO.TBPAF_ECF  WHERE CD_MD5=") + QuotedStr(md5));
    if (t->IsEmpty()) {
      t->Close();
      dlg().ShowMessage(QStringLiteral("MD5 ") + md5 + QStringLiteral(" não localizado no cadastro QAL!") + contato);
      return;
    }
    labAcessorio->setText(QStringLiteral("PAF"));
    labMD5PAF->setText(v("CD_MD5"));
    labNomePAF->setText(v("DS_APLICATIVO"));
    labArquivoPrincipal->setText(v("DS_ARQ_EXEC_PRINC"));
    labVersaoPAF->setText(v("CD_VERSAO"));
    labTipoDesenvolvimento->setText(v("TP_DESENVOLVIMENTO"));
    labTCRDesenvolvedora->setText(d->labTCRdesenvolvedora->text());
    labDesenvolvedora->setText(d->labDesenvolvedora->text());
    t->Close();
  } else if (tipo == QStringLiteral("UAP")) {
    const QString ato = d->AtoUAP();
    le(QStringLiteral("SELECT * FROM VAZORO.TBATO_HOMOLOGATORIO  WHERE CD_ATO_HOMOLOGATORIO=") + QuotedStr(ato));
    if (t->IsEmpty()) {
      t->Close();
      // The message quotes the first 12 characters of the dialog's UAP combo text.
      dlg().ShowMessage(QStringLiteral("Ato homologatório ") + d->ComboUAP->currentText().left(12) +
                        QStringLiteral(" não localizado no cadastro QAL!") + contato);
      return;
    }
    labAcessorio->setText(QStringLiteral("UAP"));
    labAtoUAP->setText(v("CD_ATO_HOMOLOGATORIO"));
    labMarcaUAP->setText(v("DS_MARCA_ECF"));
    labModeloUAP->setText(v("DS_MODELO_ECF"));
    labVersaoUAP->setText(v("DS_VERSAO_SOFTWARE_BASICO"));
    labNrFabricacaoUAP->setText(d->NumeroUAP().trimmed());
    t->Close();
  } else {
    dlg().ShowMessage(QStringLiteral("Tipo de acessório não indicado!"));
  }
}

// --- marking ---------------------------------------------------------------------------------------------

void TfAlteracoesPAFUAP::DBGrid1CellClick(int linha, int coluna) {
  ClientDataSet *c = cdsCredenciadosClone;
  // Clicks outside the loaded rows are ignored. Record numbers are 1-based, so row 0 is record 1.
  if (!c->Active() || linha < 0 || linha >= c->RecordCount())
    return;
  c->setRecNo(linha + 1);
  // The cursor moves to the clicked row before the profile check, so a refused click still selects
  // the row.
  if (!PerfilPodeAlterar())
    return;
  const auto v = [c](const char *campo) { return c->FieldByName(QString::fromLatin1(campo))->AsString(); };
  // Applies to a click on any column of such a row, before the marker column is checked.
  if (NaoSelecionavel(v("TP_ATO_HOMOLOGATORIO").trimmed())) {
    dlg().ShowMessage(QStringLiteral("Item não corresponde a um Tipo selecionável!"));
    return;
  }
  // Its destructor runs on every exit below: with a UAP chosen, it warns whenever more than one
  // row is marked.
  struct Depois {
    TfAlteracoesPAFUAP *f;
    ~Depois() {
      if (f->labAcessorio->text().trimmed() == QStringLiteral("UAP") && f->Marcados() > 1)
        dlg().ShowMessage(QStringLiteral("Seleção permitida apenas para um item de ECF"));
    }
  } depois{this};
  // Only a click on the marker column goes on to toggle the mark.
  if (dsCredenciadosClone->columnOf(QStringLiteral("SELECIONADO")) != coluna)
    return;
  const QString tipo = labAcessorio->text().trimmed();
  if (tipo.isEmpty()) {
    dlg().ShowMessage(QStringLiteral("Tipo Acessório ainda não definido!"));
    return;
  }
  // A row is refused when it already holds the chosen PAF's MD5, or for a UAP, the same
  // fabrication number.
  if (tipo == QStringLiteral("PAF") && v("CD_MD5") == labMD5PAF->text()) {
    dlg().ShowMessage(QStringLiteral("MD5 do PAF (") + labMD5PAF->text() + QStringLiteral(") atualmente em uso!"));
    return;
  }
  if (tipo == QStringLiteral("UAP") && v("NM_FABRICAO_UAP").trimmed() == labNrFabricacaoUAP->text().trimmed()) {
    dlg().ShowMessage(QStringLiteral("Número de fabricação UAP (") + labNrFabricacaoUAP->text().trimmed() +
                      QStringLiteral(") já comunicado na última alteração!"));
    return;
  }
  const QString serie = v("NR_SERIE_EQUIPAMENTO");
  const bool marcando = v("SELECIONADO") != QLatin1String("S");
  // The last communication of the ECF, whoever sent it.
  ClientDataSet *t = dm->cdsTempo2;
  LimpaClientDataSet(t);
  // Finds the newest transmission of any communication that has this serial in one of its slots;
  // no such row gives a null date.
  t->CommandText = QStringLiteral("SELECT MAX(X.DT_TRANSMISSAO) AS DT_TRANSMISSAO FROM VAZORO.TBVOK_ALT_PAF X  WHERE ") +
                   QuotedStr(serie) + QStringLiteral("     IN    ( ") + SlotsDaComunicacao(QStringLiteral("X"), ",  ") +
                   QStringLiteral(" )");
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  const QDateTime ultima = t->IsEmpty() || t->FieldByName(QStringLiteral("DT_TRANSMISSAO"))->IsNull()
                               ? QDateTime()
                               : t->FieldByName(QStringLiteral("DT_TRANSMISSAO"))->AsDateTime();
  t->Close();
  // Asked only when marking, with both dates valid. For example, a last transmission on the 3rd
  // and a server date of the 10th give 7 days, so the user is asked, with No as the default. At 10
  // days or more the mark goes on without asking.
  if (marcando && ultima.isValid() && DataHoraServidor.isValid()) {
    const qint64 dias = ultima.date().daysTo(DataHoraServidor.date());
    if (dias < 10 &&
        dlg().MessageBox(QStringLiteral("Já existe uma comunicação de alteração feita") + QuandoFoi(int(dias), ultima) +
                             QStringLiteral(".\nDeseja prosseguir com uma nova alteração de PAF/UAP?"),
                         QStringLiteral("Comunicação de novo ") + tipo + u'?', mbYes | mbNo, MsgIcon::Question, mbNo,
                         this) != mrYes)
      return;
  }
  // Moves back to the clicked row right before editing, so the edit lands on it whatever the
  // cursor did while the query and dialogs ran.
  c->setRecNo(linha + 1);
  c->Edit();
  c->FieldByName(QStringLiteral("SELECIONADO"))->setAsString(marcando ? QStringLiteral("S") : QStringLiteral("N"));
  c->Post();
  // The count after each mark, "0 item selecionado" when the last is unmarked.
  labStatus->setText(TextoDoStatus(Marcados()));
  // Repaints so that the delegate's tick and the row's yellow follow the new value.
  DBGrid1->viewport()->update();
}

// --- the sending -----------------------------------------------------------------------------------------

void TfAlteracoesPAFUAP::btConfirmarClick() {
  // The checks run in this order. "PAF" or "UAP" with no marks gets its own message. "UAP" with
  // more than one mark is refused. An empty type with marks gets "não definido".
  if (!PerfilPodeAlterar())
    return;
  const QString tipo = labAcessorio->text().trimmed();
  const int n = Marcados();
  // The taxpayer confirmed, never the box's text of the moment.
  const QString ie = confirmada_.IE();
  if (ie.isEmpty()) {
    dlg().ShowMessage(QStringLiteral("Inscrição do usuário do ECF não informada!"));
    return;
  }
  if (tipo == QStringLiteral("PAF") && n == 0) {
    dlg().ShowMessage(QStringLiteral("ECF(s) não selecionado(s) para atribuição de novo PAF"));
    return;
  }
  if (tipo == QStringLiteral("UAP") && n == 0) {
    dlg().ShowMessage(QStringLiteral("ECF não selecionado para atribuição de troca de UAP"));
    return;
  }
  if (tipo == QStringLiteral("UAP") && n > 1) {
    dlg().ShowMessage(QStringLiteral("Seleção permitida apenas para um item de ECF"));
    return;
  }
  if (tipo.isEmpty() || n == 0) {
    dlg().ShowMessage(QStringLiteral("Tipo Acessório ainda não definido!"));
    return;
  }
  // Nothing is written unless the user answers Yes; No is the default.
  if (dlg().MessageBox(QStringLiteral("Confirma transmissão desta comunicação de alteração à QAL/QZ?"),
                       QStringLiteral("Comunicação de novo PAF/UAP"), mbYes | mbNo, MsgIcon::Question, mbNo,
                       this) != mrYes)
    return;
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  QString relatorio;
  // Its destructor runs on every exit below, including the return on an invalid server time, the
  // break after a failed block and an exception. It closes the connection, restores the cursor,
  // shows the report if one was written, and unmarks every row.
  struct Fim {
    TfAlteracoesPAFUAP *f;
    QString &relatorio;
    ~Fim() {
      if (dm && dm->spc()->Connected())
        dm->spc()->Close();
      QApplication::restoreOverrideCursor();
      if (!relatorio.isEmpty())
        dlg().ShowMessage(relatorio);
      // Every row unmarked; the accessory stays chosen.
      ClientDataSet *c = f->cdsCredenciadosClone;
      if (c->Active()) {
        Field *m = c->FieldByName(QStringLiteral("SELECIONADO"));
        // Walks the rows by record number and edits only rows not already "N".
        for (int r = 1; r <= c->RecordCount(); ++r) {
          c->setRecNo(r);
          if (m->AsString() != QLatin1String("N")) {
            c->Edit();
            m->setAsString(QStringLiteral("N"));
            c->Post();
          }
        }
        if (c->RecordCount() > 0)
          c->First();
      }
      f->labStatus->clear();
      MostraMensagem(f->stMensagens, QString());
      f->DBGrid1->viewport()->update();
    }
  } fim{this, relatorio};
  QApplication::setOverrideCursor(Qt::WaitCursor);

  // The marked serials, in serial order.
  QStringList series;
  {
    ClientDataSet *c = cdsCredenciadosClone;
    Field *m = c->FieldByName(QStringLiteral("SELECIONADO"));
    Field *s = c->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"));
    for (int r = 0; r < c->RecordCount(); ++r)
      if (c->ValueAt(r, m->Index()).toString() == QLatin1String("S"))
        series << c->ValueAt(r, s->Index()).toString();
  }
  // DISTINCT may still give two rows for one serial, so duplicates are dropped; a serial takes
  // only one slot and gets only one update.
  series.removeDuplicates();
  series.sort();
  const QList<QStringList> blocos = Blocos(series);
  const QDateTime agora = dm->RetornaDataServidor();
  // Without a valid server time, nothing is written; the cleanup in fim still unmarks the rows.
  if (!agora.isValid())
    return;
  DataHoraServidor = agora;
  // Blocks are written in order, and the first failure stops the rest, while earlier blocks stay
  // written. If the slot count is 24 and 30 serials are marked, block 1 holds 24 and block 2 holds
  // 6. A failure in block 2 leaves block 1 written, and both outcomes appear in the report.
  for (int b = 0; b < blocos.size(); ++b)
    if (!GravaBloco(b + 1, int(blocos.size()), ie, blocos[b], relatorio)) {
      relatorio += QStringLiteral("\n");
      dlg().ShowMessage(QStringLiteral("Falha ao gravar a atualização PAF/UAP!\nTente novamente ou contate ") +
                        DeploymentSettings::instance().supportMailbox());
      break;
    }
}

namespace {

// The current authorization of a serial: its key, and the accessory it holds
// before the sending (what an undone block puts back).
struct AutorizacaoVigente {
  // The authorization's key, as named by OndeAutorizacao and the history rows.
  qint64 ano = 0, processamento = 0;
  // Kept as read, nulls included, so SqlValor can write back exactly what was there.
  QVariant tipo, ato, numero, md5;
  QString serie;
};

// What one attempt of a block wrote, in order, so that a failed attempt
// leaves nothing behind. Each write is noted before it is sent: one whose
// answer never came may have been carried out. A write that was answered
// must be found by its undo.
struct GravadoNoBloco {
  qint64 comunicacao = 0;                 // 0: none sent
  bool comunicacaoConfirmada = false;     // the server answered its insert
  QList<AutorizacaoVigente> autorizacoes; // updated (or being updated)
  QList<AutorizacaoVigente> historicos;   // history row inserted (or being inserted)
  qsizetype historicosConfirmados = 0;    // the first ones, answered by the server
  qint64 ultimoHistorico = 0;             // the history's greatest number before the attempt
};

// Names an authorization row by its year and processing number only.
QString OndeAutorizacao(const AutorizacaoVigente &a) {
  return QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=") + SqlNumero(a.ano) + QStringLiteral("   AND NR_PROCESSAMENTO=") +
         SqlNumero(a.processamento);
}

// Runs one statement of the undo: the rows it changed, -1 when it failed.
qint64 Desfaz(ClientDataSet *x, const QString &sql) {
  try {
    x->clearParams();
    x->CommandText = sql;
    ScopedConnection conexao(dm->spc());
    return x->Execute();
  } catch (const std::exception &) {
    logDropped("desfazimento do bloco de comunicação");
    return -1;
  }
}

// Undoes what a failed attempt wrote, last write first. Each step must change
// what its write changed: one row, or none for a write whose answer never
// came and that may not have been carried out. A history row is this
// attempt's only when numbered after its start. Returns what may be left: the
// communication's number and the ECFs whose changes stay; empty when all is
// undone.
QString DesfazBloco(ClientDataSet *x, const GravadoNoBloco &g, const QString &tcr, const QString &ie,
                    const QStringList &series, const QDateTime &quando) {
  // A step is done when it changed one row. It is also done when it changed none for a write whose
  // answer never came, since that write may never have happened. A confirmed write that now
  // matches no row is not done.
  const auto desfeito = [](qint64 linhas, bool confirmado) { return linhas == 1 || (linhas == 0 && !confirmado); };
  QStringList ecfs;
  // History rows are removed last first. Only ids above the count taken before the attempt
  // qualify, along with the key, the TCR and the exchange time, so an older row or another
  // sending's row is never removed.
  for (qsizetype i = g.historicos.size() - 1; i >= 0; --i) {
    const AutorizacaoVigente &a = g.historicos[i];
    const qint64 n = Desfaz(x, QStringLiteral("DELETE FROM VAZORO.TBHISTORICO_PAF_UAP WHERE ID_HISTORICO_PAF_UAP>") +
                                   SqlNumero(g.ultimoHistorico) + QStringLiteral("   AND NR_ANO_AUTORIZACAO=") +
                                   SqlNumero(a.ano) + QStringLiteral("   AND NR_PROCESSAMENTO=") +
                                   SqlNumero(a.processamento) + QStringLiteral("   AND CD_TCR_INTERVENTORA=") +
                                   QuotedStr(tcr) + QStringLiteral("   AND DT_TROCA=") + SqlData(quando));
    // Entries before historicosConfirmados got the server's answer; the last one may not have.
    if (!desfeito(n, i < g.historicosConfirmados))
      ecfs.prepend(a.serie);
  }
  // Putting the accessory back finds its authorization whether or not the
  // change reached it.
  for (qsizetype i = g.autorizacoes.size() - 1; i >= 0; --i) {
    const AutorizacaoVigente &a = g.autorizacoes[i];
    const qint64 n = Desfaz(x, QStringLiteral(" UPDATE VAZORO.TBECF SET  TP_ACESSORIO=") + SqlValor(a.tipo) +
                                   QStringLiteral(", CD_ATO_REGISTRO_UAP=") + SqlValor(a.ato) +
                                   QStringLiteral(", NM_FABRICAO_UAP=") + SqlValor(a.numero) +
                                   QStringLiteral(", CD_MD5=") + SqlValor(a.md5) + OndeAutorizacao(a));
    // Restoring matches the row by key whether or not the change reached it, so anything other
    // than one row leaves that ECF in the report, listed once.
    if (n != 1 && !ecfs.contains(a.serie))
      ecfs.prepend(a.serie);
  }
  bool comunicacaoFica = false;
  if (g.comunicacao > 0) {
    // Besides the id, the emitter, the IE and the time must match, so another sending's row with
    // the same number is left alone.
    const qint64 n = Desfaz(x, QStringLiteral("DELETE FROM VAZORO.TBVOK_ALT_PAF WHERE ID_COM_ALT_PAF=") +
                                   SqlNumero(g.comunicacao) + QStringLiteral("   AND CD_EMITENTE_TCR=") +
                                   QuotedStr(tcr) + QStringLiteral("   AND CD_EMPRESA_IE=") + QuotedStr(ie) +
                                   QStringLiteral("   AND DT_TRANSMISSAO=") + SqlData(quando));
    comunicacaoFica = !desfeito(n, g.comunicacaoConfirmada);
  }
  // For example, an undone ECF list with a communication that stayed gives "Comunicação nº 42 dos
  // ECFs: A, B"; an empty result means all was undone.
  QString resto;
  if (comunicacaoFica)
    resto += QStringLiteral("Comunicação nº ") + QString::number(g.comunicacao) + QStringLiteral(" dos ECFs: ") +
             series.join(QStringLiteral(", "));
  if (!ecfs.isEmpty()) {
    if (!resto.isEmpty())
      resto += u'\n';
    ecfs.sort();
    resto += QStringLiteral("Alteração de PAF/UAP dos ECFs: ") + ecfs.join(QStringLiteral(", "));
  }
  return resto;
}

} // namespace

// Writes one block with at most two attempts. It returns true when a block is written, and false
// when both attempts fail or an undo leaves something behind. Each failure adds its lines to
// relatorio.
bool TfAlteracoesPAFUAP::GravaBloco(int bloco, int blocos, const QString &ie, const QStringList &series,
                                    QString &relatorio) {
  const auto campo = [this](const char *c) {
    Field *f = cdsContribuinte->Active() ? cdsContribuinte->FindField(QString::fromLatin1(c)) : nullptr;
    return f ? f->AsString() : QString();
  };
  const auto ouPadrao = [](const QString &v, const char *padrao) {
    return v.trimmed().isEmpty() ? QString::fromUtf8(padrao) : v;
  };
  // Names are stored as they are: every value is bound, none pasted.
  const QString nome = ouPadrao(campo("NM_CONTRIBUINTE").left(80), "Não cadastrada");
  // Read once before the attempts, so both attempts send the same accessory.
  const QString tipo = labAcessorio->text().trimmed();
  const QString tcr = UsuarioLogado.TCRInterventora.str();
  const QString md5 = labMD5PAF->text(), ato = labAtoUAP->text(), numero = labNrFabricacaoUAP->text().trimmed();

  // A block is all or nothing: an attempt that fails undoes what it wrote
  // before the next one starts, which writes the whole block again.
  for (int tentativa = 1; tentativa <= 2; ++tentativa) {
    // Names the serial in the report: the first serial, until a specific one is being read or
    // written.
    QString serieAtual = series.value(0);
    // A fresh record for each attempt, so an undo touches only what that attempt wrote.
    GravadoNoBloco gravado;
    try {
      // The current authorization of each serial, read before anything is
      // written: its key is what the updates and the history rows name.
      ClientDataSet *t = dm->cdsTempo2;
      LimpaClientDataSet(t);
      QStringList citadas;
      for (const QString &s : series)
        citadas << QuotedStr(s);
      // Ordered by authorization date: the hash keeps the last row inserted for a serial, so its
      // most recent active authorization wins.
      t->CommandText =
          QStringLiteral("SELECT E.NR_SERIE_EQUIPAMENTO, E.NR_ANO_AUTORIZACAO, E.NR_PROCESSAMENTO, E.TP_ACESSORIO, "
                         "E.CD_ATO_REGISTRO_UAP, E.NM_FABRICAO_UAP, E.CD_MD5 FROM VAZORO.TBECF E  WHERE E.CD_IE=") +
          QuotedStr(ie) + QStringLiteral("   AND E.DT_CESSACAO IS NULL   AND E.DT_CANCELAMENTO IS NULL   AND "
                                         "E.NR_SERIE_EQUIPAMENTO IN (") +
          citadas.join(u',') + QStringLiteral(")  ORDER BY E.DT_AUTORIZACAO");
      {
        ScopedConnection conexao(dm->spc());
        t->Open();
      }
      QHash<QString, AutorizacaoVigente> vigente;
      for (t->First(); !t->Eof(); t->Next()) {
        const auto v = [t](const char *c) { return t->FieldByName(QString::fromLatin1(c))->Value(); };
        const QString serie = t->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->AsString();
        vigente.insert(serie, {qint64(t->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"))->AsFloat()),
                               qint64(t->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->AsFloat()), v("TP_ACESSORIO"),
                               v("CD_ATO_REGISTRO_UAP"), v("NM_FABRICAO_UAP"), v("CD_MD5"), serie});
      }
      t->Close();
      // A marked serial with no active authorization stops the attempt before any write, so its
      // undo has nothing to do.
      for (const QString &serie : series)
        if (!vigente.contains(serie)) {
          serieAtual = serie;
          throw std::runtime_error("sem autorização em vigor");
        }
      LimpaClientDataSet(t);
      // The greatest history id before any write; DesfazBloco deletes only rows numbered above it.
      t->CommandText = QStringLiteral("SELECT max(ID_HISTORICO_PAF_UAP) as ID FROM VAZORO.TBHISTORICO_PAF_UAP");
      {
        ScopedConnection conexao(dm->spc());
        t->Open();
      }
      gravado.ultimoHistorico = t->IsEmpty() ? 0 : qint64(t->FieldByName(QStringLiteral("ID"))->AsFloat());
      t->Close();

      // The number is the highest plus one; one taken meanwhile by another
      // sending is passed over for the next.
      for (int vez = 0; gravado.comunicacao == 0; ++vez) {
        LimpaClientDataSet(t);
        t->CommandText = QStringLiteral("SELECT max(ID_COM_ALT_PAF) as ID FROM VAZORO.TBVOK_ALT_PAF");
        {
          ScopedConnection conexao(dm->spc());
          t->Open();
        }
        // The next free number, e.g. a highest id of 41 gives 42; an empty table gives 1.
        const qint64 id = (t->IsEmpty() ? 0 : qint64(t->FieldByName(QStringLiteral("ID"))->AsFloat())) + 1;
        t->Close();
        ClientDataSet *x = cdsExecutaSQL;
        x->clearParams();
        QStringList colunas{QStringLiteral("ID_COM_ALT_PAF"),    QStringLiteral("DS_MODELO_FORMULARIO"),
                            QStringLiteral("DS_VERSAO_SOFT"),    QStringLiteral("DT_TRANSMISSAO"),
                            QStringLiteral("NM_EMITENTE"),       QStringLiteral("CD_EMITENTE_TCR"),
                            QStringLiteral("NM_EMPRESA"),        QStringLiteral("CD_EMPRESA_IE"),
                            QStringLiteral("CD_EMPRESA_CNPJ"),   QStringLiteral("DS_EMPRESA_ENDERECO"),
                            QStringLiteral("DS_EMPRESA_BAIRRO"), QStringLiteral("DS_EMPRESA_MUNICIPIO"),
                            QStringLiteral("CD_EMPRESA_CEP"),    QStringLiteral("SG_EMPRESA_UF"),
                            QStringLiteral("TP_ACESSORIO"),      QStringLiteral("CD_ATO_REGISTRO_UAP"),
                            QStringLiteral("DS_MARCA_UAP"),      QStringLiteral("DS_MODELO_UAP"),
                            QStringLiteral("DS_VERSAO_UAP"),     QStringLiteral("NR_FABRICAO_UAP"),
                            QStringLiteral("CD_MD5"),            QStringLiteral("DS_APLICATIVO"),
                            QStringLiteral("DS_ARQ_EXEC_PRINC"), QStringLiteral("CD_VERSAO"),
                            QStringLiteral("TP_DESENVOLVIMENTO"), QStringLiteral("CD_TCR_EMP_DES"),
                            QStringLiteral("NM_EMPRESA_DES")};
        for (int n = 1; n <= kSlotsDaComunicacao; ++n)
          colunas << QStringLiteral("CD_ECF_NUMFAB%1").arg(n);
        // Every text column is bound as a parameter, so names and addresses reach the table
        // exactly as typed.
        const auto texto = [x](const QString &c, const QString &v) { x->setParam(c, FieldType::String, v); };
        x->setParam(QStringLiteral("ID_COM_ALT_PAF"), FieldType::LargeInt, id);
        texto(QStringLiteral("DS_MODELO_FORMULARIO"), QStringLiteral("0607136"));
        texto(QStringLiteral("DS_VERSAO_SOFT"), VersaoDoExecutavel());
        x->setParam(QStringLiteral("DT_TRANSMISSAO"), FieldType::DateTime, DataHoraServidor);
        texto(QStringLiteral("NM_EMITENTE"), UsuarioLogado.NomeInterventora.str());
        texto(QStringLiteral("CD_EMITENTE_TCR"), tcr);
        texto(QStringLiteral("NM_EMPRESA"), nome);
        texto(QStringLiteral("CD_EMPRESA_IE"), ie);
        texto(QStringLiteral("CD_EMPRESA_CNPJ"), campo("CD_CNPJ"));
        texto(QStringLiteral("DS_EMPRESA_ENDERECO"), ouPadrao(campo("DS_ENDERECO"), "Não cadastrado").left(70));
        texto(QStringLiteral("DS_EMPRESA_BAIRRO"), ouPadrao(campo("NM_BAIRRO"), "Não cadastrado"));
        texto(QStringLiteral("DS_EMPRESA_MUNICIPIO"), ouPadrao(campo("NM_MUNICIPIO"), "Não cadastrado"));
        texto(QStringLiteral("CD_EMPRESA_CEP"), ouPadrao(campo("CD_CEP"), "00000000"));
        texto(QStringLiteral("SG_EMPRESA_UF"), ouPadrao(campo("SG_UF"), "QZ"));
        texto(QStringLiteral("TP_ACESSORIO"), tipo);
        texto(QStringLiteral("CD_ATO_REGISTRO_UAP"), ato);
        texto(QStringLiteral("DS_MARCA_UAP"), labMarcaUAP->text());
        texto(QStringLiteral("DS_MODELO_UAP"), labModeloUAP->text());
        texto(QStringLiteral("DS_VERSAO_UAP"), labVersaoUAP->text());
        // Bound as a number, or null when there is none; text that isn't a number binds 0, since
        // toLongLong returns 0 on failure.
        x->setParam(QStringLiteral("NR_FABRICAO_UAP"), FieldType::LargeInt,
                    numero.isEmpty() ? QVariant() : QVariant(numero.toLongLong()));
        texto(QStringLiteral("CD_MD5"), md5);
        texto(QStringLiteral("DS_APLICATIVO"), labNomePAF->text());
        texto(QStringLiteral("DS_ARQ_EXEC_PRINC"), labArquivoPrincipal->text());
        texto(QStringLiteral("CD_VERSAO"), labVersaoPAF->text());
        texto(QStringLiteral("TP_DESENVOLVIMENTO"), labTipoDesenvolvimento->text());
        texto(QStringLiteral("CD_TCR_EMP_DES"), labTCRDesenvolvedora->text());
        texto(QStringLiteral("NM_EMPRESA_DES"), labDesenvolvedora->text());
        // Slots past the block's serials get empty text: a block of 6 fills slots 1 to 6 and
        // leaves the rest empty.
        for (int n = 1; n <= kSlotsDaComunicacao; ++n)
          texto(QStringLiteral("CD_ECF_NUMFAB%1").arg(n), series.value(n - 1));
        // Each column is paired with a named parameter of the same name, e.g. ":ID_COM_ALT_PAF".
        x->CommandText = QStringLiteral("INSERT INTO VAZORO.TBVOK_ALT_PAF    ( ") + colunas.join(QStringLiteral(",  ")) +
                         QStringLiteral("    ) VALUES ( :") + colunas.join(QStringLiteral(", :")) +
                         QStringLiteral("  )");
        // Noted before it is sent: an insert whose answer is lost may be there.
        gravado.comunicacao = id;
        try {
          ScopedConnection conexao(dm->spc());
          x->Execute();
          gravado.comunicacaoConfirmada = true;
        } catch (const ServerError &e) {
          // The number taken by another sending: this insert wrote nothing,
          // and the row under it is not this block's to undo.
          if (!e.message().contains(QStringLiteral("ORA-00001")))
            throw;
          gravado.comunicacao = 0;
          // Five numbers are tried, for vez 0 to 4; the fifth collision fails the attempt like any
          // other error.
          if (vez >= 4)
            throw;
        }
      }
      Pausa(100);
      for (const QString &serie : series) {
        serieAtual = serie;
        // Present for every serial, as checked before the first write.
        const AutorizacaoVigente &a = vigente[serie];
        // Noted before it is sent: putting back a row that was not changed changes nothing.
        gravado.autorizacoes << a;
        cdsExecutaSQL->clearParams();
        cdsExecutaSQL->CommandText =
            QStringLiteral(" UPDATE VAZORO.TBECF SET  TP_ACESSORIO=") + QuotedStr(tipo) +
            QStringLiteral(", CD_ATO_REGISTRO_UAP=") + QuotedStr(ato) + QStringLiteral(", NM_FABRICAO_UAP=") +
            (numero.isEmpty() ? QStringLiteral("NULL") : SqlNumero(numero)) + QStringLiteral(", CD_MD5=") +
            QuotedStr(md5) + OndeAutorizacao(a);
        qint64 linhas = 0;
        {
          ScopedConnection conexao(dm->spc());
          linhas = cdsExecutaSQL->Execute();
        }
        // An update must change exactly one row. Otherwise the attempt fails, and the entry
        // already noted makes the undo put the old values back.
        if (linhas != 1)
          throw std::runtime_error("autorização não atualizada");
        // Noted before the insert; historicosConfirmados moves up only once the server has
        // answered.
        gravado.historicos << a;
        cdsExecutaSQL->clearParams();
        cdsExecutaSQL->CommandText =
            QStringLiteral(" INSERT INTO VAZORO.TBHISTORICO_PAF_UAP (  NR_ANO_AUTORIZACAO,  NR_PROCESSAMENTO,  "
                           "CD_TCR_INTERVENTORA,  TP_ACESSORIO,  CD_MD5,  CD_ATO_REGISTRO_UAP,  NM_FABRICACAO_UAP,  "
                           "DT_TROCA  ) VALUES ( ") +
            SqlNumero(a.ano) + QStringLiteral(", ") + SqlNumero(a.processamento) + QStringLiteral(", ") +
            QuotedStr(tcr) + QStringLiteral(", ") + QuotedStr(tipo) + QStringLiteral(", ") + QuotedStr(md5) +
            QStringLiteral(", ") + QuotedStr(ato) + QStringLiteral(", ") + QuotedStr(numero) + QStringLiteral(", ") +
            SqlData(DataHoraServidor) + QStringLiteral(" )");
        {
          ScopedConnection conexao(dm->spc());
          cdsExecutaSQL->Execute();
        }
        gravado.historicosConfirmados = gravado.historicos.size();
      }
      MostraMensagem(stMensagens, QStringLiteral("Concluído!"));
      // The line quotes whatever labStatus shows at that moment.
      relatorio += QStringLiteral("Bloco de (") + labStatus->text() + QStringLiteral(") gravado com sucesso!\n");
      return true;
    } catch (const std::exception &) {
      // The connection is closed first; each undo statement opens its own through
      // ScopedConnection.
      if (dm->spc()->Connected())
        dm->spc()->Close();
      // The same server time the writes used, so the undo's DT_TROCA and DT_TRANSMISSAO match
      // them.
      const QString resto = DesfazBloco(cdsExecutaSQL, gravado, tcr, ie, series, DataHoraServidor);
      MostraMensagem(stMensagens, QStringLiteral("Concluído!"));
      relatorio += QStringLiteral("Erro ao gravar o bloco ") + QString::number(bloco) + QStringLiteral(" - Tentativa ") +
                   QString::number(tentativa) + QStringLiteral(" ECF: ") + serieAtual +
                   QStringLiteral(" - Sequencia geral: ") + QString::number(blocos) + u'\n';
      MostraMensagem(stMensagens, QString());
      if (!resto.isEmpty()) {
        // Another attempt over what could not be undone would write the block twice.
        relatorio += QStringLiteral("Não foi possível desfazer a gravação parcial do bloco ") + QString::number(bloco) +
                     QStringLiteral("!\nPodem ter ficado gravados:\n") + resto + u'\n';
        return false;
      }
    }
  }
  // Reached when both attempts failed and each was fully undone.
  return false;
}

// --- the notices -----------------------------------------------------------------------------------------

void TfAlteracoesPAFUAP::btOKClick() {
  // Either a listed serial or one typed by hand; an empty one is refused before any query.
  const QString serie = ComboECFs->currentText().trimmed();
  if (serie.isEmpty()) {
    dlg().ShowMessage(QStringLiteral("Equipamento não informado!"));
    return;
  }
  MostraMensagem(stMensagens,
                 QStringLiteral("Buscando comunicações de alteração para o equipamento informado") + serie);
  Pausa(100);
  LimpaClientDataSet(cdsComunicacoes);
  // Every communication that has the serial in any slot, newest first.
  cdsComunicacoes->CommandText = QStringLiteral(" SELECT A.*  FROM VAZORO.TBVOK_ALT_PAF A WHERE ") + QuotedStr(serie) +
                                 QStringLiteral(" IN    ( ") + SlotsDaComunicacao(QStringLiteral("A"), ",  ") +
                                 QStringLiteral(")   ORDER BY A.DT_TRANSMISSAO DESC");
  {
    ScopedConnection conexao(dm->spc());
    cdsComunicacoes->Open();
  }
  if (cdsComunicacoes->IsEmpty())
    dlg().ShowMessage(QStringLiteral("Nenhum registro encontrado para o ECF informado!"));
  MostraMensagem(stMensagens, kImpressao);
}

void TfAlteracoesPAFUAP::Imprimircomunicao1Click() {
  // Needs a loaded, non-empty result and the document form; otherwise the menu does nothing.
  if (!cdsComunicacoes->Active() || cdsComunicacoes->IsEmpty() || !fAtestado)
    return;
  const QModelIndex atual = DBGrid2->currentIndex();
  // The grid's current row becomes the dataset's record, 1-based; with no current index the
  // dataset's own record is used.
  if (atual.isValid())
    cdsComunicacoes->setRecNo(atual.row() + 1);
  // The output folder is created under PastaAplicativo when missing, along with any missing
  // parents.
  QDir().mkpath(PastaAplicativo + QStringLiteral("Comunicacoes_PAF_UAP_Geradas"));
  MostraMensagem(stMensagens, QStringLiteral("Gerando Comunicado de Substituição de PAF/UAP. Aguarde..."));
  fAtestado->dsFonteDados.DataSet = cdsComunicacoes;
  fAtestado->GeraComunicacaoAlteracaoPAFUAP(stMensagens);
  MostraMensagem(stMensagens, kImpressao);
}

void TfAlteracoesPAFUAP::IrParaPasta1Click() {
  // Opens the same folder name that Imprimircomunicao1Click creates.
  AbrePastaDeDocumentosPDF(QStringLiteral("Comunicações de Substituição de PAF/UAP"),
                           QStringLiteral("Comunicacoes_PAF_UAP_Geradas/"), true);
}
