/*
 * The main window shown after login: it builds the toolbar, the logo strip, the message-of-the-day
 * area, a test panel and the status line, and then the main menu and the lettered options popup.
 * DefineMenusDoPerfil shows only the letters a profile may use. AbreFormularioDoMenu opens each
 * menu form, either one built at start-up or one created and destroyed per use, following a table
 * of size and cleanup rules. An application-wide event filter keeps ehFormAtivo_ in step with
 * which form is active, so that FormActivate runs again whenever the user comes back to this
 * window from another form. The file-level globals carry the chosen use type, the message digests
 * and the screen size saved before any resolution change.
 */
#include "core/uPrincipal.h"
#include "core/uPerfis.h"

#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uDefineResolucaoVideo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginServicos.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/ModalForm.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Set by AbreCertificado to 1, 2 or 3 before it opens the maintenance form; nothing here resets it
// afterwards.
qint32 TipoDeUso = 0;
// The digest of the message now on screen, compared in FormActivate with the one stored as read.
QString MD5MensagemAtual;
QString MD5MensagemLida;
// The screen size from before the first resolution change; 0 means no change has been made yet,
// and "Valores originais" then has nothing to go back to.
qint16 LarguraVideoOriginal = 0;
qint16 AlturaVideoOriginal = 0;
// Cleared by the destructor when it points at the object being destroyed, which is why the
// callback installed in the constructor checks it first.
TfPrincipal *fPrincipal = nullptr;

namespace {
// The idle text that the dispatcher hook puts back whenever the status line is blank.
const QString kAguardando = QStringLiteral("Aguardando ações do usuário");
const QString kIndisponivel = QStringLiteral("Função ainda não disponível nesta versão do sistema!");

QColor Amarelo() { return QColor(255, 255, 0); }

// Without autoFillBackground a plain frame or label does not paint its Window colour, so the
// palette change alone would show nothing.
void Pinta(QWidget *w, const QColor &fundo) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, fundo);
  w->setPalette(p);
}

// The authority's logo, drawn here: the picture is the installation's.
QPixmap Logotipo() {
  // Same size as Image1's fixed size, so the scaled label draws the picture one to one.
  QPixmap pm(173, 50);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 70, 140));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 4, 46, 42), 6, 6);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Arial"), 14, QFont::Bold);
  p.setFont(f);
  p.drawText(QRectF(2, 4, 46, 42), Qt::AlignCenter, QStringLiteral("QZ"));
  p.setPen(QColor(0, 70, 140));
  f.setPointSize(13);
  p.setFont(f);
  p.drawText(QRectF(54, 2, 119, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SEFAZ"));
  f.setPointSize(7);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRectF(54, 26, 119, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Receita Estadual"));
  return pm;
}

// Message boxes, input boxes and file choices do not make another form the
// active one: when they close, the main window is not "activated" again.
bool EhCaixaDeDialogo(QWidget *w) {
  // Used by eventFilter: activating one of these leaves ehFormAtivo_ set, so when it closes and
  // the main window becomes active again FormActivate is not repeated.
  return qobject_cast<QMessageBox *>(w) || qobject_cast<QInputDialog *>(w) || qobject_cast<QFileDialog *>(w) ||
         qobject_cast<QProgressDialog *>(w) || qobject_cast<QPrintDialog *>(w);
}
} // namespace

// MontaTela must run before MontaMenus, because the menus use MainMenu1, ImageList1 and btOpcoes,
// all of which MontaTela creates.
TfPrincipal::TfPrincipal(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fPrincipal"));
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("VOKe"));
  QFont fonte(QStringLiteral("Tahoma"));
  fonte.setPointSize(8);
  setFont(fonte);
  resize(1020, 554);
  setMinimumSize(800, 500);
  setWindowState(Qt::WindowMaximized);
  MontaTela();
  MontaMenus();

  // Created empty with its two fields; each activation replaces its content.
  cdsReceitaBruta = new ClientDataSet(this, QStringLiteral("cdsReceitaBruta"));
  cdsReceitaBruta->setObjectName(QStringLiteral("cdsReceitaBruta"));
  // A string key of 8 characters and a float value; CreateDataSet has to follow the field
  // definitions, and the display format can only be set once the field exists.
  cdsReceitaBruta->FieldDefs() = {FieldDef{QStringLiteral("CD_CNPJ_NUCLEO"), FieldType::String, 8},
                                  FieldDef{QStringLiteral("VR_RB_2018"), FieldType::Float}};
  cdsReceitaBruta->CreateDataSet();
  cdsReceitaBruta->FieldByName(QStringLiteral("VR_RB_2018"))->DisplayFormat = QStringLiteral("#,##0.00");

  // The result viewer's "Exibir como texto" lands here.
  TfConsultas::ExibirEmOutroFormato = [](QTableView *grade) {
    if (fPrincipal)
      fPrincipal->ExibirEmOutroFormato(grade);
  };

  IdHTTP1 = new QNetworkAccessManager(this);
  IdHTTP1->setObjectName(QStringLiteral("IdHTTP1"));

  // Filtering the whole application lets eventFilter see the WindowActivate of every top-level
  // window, not only this one; the destructor removes the filter.
  qApp->installEventFilter(this);
  // The idle text of the status line (the application-events hook).
  if (auto *disp = QAbstractEventDispatcher::instance())
    connect(disp, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (isVisible() && ehFormAtivo_ && EstaEmBranco(stMensagens->text()))
        stMensagens->setText(kAguardando);
    });
}

TfPrincipal::~TfPrincipal() {
  qApp->removeEventFilter(this);
  // The dataset is open only if an activation loaded it.
  if (cdsReceitaBruta->Active())
    cdsReceitaBruta->Close();
  if (fPrincipal == this)
    fPrincipal = nullptr;
}

// Stacks, top to bottom: toolbar, logo strip, environment banner, the "message changed" bar, the
// message memo, the test panel and the status line. Only the memo gets stretch, so it takes the
// spare height whenever it is shown.
void TfPrincipal::MontaTela() {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  layout->setMenuBar(MainMenu1);

  const QStyle *st = style();
  // Index 0 is the options button, 1 the close button and 2 the ZIB button; indices 2 to 7 are
  // also cycled through by Letra for the popup letters.
  ImageList1 = {st->standardIcon(QStyle::SP_FileDialogDetailedView),
                st->standardIcon(QStyle::SP_DialogCloseButton),
                st->standardIcon(QStyle::SP_FileIcon),
                st->standardIcon(QStyle::SP_DirIcon),
                st->standardIcon(QStyle::SP_DialogHelpButton),
                st->standardIcon(QStyle::SP_FileDialogContentsView),
                st->standardIcon(QStyle::SP_DriveNetIcon),
                st->standardIcon(QStyle::SP_ComputerIcon)};

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setFixedHeight(30);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                         "stop:0 #ffffff, stop:1 #c8d6e8); border: none; }"));
  // Every toolbar button gets the same fixed width of 185 so the row lines up; the trailing spaces
  // in the captions pad the text.
  const auto botao = [this](const QString &nome, const QString &texto, const QIcon &icone) {
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(nome);
    b->setText(texto);
    b->setIcon(icone);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFixedWidth(185);
    ToolBar1->addWidget(b);
    return b;
  };
  btOpcoes = botao(QStringLiteral("btOpcoes"), QStringLiteral("&Opções    "), ImageList1[0]);
  // With MenuButtonPopup the arrow opens the menu set in MontaMenus, while a click on the main
  // part goes to btOpcoesClick.
  btOpcoes->setPopupMode(QToolButton::MenuButtonPopup);
  tbCompactarParaZib =
      botao(QStringLiteral("tbCompactarParaZib"), QStringLiteral("Compactar um arquivo para ZIB"), ImageList1[2]);
  tbCompactarParaZib->setVisible(false);
  // In a QToolBar a widget's visibility follows the action that addWidget created for it, so the
  // action has to be hidden too; last() is that action because the ZIB button was the latest one
  // added.
  ToolBar1->actions().last()->setVisible(false);
  btFechar = botao(QStringLiteral("btFechar"), QStringLiteral("&Fechar     "), ImageList1[1]);
  btFechar->setToolTip(QStringLiteral("Finalizar sessão"));
  layout->addWidget(ToolBar1);

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(52);
  Pinta(Panel2, palette().color(QPalette::Base));
  auto *l2 = new QHBoxLayout(Panel2);
  l2->setContentsMargins(0, 1, 4, 1);
  l2->addStretch(1);
  Image1 = new QLabel(Panel2);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(173, 50);
  Image1->setScaledContents(true);
  Image1->setPixmap(Logotipo());
  Image1->setCursor(Qt::PointingHandCursor);
  Image1->setToolTip(QStringLiteral("Clique para acessar a página inicial da QAL"));
  // The logo acts as a link: eventFilter turns a mouse release on it into Image1Click.
  Image1->installEventFilter(this);
  l2->addWidget(Image1);
  layout->addWidget(Panel2);

  stAmbiente = new QLabel(this);
  stAmbiente->setObjectName(QStringLiteral("stAmbiente"));
  QFont grande(QStringLiteral("Tahoma"));
  grande.setPixelSize(19);
  stAmbiente->setFont(grande);
  stAmbiente->setAlignment(Qt::AlignCenter);
  Pinta(stAmbiente, Amarelo());
  // Starts hidden; nothing in this file shows it.
  stAmbiente->setVisible(false);
  layout->addWidget(stAmbiente);

  Panel3 = new QFrame(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Pinta(Panel3, Amarelo());
  QFont f13(QStringLiteral("Tahoma"));
  f13.setPixelSize(13);
  auto *l3 = new QHBoxLayout(Panel3);
  l3->setContentsMargins(6, 2, 6, 2);
  auto *aviso = new QLabel(QStringLiteral("Atenção: Mensagem modificada"), Panel3);
  aviso->setObjectName(QStringLiteral("Panel3Caption"));
  aviso->setFont(f13);
  aviso->setAlignment(Qt::AlignCenter);
  l3->addWidget(aviso, 1);
  cbMensagemModificada = new QCheckBox(QStringLiteral("Mensagem lida"), Panel3);
  cbMensagemModificada->setObjectName(QStringLiteral("cbMensagemModificada"));
  cbMensagemModificada->setToolTip(QStringLiteral("Clique para confirmar leitura e ocultar este aviso"));
  l3->addWidget(cbMensagemModificada);
  // Shown by FormActivate only while the message digest differs from the one stored as read.
  Panel3->setVisible(false);
  layout->addWidget(Panel3);

  MemoMensagem = new QTextEdit(this);
  MemoMensagem->setObjectName(QStringLiteral("MemoMensagem"));
  MemoMensagem->setReadOnly(true);
  MemoMensagem->setFont(f13);
  MemoMensagem->setAlignment(Qt::AlignCenter);
  // setAlignment here only touches the empty document; FormShow re-centres every block after it
  // loads the text.
  MemoMensagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoMensagem->viewport()->setCursor(Qt::CrossCursor);
  {
    QPalette p = MemoMensagem->palette();
    p.setColor(QPalette::Base, QColor(240, 240, 240));
    MemoMensagem->setPalette(p);
  }
  MemoMensagem->setVisible(false);
  layout->addWidget(MemoMensagem, 1);
  // A zero stretch, so the panels below stay pressed against the bottom when the memo is hidden.
  layout->addStretch(0);

  // The eligibility test panel, for the designated accounts only.
  PanelTestesAdmin = new QFrame(this);
  PanelTestesAdmin->setObjectName(QStringLiteral("PanelTestesAdmin"));
  PanelTestesAdmin->setFixedHeight(40);
  Pinta(PanelTestesAdmin, QColor(240, 240, 240));
  auto *lt = new QHBoxLayout(PanelTestesAdmin);
  lt->setContentsMargins(4, 0, 4, 0);
  btCriaTabelaReceitaBruta = new QPushButton(QStringLiteral("Cria tabela Receita Bruta"), PanelTestesAdmin);
  btCriaTabelaReceitaBruta->setObjectName(QStringLiteral("btCriaTabelaReceitaBruta"));
  btCriaTabelaReceitaBruta->setVisible(false);
  lt->addWidget(btCriaTabelaReceitaBruta);
  btTestaRegraResolucao5234 = new QPushButton(QStringLiteral("Testa Regras Resolução 5234/2019"), PanelTestesAdmin);
  btTestaRegraResolucao5234->setObjectName(QStringLiteral("btTestaRegraResolucao5234"));
  btTestaRegraResolucao5234->setFixedWidth(280);
  lt->addWidget(btTestaRegraResolucao5234);
  rgReceitaBrutaSimulada = new QGroupBox(QStringLiteral("Rec.Bruta simulada:"), PanelTestesAdmin);
  rgReceitaBrutaSimulada->setObjectName(QStringLiteral("rgReceitaBrutaSimulada"));
  auto *lr = new QHBoxLayout(rgReceitaBrutaSimulada);
  lr->setContentsMargins(4, 0, 4, 2);
  // Per its tooltip, -1 means "use the real value" and a value of 0 or more simulates a revenue;
  // losing focus goes through eventFilter to meReceitaSimuladaExit.
  meReceitaSimulada = new QLineEdit(QStringLiteral("-1"), rgReceitaBrutaSimulada);
  meReceitaSimulada->setObjectName(QStringLiteral("meReceitaSimulada"));
  meReceitaSimulada->setToolTip(QStringLiteral("Digite valor >=0  para considerar simulação ou -1 para ignorar "));
  meReceitaSimulada->installEventFilter(this);
  lr->addWidget(meReceitaSimulada);
  lt->addWidget(rgReceitaBrutaSimulada);
  GroupBox1 = new QGroupBox(QStringLiteral("Mensagem:"), PanelTestesAdmin);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *lg = new QHBoxLayout(GroupBox1);
  lg->setContentsMargins(4, 0, 4, 2);
  StaticText1 =
      new QLabel(QStringLiteral("Para simular uma receita bruta digite um valor maior ou igual a 0 ou digite -1 "
                                "para considerar o valor real"),
                 GroupBox1);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  lg->addWidget(StaticText1);
  lt->addWidget(GroupBox1, 1);
  // The whole test panel starts hidden.
  PanelTestesAdmin->setVisible(false);
  layout->addWidget(PanelTestesAdmin);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setText(kAguardando);
  stMensagens->setMinimumHeight(22);
  layout->addWidget(stMensagens);

  // close() on a QDialog reaches reject(), which is where the pending-changes question is asked,
  // so the close box, Escape and this button all go through FormCloseQuery.
  connect(btFechar, &QToolButton::clicked, this, [this] { close(); });
  connect(cbMensagemModificada, &QCheckBox::clicked, this, [this] { cbMensagemModificadaClick(); });
  connect(btTestaRegraResolucao5234, &QPushButton::clicked, this, [this] { btTestaRegraResolucao5234Click(); });
}

// Adds a menu entry whose trigger calls the given member function on this window.
QAction *TfPrincipal::Item(QMenu *menu, const QString &nome, const QString &texto, void (TfPrincipal::*acao)()) {
  QAction *a = menu->addAction(texto);
  a->setObjectName(nome);
  connect(a, &QAction::triggered, this, [this, acao] { (this->*acao)(); });
  return a;
}

// Adds one top-level letter to the options popup. When there are subitems it builds a submenu and
// moves their ownership to it, because the sub helper created them as children of the window. The
// icon cycles through ImageList1[2..7] by the popup's action count after the addition, separators
// included: the first letter, pop_A, makes the count 1 and gets index 3, and the seventh entry
// gets index 2 + 7 % 6 = 3 again.
QAction *TfPrincipal::Letra(const QString &nome, const QString &texto, const QList<QAction *> &subitens) {
  QAction *a;
  if (subitens.isEmpty()) {
    a = PopupOpcoes->addAction(texto);
  } else {
    auto *sub = new QMenu(texto, PopupOpcoes);
    sub->addActions(subitens);
    for (QAction *s : subitens)
      s->setParent(sub);
    a = PopupOpcoes->addMenu(sub);
  }
  a->setObjectName(nome);
  a->setIcon(ImageList1.value(2 + int(PopupOpcoes->actions().size()) % 6));
  return a;
}

// Main-bar entries call their handler directly. In the popup, letters with subitems are wired
// through their subitems, and letters without any get their own triggered connection right after
// Letra.
void TfPrincipal::MontaMenus() {
  const auto principal = [this](const QString &nome, const QString &texto, void (TfPrincipal::*acao)()) {
    QAction *a = MainMenu1->addAction(texto);
    a->setObjectName(nome);
    connect(a, &QAction::triggered, this, [this, acao] { (this->*acao)(); });
    return a;
  };
  Sobre1 = principal(QStringLiteral("Sobre1"), QStringLiteral("&Sobre"), &TfPrincipal::SobreClick);
  Sobre1->setToolTip(QStringLiteral("Sobre o aplicativo"));
  Senha1 = principal(QStringLiteral("Senha1"), QStringLiteral("&Senha"), &TfPrincipal::SenhaClick);
  opExportacao =
      principal(QStringLiteral("opExportacao"), QStringLiteral("E&xportação"), &TfPrincipal::Exportar_Atestados);
  opVersoes = principal(QStringLiteral("opVersoes"), QStringLiteral("&Versões"), &TfPrincipal::ExibeVersoes);
  btResolucao = principal(QStringLiteral("btResolucao"), QStringLiteral("Vídeo"), &TfPrincipal::btResolucaoClick);
  opAjuda = new QMenu(QStringLiteral("&Ajuda"), MainMenu1);
  opAjuda->setObjectName(QStringLiteral("opAjudaMenu"));
  opAjuda->menuAction()->setObjectName(QStringLiteral("opAjuda"));
  opAjuda->menuAction()->setToolTip(QStringLiteral("Ajuda ao usuário"));
  AjudaUsuriosExternos1 = Item(opAjuda, QStringLiteral("AjudaUsuriosExternos1"), QStringLiteral("Módulo Externo"),
                               &TfPrincipal::AbreAjudaExterna);
  Ajuda_Modulo_Interno = Item(opAjuda, QStringLiteral("Ajuda_Modulo_Interno"), QStringLiteral("Módulo Interno - QAL"),
                              &TfPrincipal::AbreAjudaInterna);
  MainMenu1->addMenu(opAjuda);
  opLinks = principal(QStringLiteral("opLinks"), QStringLiteral("Links"), &TfPrincipal::AbreLinks);
  opLinks->setToolTip(QStringLiteral("Material de consulta sobre Emissor de Cupon Fiscal - ECF"));

  PopupOpcoes = new QMenu(this);
  PopupOpcoes->setObjectName(QStringLiteral("PopupOpcoes"));
  const auto sub = [this](const QString &nome, const QString &texto, void (TfPrincipal::*acao)()) {
    auto *a = new QAction(texto, this);
    a->setObjectName(nome);
    connect(a, &QAction::triggered, this, [this, acao] { (this->*acao)(); });
    return a;
  };
  const auto separador = [this](const QString &nome) { PopupOpcoes->addSeparator()->setObjectName(nome); };

  opAdministracaoDeAcesso = sub(QStringLiteral("opAdministracaoDeAcesso"),
                                QStringLiteral("A.1 - Administração de Acesso"), &TfPrincipal::AdministracaoDeAcesso);
  IncluirDesabilitar1 = sub(QStringLiteral("IncluirDesabilitar1"), QStringLiteral("A.2 - &Incluir/Descredenciar"),
                            &TfPrincipal::IncluirDesabilitarClick);
  pop_A =
      Letra(QStringLiteral("pop_A"), QStringLiteral("&A - Técnicos"), {opAdministracaoDeAcesso, IncluirDesabilitar1});
  pop_B1 = sub(QStringLiteral("pop_B1"), QStringLiteral("B.1 - Uso &Fiscal"), &TfPrincipal::pop_B1Click);
  pop_B2 = sub(QStringLiteral("pop_B2"), QStringLiteral("B.2 - Uso para &Testes"), &TfPrincipal::pop_B2Click);
  pop_B3 = sub(QStringLiteral("pop_B3"), QStringLiteral("B.3 - Uso para Demonstração"), &TfPrincipal::pop_B3Click);
  pop_B = Letra(QStringLiteral("pop_B"), QStringLiteral("&B - Intervenções"), {pop_B1, pop_B2, pop_B3});
  pop_C = Letra(QStringLiteral("pop_C"), QStringLiteral("&C - Inicializações Pendentes"));
  // Letra wires no action for a letter without subitems, so each such letter connects its handler
  // here.
  connect(pop_C, &QAction::triggered, this, [this] { InicializacoesPendentes(this); });
  separador(QStringLiteral("N1"));
  pop_D1 = sub(QStringLiteral("pop_D1"), QStringLiteral("D.1 - Validar e Transmitir Dados"), &TfPrincipal::pop_D1Click);
  pop_D2 = sub(QStringLiteral("pop_D2"), QStringLiteral("D.2 - &Interventoras - Credenciamentos"),
               &TfPrincipal::pop_D2Click);
  pop_D3 = sub(QStringLiteral("pop_D3"), QStringLiteral("D.3 - Cancelar Registro de Inicialização Pendente"),
               &TfPrincipal::pop_D3Click);
  pop_D = Letra(QStringLiteral("pop_D"), QStringLiteral("&D - Fabricante-ECF"), {pop_D1, pop_D2, pop_D3});
  pop_E = Letra(QStringLiteral("pop_E"), QStringLiteral("&E - Fabricante de Lacres"));
  connect(pop_E, &QAction::triggered, this, [this] { pop_EClick(); });
  F1CadastrodePAFECF1 = sub(QStringLiteral("F1CadastrodePAFECF1"), QStringLiteral("F.1 - Cadastro de PAF-ECF"),
                            &TfPrincipal::F1CadastrodePAFECF1Click);
  F2ConsultadeUsurios1 = sub(QStringLiteral("F2ConsultadeUsurios1"), QStringLiteral("F.2 - Consulta de Usuários"),
                             &TfPrincipal::ConsultaDeUsuariosDoPAF);
  pop_F = Letra(QStringLiteral("pop_F"), QStringLiteral("&F - Desenvolvedores de PAF"),
                {F1CadastrodePAFECF1, F2ConsultadeUsurios1});
  separador(QStringLiteral("N2"));
  pop_G1 = sub(QStringLiteral("pop_G1"), QStringLiteral("G.1 - ECF Autorizados"), &TfPrincipal::pop_G1Click);
  pop_G2 = sub(QStringLiteral("pop_G2"), QStringLiteral("G.2 - Impedimentos para Lacração Inicial"),
               &TfPrincipal::pop_G2Click);
  pop_G = Letra(QStringLiteral("pop_G"), QStringLiteral("&G - Equipamentos"), {pop_G1, pop_G2});
  separador(QStringLiteral("N3"));
  pop_H = Letra(QStringLiteral("pop_H"), QStringLiteral("&H - Atestados"));
  connect(pop_H, &QAction::triggered, this, [this] { pop_HClick(); });
  separador(QStringLiteral("N4"));
  pop_I = Letra(QStringLiteral("pop_I"), QStringLiteral("&I - Substituições de MFD"));
  connect(pop_I, &QAction::triggered, this, [this] { AbreFormularioDoMenu(QStringLiteral("TfSubstituicaoMFD")); });
  pop_J = Letra(QStringLiteral("pop_J"), QStringLiteral("&J - Alterações PAF/UAP"));
  connect(pop_J, &QAction::triggered, this, [this] { AbreFormularioDoMenu(QStringLiteral("TfAlteracoesPAFUAP")); });
  pop_K = Letra(QStringLiteral("pop_K"), QStringLiteral("&K - Autorização para Fabricação de Lacres"));
  connect(pop_K, &QAction::triggered, this, [this] { pop_KClick(); });
  separador(QStringLiteral("N5"));
  pop_L = Letra(QStringLiteral("pop_L"), QStringLiteral("&L - QAL - Administrador"));
  connect(pop_L, &QAction::triggered, this, [this] { pop_LClick(); });

  btOpcoes->setMenu(PopupOpcoes);
  connect(btOpcoes, &QToolButton::clicked, this, [this] { btOpcoesClick(); });
}

// --- menu rights -----------------------------------------------------------------------

void TfPrincipal::DefineMenusDoPerfil(int perfil) {
  // Every top-level popup action is hidden first, separators included, and then only the letters
  // listed for the profile are shown again, so the separators stay hidden. Subitems live in
  // submenus and are not touched. Example: perfilTecnico shows B, G and H; perfilQAL shows only L.
  opExportacao->setVisible(perfil == perfilInterventora);
  btResolucao->setVisible(perfil != perfilFabricanteECF);
  Ajuda_Modulo_Interno->setEnabled(perfil == perfilQAL);
  for (QAction *a : PopupOpcoes->actions())
    a->setVisible(false);
  const struct {
    QAction *item;
    QList<int> perfis;
  } letras[] = {{pop_A, {perfilInterventora}},
                {pop_B, {perfilTecnico}},
                {pop_C, {perfilInterventora}},
                {pop_D, {perfilFabricanteECF}},
                {pop_E, {perfilFabricanteLacre}},
                {pop_F, {perfilDesenvolvedorPAF}},
                {pop_G, {perfilInterventora, perfilTecnico}},
                {pop_H, {perfilInterventora, perfilTecnico}},
                {pop_I, {perfilInterventora}},
                {pop_J, {perfilInterventora}},
                {pop_K, {perfilInterventora}},
                {pop_L, {perfilQAL}}};
  for (const auto &l : letras)
    l.item->setVisible(l.perfis.contains(perfil));
}

// The popup opens 60 pixels below the button's top-left corner.
void TfPrincipal::btOpcoesClick() {
  LiberaMemoriaDoProcesso();
  PopupOpcoes->popup(btOpcoes->mapToGlobal(QPoint(0, 60)));
}

// --- events ---------------------------------------------------------------------------

void TfPrincipal::showEvent(QShowEvent *e) {
  // Shows the window system makes on its own, such as a restore from minimised, are skipped; only
  // shows the program asks for reset the state and reload the message.
  QDialog::showEvent(e);
  if (e->spontaneous())
    return;
  ehFormAtivo_ = false;
  FormShow();
  // The first activation follows the showing, once the window is up.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (isVisible() && !ehFormAtivo_)
          FormActivate();
      },
      Qt::QueuedConnection);
}

bool TfPrincipal::eventFilter(QObject *watched, QEvent *event) {
  // Only real top-level windows and dialogs count. The main window's own activation runs
  // FormActivate once per return to it, and another form becoming active clears ehFormAtivo_,
  // which is what lets the next return to the main window run it again.
  if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
    auto *w = static_cast<QWidget *>(watched);
    const Qt::WindowType tipo = w->windowType();
    if (w->isWindow() && (tipo == Qt::Window || tipo == Qt::Dialog)) {
      if (w == this) {
        if (isVisible() && !ehFormAtivo_)
          FormActivate();
      } else if (!EhCaixaDeDialogo(w)) {
        ehFormAtivo_ = false;
      }
    }
  } else if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
    Image1Click();
    // Returning true consumes the release, so the label does nothing more with it.
    return true;
  } else if (watched == meReceitaSimulada && event->type() == QEvent::FocusOut) {
    meReceitaSimuladaExit();
  }
  return QDialog::eventFilter(watched, event);
}

void TfPrincipal::FormShow() {
  if (fLogin)
    fLogin->stMensagens->clearMessage();
  // The message is shown only when the monitor dataset is open, has rows and its current row
  // carries "S" in FL_ENVIAR_OBS; otherwise the memo is hidden and its old text is left in place.
  const bool enviar = dm && dm->cdsMonitor->Active() && !dm->cdsMonitor->IsEmpty() &&
                      dm->cdsMonitor->FieldByName(QStringLiteral("FL_ENVIAR_OBS"))->AsString() == QStringLiteral("S");
  MemoMensagem->setVisible(enviar);
  if (enviar) {
    // The text is cut to its first 4000 characters. setPlainText rebuilds the document, so the
    // centring has to be applied again to every block.
    MemoMensagem->setPlainText(dm->cdsMonitor->FieldByName(QStringLiteral("OBS_USUARIO"))->AsString().left(4000));
    QTextCursor c(MemoMensagem->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat centro;
    centro.setAlignment(Qt::AlignCenter);
    c.mergeBlockFormat(centro);
  }
}

void TfPrincipal::FormActivate() {
  // Guards against a nested call while this one is still running, for instance through an
  // activation during the dialogs it shows. Fim clears the flag on every way out, exceptions
  // included.
  if (ativando_)
    return;
  ativando_ = true;
  ehFormAtivo_ = true;
  struct Fim {
    bool &f;
    ~Fim() { f = false; }
  } fim{ativando_};

  DefineVisibilidadeTestes();
  CarregaReceitaBruta();
  // Each return to the main window starts the login-attempt count at 0 again.
  TentativasDeLogin = 0;

  // Message of the day: the bar shows until this text's digest is marked read.
  const QString secao = SecaoDaMensagem();
  MD5MensagemAtual = MD5DoTexto(MemoMensagem->toPlainText());
  MD5MensagemLida = ConfigIni ? ConfigIni->ReadString(secao, QStringLiteral("ParamMsg"), QString()) : QString();
  // The bar shows whenever the stored digest differs from the current one, which includes a
  // section never written; the check box is cleared so that a new click is needed to hide it.
  Panel3->setVisible(MD5MensagemAtual != MD5MensagemLida);
  cbMensagemModificada->setChecked(false);

  LembreteDoDesenvolvedor();
}

QString TfPrincipal::SecaoDaMensagem() {
  // One read mark per user and connection: an identifier followed by "-1" when the first
  // connection option is chosen and "-0" otherwise, so reading the message in one environment does
  // not hide it in the other.
  const bool producao = fLogin && fLogin->rgConexoes->ItemIndex() == 0;
  return UsuarioLogado.IdentificadorAcesso.str() + QStringLiteral("-") +
         (producao ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfPrincipal::cbMensagemModificadaClick() {
  const QString secao = SecaoDaMensagem();
  // The digest is recomputed and stored on every click, whether the box ends up checked or not.
  MD5MensagemAtual = MD5DoTexto(MemoMensagem->toPlainText());
  if (ConfigIni)
    ConfigIni->WriteString(secao, QStringLiteral("ParamMsg"), MD5MensagemAtual);
  Panel3->setVisible(false);
}

void TfPrincipal::LembreteDoDesenvolvedor() {
  // Runs only for Windows accounts on the designated list, compared case-insensitively with blank
  // entries skipped. n counts the days from the server date to 90 days after the stored start:
  // with no stored start the default is the server date, which gives 90 and no warning, while a
  // start 80 days back gives 10 and a warning. An overdue start gives a negative n, which also
  // warns.
  const QString usuario = NomeDoUsuarioWindows().toLower();
  bool desenvolvedor = false;
  for (const QString &conta : DeploymentSettings::instance().designatedWindowsUsers())
    if (!conta.trimmed().isEmpty() && conta.trimmed().toLower() == usuario)
      desenvolvedor = true;
  if (!desenvolvedor || !ConfigIni)
    return;
  const QDate hoje = DataHoraServidor.date();
  const QDateTime inicioDes =
      ConfigIni->ReadDateTime(QStringLiteral("PARAM_DESENVOLVIMENTO"), QStringLiteral("Data"), DataHoraServidor);
  const qint64 n = hoje.daysTo(inicioDes.addDays(90).date());
  const QDateTime senha = ConfigIni->ReadDateTime(QStringLiteral("PARAMETROS"), QStringLiteral("DataSenhaAmbDes"),
                                                  QDateTime::currentDateTime());
  if (n < 20 && senha.addDays(70) > QDateTime(hoje, QTime(0, 0)))
    Dialogs::instance().ShowMessage(
        QStringLiteral("Senha do ambiente de desenvolvimento vence em ") + QString::number(n) +
        QStringLiteral(" dias!\nRecomenda-se atualizar o módulo WebService correspondente"));
}

// Asks only when the interventions dataset holds unsaved changes; the default button is Yes, and
// any other answer keeps the window open.
bool TfPrincipal::FormCloseQuery() {
  if (dm && dm->cdsIntervencoes->Active() && dm->cdsIntervencoes->ChangeCount() > 0)
    return Dialogs::instance().MessageBox(
               QStringLiteral("Há informações de intervenções em andamento!\nFinalizar mesmo assim?"),
               QStringLiteral("Atenção!!!"), mbYes | mbNo, MsgIcon::Question, mbYes, this) == mrYes;
  return true;
}

void TfPrincipal::FormClose() {
  // Hides and clears the login window's password field, so that nothing typed there is left once
  // the session ends.
  if (fLogin) {
    fLogin->labSenha->hide();
    fLogin->labSenha->clear();
  }
}

void TfPrincipal::reject() {
  // fechando_ blocks a second close from inside the first one. ehFormAtivo_ is cleared so that the
  // next showing starts with a fresh activation.
  if (fechando_ || !FormCloseQuery())
    return;
  fechando_ = true;
  FormClose();
  ehFormAtivo_ = false;
  QDialog::reject();
  fechando_ = false;
}

void TfPrincipal::Image1Click() {
  // Checks the connection first, so the user gets a message instead of a browser with no network.
  if (!Internet::Conectado()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Você não está conectado à Internet."));
    return;
  }
  Shell::instance().open(DeploymentSettings::instance().homePage());
}

// --- forms of the menus -----------------------------------------------------------------

bool TfPrincipal::Indisponivel(const QString &classe) {
  // Returns true, after clearing the status line and telling the user, when the class cannot be
  // opened; callers return at once on true.
  if (FormulariosDoMenu::Disponivel(classe))
    return false;
  MostraMensagem(stMensagens, QString());
  Dialogs::instance().MessageBox(kIndisponivel, QStringLiteral("VOKe"), mbOK, MsgIcon::Information, mbOK, this);
  return true;
}

void TfPrincipal::ExibeModal(QDialog *form) {
  if (!form)
    return;
  // A null form, for example a class with no instance built at start-up, is simply not shown.
  form->exec();
}

void TfPrincipal::AbreFormularioDoMenu(const QString &classe) {
  if (Indisponivel(classe))
    return;
  // Forms made at start-up are only shown.
  if (QDialog *instancia = FormulariosDoMenu::InstanciaDe(classe)) {
    ExibeModal(instancia);
    return;
  }
  struct Regra {
    const char *classe;
    double fracao; // 0: size unchanged
    bool daJanela; // a share of the main window rather than of the screen
    bool fechaConexao;
    bool limpaStatus;
    bool donoAplicacao;
  };
  // Columns: size fraction, fraction of the window rather than the screen, close the dm connection
  // afterwards, clear the status afterwards, no parent window. Any class missing from the table,
  // such as TfSobre, TfNovaSenha or TfImpedimentos, gets the all-zero rule: child of this window,
  // size unchanged, no cleanup.
  static const Regra regras[] = {
      {"TfInclusaoDeTecnicos", 0.9, true, false, false, false},
      {"TfValidador", 0, false, false, false, false},
      {"TfCredenciamentosInterventoras", 0.9, false, false, false, false},
      {"TfFabricante_CancelamentoInicializacaoPendente", 0, false, false, false, false},
      {"TfFabricante_Lacres_ConfirmacaoPedido", 0.9, false, true, true, false},
      {"TfDesenvolvedores_PAF_Registro", 0.9, false, true, true, false},
      {"TfAtestadosConcluidos", 0, false, false, false, true},
      {"TfAutorizacaoFabricacaoLacres", 0.9, false, true, true, false},
      {"TfGerente", 0, false, true, false, false},
  };
  Regra regra{nullptr, 0, false, false, false, false};
  for (const Regra &r : regras)
    if (classe == QLatin1String(r.classe))
      regra = r;

  if (classe == QStringLiteral("TfInclusaoDeTecnicos") || classe == QStringLiteral("TfCredenciamentosInterventoras"))
    MostraMensagem(stMensagens, QStringLiteral("..."));
  if (classe == QStringLiteral("TfAtestadosConcluidos"))
    MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));

  // Libera deletes the form on every way out of this method, exceptions included, so each opening
  // builds a new form; forms with donoAplicacao are created with no parent window.
  QDialog *form = FormulariosDoMenu::Cria(classe, regra.donoAplicacao ? nullptr : this);
  struct Libera {
    QDialog *&f;
    ~Libera() {
      delete f;
      f = nullptr;
    }
  } libera{form};
  if (!form)
    return;
  if (regra.fracao > 0) {
    // Example: a fraction of 0.9 with an available screen of 1920 x 1040 resizes the form to 1728
    // x 936; TfInclusaoDeTecnicos measures against this window's geometry instead.
    const QRect tela = regra.daJanela ? geometry() : screen()->availableGeometry();
    form->resize(int(tela.width() * regra.fracao), int(tela.height() * regra.fracao));
  }
  AjustaFormularioResolucao(form);
  if (classe == QStringLiteral("TfAtestadosConcluidos"))
    MostraMensagem(stMensagens, QString());
  // The connection is closed on both paths, and the exception is passed on unchanged after the
  // close.
  try {
    form->exec();
  } catch (...) {
    if (regra.fechaConexao && dm)
      dm->spc()->Close();
    throw;
  }
  if (regra.fechaConexao && dm)
    dm->spc()->Close();
  if (regra.limpaStatus)
    MostraMensagem(stMensagens, QString());
}

void TfPrincipal::IncluirDesabilitarClick() { AbreFormularioDoMenu(QStringLiteral("TfInclusaoDeTecnicos")); }
void TfPrincipal::pop_D1Click() { AbreFormularioDoMenu(QStringLiteral("TfValidador")); }

void TfPrincipal::pop_D2Click() {
  // Checks the profile on its own, so the call refuses users of other profiles whatever the menus
  // show.
  if (UsuarioLogado.CodigoPerfil != perfilFabricanteECF) {
    Dialogs::instance().ShowMessage(QStringLiteral("Acesso exclusivo do perfil Fabricante!"));
    return;
  }
  AbreFormularioDoMenu(QStringLiteral("TfCredenciamentosInterventoras"));
}

void TfPrincipal::pop_D3Click() {
  if (UsuarioLogado.CodigoPerfil != perfilFabricanteECF) {
    Dialogs::instance().ShowMessage(QStringLiteral("Função exclusiva do perfil Fabricante de ECF!"));
    return;
  }
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Pesquisa de registros de ECF com inicializações pendentes\ndestinada ao "
                         "procedimento de <Cancelamento>\n\nDeseja continuar?"),
          QStringLiteral("Cancelamento de ECF pendente"), mbYes | mbNo, MsgIcon::Question, 0, this) != mrYes)
    return;
  AbreFormularioDoMenu(QStringLiteral("TfFabricante_CancelamentoInicializacaoPendente"));
}

void TfPrincipal::pop_EClick() { AbreFormularioDoMenu(QStringLiteral("TfFabricante_Lacres_ConfirmacaoPedido")); }
void TfPrincipal::F1CadastrodePAFECF1Click() { AbreFormularioDoMenu(QStringLiteral("TfDesenvolvedores_PAF_Registro")); }
void TfPrincipal::pop_G1Click() { AutorizacaoDeUsoECF(1); }
void TfPrincipal::pop_G2Click() { AbreFormularioDoMenu(QStringLiteral("TfImpedimentos")); }
void TfPrincipal::pop_HClick() { AbreFormularioDoMenu(QStringLiteral("TfAtestadosConcluidos")); }
void TfPrincipal::pop_KClick() { AbreFormularioDoMenu(QStringLiteral("TfAutorizacaoFabricacaoLacres")); }
void TfPrincipal::pop_LClick() { AbreFormularioDoMenu(QStringLiteral("TfGerente")); }
void TfPrincipal::pop_B1Click() { AbreCertificado(1); }
void TfPrincipal::pop_B2Click() { AbreCertificado(2); }
void TfPrincipal::pop_B3Click() { AbreCertificado(3); }

// TipoDeUso is set even when the form turns out to be unavailable. Limpa clears the status line on
// every exit, but only for use type 1, which showed "Aguarde..." first.
void TfPrincipal::AbreCertificado(int tipo) {
  TipoDeUso = tipo;
  if (tipo == 1)
    MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  struct Limpa {
    TfPrincipal *p;
    bool ativo;
    ~Limpa() {
      if (ativo)
        MostraMensagem(p->stMensagens, QString());
    }
  } limpa{this, tipo == 1};
  if (Indisponivel(QStringLiteral("TfManutencao")))
    return;
  // TecnicoOK is optional: when it is not set the check is skipped, and when it is set a false
  // result stops before the form opens.
  if (FormulariosDoMenu::TecnicoOK && !FormulariosDoMenu::TecnicoOK())
    return;
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  ExibeModal(FormulariosDoMenu::InstanciaDe(QStringLiteral("TfManutencao")));
  MostraMensagem(stMensagens, QString());
}

void TfPrincipal::btResolucaoClick() {
  if (Indisponivel(QStringLiteral("TfDefineResolucaoVideo")))
    return;
  try {
    QDialog *dialogo = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfDefineResolucaoVideo"));
    // The choices are read from the dialog's RadioGroup1. If the dialog has no such child it still
    // runs, but its answer is ignored.
    auto *opcoes = dialogo->findChild<TRadioGroup *>(QStringLiteral("RadioGroup1"));
    if (dialogo->exec() != QDialog::Accepted || !opcoes)
      return;
    const QString escolha = opcoes->ItemText(opcoes->ItemIndex());
    // The last choice means the original values: it restores the saved size if one was recorded
    // and marks the resolution as unchanged.
    if (opcoes->ItemIndex() == int(opcoes->Items().size()) - 1) {
      // "Valores originais": back to the mode saved before the first change, if any.
      if (LarguraVideoOriginal > 0 && AlturaVideoOriginal > 0)
        TfDefineResolucaoVideo::VoltaResolucao(LarguraVideoOriginal, AlturaVideoOriginal);
      ResolucaoAlterada = false;
      return;
    }
    // "1600 x 900": width and height as written, whatever their digits.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+)\\s*x\\s*(\\d+)")).match(escolha);
    if (!m.hasMatch())
      return;
    const qint16 largura = qint16(m.captured(1).toInt());
    const qint16 altura = qint16(m.captured(2).toInt());
    const QSize tela = QGuiApplication::primaryScreen()->size();
    if (tela.width() == largura && tela.height() == altura) {
      ResolucaoAlterada = false;
      Dialogs::instance().ShowMessage(QStringLiteral("Configuração atual já está de acordo com a sua nova definição!"));
      return;
    }
    if (Dialogs::instance().MessageBox(
            QStringLiteral("Confirma alteração de sua configuração de vídeo para ") + QString::number(largura) +
                QStringLiteral(" x ") + QString::number(altura) +
                QStringLiteral("?\n\nAo fechar o aplicativo a resolução será restabelecida para "
                               "os parâmetros originais."),
            QStringLiteral("Resolução de Vídeo"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
      return;
    // Only the first change saves the size from before; later changes keep that first saved size.
    if (LarguraVideoOriginal == 0 && AlturaVideoOriginal == 0) {
      LarguraVideoOriginal = qint16(tela.width());
      AlturaVideoOriginal = qint16(tela.height());
    }
    TfDefineResolucaoVideo::TrocaResolucao(largura, altura);
    ResolucaoAlterada = true;
  } catch (...) {
    // A display that refuses the change is not worth a message of its own.
    logDropped("mudança de resolução");
    ResolucaoAlterada = false;
  }
}

void TfPrincipal::SobreClick() { AbreFormularioDoMenu(QStringLiteral("TfSobre")); }
// Goes through the generic path; TfNovaSenha is not in the rule table, so it opens as a child of
// this window at its own size.
void TfPrincipal::SenhaClick() { AbreFormularioDoMenu(QStringLiteral("TfNovaSenha")); }
