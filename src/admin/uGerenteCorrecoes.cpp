// The console's correction pages of I.1: the serial of an initial sealing
// typed wrongly, the re-registration status of an ECF, the authorization flag
// of a manufacturer's ECF, and the PAF developers (programs moved from one
// developer number to another, developers registered twice).
#include "admin/uDetalhamento_ECF.h"
#include "admin/uGerente.h"
#include "admin/uGerenteInterno.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uValidaFormato.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FiltroDaJanelaAtiva.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

using namespace ItensDoGerente;

namespace {

// Page 3's fields in the order of their checks (the focus index of the rules).
enum CampoDaCorrecao { cpAtestado, cpSerieErrada, cpSerieCorreta, cpAno, cpProcessamento };

// Both failure texts are shown after AlteraLinhas returns false, whether the server refused the
// statement or no row changed.
const QString kFalhaFlag = QStringLiteral("Ocorreu uma falha ao tentar fazer a atualização do campo FL_AUTORIZADO!");
const QString kFalhaRecadastramento =
    QStringLiteral("Não foi possível executar a atualização proposta!\nTente novamente, verificando os parâmetros "
                   "informados!");

// Watches events for the page: the application's messages, clicks on fields,
// the Delete key on the read-only grids.
class Observador : public QObject {
 public:
  // Wraps a function as an event filter. What the function returns decides whether the event stops
  // there; false lets it reach the watched object. The parent owns the filter.
  Observador(QObject *pai, std::function<bool(QObject *, QEvent *)> f) : QObject(pai), f_(std::move(f)) {}
  bool eventFilter(QObject *o, QEvent *e) override { return f_(o, e); }

 private:
  std::function<bool(QObject *, QEvent *)> f_;
};

// autoDefault is off, so pressing Enter in an edit does not click the button.
QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto) {
  auto *b = new QPushButton(texto, pai);
  b->setObjectName(QString::fromLatin1(nome));
  b->setAutoDefault(false);
  return b;
}

// An edit whose label sits above it: the layout leaves the label its room.
TLabeledEdit *Campo(QBoxLayout *l, QWidget *pai, const char *nome, const QString &rotulo, int largura, int maximo = 0) {
  // The spacing is added before the edit, so the room for the label sits above it. maximo 0 leaves
  // the edit's length unlimited.
  auto *e = new TLabeledEdit(QString::fromLatin1(nome), rotulo, pai);
  e->setFixedWidth(largura);
  if (maximo > 0)
    e->setMaxLength(maximo);
  l->addSpacing(18);
  l->addWidget(e);
  return e;
}

// Read-only, unwrapped and in a fixed-pitch font, so the aligned lines of a record as text keep
// their columns.
QPlainTextEdit *MemoFixo(QWidget *pai, const char *nome) {
  auto *m = new QPlainTextEdit(pai);
  m->setObjectName(QString::fromLatin1(nome));
  m->setReadOnly(true);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  m->setFont(f);
  return m;
}

// The memo shows the record as text with its own line breaks.
void MostraRegistro(QPlainTextEdit *memo, ClientDataSet *ds) {
  // Line breaks are reduced to "\n" before the text is set.
  QString texto = RegistroComoTexto(ds);
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  memo->setPlainText(texto);
  memo->moveCursor(QTextCursor::Start); // read from its first line
}

// A statement whose success is a changed row: one that changes nothing failed
// as much as one the server refused.
bool AlteraLinhas(const QString &sql) {
  // Runs on the shared cdsGenerico, cleared first, with a connection held only while Execute runs.
  // An exception is logged and turned into false, so a refused statement and a WHERE that matches
  // nothing look the same to every caller.
  ClientDataSet *ds = dm->cdsGenerico;
  try {
    LimpaClientDataSet(ds);
    ds->CommandText = sql;
    ScopedConnection conexao(dm->spc());
    return ds->Execute() > 0;
  } catch (const std::exception &) {
    logDropped("correção do console");
    return false;
  }
}

// FieldByName is used, so the field must be in the dataset.
QString Texto(ClientDataSet *ds, const char *campo) {
  return ds->FieldByName(QString::fromLatin1(campo))->AsString();
}

// The enabled state follows a rule only when it changes.
void Habilita(QWidget *w, bool sim) {
  if (w->isEnabled() != sim)
    w->setEnabled(sim);
}

// The button comes back however the action ends.
struct Desabilitado {
  // The destructor enables the widget in every case, even if it was disabled before the action.
  explicit Desabilitado(QWidget *w) : w_(w) { w_->setEnabled(false); }
  ~Desabilitado() { w_->setEnabled(true); }
  QWidget *w_;
};

} // namespace

// --- rules ------------------------------------------------------------------------------

QString ProblemaDaCorrecaoDeSerie(const QString &atestado, const QString &serieErrada, const QString &serieCorreta,
                                  const QString &ano, const QString &processamento, int *campo) {
  // Checks run in a fixed order, and only the first failure is returned. *campo is written only on
  // failure, so campo must not be null, and the caller's value is left alone on success. For
  // example, serieErrada "AB1 " and serieCorreta "AB1" are equal once trimmed and fail on
  // cpSerieCorreta. The year has no empty check here; HabilitaCorrecaoDeSerie keeps the search
  // button off until all five fields hold text.
  const auto falha = [campo](int c, const char *texto) {
    *campo = c;
    return QString::fromUtf8(texto);
  };
  // Numbers reach the statements unquoted: digits 0-9 only.
  if (atestado.trimmed().isEmpty())
    return falha(cpAtestado, "Número do Atestado não informado!");
  if (!SoDigitos(atestado.trimmed()))
    return falha(cpAtestado, "Número do Atestado deve conter somente dígitos!");
  if (serieErrada.trimmed().isEmpty())
    return falha(cpSerieErrada, "Número de Série <Incorreto> não informado!");
  if (serieCorreta.trimmed().isEmpty())
    return falha(cpSerieCorreta, "Número de Série <Correto> não informado!");
  if (serieErrada.trimmed() == serieCorreta.trimmed())
    return falha(cpSerieCorreta, "Números de Séries - Incorreto e Correto - são iguais!");
  if (!SoDigitos(ano.trimmed()))
    return falha(cpAno, "Número de Autorização deve conter somente dígitos!");
  if (processamento.trimmed().isEmpty())
    return falha(cpProcessamento, "Número do processamento ECF não informado!");
  if (!SoDigitos(processamento.trimmed()))
    return falha(cpProcessamento, "Número de Processamento deve conter somente dígitos!");
  return QString();
}

// The serial is trimmed and must be 6 to 20 characters long; "ABC12" (5) gets the minimum message.
// The edit itself caps it at 20. An escolha below zero means no option in the radio group was
// picked.
QString ProblemaDoFlagAutorizado(const QString &ecf, const QString &cnpj, int escolha) {
  const QString serie = ecf.trimmed();
  if (serie.isEmpty())
    return QStringLiteral("ECF não informado!");
  if (serie.length() > 20)
    return QStringLiteral("Tamanho do nr. do ECF excede o máximo de 20 caracteres!");
  if (serie.length() < 6)
    return QStringLiteral("Tamanho do nr. do ECF menor que o mínimo de 6 caracteres!");
  if (cnpj.trimmed().isEmpty())
    return QStringLiteral("CNPJ do usuário não informado!");
  if (!ValidaCNPJ(cnpj.trimmed()))
    return QStringLiteral("CNPJ inválido!");
  if (escolha < 0)
    return QStringLiteral("Nova situação não informada!");
  return QString();
}

// The callers pass trimmed text. Lengths are checked before digits, so "12345a" (6 characters)
// gets the digits message and "1234" gets the length one. Equal numbers are refused last.
QString ProblemaDaIncorporacao(const QString &antigo, const QString &novo) {
  if (antigo.isEmpty())
    return QStringLiteral("Número TCR do desenvolvedor não informado!");
  if (novo.isEmpty())
    return QStringLiteral("Novo número do TCR do desenvolvedor não informado!");
  if (antigo.length() != 6)
    return QStringLiteral("Número TCR do desenvolvedor deve conter 6 dígitos incluído o DV!");
  if (novo.length() != 6)
    return QStringLiteral("Novo número TCR do desenvolvedor deve conter 6 dígitos incluído o DV!");
  if (!ContemSomenteDigitos(antigo))
    return QStringLiteral("Número TCR do desenvolvedor deve conter somente dígitos!");
  if (!ContemSomenteDigitos(novo))
    return QStringLiteral("Novo número TCR do desenvolvedor deve conter somente dígitos!");
  if (antigo == novo)
    return QStringLiteral("Número a substituir é igual ao número proposto para substituição!");
  return QString();
}

// Returns empty for a null, closed or empty dataset. Otherwise it writes one line per field of the
// current record, named by DisplayName, so column titles set earlier show as labels. Nulls become
// blank, and dates get a fixed day/month/year form.
QString DadosDoECFComoTexto(ClientDataSet *ds) {
  if (!ds || !ds->Active() || ds->IsEmpty())
    return QString();
  QStringList linhas;
  for (Field *f : ds->Fields()) {
    // The value as stored (a mask would reshape a serial); dates as read.
    QString valor = f->AsString();
    if (f->IsNull())
      valor.clear();
    else if (f->DataType() == FieldType::Date)
      valor = f->AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    else if (f->DataType() == FieldType::DateTime || f->DataType() == FieldType::Timestamp)
      valor = f->AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    linhas << LinhaDoDetalhe(f->DisplayName(), valor);
  }
  return linhas.join(u'\n');
}

// --- the pages --------------------------------------------------------------------------

void TfGerente::MontaGuiasDeCorrecao() {
  // 3: serial correction of an initial sealing.
  {
    auto *l = new QVBoxLayout(tsErroNumeroSerie);
    auto *topo = new QHBoxLayout;
    auto *vok = new QGroupBox(QStringLiteral("Parâmetros do VOK"), tsErroNumeroSerie);
    vok->setObjectName(QStringLiteral("GroupBoxParametrosVOK"));
    auto *lv = new QVBoxLayout(vok);
    labAtestado = Campo(lv, vok, "labAtestado", QStringLiteral("Informe Nr. do Atestado:"), 120);
    labSerieErrada = Campo(lv, vok, "labSerieErrada", QStringLiteral("Informe Série gravada como Incorreta:"), 240, 20);
    labSerieCorreta = Campo(lv, vok, "labSerieCorreta", QStringLiteral("Informe Série Correta:"), 240, 20);
    lv->addStretch(1);
    topo->addWidget(vok);
    auto *ecf = new QGroupBox(QStringLiteral("Parâmetros do ECF"), tsErroNumeroSerie);
    ecf->setObjectName(QStringLiteral("GroupBoxParametrosECF"));
    ecf->setMinimumWidth(280); // the edits' labels run wider than the edits
    auto *le = new QVBoxLayout(ecf);
    labAnoAutorizacao3 = Campo(le, ecf, "labAnoAutorizacao3", QStringLiteral("Ano do Processamento:"), 120);
    labNumProcessamento = Campo(le, ecf, "labNumProcessamento", QStringLiteral("Número do Processamento"), 120);
    le->addStretch(1);
    topo->addWidget(ecf);
    auto *acoes = new QVBoxLayout;
    btPesquisar7 = Botao(tsErroNumeroSerie, "btPesquisar7", QStringLiteral("Pesquisar"));
    acoes->addWidget(btPesquisar7);
    RadioGroup2 = new TRadioGroup(QStringLiteral("RadioGroup2"), QStringLiteral("Os dados exibidos estão:"),
                                  {QStringLiteral("Corretos"), QStringLiteral("Incorretos")}, tsErroNumeroSerie);
    acoes->addWidget(RadioGroup2);
    btCorrigirInicializacaoSerie =
        Botao(tsErroNumeroSerie, "btCorrigirInicializacaoSerie", QStringLiteral("<Executar a Correção>"));
    acoes->addWidget(btCorrigirInicializacaoSerie);
    acoes->addStretch(1);
    topo->addLayout(acoes);
    topo->addStretch(1);
    l->addLayout(topo);
    auto *dados = new QHBoxLayout;
    const auto grupoDoMemo = [this, dados](const QString &titulo, const char *nome, const char *memo) {
      auto *g = new QGroupBox(titulo, tsErroNumeroSerie);
      g->setObjectName(QString::fromLatin1(nome));
      auto *lg = new QVBoxLayout(g);
      QPlainTextEdit *m = MemoFixo(g, memo);
      lg->addWidget(m);
      dados->addWidget(g, 1);
      return m;
    };
    Memo2 = grupoDoMemo(QStringLiteral("Dados do VOK"), "GroupBoxDadosVOK", "Memo2");
    Memo3 = grupoDoMemo(QStringLiteral("Dados do ECF"), "GroupBoxDadosECF", "Memo3");
    l->addLayout(dados, 1);
    // Page 3's actions start off. HabilitaCorrecaoDeSerie turns the search on once the fields are
    // filled, and a successful search enables the radio group.
    btPesquisar7->setEnabled(false);
    RadioGroup2->setEnabled(false);
    btCorrigirInicializacaoSerie->setEnabled(false);
  }
  // 4: re-registration status.
  {
    auto *l = new QHBoxLayout(tsFlagRecadastramento);
    auto *esquerda = new QVBoxLayout;
    mkAnoAutorizacao2 = Campo(esquerda, tsFlagRecadastramento, "mkAnoAutorizacao2", QStringLiteral("Ano autorização"), 80, 4);
    mkNrProcessamento = Campo(esquerda, tsFlagRecadastramento, "mkNrProcessamento", QStringLiteral("Nr.processamento"), 100, 7);
    esquerda->addSpacing(6);
    btPesquisar = Botao(tsFlagRecadastramento, "btPesquisar", QStringLiteral("Pesquisar"));
    esquerda->addWidget(btPesquisar, 0, Qt::AlignLeft);
    esquerda->addSpacing(12);
    auto *rotulo = new QLabel(QStringLiteral("Alterar status recadastramento para:"), tsFlagRecadastramento);
    esquerda->addWidget(rotulo);
    ComboStatus = new QComboBox(tsFlagRecadastramento);
    ComboStatus->setObjectName(QStringLiteral("ComboStatus"));
    ComboStatus->addItems({QStringLiteral("NÃO RECADASTRADO"), QStringLiteral("PENDENTE"),
                           QStringLiteral("RECADASTRADO"), QStringLiteral("NÃO EXIGIDO"),
                           QStringLiteral("DISPENSADO")});
    // Starts with no selection, so the first pick is a real change that fires activated and
    // enables confirmation.
    ComboStatus->setCurrentIndex(-1);
    rotulo->setBuddy(ComboStatus);
    esquerda->addWidget(ComboStatus);
    btConfirmar = Botao(tsFlagRecadastramento, "btConfirmar", QStringLiteral("&Confirmar alteração "));
    esquerda->addWidget(btConfirmar, 0, Qt::AlignLeft);
    esquerda->addStretch(1);
    l->addLayout(esquerda);
    auto *direita = new QVBoxLayout;
    auto *titulo = new QLabel(QStringLiteral("Dados do ECF:"), tsFlagRecadastramento);
    direita->addWidget(titulo);
    MemoDadosECF = MemoFixo(tsFlagRecadastramento, "MemoDadosECF");
    titulo->setBuddy(MemoDadosECF);
    direita->addWidget(MemoDadosECF, 1);
    l->addLayout(direita, 1);
    // Page 4 starts inert. mkAlterado enables the search once both fields hold text.
    btPesquisar->setEnabled(false);
    ComboStatus->setEnabled(false);
    btConfirmar->setEnabled(false);
  }
  // 5: authorization flag of a manufacturer's ECF.
  {
    auto *l = new QVBoxLayout(tsFL_Autorizado);
    labAutorizado = Campo(l, tsFL_Autorizado, "labAutorizado", QStringLiteral("Informe Nr. do ECF"), 240, 20);
    labCNPJ_usuario = Campo(l, tsFL_Autorizado, "labCNPJ_usuario", QStringLiteral("Informe CNPJ do usuário"), 240, 14);
    l->addSpacing(6);
    rgNovaSituacao = new TRadioGroup(
        QStringLiteral("rgNovaSituacao"), QStringLiteral("Nova Situação:"),
        {QStringLiteral("S = Autorizado"), QStringLiteral("C = Cancelado"), QStringLiteral("N = Disponível")},
        tsFL_Autorizado);
    rgNovaSituacao->setFixedWidth(240);
    l->addWidget(rgNovaSituacao);
    btProsseguir = Botao(tsFL_Autorizado, "btProsseguir", QStringLiteral("Prosseguir"));
    l->addWidget(btProsseguir, 0, Qt::AlignLeft);
    l->addStretch(1);
  }
  // 6: PAF developers.
  {
    auto *l = new QVBoxLayout(tsDesenvolvedoresPAF);
    auto *banner = new QLabel(QStringLiteral("Módulo destinado a incorporação de empresas desenvolvedoras de PAF e "
                                             "remoção de registros duplicados"),
                              tsDesenvolvedoresPAF);
    banner->setObjectName(QStringLiteral("labModuloDesenvolvedores"));
    banner->setWordWrap(true);
    QFont negrito = banner->font();
    negrito.setBold(true);
    banner->setFont(negrito);
    l->addWidget(banner);
    PageControlPAF = new QTabWidget(tsDesenvolvedoresPAF);
    PageControlPAF->setObjectName(QStringLiteral("PageControlPAF"));
    l->addWidget(PageControlPAF, 1);

    auto *incorporacoes = new QWidget(PageControlPAF);
    incorporacoes->setObjectName(QStringLiteral("tsIncorporacoes"));
    PageControlPAF->addTab(incorporacoes, QStringLiteral("Incorporações"));
    auto *li = new QHBoxLayout(incorporacoes);
    auto *campos = new QVBoxLayout;
    edNrTCR = Campo(campos, incorporacoes, "edNrTCR", QStringLiteral("Número TCR:"), 100, 6);
    edAlterarPara = Campo(campos, incorporacoes, "edAlterarPara", QStringLiteral("Alterar para:"), 100, 6);
    campos->addSpacing(6);
    btConfirmarIncorporacaoDesenvolvedor = Botao(incorporacoes, "btConfirmarIncorporacaoDesenvolvedor", QStringLiteral("OK"));
    campos->addWidget(btConfirmarIncorporacaoDesenvolvedor, 0, Qt::AlignLeft);
    campos->addStretch(1);
    li->addLayout(campos);
    DBGrid4 = CriaGradeDeSelecao(incorporacoes, QStringLiteral("DBGrid4"));
    li->addWidget(DBGrid4, 1);
    // The quantities dataset asks the remote server through the dspConsulta provider. With no data
    // module, it is created without a server.
    cdsQuantidadesPAF = new ClientDataSet(this, QStringLiteral("cdsQuantidadesPAF"));
    cdsQuantidadesPAF->setRemoteServer(dm ? dm->spc() : nullptr);
    cdsQuantidadesPAF->ProviderName = QStringLiteral("dspConsulta");
    dsQuantidadesPAF = new DataSetModel(cdsQuantidadesPAF, this);
    dsQuantidadesPAF->setReadOnly(true);
    dsQuantidadesPAF->attachView(DBGrid4);

    auto *duplicacoes = new QWidget(PageControlPAF);
    duplicacoes->setObjectName(QStringLiteral("tsDuplicacoes"));
    PageControlPAF->addTab(duplicacoes, QStringLiteral("Duplicações"));
    auto *ld = new QVBoxLayout(duplicacoes);
    BitBtn1 = Botao(duplicacoes, "BitBtn1", QStringLiteral("Pesquisar duplicações"));
    ld->addWidget(BitBtn1, 0, Qt::AlignLeft);
    DBGrid2 = CriaGradeDeSelecao(duplicacoes, QStringLiteral("DBGrid2"));
    DBGrid2->setToolTip(QStringLiteral("Duplo clique sobre a linha para ver detalhes"));
    ld->addWidget(DBGrid2, 1);
    DBGrid3 = CriaGradeDeSelecao(duplicacoes, QStringLiteral("DBGrid3"));
    DBGrid3->setToolTip(QStringLiteral("Botão direito para excluir o item selecionado"));
    ld->addWidget(DBGrid3, 1);
    // The grids show their scratch datasets once a search filled them.
    dsDesenvolvedoresPAFduplicados = new DataSetModel(nullptr, this);
    dsDesenvolvedoresPAFduplicados->setReadOnly(true);
    dsDesenvolvedoresPAFduplicados->attachView(DBGrid2);
    dsGradeDetalheDasDuplicacoes = new DataSetModel(nullptr, this);
    dsGradeDetalheDasDuplicacoes->setReadOnly(true);
    dsGradeDetalheDasDuplicacoes->attachView(DBGrid3);
    PopupDetalheDasDuplicacoes = new QMenu(DBGrid3);
    PopupDetalheDasDuplicacoes->setObjectName(QStringLiteral("PopupDetalheDasDuplicacoes"));
    // Offered, and does nothing: a duplicated developer is removed by hand.
    PopupDetalheDasDuplicacoes->addAction(QStringLiteral("Excluir o registro correspondente à linha selecionada"))
        ->setObjectName(QStringLiteral("ExcluirRegistroDuplicado"));
    // The menu opens where the right click happened, mapped from the grid's viewport to screen
    // coordinates.
    DBGrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupDetalheDasDuplicacoes->popup(DBGrid3->viewport()->mapToGlobal(p)); });
    for (QTableView *g : {DBGrid2, DBGrid3, DBGrid4})
      LarguraDasColunasACadaAbertura(g);
  }

  // Page 3's enabling follows every message the application handles while
  // the console is the window in use (the forms and queries it opens over
  // itself, their grids scrolled, go without it).
  observadorDaCorrecao_ = new FiltroDaJanelaAtiva(this, [this](QObject *, QEvent *) { HabilitaCorrecaoDeSerie(); });
  // A click on one of page 3's fields withdraws the declaration on the data.
  auto *cliques = new Observador(this, [this](QObject *, QEvent *e) {
    if (e->type() == QEvent::MouseButtonPress)
      LimpaEscolhaDaCorrecao();
    return false;
  });
  for (QLineEdit *e : {static_cast<QLineEdit *>(labAtestado), static_cast<QLineEdit *>(labSerieErrada),
                       static_cast<QLineEdit *>(labSerieCorreta), static_cast<QLineEdit *>(labAnoAutorizacao3),
                       static_cast<QLineEdit *>(labNumProcessamento)}) {
    e->installEventFilter(cliques);
    // A value changed from the keyboard is no longer the one searched.
    connect(e, &QLineEdit::textEdited, this, [this] { LimpaEscolhaDaCorrecao(); });
  }
  // The same filter serves all three page-6 grids.
  auto *exclusao = new Observador(this, [](QObject *, QEvent *e) { return RecusaExclusao(e); });
  for (QTableView *g : {DBGrid2, DBGrid3, DBGrid4})
    g->installEventFilter(exclusao);

  // Wraps a handler so any exception goes to handleApplicationException instead of escaping the Qt
  // slot. The handler is copied into the wrapper.
  const auto protegido = [](const std::function<void()> &f) {
    return [f] {
      try {
        f();
      } catch (...) {
        handleApplicationException(std::current_exception());
      }
    };
  };
  connect(btPesquisar7, &QPushButton::clicked, this, protegido([this] { btPesquisar7Click(); }));
  // Clearing the group to -1, as LimpaEscolhaDaCorrecao does, also emits this signal. Only a real
  // choice runs the memo check.
  connect(RadioGroup2, &TRadioGroup::itemIndexChanged, this, [this](int i) {
    if (i >= 0)
      RadioGroup2Click();
  });
  connect(btCorrigirInicializacaoSerie, &QPushButton::clicked, this,
          protegido([this] { btCorrigirInicializacaoSerieClick(); }));
  // textChanged also fires for changes from code, so any change to the year or number withdraws
  // the combo and the confirmation.
  connect(mkAnoAutorizacao2, &QLineEdit::textChanged, this, [this] { mkAlterado(); });
  connect(mkNrProcessamento, &QLineEdit::textChanged, this, [this] { mkAlterado(); });
  connect(btPesquisar, &QPushButton::clicked, this, protegido([this] { btPesquisarClick(); }));
  // activated fires only when the user picks an item, not when the index is set from code.
  connect(ComboStatus, &QComboBox::activated, this, [this] { ComboStatusChange(); });
  connect(btConfirmar, &QPushButton::clicked, this, protegido([this] { btConfirmarClick(); }));
  connect(btProsseguir, &QPushButton::clicked, this, protegido([this] { btProsseguirClick(); }));
  connect(btConfirmarIncorporacaoDesenvolvedor, &QPushButton::clicked, this,
          protegido([this] { btConfirmarIncorporacaoDesenvolvedorClick(); }));
  connect(BitBtn1, &QPushButton::clicked, this, protegido([this] { BitBtn1Click(); }));
  connect(DBGrid2, &QTableView::doubleClicked, this, protegido([this] { DBGrid2DblClick(); }));
}

// --- page 3: serial correction ------------------------------------------------------------

void TfGerente::HabilitaCorrecaoDeSerie() {
  // The search needs all five fields to hold text. Correction needs item 0, "Corretos", of the
  // declaration group.
  bool preenchidos = true;
  for (QLineEdit *e : {static_cast<QLineEdit *>(labAtestado), static_cast<QLineEdit *>(labSerieErrada),
                       static_cast<QLineEdit *>(labSerieCorreta), static_cast<QLineEdit *>(labAnoAutorizacao3),
                       static_cast<QLineEdit *>(labNumProcessamento)})
    preenchidos = preenchidos && !e->text().trimmed().isEmpty();
  Habilita(btPesquisar7, preenchidos);
  Habilita(btCorrigirInicializacaoSerie, RadioGroup2->ItemIndex() == 0);
}

void TfGerente::LimpaEscolhaDaCorrecao() {
  // Clearing and disabling the group and then recomputing is what turns the correction button off.
  RadioGroup2->setItemIndex(-1);
  RadioGroup2->setEnabled(false);
  HabilitaCorrecaoDeSerie();
}

bool TfGerente::LeAtestadoDaCorrecao(const QString &numero, QString *ato, QString *serie) {
  // Shares cdsTempo3 with the other reads and closes it before returning. On a miss, *ato and
  // *serie are left as they were, while the memo and ieDoAtestado_ are cleared.
  ClientDataSet *ds = dm->cdsTempo3;
  Abre(ds, QStringLiteral("SELECT A.CD_EMPRESA_IE, A.CD_ECF_ATO, A.CD_ECF_NUMFAB  from VAZORO.TBVOK_INTERVENCOES A "
                          "WHERE A.ID_ATESTADO=") +
               SqlNumero(numero));
  const bool achou = !ds->IsEmpty();
  if (achou) {
    MostraRegistro(Memo2, ds);
    // The certificate's IE is kept for the TBECF update in btCorrigirInicializacaoSerieClick.
    ieDoAtestado_ = Texto(ds, "CD_EMPRESA_IE");
    *ato = Texto(ds, "CD_ECF_ATO");
    *serie = Texto(ds, "CD_ECF_NUMFAB");
  } else {
    Memo2->clear();
    ieDoAtestado_.clear();
  }
  ds->Close();
  return achou;
}

bool TfGerente::LeECFDaCorrecao(const QString &ano, const QString &processamento, QString *serie) {
  ClientDataSet *ds = dm->cdsTempo3;
  // Looks up the ECF by year and processing number, both written as numbers. On a miss, *serie is
  // left untouched and the memo is cleared.
  Abre(ds, QStringLiteral("SELECT * FROM VAZORO.TBECF E WHERE  E.NR_ANO_AUTORIZACAO=") + SqlNumero(ano) +
               QStringLiteral(" and ") + QStringLiteral(" E.NR_PROCESSAMENTO=") + SqlNumero(processamento));
  const bool achou = !ds->IsEmpty();
  if (achou) {
    MostraRegistro(Memo3, ds);
    *serie = Texto(ds, "NR_SERIE_EQUIPAMENTO");
  } else {
    Memo3->clear();
  }
  ds->Close();
  return achou;
}

void TfGerente::btPesquisar7Click() {
  const FimDoItem fim{stMensagens};
  // Every value trimmed once: the checks, the statements and the correction
  // use the same text.
  const QString numero = labAtestado->text().trimmed();
  const QString errada = labSerieErrada->text().trimmed();
  const QString correta = labSerieCorreta->text().trimmed();
  const QString ano = labAnoAutorizacao3->text().trimmed();
  const QString processamento = labNumProcessamento->text().trimmed();
  // The array follows the order of CampoDaCorrecao, so the index the rules return picks the field
  // to focus.
  QLineEdit *const campos[] = {labAtestado, labSerieErrada, labSerieCorreta, labAnoAutorizacao3, labNumProcessamento};
  int campo = 0;
  const QString recusa = ProblemaDaCorrecaoDeSerie(numero, errada, correta, ano, processamento, &campo);
  if (!recusa.isEmpty()) {
    Dialogs::instance().ShowMessage(recusa);
    campos[campo]->setFocus();
    return;
  }
  // The earlier declaration is withdrawn before the search, so a failed search leaves the group
  // disabled.
  LimpaEscolhaDaCorrecao();

  MostraMensagem(stMensagens, QStringLiteral("Localizando Atestado..."));
  QString ato, gravada;
  if (!LeAtestadoDaCorrecao(numero, &ato, &gravada)) {
    Dialogs::instance().ShowMessage(QStringLiteral("<Número do Atestado ") + numero + QStringLiteral("> não encontrado!"));
    labAtestado->setFocus();
    return;
  }
  QString problemas;
  QLineEdit *foco = nullptr;
  // The serial stored in the certificate must match the one typed as wrong. Otherwise a problem is
  // recorded and the search goes on, so every problem can be shown at once.
  if (gravada != errada) {
    problemas += QStringLiteral("<Número da Série incorreta: ") + errada +
                 QStringLiteral("> não corresponde ao registrado no Atestado ") + numero + QStringLiteral(" (") +
                 gravada + QStringLiteral(")!\n");
    foco = labSerieErrada;
  }
  MostraMensagem(stMensagens, QStringLiteral("Localizando Ato de Registro..."));
  ClientDataSet *atos = dm->cdsTempo3;
  Abre(atos, QStringLiteral("SELECT H.CD_ATO_HOMOLOGATORIO, H.CD_FORMATO_NUM_FABRICACAO from "
                            "VAZORO.TBATO_HOMOLOGATORIO H WHERE H.CD_ATO_HOMOLOGATORIO=") +
                 QuotedStr(ato));
  const bool temAto = !atos->IsEmpty();
  const QString formato = temAto ? Texto(atos, "CD_FORMATO_NUM_FABRICACAO") : QString();
  atos->Close();
  if (!temAto) {
    problemas += QStringLiteral("<Ato de Registro ") + ato + QStringLiteral("> não encontrado!\n");
    foco = labAtestado;
  } else {
    // The new serial's format is checked against the act's format only when no earlier problem was
    // found.
    if (problemas.isEmpty()) {
      const QString formatoRuim = ValidaFormato(correta, formato);
      if (!formatoRuim.isEmpty())
        problemas += formatoRuim + u'\n';
    }
    MostraMensagem(stMensagens, QStringLiteral("Localizando dados do ECF..."));
    QString serieDoECF;
    if (!LeECFDaCorrecao(ano, processamento, &serieDoECF)) {
      problemas += QStringLiteral("<Registro do ECF não encontrado para os parâmetros:") + u'\n' +
                   QStringLiteral(" Ano: ") + ano + u'\n' + QStringLiteral(" Processamento: ") + processamento +
                   u'\n';
      foco = labAnoAutorizacao3;
    } else if (serieDoECF != gravada) {
      problemas += QStringLiteral("<Número de série nas tabelas VOK e ECF não correspondem!\n");
    }
  }
  // The focus goes to the last field noted. A wrong serial plus a missing ECF record focuses the
  // year.
  if (!problemas.trimmed().isEmpty()) {
    Dialogs::instance().ShowMessage(problemas);
    if (foco)
      foco->setFocus();
    return;
  }
  // Reached only with no problems. The user must now declare the shown data correct.
  RadioGroup2->setEnabled(true);
}

// If either memo is empty, the declaration is refused and the group is reset. The reset emits -1,
// which the connection ignores.
void TfGerente::RadioGroup2Click() {
  QString falta;
  if (Memo2->toPlainText().isEmpty())
    falta = QStringLiteral("Dados do VOK sem informação!");
  else if (Memo3->toPlainText().isEmpty())
    falta = QStringLiteral("Dados do ECF sem informação!");
  if (falta.isEmpty())
    return;
  Dialogs::instance().ShowMessage(falta);
  RadioGroup2->setItemIndex(-1);
}

void TfGerente::btCorrigirInicializacaoSerieClick() {
  const FimDoItem fim{stMensagens};
  // Retira withdraws the declaration on every exit, so each correction needs a new search-free
  // declaration of "Corretos".
  struct Retira {
    TfGerente *g;
    ~Retira() { g->LimpaEscolhaDaCorrecao(); }
  } retira{this};
  const QString numero = labAtestado->text().trimmed();
  const QString errada = labSerieErrada->text().trimmed();
  const QString correta = labSerieCorreta->text().trimmed();
  const QString ano = labAnoAutorizacao3->text().trimmed();
  const QString processamento = labNumProcessamento->text().trimmed();
  int campo = 0;
  // The search checked them; a value that is not a number never reaches SQL.
  if (!ProblemaDaCorrecaoDeSerie(numero, errada, correta, ano, processamento, &campo).isEmpty())
    return;
  // No is the default button.
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Esta ação deverá ser precedida de pedido formal por parte da empresa\ninterventora, no qual "
                         "apresenta suas justificativas bem\ncomo declara que ainda não foram formalizados os "
                         "documentos referente\nao <Atestado> e respectiva <Autorização de Uso do ECF> o que "
                         "será\nfeito após esta correção.\n\nConfirma este procedimento de correção dos dados nas "
                         "tabelas correspondentes?"),
          QStringLiteral("Correção de erro de inicialização de ECF"), mbYes | mbNo, MsgIcon::Question, mbNo,
          this) != mrYes)
    return;

  QString resultado;
  MostraMensagem(stMensagens, QStringLiteral("Atualizando <Número de Série de ECF> da Tabela de Atestados..."));
  // The WHERE also requires the wrong serial, so a certificate already corrected changes no row
  // and counts as a failure.
  if (AlteraLinhas(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET  CD_ECF_NUMFAB=") + QuotedStr(correta) +
                   QStringLiteral(" WHERE ID_ATESTADO=") + SqlNumero(numero) +
                   QStringLiteral("   AND CD_ECF_NUMFAB=") + QuotedStr(errada)))
    resultado = QStringLiteral("<Número de série> corrigido com sucesso na tabela de Atestados!");
  else
    Dialogs::instance().ShowMessage(QStringLiteral("Erro ao corrigir o <Número de Série de ECF> na tabela de Atestados!"));

  // The authorization is corrected whatever became of the certificate.
  MostraMensagem(stMensagens, QStringLiteral("Atualizando ECF..."));
  // The line break is added whether or not the first update succeeded. After a failed certificate
  // update, the result text starts with a blank line.
  resultado += u'\n';
  // Uses the IE kept by the last certificate read, together with the year and number typed on the
  // page.
  if (AlteraLinhas(QStringLiteral("UPDATE VAZORO.TBECF SET  NR_SERIE_EQUIPAMENTO=") + QuotedStr(correta) +
                   QStringLiteral(" WHERE CD_IE=") + QuotedStr(ieDoAtestado_) +
                   QStringLiteral("  AND NR_ANO_AUTORIZACAO=") + SqlNumero(ano) +
                   QStringLiteral("  AND NR_PROCESSAMENTO=") + SqlNumero(processamento)))
    resultado += QStringLiteral("<Número de série> corrigido com sucesso na tabela de ECF!");
  else
    resultado += QStringLiteral("Falha ao corrigir o <número de série> na tabela de Autorizações!");

  // Re-reads both records so the memos show the rows as they are now. The outputs are discarded.
  QString ato, serie;
  LeAtestadoDaCorrecao(numero, &ato, &serie);
  LeECFDaCorrecao(ano, processamento, &serie);
  Dialogs::instance().ShowMessage(resultado);
}

// --- page 4: re-registration status -----------------------------------------------------------

void TfGerente::mkAlterado() {
  // Any edit withdraws the status choice and its confirmation until a new search.
  btPesquisar->setEnabled(!mkAnoAutorizacao2->text().trimmed().isEmpty() &&
                          !mkNrProcessamento->text().trimmed().isEmpty());
  ComboStatus->setEnabled(false);
  btConfirmar->setEnabled(false);
}

// Returns how many rows match. Only exactly one row fills the memo and keeps its current status.
// Titles are set first, so the memo lines use them.
int TfGerente::LeECFDoRecadastramento(qint64 ano, qint64 processamento) {
  ClientDataSet *ds = dm->cdsTempo3;
  Abre(ds, QStringLiteral("SELECT * from VAZORO.TBECF  WHERE NR_ANO_AUTORIZACAO=") + SqlNumero(ano) +
               QStringLiteral("   AND NR_PROCESSAMENTO=") + SqlNumero(processamento));
  const int linhas = ds->RecordCount();
  if (linhas == 1) {
    DefineTitulosDasColunas(ds);
    statusDoRecadastramento_ = Texto(ds, "DS_RECADASTRAMENTO");
    MemoDadosECF->setPlainText(DadosDoECFComoTexto(ds));
    MemoDadosECF->moveCursor(QTextCursor::Start);
  } else {
    statusDoRecadastramento_.clear();
    MemoDadosECF->clear();
  }
  ds->Close();
  return linhas;
}

void TfGerente::btPesquisarClick() {
  const FimDoItem fim{stMensagens};
  // The search button turns off on every exit, and mkAlterado turns it back on at the next edit.
  struct Desliga {
    QPushButton *b;
    ~Desliga() { b->setEnabled(false); }
  } desliga{btPesquisar};
  ComboStatus->setEnabled(false);
  btConfirmar->setEnabled(false);
  // Written unquoted as numbers: digits 0-9 only.
  const QString ano = mkAnoAutorizacao2->text().trimmed();
  const QString processamento = mkNrProcessamento->text().trimmed();
  if (!SoDigitos(ano)) {
    Dialogs::instance().ShowMessage(QStringLiteral("Ano de autorização inválido!"));
    mkAnoAutorizacao2->setFocus();
    return;
  }
  if (!SoDigitos(processamento)) {
    Dialogs::instance().ShowMessage(QStringLiteral("Número do processamento inválido!"));
    mkNrProcessamento->setFocus();
    return;
  }
  MostraMensagem(stMensagens, QStringLiteral("Localizando ECF..."));
  // The searched numbers are stored, and btConfirmarClick updates with these rather than the
  // edits' current text. toLongLong holds the 4- and 7-digit caps.
  anoDoRecadastramento_ = ano.toLongLong();
  processamentoDoRecadastramento_ = processamento.toLongLong();
  const int linhas = LeECFDoRecadastramento(anoDoRecadastramento_, processamentoDoRecadastramento_);
  ComboStatus->setCurrentIndex(-1);
  // A status can be picked only when exactly one ECF matched. Both zero and several rows leave the
  // combo off.
  ComboStatus->setEnabled(linhas == 1);
  if (linhas > 1) {
    Dialogs::instance().ShowMessage(QStringLiteral("Retornado mais de um registro. Verificar com o programador!"));
  } else if (linhas == 0) {
    Dialogs::instance().ShowMessage(
        QStringLiteral("Dados não localizados para o Ano e número de processamento informados!"));
    mkAnoAutorizacao2->setFocus();
  }
}

void TfGerente::ComboStatusChange() { btConfirmar->setEnabled(true); }

void TfGerente::btConfirmarClick() {
  const FimDoItem fim{stMensagens};
  // An index below zero means no pick, read as an empty status.
  const QString status = ComboStatus->currentIndex() < 0 ? QString() : ComboStatus->currentText();
  if (status.isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Status de recadastramento não selecionado!"));
    return;
  }
  // The pick is compared with the stored status trimmed, so a padded value still counts as the
  // same.
  if (status == statusDoRecadastramento_.trimmed()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Status selecionado já corresponde ao atual status cadastrado!"));
    return;
  }
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Certifique se os dados exibidos correspondem ao ECF objeto da alteração proposta\n\nConfirma "
                         "alteração do status de recadastramento para : ") +
              status + u'?',
          QStringLiteral("Status de recadastramento"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  MostraMensagem(stMensagens, QStringLiteral("Atualizando status de recadastro..."));
  if (!AlteraLinhas(QStringLiteral("UPDATE VAZORO.TBECF  SET DS_RECADASTRAMENTO=") + QuotedStr(status) +
                    QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=") + SqlNumero(anoDoRecadastramento_) +
                    QStringLiteral("   AND NR_PROCESSAMENTO=") + SqlNumero(processamentoDoRecadastramento_))) {
    Dialogs::instance().ShowMessage(kFalhaRecadastramento);
    return;
  }
  MostraMensagem(stMensagens, QStringLiteral("Pesquisando dados alterados!"));
  // Re-reads the row to refresh the memo. A failure here is logged and reported as a failed
  // update, though the UPDATE already changed a row.
  try {
    LeECFDoRecadastramento(anoDoRecadastramento_, processamentoDoRecadastramento_);
  } catch (const std::exception &) {
    logDropped("releitura do recadastramento");
    Dialogs::instance().ShowMessage(kFalhaRecadastramento);
    return;
  }
  Dialogs::instance().ShowMessage(QStringLiteral("Atualização efetuada com sucesso!"));
}

// --- page 5: authorization flag ------------------------------------------------------------------

void TfGerente::btProsseguirClick() {
  const FimDoItem fim{stMensagens};
  const QString ecf = labAutorizado->text().trimmed();
  const QString cnpj = labCNPJ_usuario->text().trimmed();
  const int escolha = rgNovaSituacao->ItemIndex();
  const QString recusa = ProblemaDoFlagAutorizado(ecf, cnpj, escolha);
  if (!recusa.isEmpty()) {
    Dialogs::instance().ShowMessage(recusa);
    return;
  }
  ClientDataSet *ds = dm->cdsTempo3;
  // Both values are quoted, and the row must match the serial and the user's CNPJ together.
  Abre(ds, QStringLiteral("SELECT F.NR_SERIE_EQUIPAMENTO,F.CD_CNPJ_USU,F.FL_AUTORIZADO FROM VAZORO.TBVOK_ECF_FAB F "
                          "WHERE F.NR_SERIE_EQUIPAMENTO=") +
               QuotedStr(ecf) + QStringLiteral(" AND F.CD_CNPJ_USU=") + QuotedStr(cnpj));
  const bool achou = !ds->IsEmpty();
  const QString atual = achou ? Texto(ds, "FL_AUTORIZADO") : QString();
  ds->Close();
  if (!achou) {
    Dialogs::instance().ShowMessage(QStringLiteral("ECF ") + ecf + QStringLiteral(" não localizado na tabela de ECF") +
                                    u'\n' + QStringLiteral("enviados pelo fabricante, para o CNP ") +
                                    FormataCNPJ(cnpj));
    return;
  }
  const QString item = rgNovaSituacao->ItemText(escolha);
  // The new flag is the item's first letter: "S = Autorizado" gives "S".
  const QString nova = item.left(1);
  if (nova == atual) {
    Dialogs::instance().ShowMessage(QStringLiteral("Alteração não justificada!\n\nSituação atual: ") + atual +
                                    QStringLiteral(" - Situação proposta: ") + nova);
    return;
  }
  // An extra warning appears only when the current flag is S. Its default is the first button,
  // unlike the confirmation that follows, which defaults to No.
  if (atual == QStringLiteral("S") &&
      Dialogs::instance().MessageBox(QStringLiteral("Caro  ") + NomeDoUsuarioWindows() + u',' + u'\n' +
                                         QStringLiteral("Você está prestes a trocar a situação de <A>utorizado por uma ") +
                                         u'\n' + QStringLiteral("de ") + item + QStringLiteral("\n\nDeseja continuar?"),
                                     QStringLiteral("Troca de situação de ECF"), mbYes | mbNo, MsgIcon::Warning, 0,
                                     this) != mrYes)
    return;
  if (Dialogs::instance().MessageBox(QStringLiteral("Confirma alteração de <") + atual + QStringLiteral("> para ") +
                                         item + u'?',
                                     QStringLiteral("Atualização do campo FL_AUTORIZADO"), mbYes | mbNo,
                                     MsgIcon::Question, mbNo, this) != mrYes)
    return;
  if (AlteraLinhas(QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB  SET FL_AUTORIZADO=") + QuotedStr(nova) +
                   QStringLiteral(" WHERE NR_SERIE_EQUIPAMENTO=") + QuotedStr(ecf) +
                   QStringLiteral("   AND CD_CNPJ_USU=") + QuotedStr(cnpj)))
    Dialogs::instance().ShowMessage(QStringLiteral("Atualização realizada com sucesso!"));
  else
    Dialogs::instance().ShowMessage(kFalhaFlag);
}

// --- page 6: PAF developers ----------------------------------------------------------------------

void TfGerente::btConfirmarIncorporacaoDesenvolvedorClick() {
  const FimDoItem fim{stMensagens};
  // The button stays disabled until the function leaves, on any path.
  const Desabilitado ocupado{btConfirmarIncorporacaoDesenvolvedor};
  const QString antigo = edNrTCR->text().trimmed();
  const QString novo = edAlterarPara->text().trimmed();
  const QString recusa = ProblemaDaIncorporacao(antigo, novo);
  if (!recusa.isEmpty()) {
    Dialogs::instance().ShowMessage(recusa);
    return;
  }
  // Each call gives one row labelled "TCR_ " plus the number and its program count. The two labels
  // differ because the numbers must differ, so the union keeps both rows.
  const auto contagem = [](const QString &tcr) {
    return QStringLiteral("SELECT ") + QuotedStr(QStringLiteral("TCR_ ") + tcr + u' ') +
           QStringLiteral(" \"TCR\", COUNT(*) \"QUANTIDADE\" FROM VAZORO.TBPAF_ECF WHERE CD_TCR_EMP_DES=") +
           QuotedStr(tcr);
  };
  // The counts are loaded into DBGrid4 before the checks below, so they show even when a check
  // then refuses.
  withConnection(dm->spc(),
                 [&] { Abre(cdsQuantidadesPAF, contagem(antigo) + QStringLiteral(" union ") + contagem(novo)); });
  // Checks that a statement returns at least one row, on cdsTempo3, which it closes again.
  const auto existe = [](const QString &sql) {
    ClientDataSet *ds = dm->cdsTempo3;
    Abre(ds, sql);
    const bool sim = !ds->IsEmpty();
    ds->Close();
    return sim;
  };
  // The old TCR must own programs and exist as a developer, and the new TCR must exist as a
  // developer. The first failure is reported.
  if (!existe(QStringLiteral("SELECT * FROM VAZORO.TBPAF_ECF WHERE CD_TCR_EMP_DES=") + QuotedStr(antigo))) {
    Dialogs::instance().ShowMessage(QStringLiteral("Não há PAF registrados em TBPAF_ECF para o TCR ") + antigo +
                                    u'!');
    return;
  }
  if (!existe(QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR=") + QuotedStr(antigo))) {
    Dialogs::instance().ShowMessage(QStringLiteral("Número TCR a ser substituído (") + antigo +
                                    QStringLiteral(") não encontrado na tabela de Empresas Desenvolvedoras!"));
    return;
  }
  if (!existe(QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR=") + QuotedStr(novo))) {
    Dialogs::instance().ShowMessage(QStringLiteral("Número substituto (") + novo +
                                    QStringLiteral(") não encontrado na tabela de Empresas Desenvolvedoras!"));
    return;
  }
  if (Dialogs::instance().MessageBox(QStringLiteral("Confirma substituição do TCR ") + antigo +
                                         QStringLiteral(" para ") + novo + u'?',
                                     QStringLiteral("Atenção"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  // Moves every program of the old TCR to the new one in a single statement. No row changed counts
  // as an error.
  if (AlteraLinhas(QStringLiteral("UPDATE VAZORO.TBPAF_ECF  SET  CD_TCR_EMP_DES=") + QuotedStr(novo) +
                   QStringLiteral(" WHERE CD_TCR_EMP_DES=") + QuotedStr(antigo)))
    Dialogs::instance().ShowMessage(QStringLiteral("Alteração executada com sucesso!"));
  else
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar executar esta atualização!"));
}

void TfGerente::BitBtn1Click() {
  const FimDoItem fim{stMensagens};
  ClientDataSet *ds = dm->cdsTempo1;
  // Lists each developer CNPJ registered more than once, with its number of rows.
  Abre(ds, QStringLiteral("SELECT Count(*) \"Ocorrências\", CD_CNPJ FROM VAZORO.TBEMPRESA_DESENVOLVEDORA  GROUP BY "
                          "CD_CNPJ  HAVING COUNT(*) > 1"));
  DefineTitulosDasColunas(ds);
  // DBGrid2 now shows cdsTempo1, which other items also reopen with their own results.
  dsDesenvolvedoresPAFduplicados->setDataSet(ds);
  if (ds->IsEmpty())
    Dialogs::instance().ShowMessage(QStringLiteral("Duplicações não encontradas para a chave CD_CNPJ!"));
}

void TfGerente::DBGrid2DblClick() {
  // The grid is disabled while the detail loads and is re-enabled on every exit.
  const Desabilitado ocupado{DBGrid2};
  ClientDataSet *duplicados = dsDesenvolvedoresPAFduplicados->dataSet();
  // The list may be gone (the scratch dataset serves other items too).
  if (!duplicados || !duplicados->Active() || duplicados->IsEmpty() || !duplicados->FindField(QStringLiteral("CD_CNPJ")))
    return;
  // The detail follows the CNPJ of the current row of the duplicates list.
  const QString cnpj = Texto(duplicados, "CD_CNPJ");
  const FimDoItem fim{stMensagens};
  ClientDataSet *ds = dm->cdsTempo2;
  // Lists every developer row with that CNPJ in DBGrid3, ordered by TCR, on cdsTempo2.
  Abre(ds, QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_CNPJ=") + QuotedStr(cnpj) +
               QStringLiteral(" ORDER BY CD_TCR"));
  DefineTitulosDasColunas(ds);
  dsGradeDetalheDasDuplicacoes->setDataSet(ds);
  if (ds->IsEmpty())
    Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados!"));
}
