// The console's maintenance tabs (I.1): the monitor row's operation mode,
// message to users and active version, the requirement-version register,
// the compression test, their help texts and the tab area's own drawing.
#include "admin/uGerente.h"
#include "admin/uGerenteInterno.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uHelp.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DrawnTabBar.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QTextOption>
#include <QVBoxLayout>

using namespace ItensDoGerente;

namespace {

// Shown when Executa fails on the mode or version page. The message page sends its failures to the
// application's exception handler instead.
const QString kFalhaNaAtualizacao = QStringLiteral("Ocorreu um erro na atualização. Tente novamente mais tarde!");
const QString kSemAjuda = QStringLiteral("Ajuda não disponível para este tópico!");
// INI section and key under which done() stores the current tab index and PreparaGuias reads it
// back on the next opening.
const QString kSecao = QStringLiteral("GERENTE");
const QString kChaveGuia = QStringLiteral("Pos_Guia");
// Account name given to ContaDesignada together with the logged user's access identifier to decide
// whether the compression tab is visible.
const QString kContaCompressao = QStringLiteral("teste_compressao");
// These indices follow the order of the NovaGuia calls in MontaGuias: 0 mode, 1 message, 2
// version, 3 to 6 the correction pages, 7 the requirement-version register, 8 compression, 9
// dismissed users. Reordering the calls breaks them.
constexpr int kGuiaMensagem = 1;
constexpr int kGuiaVersao = 2;
constexpr int kGuiaCompressao = 8;

// Appends the page at the end of the area, so the order of the calls fixes each page's index.
QWidget *NovaGuia(QTabWidget *area, const char *nome, const QString &legenda) {
  auto *w = new QWidget(area);
  w->setObjectName(QString::fromLatin1(nome));
  area->addTab(w, legenda);
  return w;
}

QPushButton *NovoBotao(QWidget *pai, const char *nome, const QString &texto) {
  auto *b = new QPushButton(texto, pai);
  b->setObjectName(QString::fromLatin1(nome));
  // In a dialog a push button is auto-default unless told otherwise, and Enter pressed in an edit
  // could then trigger it; these buttons act only when clicked.
  b->setAutoDefault(false);
  return b;
}

// Writes the monitor row. Its one row missing, the UPDATE changes nothing:
// that is a failure as much as a refusal of the server, never a success.
void Executa(const QString &sql) {
  // The shared generic dataset is reused for every write on these pages, so its command text is
  // replaced on each call.
  ClientDataSet *ds = dm->cdsGenerico;
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  ScopedConnection conexao(dm->spc());
  // A result below 1 means no row of the monitor table was touched, and it is reported as an error
  // like any other.
  if (ds->Execute() < 1)
    throw ERotinaErro(QStringLiteral("Nenhuma linha atualizada na tabela VAZORO.TBVOK_MONITOR"));
}

// Gives an empty string when the data module, the monitor dataset or its row is missing. Callers
// read empty as unknown: no mode selected, the box unchecked and the memo cleared.
QString Monitor(const char *campo) {
  ClientDataSet *m = dm ? dm->cdsMonitor : nullptr;
  if (!m || !m->Active() || m->IsEmpty())
    return QString();
  return m->FieldByName(QString::fromLatin1(campo))->AsString();
}

// Also true for an empty string or for dots alone such as "...". The four-part check in
// ProblemaDaVersao rejects those.
bool SoDigitosEPontos(const QString &t) {
  for (const QChar c : t)
    if (c != u'.' && (c < u'0' || c > u'9'))
      return false;
  return true;
}

QString Algarismos(const QString &t) {
  QString r;
  for (const QChar c : t)
    if (c >= u'0' && c <= u'9')
      r += c;
  return r;
}

} // namespace

// --- rules ------------------------------------------------------------------------------

QString DestinoDaCompressao(const QString &origem) {
  // Examples: "mf.bin" gives "mf.zib", "mf" gives "mf.zib", "mf.zib" gives "mf.zib.zib", ".bin"
  // (no base name) gives ".bin.zib", and "a.tar.gz" gives "a.tar.zib", since only the last suffix
  // is replaced.
  const QFileInfo info(origem);
  const QString extensao = info.suffix();
  if (extensao.isEmpty() || info.completeBaseName().isEmpty() ||
      extensao.compare(QStringLiteral("zib"), Qt::CaseInsensitive) == 0)
    return origem + QStringLiteral(".zib");
  // Only the suffix's letters are cut, so the dot before them stays and "zib" follows it.
  return origem.left(origem.length() - extensao.length()) + QStringLiteral("zib");
}

QString ProblemaDaVersao(const QString &proposta, const QString &emUso, bool *diferente) {
  // The digits of both versions read as numbers: leading zeros do not count.
  const auto numero = [](const QString &t) {
    QString d = Algarismos(t);
    while (d.startsWith(u'0'))
      d.remove(0, 1);
    return d;
  };
  *diferente = numero(proposta) != numero(emUso);
  if (!SoDigitosEPontos(proposta))
    return QStringLiteral("Parâmetro de versão (") + proposta + QStringLiteral(") deve conter somente dígitos no formato: x.x.x.x!");
  const QStringList partes = proposta.split(u'.');
  bool formato = partes.size() == 4;
  for (const QString &p : partes)
    formato = formato && p.length() == 1;
  if (!formato)
    return QStringLiteral("Versão ") + proposta + QStringLiteral(" não atende ao formato esperado!");
  return QString();
}

// Help exists only for pages 0 to 4. Any other index gives an empty string, and btAjudaClick then
// shows kSemAjuda.
QString AjudaDaGuia(int pagina) {
  switch (pagina) {
  case 0:
    return QStringLiteral(
        "Este recurso visa permitir o bloqueio temporário de acesso ao banco de dados, no sentido de possibilitar "
        "eventuais manutenções, tanto do banco quanto do aplicativo. Para tanto, selecione convenientemente a opção "
        "abaixo e clique em \n\n<Aplicar alterações>. Isto fará com que o usuário, receba uma mensagem informando "
        "sobre essa suspensão temporária, devendo aguardar a liberação. ");
  case 1:
    return QStringLiteral(
        "Use este recurso para enviar uma mensagem aos usuários do aplicativo. \n\nAntes de salvar o texto da "
        "mensagem, marque convenientemente a caixa <Liberar mensagem para os usuários>, de modo a  permitir ou não "
        "sua exibição. \n\nUse o espaço abaixo para digitar a mensagem.");
  case 2:
    return QStringLiteral(
        "Esta opção permite que os aplicativos dos usuários baixem da internet, automaticamente, o programa de "
        "instalação da nova versão do sistema.\n\nO novo programa de instalação da versão informada já deve estar "
        "disponível na área de download de programas ECF.\n\nAtualmente o arquivo de instalação é encaminhado ao "
        "servidor da VURN encarregado dessa disponibilização; certifique-se disso antes de executar esta opção.");
  case 3:
    return QStringLiteral(
        "Recurso destinado a resolver eventual erro do usuário ao inserir indevidamente um número de série diferente "
        "do indicado no equipamento a ser inicializado.\n\nEsta ação deverá ser precedida de pedido formal por parte "
        "da\nempresa interventora, no qual apresenta suas justificativas bem como declara\nque ainda não foram "
        "formalizados os documentos referente ao <Atestado> e \nrespectiva <Autorização de Uso do ECF> o que será "
        "feito após esta correção.");
  case 4:
    return QStringLiteral(
        "Recurso destinado a permitir alterar o status de cadastramento com o objetivo \nrestabelecer a viabilidade "
        "do recadastro para o técnico interventor.\n\nOs dados completos do ECF objeto da pesquisa, baseada no ano e "
        "nr. do processamento são exibidos na caixa ao lado para fins de conferência e certificação do "
        "registroobjeto da alteração proposta.\n\nObserve que os botões <Pesquisar> e <Confirmar> "
        "habilitam/desabilitam convenientemente conforme mudam-se os valores de Ano e Número de Processamento");
  default:
    return QString();
  }
}

// --- the tab area ------------------------------------------------------------------------

void TfGerente::MontaGuias() {
  // The console draws its tabs: the caption 5 pixels right of the tab's corner.
  PageControl1 = new DrawnTabWidget(DrawnTabBar::Caption::Left, this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  tsModoOperacao = NovaGuia(PageControl1, "tsModoOperacao", QStringLiteral("   &Banco de Dados  "));
  tsMensagem = NovaGuia(PageControl1, "tsMensagem", QStringLiteral("&Mensagem aos usuários"));
  tsVersao = NovaGuia(PageControl1, "tsVersao", QStringLiteral("&Versão"));
  tsErroNumeroSerie = NovaGuia(PageControl1, "tsErroNumeroSerie", QStringLiteral("Erro de Série"));
  tsFlagRecadastramento = NovaGuia(PageControl1, "tsFlagRecadastramento", QStringLiteral("Recadastramento"));
  tsFL_Autorizado = NovaGuia(PageControl1, "tsFL_Autorizado", QStringLiteral("Flag - ECF Autorizado"));
  tsDesenvolvedoresPAF = NovaGuia(PageControl1, "tsDesenvolvedoresPAF", QStringLiteral("Desenvolvedores PAF"));
  tsManutencaoERPAF = NovaGuia(PageControl1, "tsManutencaoERPAF", QStringLiteral("Manutenção ER-PAF"));
  TabSheet1 = NovaGuia(PageControl1, "TabSheet1", QStringLiteral("Testes compressão arquivos MF"));
  tsUsuariosDesligados = NovaGuia(PageControl1, "tsUsuariosDesligados", QStringLiteral("Baixar Usuários Desligados-QAL"));

  // 0: operation mode.
  {
    auto *l = new QVBoxLayout(tsModoOperacao);
    // The item index is what gets stored as CD_MODO_OPERACAO (0 Bloqueado, 1 Desbloqueado) and
    // what PreparaGuias selects from it, so the order of the items is part of the stored meaning.
    RadioGroup1 = new TRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("   Status banco de dados:    "),
                                  {QStringLiteral("Bloqueado"), QStringLiteral("Desbloqueado")}, tsModoOperacao);
    RadioGroup1->setMaximumWidth(320);
    l->addWidget(RadioGroup1);
    btConfirmar2 = NovoBotao(tsModoOperacao, "btConfirmar2", QStringLiteral("Aplicar"));
    l->addWidget(btConfirmar2, 0, Qt::AlignLeft);
    l->addStretch(1);
  }
  // 1: message to users.
  {
    auto *l = new QVBoxLayout(tsMensagem);
    auto *linha = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Liberar mensagem para os usuarios"), tsMensagem);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    linha->addWidget(CheckBox1);
    btConfirmar1 = NovoBotao(tsMensagem, "btConfirmar1", QStringLiteral("Aplicar"));
    linha->addWidget(btConfirmar1);
    linha->addStretch(1);
    l->addLayout(linha);
    MemoMensagem = new QTextEdit(tsMensagem);
    MemoMensagem->setObjectName(QStringLiteral("MemoMensagem"));
    // Plain text only, because toPlainText is what gets stored in OBS_USUARIO.
    MemoMensagem->setAcceptRichText(false);
    QTextOption centro = MemoMensagem->document()->defaultTextOption();
    centro.setAlignment(Qt::AlignHCenter);
    MemoMensagem->document()->setDefaultTextOption(centro);
    l->addWidget(MemoMensagem, 1);
  }
  // 2: active version.
  {
    auto *l = new QVBoxLayout(tsVersao);
    labVersaoBanco = new QLabel(tsVersao);
    labVersaoBanco->setObjectName(QStringLiteral("labVersaoBanco"));
    QFont f = labVersaoBanco->font();
    f.setBold(true);
    labVersaoBanco->setFont(f);
    l->addWidget(labVersaoBanco);
    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(0, 20, 0, 0);
    labVersaoProposta = new TLabeledEdit(QStringLiteral("labVersaoProposta"), QStringLiteral("Parâmetro proposto:"), tsVersao);
    labVersaoProposta->setFixedWidth(160);
    QPalette amarelo = labVersaoProposta->palette();
    amarelo.setColor(QPalette::Base, Qt::yellow);
    amarelo.setColor(QPalette::Text, Qt::black);
    labVersaoProposta->setPalette(amarelo);
    linha->addWidget(labVersaoProposta);
    btEnviarVersao = NovoBotao(tsVersao, "btEnviarVersao", QStringLiteral("&Aplicar"));
    linha->addWidget(btEnviarVersao);
    linha->addStretch(1);
    l->addLayout(linha);
    l->addStretch(1);
  }
  // 7: the requirement-version register.
  {
    auto *l = new QVBoxLayout(tsManutencaoERPAF);
    Button2 = NovoBotao(tsManutencaoERPAF, "Button2", QStringLiteral("Carregar Formulário"));
    l->addWidget(Button2, 0, Qt::AlignLeft);
    l->addStretch(1);
  }
  // 8: compression test.
  {
    auto *l = new QVBoxLayout(TabSheet1);
    GroupBoxCompressao = new QGroupBox(QStringLiteral("Teste compressão - MF"), TabSheet1);
    GroupBoxCompressao->setObjectName(QStringLiteral("GroupBoxCompressao"));
    auto *g = new QVBoxLayout(GroupBoxCompressao);
    BitBtn2 = NovoBotao(GroupBoxCompressao, "BitBtn2", QStringLiteral("Localizar arquivo para compressão"));
    g->addWidget(BitBtn2);
    l->addWidget(GroupBoxCompressao, 0, Qt::AlignLeft);
    l->addStretch(1);
  }

  // Pages 3 to 6 and 9 get no content in this function.
  MontaGuiasDeCorrecao();

  // Connected only after every page is added. The first addTab already emits currentChanged, and
  // PageControl1Change would otherwise touch widgets not yet created.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(btConfirmar2, &QPushButton::clicked, this, [this] { btConfirmar2Click(); });
  connect(btConfirmar1, &QPushButton::clicked, this, [this] { btConfirmar1Click(); });
  connect(btEnviarVersao, &QPushButton::clicked, this, [this] { btEnviarVersaoClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  // btAjuda is not created here and must already exist when this runs.
  connect(btAjuda, &QToolButton::clicked, this, [this] { btAjudaClick(); });
}

void TfGerente::PageControl1Change() {
  // Pages 1 and 2 show the monitor row as the login read it.
  if (PageControl1->isHidden())
    return;
  if (PageControl1->currentIndex() == kGuiaMensagem) {
    // Only "S" checks the box; any other value, including an empty one, leaves it unchecked.
    CheckBox1->setChecked(Monitor("FL_ENVIAR_OBS") == QStringLiteral("S"));
    MemoMensagem->setPlainText(Monitor("OBS_USUARIO"));
  } else if (PageControl1->currentIndex() == kGuiaVersao) {
    labVersaoBanco->setText(QStringLiteral("Versão ativa: ") + VersaoAtiva);
    // The proposal field is reset to the executable's version each time page 2 is shown, dropping
    // whatever was typed there.
    labVersaoProposta->setText(VersaoDoExecutavel());
  }
}

void TfGerente::btAjudaClick() {
  const QString texto = AjudaDaGuia(PageControl1->currentIndex());
  if (texto.isEmpty()) {
    Dialogs::instance().ShowMessage(kSemAjuda);
    return;
  }
  // The help form is looked up by name. When no form answers to it, the generic unavailability
  // notice is shown.
  auto *ajuda = qobject_cast<TfHelp *>(FormulariosDoMenu::InstanciaDe(QStringLiteral("TfHelp")));
  if (!ajuda) {
    Indisponivel();
    return;
  }
  ajuda->Memo1->setPlainText(texto);
  ajuda->exec();
}

void TfGerente::done(int r) {
  if (ConfigIni) {
    try {
      // Saved before QDialog::done, so the index is kept however the dialog is closed.
      ConfigIni->WriteInteger(kSecao, kChaveGuia, PageControl1->currentIndex());
    } catch (const IniFileError &) {
      // The tab to open next time is a convenience: the console closes anyway.
      logDropped("guia do console");
    }
  }
  QDialog::done(r);
}

// Read when the console is shown; the menu hides the tab area meanwhile.
void TfGerente::PreparaGuias() {
  // Defaults to page 1, the message page, when there is no INI file or no saved key.
  const int guia = ConfigIni ? ConfigIni->ReadInteger(kSecao, kChaveGuia, 1) : 1;
  // An index outside the tabs, such as -1 or 12 with ten tabs, falls back to page 1.
  PageControl1->setCurrentIndex(guia >= 0 && guia < PageControl1->count() ? guia : 1);
  const QString modo = Monitor("CD_MODO_OPERACAO");
  // Empty selects nothing (-1). A non-numeric value reads as 0, which is Bloqueado.
  RadioGroup1->setItemIndex(modo.isEmpty() ? -1 : modo.toInt());
  Memo2->clear();
  Memo3->clear();
}

void TfGerente::MostraGuiaDeCompressao() {
  // Hiding the tab keeps it in the area, so kGuiaCompressao stays 8 for every user.
  PageControl1->setTabVisible(kGuiaCompressao,
                              ContaDesignada(kContaCompressao, UsuarioLogado.IdentificadorAcesso.str()));
}

// --- page 0: operation mode ------------------------------------------------------------------

void TfGerente::btConfirmar2Click() {
  dm->spc()->Close();
  const int modo = RadioGroup1->ItemIndex();
  // -1 means the operator picked no option.
  if (modo < 0) {
    Dialogs::instance().ShowMessage(QStringLiteral("Parâmetro não selecionado!"));
    return;
  }
  const QString escolha = RadioGroup1->ItemText(modo);
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Esta opção objetiva atualizar o modo operacional para (") + escolha + u')' +
              QStringLiteral("\n\nConfirma atualização desse parâmetro no banco de dados?"),
          QStringLiteral("Atualização de parâmetro"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, QStringLiteral("Atualizando modo operacional. Aguarde..."));
  try {
    // The item index itself is written: 0 for Bloqueado, 1 for Desbloqueado.
    Executa(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET CD_MODO_OPERACAO=") + SqlNumero(qint64(modo)));
  } catch (const std::exception &) {
    // On failure the success message is not shown; the cause goes to the log and the operator sees
    // only the generic message.
    logDropped("modo operacional");
    Dialogs::instance().ShowMessage(kFalhaNaAtualizacao);
    return;
  }
  Dialogs::instance().ShowMessage(QStringLiteral("Parâmetro ") + escolha + QStringLiteral(", atualizado com sucesso!"));
}

// --- page 1: message to users ----------------------------------------------------------------

void TfGerente::btConfirmar1Click() {
  // Every failure here, including the no-row case of Executa, goes to the application's exception
  // handler.
  try {
    const FimDoItem fim{stMensagens};
    if (Dialogs::instance().MessageBox(QStringLiteral("Esta opção objetiva atualizar a mensagem destinada aos "
                                                      "usuários\n\nConfirma atualização dessa informação no banco de "
                                                      "dados?"),
                                       QStringLiteral("Atualização de mensagem"), mbYes | mbNo, MsgIcon::Question,
                                       mbNo, this) != mrYes)
      return;
    // The same "S" that PageControl1Change tests when the page is shown again.
    const QString flag = CheckBox1->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    MostraMensagem(stMensagens, QStringLiteral("Enviando parâmetro de mensagem ao banco de dados"));
    // The message is stored whole: its apostrophes are quoted, not cut.
    Executa(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET OBS_USUARIO=") + QuotedStr(MemoMensagem->toPlainText()) +
            QStringLiteral(", FL_ENVIAR_OBS=") + QuotedStr(flag));
    Dialogs::instance().ShowMessage(QStringLiteral("Mensagem atualizada com sucesso!"));
  } catch (...) {
    handleApplicationException(std::current_exception());
  }
}

// --- page 2: active version ---------------------------------------------------------------

void TfGerente::btEnviarVersaoClick() {
  const FimDoItem fim{stMensagens};
  const QString proposta = labVersaoProposta->text();
  const QString emUso = VersaoDoExecutavel();
  bool diferente = false;
  const QString problema = ProblemaDaVersao(proposta, emUso, &diferente);
  // A problem of the characters alone is told at once; otherwise the
  // difference is asked about before the problem is shown.
  if (diferente && Dialogs::instance().MessageBox(
                       QStringLiteral("Parâmetro de versão (") + proposta + QStringLiteral(") diferente da versão em uso (") +
                           emUso + u')' + QStringLiteral("\n\nConfirma atualização dessa informação no banco de dados?"),
                       QStringLiteral("Atualização de versäo"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  if (!problema.isEmpty()) {
    Dialogs::instance().ShowMessage(problema);
    return;
  }
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Esta operação deverá ser precedida da disponibilização da instalação!\ndo programa "
                         "correspondente à versão ") +
              proposta + QStringLiteral(" na internet") +
              QStringLiteral("\n\nConfirma atualização desse parâmetro (") + proposta +
              QStringLiteral(") no banco de dados?"),
          QStringLiteral("Atualização de parâmetro"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  MostraMensagem(stMensagens, QStringLiteral("Enviando parâmetro de versão ao banco de dados"));
  try {
    Executa(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET DS_VERSAO=") + QuotedStr(proposta));
  } catch (const std::exception &) {
    logDropped("versão ativa");
    Dialogs::instance().ShowMessage(kFalhaNaAtualizacao);
    return;
  }
  // The label changes only after the update succeeded.
  labVersaoBanco->setText(QStringLiteral("Versão ativa: ") + proposta);
  Dialogs::instance().ShowMessage(QStringLiteral("Parâmetro atualizado com sucesso!"));
}

// --- pages 7 and 8 -------------------------------------------------------------------------

void TfGerente::Button2Click() {
  Abertura a;
  a.fracao = 0.9;
  AbreFormulario(QStringLiteral("TfCadastroVersoes_ER_PAF"), a);
}

void TfGerente::BitBtn2Click() {
  try {
    const QString origem = Dialogs::instance().OpenFileName(QStringLiteral("Localizar arquivo para compressão"),
                                                            PastaAplicativo, QStringLiteral("Todos (*)"));
    // Empty when the operator cancels the file dialog.
    if (origem.isEmpty())
      return;
    // The compressed copy is written beside the chosen file under the name DestinoDaCompressao
    // derives.
    CompactaArquivo(origem, DestinoDaCompressao(origem));
  } catch (...) {
    handleApplicationException(std::current_exception());
  }
}
