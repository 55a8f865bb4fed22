/*
 * Builds the management console: a toolbar, an environment strip, hidden maintenance tabs, a
 * hidden mode selector and a status line, plus a popup menu built from the static group and item
 * tables. MontaMenu registers every named menu action under its code in itens_ and records its
 * allowed-departments text in departamentos_. FormShow and DefineVisibilidadeDoMenu then use those
 * texts to hide what the logged-in user may not use. Triggering an item passes its code to
 * ExecutaItem, which either opens a form through AbreFormulario or runs one of the console's query
 * and report routines. The global fGerente points at the live console from construction until its
 * destruction.
 */
#include "admin/uGerente.h"

#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "core/uRetornaItemDeUmaTabela.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FiltroDaJanelaAtiva.h"
#include "platform/ui/StatusLine.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only while it still points at that same
// console.
TfGerente *fGerente = nullptr;

namespace {

// Text shown by Indisponivel for a form class that FormulariosDoMenu reports as not available.
const QString kIndisponivel = QStringLiteral("Função ainda não disponível nesta versão do sistema!");

// Allowed-departments texts of the menu.
const char *const kKovan = "KOVAN";
const char *const kKovanVurn = "KOVAN/VURN";
const char *const kTodos = "KOVAN/VURN/TOVRA/ZJ/ZK";

// One row per menu entry. A row whose pai is set goes into the sub-menu of that parent code. That
// sub-menu is created when the parent's own row is reached, so a parent row must come before its
// children in kItens.
struct DefinicaoDoItem {
  const char *grupo;  // letter of the first-level item
  const char *pai;    // second-level item holding a sub-menu, or ""
  const char *codigo; // "" for the captionless H.5 item
  const char *legenda;
  // A null value becomes an empty rule in MontaMenu. DefineVisibilidadeDoMenu only walks
  // second-level actions, so third-level items keep their default visibility and follow their
  // sub-menu. A second-level item with an empty rule stays hidden, except I.10.
  const char *departamentos; // "" for none; nullptr for third-level items
};

struct DefinicaoDoGrupo {
  const char *letra;
  const char *legenda;
};

// Each letter here must match the grupo field of its items. MontaMenu looks the group menu up by
// that letter, and a missing one yields no menu to add to.
const DefinicaoDoGrupo kGrupos[] = {
    {"A", "A - &Equipamentos"},           {"B", "B - Fabricantes &ECF"},     {"C", "C - Fabricantes de &Lacres"},
    {"D", "D - &Interventoras"},          {"E", "E - &Desenvolvedores PAF"}, {"F", "F - &PAF-ECF"},
    {"G", "G - &Contribuintes Usuários"}, {"H", "H - &Processos"},           {"I", "I - Administrador"},
};

// Row order is menu order inside each group.
const DefinicaoDoItem kItens[] = {
    {"A", "", "A.1", "A.1 - Tabela de Marcas", kKovan},
    {"A", "", "A.2", "A.2 - Cadastro de Ato de Registro", kKovan},
    {"A", "", "A.3", "A.3 - Consulta de Ato de Registro", kTodos},
    {"B", "", "B1", "B1 - &Manutenção", kKovan},
    {"B", "", "B2", "B2 - &Gerenciamento", kKovan},
    {"C", "", "C1", "C1 - &Manutenção", kKovan},
    {"C", "", "C2", "C2 - &Gerenciamento", kKovan},
    {"D", "", "D.1", "D.1 - &Manutenção", kKovanVurn},
    {"D", "", "D.2", "D.2 -&Gerenciamento", kKovan},
    {"D", "", "D.3", "D.3 - &Consulta", kTodos},
    {"D", "", "D.4", "D.4 - &Relatório", kTodos},
    {"D", "D.4", "D.4.1", "D.4.1 - &Empresas Credenciadas", nullptr},
    {"D", "D.4", "D.4.2", "D.4.2 - &Marcas Credenciadas", nullptr},
    {"D", "", "D.5", "D.5 - Lacres Utilizados", kKovan},
    {"E", "", "E.1", "E.1 - &Manutenção", kKovanVurn},
    {"E", "", "E.2", "E.2 - &Gerenciamento", kKovan},
    {"E", "", "E.3", "E.3 - &Consulta", kTodos},
    {"E", "", "E.4", "E.4 - &Relatório", kTodos},
    {"F", "", "F.1", "F.1 - &Cadastro", kKovanVurn},
    {"F", "", "F.2", "F.2 - Consulta", kTodos},
    {"F", "", "F.3", "F.3 - &Relatório", kTodos},
    {"G", "", "G.1", "G.1 - &Autorização de Uso - Cadastro  ", kKovan},
    {"G", "", "G.2", "G.2 - &Autorização de Uso - Consulta ", kTodos},
    {"G", "G.2", "G.2.1", "G.2.1 - Planilha", nullptr},
    {"G", "G.2", "G.2.2", "G.2.2 - Visualização/Impressão", nullptr},
    {"G", "", "G.3", "G.3 - &Autorização de Uso - Relatório", "TOVRA/KOVAN/ZJ"},
    {"G", "", "G.4", "G.4 - &Exportação de Dados para VURN", kKovanVurn},
    {"G", "", "G.5", "G.5 - Exportação de &Dados para TOVRA", "KOVAN/TOVRA"},
    {"G", "", "G.6", "G.6 - Usuários de PAF-ECF", "ZJ/KOVAN/TOVRA"},
    {"G", "G.6", "G.6.1", "G.6.1 - Todos os registros", nullptr},
    {"G", "G.6", "G.6.2", "G.6.2 - De uma empresa desenvolvedora", nullptr},
    {"G", "G.6", "G.6.3", "G.6.3 - Desenvolvedoras de uma lista de usuários", nullptr},
    {"H", "", "H.1", "H.1 - &Atestados Emitidos", kTodos},
    {"H", "", "H.2", "H.2 - &Substituições de MFD", kTodos},
    {"H", "", "H.3", "H.3 - &Alterações PAF-ECF-UAP", kTodos},
    {"H", "H.3", "H.3.1", "H.3.1 - Por IE", nullptr},
    {"H", "H.3", "H.3.2", "H.3.2 - Por Inscrição e nr. ECF", nullptr},
    {"H", "", "H.4", "H.4 - Arquivos &MF Transmitidos", "KOVAN/TOVRA/ZJ"},
    {"H", "H.4", "H.4.1", "H.4.1 - &Consulta e Download", nullptr},
    {"H", "H.4", "H.4.2", "H.4.2 - &Relatório", nullptr},
    {"H", "H.4", "H.4.3", "H.4.3 - &Mapa de Arquivos MF", nullptr},
    {"H", "", "H.5", "H.5 - &ECF disponibilizados pelo Fabricante", kTodos},
    {"H", "H.5", "H.5.1", "H.5.1 - Por um Intervalo de &Datas de no Máximo 31 dias", nullptr},
    {"H", "H.5", "H.5.2", "H.5.2 - Por um Número de &Fabricação do ECF", nullptr},
    {"H", "H.5", "H.5.3", "H.5.3 - Por Data de &Envio", nullptr},
    {"H", "H.5", "H.5.4", "H.5.4 - Por Data e Hora de Envio", nullptr},
    {"H", "H.5", "", "", nullptr},
    {"H", "", "H.6", "H.6 - &Inicializações Pendentes", kKovan},
    {"I", "", "I.1", "I.1 - &Manutenções Diversas", kKovan},
    {"I", "", "I.2", "I.2 - Oco&rrências", kKovan},
    {"I", "", "I.3", "I.3 - &Usuários QAL", kKovan},
    {"I", "", "I.4", "I.4 - &Relatórios", kKovan},
    {"I", "", "I.5", "I.5 -  Estruturas de Tabelas do Banco", kKovan},
    {"I", "", "I.6", "I.6 - Atualiza Flag Autorizado", kKovan},
    {"I", "", "I.7", "I.7 - Atualizar TBECF com os novos PAF-ECF informados", kKovan},
    {"I", "", "I.8", "I.8 - Manutenção Geral de Tabelas", kKovan},
    {"I", "", "I.9", "I.9 - Tabela de Modelos  - CNEE", kKovan},
    {"I", "", "-", "-", ""}, // the separator before I.10: no rule, never shown
    {"I", "", "I.10", "I.10 - DBA", ""},
};

// The designated accounts of I.10 and the export-mode selector.
const QString kContaDBA = QStringLiteral("dba");
// Both keys name entries of the "contas" deployment setting, which ContaDesignada reads as a
// semicolon-separated list.
const QString kContaModoExportacao = QStringLiteral("modo_exportacao");

} // namespace

// --- rules ------------------------------------------------------------------------------

bool ContaDesignada(const QString &chave, const QString &identificador) {
  // A blank identifier never matches, so empty entries such as the middle one in "a;;b" cannot
  // grant anything.
  const QString id = identificador.trimmed();
  if (id.isEmpty())
    return false;
  // Each entry is trimmed before comparing. For the setting "ana; dba", the identifier " dba "
  // matches the second entry.
  const QString valor = DeploymentSettings::instance().value(QStringLiteral("contas"), chave);
  for (const QString &conta : valor.split(u';'))
    if (conta.trimmed() == id)
      return true;
  return false;
}

// Strips the keyboard-accelerator ampersands, so "B1 - &Manutenção" becomes "B1 - Manutenção".
QString DescricaoDaOpcao(const QString &legenda) { return QString(legenda).remove(u'&'); }

// Takes the text before the first dash, trimmed. "D.2 -&Gerenciamento" gives "D.2" and "I.5 -
// Estruturas…" gives "I.5"; a caption without a dash is returned whole.
QString CodigoDaOpcao(const QString &legenda) {
  const QString d = DescricaoDaOpcao(legenda);
  const qsizetype traco = d.indexOf(u'-');
  return (traco < 0 ? d : d.left(traco)).trimmed();
}

// --- the window -------------------------------------------------------------------------

TfGerente::TfGerente(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fGerente"));
  fGerente = this;
  setWindowState(Qt::WindowMaximized);
  resize(1024, 700);
  // By default the member forwards to the free lookup function with the same arguments.
  RetornaItem = [](QLabel *status, const QString &tabela, const QString &campos) {
    return RetornaItemDeUmaTabela(status, tabela, campos);
  };

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto botao = [this](const QString &nome, const QString &texto) {
    return AdicionaBotaoDaBarra(ToolBar1, nome, texto);
  };
  btOpcoesAdmin = botao(QStringLiteral("btOpcoesAdmin"), QStringLiteral("&Opções            "));
  btAjuda = botao(QStringLiteral("btAjuda"), QStringLiteral("&Ajuda               "));
  btFechar = botao(QStringLiteral("btFechar"), QStringLiteral("&Fechar             "));
  btFechar->setToolTip(QStringLiteral("Finalizar sessão"));
  layout->addWidget(ToolBar1);

  // The strip's text is copied from the main window's strip on each FormActivate.
  stAmbiente = AdicionaFaixaDoAmbiente(layout, this, 16);

  // The maintenance tabs, hidden until I.1.
  MontaGuias();
  // The tabs stay hidden until item I.1 shows them. The event filter then makes the help button
  // follow their visibility and refreshes the current page.
  PageControl1->hide();
  PageControl1->installEventFilter(this);
  layout->addWidget(PageControl1, 1);
  layout->addStretch(0);

  RadioGroupModuloConsultaVURN =
      new TRadioGroup(QStringLiteral("RadioGroupModuloConsultaVURN"), QStringLiteral("RadioGroupModuloConsultaVURN"),
                      {QStringLiteral("Modo 1"), QStringLiteral("Modo 2"), QStringLiteral("Modo 3")}, this, 3);
  // The selector stays hidden until FormActivate finds the user listed under the export-mode
  // account key.
  RadioGroupModuloConsultaVURN->setItemIndex(1);
  RadioGroupModuloConsultaVURN->hide();
  layout->addWidget(RadioGroupModuloConsultaVURN);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);

  // The dataset used by the console's own queries, served by the "dspConsulta" provider.
  cdsExecuta = new ClientDataSet(this, QStringLiteral("cdsExecuta"));
  cdsExecuta->ProviderName = QStringLiteral("dspConsulta");

  // The menu must exist before the options button is given PopupAdministrador below.
  MontaMenu();
  PreparaRelatorios();
  btOpcoesAdmin->setMenu(PopupAdministrador);
  btOpcoesAdmin->setPopupMode(QToolButton::MenuButtonPopup);
  // The tabs start hidden and were never shown, so no Hide event reaches the filter; the help
  // button is hidden here instead.
  MostraAjuda(false);
  // A click on the button's main part also pops the menu, placed by btOpcoesAdminClick.
  connect(btOpcoesAdmin, &QToolButton::clicked, this, [this] { btOpcoesAdminClick(); });
  connect(btFechar, &QToolButton::clicked, this, [this] { close(); });
}

TfGerente::~TfGerente() {
  // QDialog's destructor hides the window, and the application's events that
  // follow must not reach page 3's watch on a console already half gone.
  delete observadorDaCorrecao_;
  // A newer console may have taken over the global; only this console's own pointer is cleared.
  if (fGerente == this)
    fGerente = nullptr;
}

// "-" makes a separator. An empty code makes a captionless action with no handler, named
// "H5_sem_legenda" and left out of itens_. Every action, separator included, gets an entry in
// departamentos_, possibly with an empty rule.
QAction *TfGerente::NovoItem(QMenu *menu, const QString &codigo, const QString &legenda, const QString &departamentos) {
  QAction *a = nullptr;
  // The separator's object name is "-", so it is registered in itens_ under "-" and found by
  // DefineVisibilidadeDoMenu.
  if (codigo == QStringLiteral("-")) {
    a = menu->addSeparator();
  } else {
    a = menu->addAction(legenda);
    if (!codigo.isEmpty())
      connect(a, &QAction::triggered, this, [this, codigo] { ExecutaItem(codigo); });
  }
  a->setObjectName(codigo.isEmpty() ? QStringLiteral("H5_sem_legenda") : codigo);
  if (!codigo.isEmpty())
    itens_.insert(codigo, a);
  departamentos_.insert(a, departamentos);
  return a;
}

void TfGerente::MontaMenu() {
  PopupAdministrador = new QMenu(this);
  PopupAdministrador->setObjectName(QStringLiteral("PopupAdministrador"));
  // Keys are group letters and, once created, parent item codes; both map to the menu that
  // receives child rows.
  QHash<QString, QMenu *> menus;
  for (const DefinicaoDoGrupo &g : kGrupos) {
    QMenu *m = PopupAdministrador->addMenu(QString::fromUtf8(g.legenda));
    m->setObjectName(QString::fromLatin1(g.letra));
    m->menuAction()->setObjectName(QString::fromLatin1(g.letra));
    // Group letters are also registered in itens_, so Item("A") returns the group's menu action.
    itens_.insert(QString::fromLatin1(g.letra), m->menuAction());
    menus.insert(QString::fromLatin1(g.letra), m);
    grupos_ << m;
  }
  // Items holding a sub-menu are the sub-menus' actions.
  QSet<QString> pais;
  // The first pass collects parent codes, so the second pass knows a row is a parent before any of
  // its children are reached.
  for (const DefinicaoDoItem &i : kItens)
    if (*i.pai)
      pais.insert(QString::fromLatin1(i.pai));
  for (const DefinicaoDoItem &i : kItens) {
    const QString codigo = QString::fromLatin1(i.codigo);
    const QString legenda = QString::fromUtf8(i.legenda);
    const QString regra = i.departamentos ? QString::fromLatin1(i.departamentos) : QString();
    // Third-level rows get an empty rule; their visibility is governed by the parent sub-menu's
    // action.
    if (*i.pai) {
      NovoItem(menus.value(QString::fromLatin1(i.pai)), codigo, legenda, QString());
    } else if (pais.contains(codigo)) {
      QMenu *sub = menus.value(QString::fromLatin1(i.grupo))->addMenu(legenda);
      sub->setObjectName(codigo);
      sub->menuAction()->setObjectName(codigo);
      itens_.insert(codigo, sub->menuAction());
      departamentos_.insert(sub->menuAction(), regra);
      menus.insert(codigo, sub);
    } else {
      NovoItem(menus.value(QString::fromLatin1(i.grupo)), codigo, legenda, regra);
    }
  }
}

QAction *TfGerente::Item(const QString &codigo) const { return itens_.value(codigo); }

// Only the second-level actions of each group are reported, sub-menu actions included; objectless
// entries are skipped.
QStringList TfGerente::ItensVisiveis() const {
  QStringList r;
  for (QMenu *g : grupos_)
    for (QAction *a : g->actions())
      if (a->isVisible() && !a->objectName().isEmpty())
        r << a->objectName();
  return r;
}

// Reports the letters of the groups whose menu action is shown.
QStringList TfGerente::GruposVisiveis() const {
  QStringList r;
  for (QMenu *g : grupos_)
    if (g->menuAction()->isVisible())
      r << g->objectName();
  return r;
}

void TfGerente::DefineVisibilidadeDoMenu() {
  const QString departamento = UsuarioLogado.Departamento.str();
  const bool dba = ContaDesignada(kContaDBA, UsuarioLogado.IdentificadorAcesso.str());
  for (QMenu *g : grupos_) {
    bool algum = false;
    for (QAction *a : g->actions()) {
      // Every action starts hidden, so it ends up visible only by the I.10 rule or by a non-empty
      // department rule that DepartamentoPermitido accepts.
      a->setVisible(false);
      // I.10 ignores its department text and is shown only to the designated DBA account.
      if (a->objectName() == QStringLiteral("I.10"))
        a->setVisible(dba);
      else if (!departamentos_.value(a).isEmpty())
        a->setVisible(DepartamentoPermitido(departamento, departamentos_.value(a)));
      algum = algum || a->isVisible();
    }
    // A group whose items all ended hidden is hidden itself. For example, a user allowed only by
    // "KOVAN/VURN/TOVRA/ZJ/ZK" rules would see group A with just A.3.
    g->menuAction()->setVisible(algum);
  }
  // The menu changed: the tab area goes until I.1 asks for it.
  PageControl1->hide();
}

void TfGerente::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Shows coming from the window system, such as restoring a minimized window, skip FormShow; only
  // shows requested by the application rebuild the menu and tabs.
  if (!e->spontaneous())
    FormShow();
}

void TfGerente::FormShow() {
  // Visibility is set first; DefineVisibilidadeDoMenu also hides the tabs, and FormActivate comes
  // last so the strip and messages reflect the final state.
  DefineVisibilidadeDoMenu();
  DatasDeEnvioPorDia = false;
  PreparaGuias();
  setWindowTitle(VersaoDoExecutavel() + QStringLiteral(" - Ambiente de gerenciamento do sistema"));
  FormActivate();
}

void TfGerente::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  // Each time the console becomes the active window, the selector, strip and message line are
  // refreshed.
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void TfGerente::FormActivate() {
  RadioGroupModuloConsultaVURN->setVisible(
      ContaDesignada(kContaModoExportacao, UsuarioLogado.IdentificadorAcesso.str()));
  // Without a main window or its strip, the strip keeps its previous text.
  if (fPrincipal && fPrincipal->stAmbiente)
    stAmbiente->setText(fPrincipal->stAmbiente->text());
  stAmbiente->show();
  MostraGuiaDeCompressao();
  MostraMensagem(stMensagens, QString());
}

bool TfGerente::eventFilter(QObject *watched, QEvent *event) {
  // The help button goes with the tab area.
  if (watched == PageControl1 && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // Show and Hide of the tab area toggle the help button; a Show also refreshes the current
    // page.
    MostraAjuda(event->type() == QEvent::Show);
    if (event->type() == QEvent::Show)
      PageControl1Change();
  }
  // The event is passed on, so the tab area still handles its own Show and Hide.
  return QDialog::eventFilter(watched, event);
}

void TfGerente::MostraAjuda(bool sim) { MostraBotaoDaBarra(btAjuda, sim); }

void TfGerente::btOpcoesAdminClick() {
  const QPoint canto = btOpcoesAdmin->mapTo(this, QPoint(0, 0));
  // The menu opens at the button's left edge, 46 pixels below the button's top.
  PopupAdministrador->popup(mapToGlobal(QPoint(canto.x(), canto.y() + 46)));
}

// --- items -------------------------------------------------------------------------------

void TfGerente::Indisponivel() {
  MostraMensagem(stMensagens, QString());
  Dialogs::instance().MessageBox(kIndisponivel, QStringLiteral("VOKe"), mbOK, MsgIcon::Information, mbOK, this);
}

// Takes description and code from the item's caption; for "G.2.2 - Visualização/Impressão" that is
// code "G.2.2". An unknown code leaves both fields unchanged.
void TfGerente::DefineOpcaoDeRelatorio(const QString &codigo) {
  if (QAction *a = Item(codigo)) {
    DescricaoOpcaoMenu = DescricaoDaOpcao(a->text());
    CodigoOpcaoMenu = CodigoDaOpcao(a->text());
  }
}

void TfGerente::AbreFormulario(const QString &classe, const Abertura &a) {
  if (!FormulariosDoMenu::Disponivel(classe)) {
    Indisponivel();
    return;
  }
  // A form made at start-up is used as it is; the others are made now.
  QPointer<QDialog> form = FormulariosDoMenu::InstanciaDe(classe);
  if (form && a.somenteExibe) {
    form->exec();
    return;
  }
  // The guard runs on every exit after this point, including the return when Cria fails. It
  // deletes the form held in form, closes dm's connection when fechaConexao asks and dm exists,
  // and clears the status line.
  struct Fim {
    TfGerente *g;
    QPointer<QDialog> &f;
    bool fechaConexao;
    ~Fim() {
      delete f.data();
      if (fechaConexao && dm)
        dm->spc()->Close();
      MostraMensagem(g->stMensagens, QString());
    }
  } fim{this, form, a.fechaConexao};
  if (!a.aguarde.isEmpty())
    MostraMensagem(stMensagens, a.aguarde);
  // With donoAplicacao the form is made without a parent; otherwise the console is its parent.
  if (!form)
    form = FormulariosDoMenu::Cria(classe, a.donoAplicacao ? nullptr : this);
  if (!form)
    return;
  if (a.fracao > 0) {
    // Sizes against the console's own screen when it has one, else the primary screen. With fracao
    // 0.9 and 1920×1040 available, the form becomes 1728×936.
    const QRect tela = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    form->resize(int(tela.width() * a.fracao), int(tela.height() * a.fracao));
  }
  AjustaFormularioResolucao(form);
  MostraMensagem(stMensagens, QString());
  // Runs modally; the guard's cleanup follows only after the form closes.
  form->exec();
}

void TfGerente::ExecutaItem(const QString &codigo) {
  // Three presets: cadastro sizes the form to 90% of the screen, daAplicacao makes it parentless,
  // and exibe reuses an existing instance without deleting it.
  Abertura cadastro;
  cadastro.fracao = 0.9;
  Abertura daAplicacao;
  daAplicacao.donoAplicacao = true;
  Abertura exibe;
  exibe.somenteExibe = true;

  // Registries.
  static const QHash<QString, const char *> registros = {
      {QStringLiteral("A.1"), "TfCadastroDeMarcasECF"},
      {QStringLiteral("A.2"), "TfCadastroDeAtosHomologatorios"},
      {QStringLiteral("B1"), "TfFabricante"},
      {QStringLiteral("C1"), "TfFabricante_Lacres"},
      {QStringLiteral("D.1"), "TfCadastroEmpresasInterventoras"},
      {QStringLiteral("D.3"), "TfConsultaInterventoraDetalhada"},
      {QStringLiteral("E.1"), "TfCadastroEmpresasDesenvolvedorasPAF"},
      {QStringLiteral("E.3"), "TfConsultaDesenvolvedoraDetalhada"},
      {QStringLiteral("G.3"), "TfRelatoriosAutorizacaoDeUso"},
      {QStringLiteral("I.3"), "TfCadastroUsuariosQAL"},
      {QStringLiteral("I.8"), "TfCorrecoesEventuaisTabelasDiversas"},
  };
  // Codes in the table open their form with the cadastro preset and take no other branch.
  if (registros.contains(codigo)) {
    AbreFormulario(QString::fromLatin1(registros.value(codigo)), cadastro);
    return;
  }
  // Codes matched by no branch, such as group letters or parent codes, do nothing.
  if (codigo == QStringLiteral("D.4.1") || codigo == QStringLiteral("D.4.2") || codigo == QStringLiteral("E.4")) {
    RelatorioGerado(codigo);
  } else if (codigo == QStringLiteral("I.5")) {
    TabelasDoSistema();
  } else if (codigo == QStringLiteral("A.3")) {
    ConsultaSimples(dm->cdsTempo2, ConsultasDoGerente::AtosDeRegistro(),
                    QStringLiteral("Pesquisando Marcas de ECF. Aguarde..."), false);
  } else if (codigo == QStringLiteral("B2")) {
    ConsultaSimples(dm->cdsFabricante, ConsultasDoGerente::FabricantesECF(), QStringLiteral("Aguarde..."), true);
  } else if (codigo == QStringLiteral("C2")) {
    ConsultaSimples(dm->cdsFabricantes_Lacre, ConsultasDoGerente::FabricantesDeLacres(), QStringLiteral("Aguarde..."),
                    true);
  } else if (codigo == QStringLiteral("D.2")) {
    ConsultaSimples(dm->cdsInterventoras, TfLogin::GeraSql(1, QString(), QString()), QStringLiteral("Aguarde..."),
                    true);
  } else if (codigo == QStringLiteral("D.5")) {
    DefineOpcaoDeRelatorio(codigo);
    LacresUtilizados();
  } else if (codigo == QStringLiteral("E.2")) {
    ConsultaSimples(dm->cdsDesenvolvedores_PAF, ConsultasDoGerente::DesenvolvedorasPAF(), QStringLiteral("Aguarde..."),
                    true);
  } else if (codigo == QStringLiteral("F.1")) {
    // F.1 also closes dm's connection once the form is done.
    Abertura f1 = cadastro;
    f1.fechaConexao = true;
    AbreFormulario(QStringLiteral("TfCadastro_PAF_perfil_QAL"), f1);
  } else if (codigo == QStringLiteral("F.2")) {
    ConsultaPafPorMD5();
  } else if (codigo == QStringLiteral("F.3")) {
    ConsultaPafPorTCR();
  } else if (codigo == QStringLiteral("G.1")) {
    // The report option is set before the form opens, so CodigoOpcaoMenu and DescricaoOpcaoMenu
    // hold G.1's caption while it runs.
    DefineOpcaoDeRelatorio(codigo);
    Abertura g1 = cadastro;
    g1.aguarde = QStringLiteral("Aguarde carga do formulário...");
    AbreFormulario(QStringLiteral("TfCadastroAutorizacaoDeUsoECF"), g1);
  } else if (codigo == QStringLiteral("G.2.1") || codigo == QStringLiteral("G.2.2")) {
    DefineOpcaoDeRelatorio(codigo);
    ConsultaAutorizacoesDeUso();
  } else if (codigo == QStringLiteral("G.4")) {
    ExportacaoVURN();
  } else if (codigo == QStringLiteral("G.5")) {
    ExportacaoTOVRA();
  } else if (codigo == QStringLiteral("G.6.1")) {
    UsuariosPafPorPeriodo();
  } else if (codigo == QStringLiteral("G.6.2")) {
    ConsultaUsuariosDeUmaDesenvolvedoraPAF(UsuarioLogado.TCRDesenvolvedoraPAF.str());
  } else if (codigo == QStringLiteral("G.6.3")) {
    DesenvolvedorasDeUmaLista();
  } else if (codigo == QStringLiteral("H.1")) {
    Abertura h1 = daAplicacao;
    h1.aguarde = QStringLiteral("Aguarde...");
    AbreFormulario(QStringLiteral("TfAtestadosConcluidos"), h1);
  } else if (codigo == QStringLiteral("H.2")) {
    AbreFormulario(QStringLiteral("TfSubstituicaoMFD"), exibe);
  } else if (codigo == QStringLiteral("H.3.1")) {
    ConsultaAlteracoesPorIE();
  } else if (codigo == QStringLiteral("H.3.2")) {
    AbreFormulario(QStringLiteral("TfAlteracoesPAFUAP"), exibe);
  } else if (codigo == QStringLiteral("H.4.1")) {
    AbreFormulario(QStringLiteral("TfConsultaArquivosMF"), Abertura{});
  } else if (codigo == QStringLiteral("H.4.2")) {
    ConsultaArquivosMF(false);
  } else if (codigo == QStringLiteral("H.4.3")) {
    ConsultaArquivosMF(true);
  } else if (codigo == QStringLiteral("H.5.1")) {
    EcfPorPeriodo();
  } else if (codigo == QStringLiteral("H.5.2")) {
    EcfPorSerie();
  } else if (codigo == QStringLiteral("H.5.3")) {
    EcfPorDataDeEnvio(true);
  } else if (codigo == QStringLiteral("H.5.4")) {
    EcfPorDataDeEnvio(false);
  } else if (codigo == QStringLiteral("H.6")) {
    // Without a main window, H.6 does nothing.
    if (fPrincipal)
      fPrincipal->InicializacoesPendentes(this);
  } else if (codigo == QStringLiteral("I.1")) {
    // Showing the tabs fires the event filter, which brings in the help button and refreshes the
    // current page.
    PageControl1->show();
  } else if (codigo == QStringLiteral("I.2")) {
    AbreFormulario(QStringLiteral("TfOcorrencias"), daAplicacao);
  } else if (codigo == QStringLiteral("I.4")) {
    AbreFormulario(QStringLiteral("TfRelatorios"), daAplicacao);
  } else if (codigo == QStringLiteral("I.6")) {
    AtualizaFlagAutorizado();
  } else if (codigo == QStringLiteral("I.7")) {
    AtualizaPafUapDasComunicacoes();
  } else if (codigo == QStringLiteral("I.9")) {
    AbreFormulario(QStringLiteral("TfCadastroTabelaCNEE"), Abertura{});
  } else if (codigo == QStringLiteral("I.10")) {
    AbreFormulario(QStringLiteral("TfTesteConsultas"), daAplicacao);
  }
}
