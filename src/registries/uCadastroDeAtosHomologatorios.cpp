/*
 * Runs the dialog that lists and edits registration acts stored in VAZORO.TBATO_HOMOLOGATORIO. The
 * constructor builds the shared frame and a form of line edits and combo boxes, all bound through
 * one DataBinder to cdsAtosHomologatorios, and wires the New, Cancel and Confirm buttons. A show
 * the program asks for goes to FormActivate, which reopens the data module's lookup lists, refills
 * the combos, reopens the act list and starts the state timer. done runs FormClose, which stops
 * that timer, drops any pending edit and closes the lookup lists. Confirm pushes the edits into
 * the row, remembers which row to come back to, and hands GravaRegistro a GravacaoDeRegistro whose
 * checks come from Verificacoes and whose SQL comes from SqlDosValores.
 */
#include "registries/uCadastroDeAtosHomologatorios.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor to the dialog being built. The destructor clears it only while it still
// names that instance; at any other time it is null.
TfCadastroDeAtosHomologatorios *fCadastroDeAtosHomologatorios = nullptr;

namespace {

// The table name without its schema, as handed to the data module's code lookup and to the save
// parameters. The SQL text itself names VAZORO.TBATO_HOMOLOGATORIO.
const QString kTabela = QStringLiteral("TBATO_HOMOLOGATORIO");
// The key column. AcompanhaChaveLida follows it into codigoLido_, the UPDATE's WHERE compares
// against it, and it is left out of the UPDATE's SET pairs.
const QString kCodigo = QStringLiteral("CD_ATO_HOMOLOGATORIO");

// One list column: nome is both the column name and the field name, and titulo is the UTF-8 label
// that AbreLista gives the field after each open.
struct Coluna {
  const char *nome;
  const char *titulo;
};
// The act's columns in the table's order, with the list's titles.
const Coluna kColunas[] = {
    {"CD_ATO_HOMOLOGATORIO", "Código"},
    {"DT_ATO_HOMOLOGATORIO", "Data"},
    {"TP_ATO_HOMOLOGATORIO", "Tipo"},
    {"DS_MARCA_ECF", "Marca ECF"},
    {"DS_MODELO_ECF", "Modelo ECF"},
    {"DS_VERSAO_SOFTWARE_BASICO", "Versao SB"},
    {"DT_FINAL_AUTORIZACAO", "Data Fim Autorização"},
    {"DATA_FINAL_ATUALIZACAO", "Data Fim Atualização"},
    {"CD_FORMATO_NUM_FABRICACAO", "Formato"},
    {"DT_FINAL_CESSACAO", "Data Cessação"},
    {"ID_STATUS", "Status"},
    {"DS_MFD", "MFD"},
    {"DS_PROTECAO_SB", "Proteção SB"},
    {"DS_PROTECAO_MFD", "Proteção MFD"},
    {"QT_LACRES_EXT", "Qtde Lacres"},
    {"CD_CNI", "Código CNI"},
};

// True for Date, DateTime and Timestamp fields. Such fields get a dd/mm/yyyy format and an edit
// mask when the list opens, and SqlDosValores writes them through TO_DATE or as null.
bool EhData(const Field &f) {
  const FieldType t = f.DataType();
  return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Timestamp;
}

// The distinct values of a list's column, blanks left out.
QStringList ValoresDaLista(ClientDataSet *lista, const char *coluna, const QStringList &antes = {}) {
  // The result starts from antes, so the fixed items come first and a list value already among
  // them is not added again; new values follow in first-seen order. E.g. antes {ECF-IF, UAP} with
  // rows "ECF-IF", " ECF-PDV ", "" gives {ECF-IF, UAP, ECF-PDV}.
  QStringList r = antes;
  // A closed list, or one without the column, leaves antes unchanged.
  Field *f = lista->Active() ? lista->FindField(QString::fromLatin1(coluna)) : nullptr;
  if (f)
    for (lista->First(); !lista->Eof(); lista->Next()) {
      const QString v = f->AsString().trimmed();
      if (!v.isEmpty() && !r.contains(v))
        r << v;
    }
  return r;
}

// The data module's lookup datasets that FormActivate reopens and FormClose closes.
QList<ClientDataSet *> ListasDoAto() {
  return {dm->cdsMarcas, dm->cdsSituacoes, dm->cdsTipos_ECF, dm->cdsTipos_MFD, dm->cdsProtecao_MFD, dm->cdsProtecao_SB};
}

} // namespace

// Selects the kColunas columns in their declared order, sorted by code, so the list's fields and
// the save statements work from one set of columns.
QString TfCadastroDeAtosHomologatorios::SqlDaLista() {
  QStringList nomes;
  for (const Coluna &c : kColunas)
    nomes << QString::fromLatin1(c.nome);
  return QStringLiteral("SELECT ") + nomes.join(QStringLiteral(", ")) +
         QStringLiteral(" FROM VAZORO.TBATO_HOMOLOGATORIO ORDER BY CD_ATO_HOMOLOGATORIO");
}

// Built once. PreencheListas puts these before any further types read from cdsTipos_ECF.
const QStringList &TfCadastroDeAtosHomologatorios::TiposDeAto() {
  static const QStringList tipos = {QStringLiteral("ECF-IF"), QStringLiteral("ECF-PDV"), QStringLiteral("ECF-MR"),
                                    QStringLiteral("ECF-MFB"), QStringLiteral("UAP")};
  return tipos;
}

// Asks the data module for the next code with its check digit. An empty answer gives an empty
// result, and btNovoClick then leaves the new row's code blank; otherwise FormataCodigoComDigito
// shapes it for the edit.
QString TfCadastroDeAtosHomologatorios::CodigoProposto() {
  const QString codigo = dm->ProximoCodigoComDigito(kTabela, kCodigo);
  return codigo.isEmpty() ? QString() : FormataCodigoComDigito(codigo);
}

TfCadastroDeAtosHomologatorios::TfCadastroDeAtosHomologatorios(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroDeAtosHomologatorios"));
  fCadastroDeAtosHomologatorios = this;
  setWindowTitle(QStringLiteral("Cadastro e Manutenção de Atos de Registro"));
  setMinimumSize(900, 700);

  // The shared frame supplies the toolbar, tabs, grid and status line; the members below only
  // alias its widgets.
  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  ToolBar1 = moldura.barra;
  btFecharFormulario = moldura.fechar;
  PageControl1 = moldura.paginas;
  TabGrade = moldura.abaGrade;
  DBGrid1 = moldura.tabela;
  TabManutencao = moldura.abaManutencao;
  TextosDaMolduraSemAtalhos(moldura);
  stMensagens = moldura.status;

  cdsAtosHomologatorios = NovoDataSetDoCadastro(this, QStringLiteral("cdsAtosHomologatorios"));
  Botoes = AcrescentaBarraDeManutencao(moldura, this, true);
  btNovo = Botoes.novo;
  btCancelar = Botoes.cancelar;
  btConfirmarDados = Botoes.confirmar;
  btFechar = Botoes.fechar;

  Binder = new DataBinder(cdsAtosHomologatorios, this);
  auto *campos = new QFormLayout;
  // Adds a combo named after its field, so the bind loop can use objectName as the field name.
  // digitavel decides whether free text may be typed.
  const auto lista = [&](const char *campo, const QString &rotulo, bool digitavel) {
    auto *cb = new QComboBox(TabManutencao);
    cb->setObjectName(QString::fromLatin1(campo));
    cb->setEditable(digitavel);
    campos->addRow(rotulo, cb);
    return cb;
  };
  // Edits maps field names to line edits. Later batches are merged in with insert, so
  // AtualizaControles can find the code's edit under kCodigo.
  Edits = AcrescentaEdicoes(campos, TabManutencao, Binder, {{"CD_ATO_HOMOLOGATORIO", "Ato de Registro:"}});
  cbTipo = lista("TP_ATO_HOMOLOGATORIO", QStringLiteral("Tipo"), false);
  Edits.insert(AcrescentaEdicoes(campos, TabManutencao, Binder, {{"DT_ATO_HOMOLOGATORIO", "Data"}}));
  cbMarca = lista("DS_MARCA_ECF", QStringLiteral("Marca ECF"), false);
  Edits.insert(AcrescentaEdicoes(campos, TabManutencao, Binder,
                                 {{"DS_MODELO_ECF", "Modelo ECF"},
                                  {"DS_VERSAO_SOFTWARE_BASICO", "Versao SB"},
                                  {"DT_FINAL_AUTORIZACAO", "Data Fim Autorização"},
                                  {"DATA_FINAL_ATUALIZACAO", "Data Fim Atualização"},
                                  {"DT_FINAL_CESSACAO", "Data Fim Cessação"},
                                  {"CD_FORMATO_NUM_FABRICACAO", "Formato Num.Fabricação"}}));
  // The situation combo is set up by its own helper, which receives the binder and the field name;
  // that is why it is absent from the bind loop below.
  cbSituacao = AcrescentaListaDeSituacoes(campos, TabManutencao, Binder, QStringLiteral("Situação:"),
                                          QStringLiteral("ID_STATUS"));
  // A first act with a new kind of memory or protection types it in.
  cbMFD = lista("DS_MFD", QStringLiteral("MFD"), true);
  cbProtecaoMFD = lista("DS_PROTECAO_MFD", QStringLiteral("Proteção MFD"), true);
  cbProtecaoSB = lista("DS_PROTECAO_SB", QStringLiteral("Proteção SB"), true);
  Edits.insert(
      AcrescentaEdicoes(campos, TabManutencao, Binder, {{"QT_LACRES_EXT", "Qtde Lacres"}, {"CD_CNI", "Código CNI"}}));
  // Binds each hand-made combo to the field named by its objectName.
  for (QComboBox *cb : {cbTipo, cbMarca, cbMFD, cbProtecaoMFD, cbProtecaoSB})
    Binder->bind(cb, cb->objectName());
  moldura.manutencao->addLayout(campos);
  moldura.manutencao->addStretch(1);
  MostraValoresRecusados(Binder);
  EnterPassaAoProximo(this);

  // The model behind the grid; AbreLista calls refreshColumns on it after each open.
  dsAtosHomologatorios = ListaDoCadastro(DBGrid1, cdsAtosHomologatorios, this);
  LarguraDasColunasACadaAbertura(DBGrid1);

  LigaBotoesDeManutencao(
      Botoes, this, [this] { btNovoClick(); }, [this] { btCancelarClick(); }, [this] { btConfirmarDadosClick(); });
  // Gives AcompanhaChaveLida the key field and the address of codigoLido_, with AtualizaControles
  // as its callback. codigoLido_ later keys the UPDATE and the row to come back to.
  AcompanhaChaveLida(cdsAtosHomologatorios, this, kCodigo, &codigoLido_, [this] { AtualizaControles(); });
  // The returned timer drives AtualizaControles. FormActivate starts it last, and FormClose stops
  // it first.
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

// A newer instance's pointer is left in place; the global is cleared only while it still names
// this dialog.
TfCadastroDeAtosHomologatorios::~TfCadastroDeAtosHomologatorios() {
  if (fCadastroDeAtosHomologatorios == this)
    fCadastroDeAtosHomologatorios = nullptr;
}

// Only a show the program asks for reloads the data; a show coming from the window system does
// not.
void TfCadastroDeAtosHomologatorios::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormActivate();
}

// Empties the dataset, sets the kColunas query and opens it. It then labels every column and gives
// each date field a dd/mm/yyyy display format and edit mask.
void TfCadastroDeAtosHomologatorios::AbreLista() {
  ClientDataSet *d = cdsAtosHomologatorios;
  LimpaClientDataSet(d);
  d->CommandText = SqlDaLista();
  d->Open();
  for (const Coluna &c : kColunas) {
    Field *f = d->FieldByName(QString::fromLatin1(c.nome));
    f->DisplayLabel = QString::fromUtf8(c.titulo);
    if (EhData(*f)) {
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
      f->EditMask = QStringLiteral("!99/99/9999;1;_");
    }
  }
  // Tells the grid's model that the columns changed, so the new labels and formats show.
  dsAtosHomologatorios->refreshColumns();
}

void TfCadastroDeAtosHomologatorios::PreencheListas() {
  const auto preenche = [](QComboBox *cb, const QStringList &itens) {
    // Blocking signals keeps clear() and addItems from emitting change signals while a combo is
    // rebuilt.
    const QSignalBlocker bloqueio(cb);
    cb->clear();
    cb->addItems(itens);
  };
  // Tipo lists the fixed kinds first, then any further types read from cdsTipos_ECF.
  preenche(cbTipo, ValoresDaLista(dm->cdsTipos_ECF, "TP_ATO_HOMOLOGATORIO", TiposDeAto()));
  // Only the brands are sorted; the other lists keep the order of their rows.
  QStringList marcas = ValoresDaLista(dm->cdsMarcas, "DS_MARCA_ECF");
  marcas.sort();
  preenche(cbMarca, marcas);
  preenche(cbMFD, ValoresDaLista(dm->cdsTipos_MFD, "DS_MFD"));
  preenche(cbProtecaoMFD, ValoresDaLista(dm->cdsProtecao_MFD, "DS_PROTECAO_MFD"));
  preenche(cbProtecaoSB, ValoresDaLista(dm->cdsProtecao_SB, "DS_PROTECAO_SB"));
}

void TfCadastroDeAtosHomologatorios::FormActivate() {
  // Clears the status line however the method is left, including by an exception from a list's
  // Open.
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->clearMessage(); }
  } limpa{stMensagens};
  stMensagens->showMessage(QStringLiteral("Carregando informações. Aguarde..."));
  // Read afresh: a brand added since shows in the list.
  for (ClientDataSet *l : ListasDoAto()) {
    l->Close();
    l->Open();
  }
  // The combos are filled only after the lists have reopened, so they show the fresh rows.
  PreencheListas();
  // A std::exception while opening the act list is logged and reported. The binder refresh, the
  // tab, the controls and the timer still run afterwards.
  try {
    AbreLista();
  } catch (const std::exception &) {
    logDropped("lista de atos de registro");
    Dialogs::instance().ShowMessage(QStringLiteral("Falha ao abrir a tabela de atos homologatóriso!"));
  }
  Binder->refresh();
  PageControl1->setCurrentWidget(TabGrade);
  AtualizaControles();
  // The state timer starts last, once the list and the controls are in place.
  estados_->start();
}

// Accept, reject and close all end here, so FormClose runs before the base class hides the dialog.
void TfCadastroDeAtosHomologatorios::done(int r) {
  FormClose();
  QDialog::done(r);
}

void TfCadastroDeAtosHomologatorios::FormClose() {
  // The timer is stopped first, so AtualizaControles no longer runs while the data are being
  // closed.
  estados_->stop();
  // A pending insert or edit is dropped on close, never saved.
  if (EmEdicao(cdsAtosHomologatorios))
    cdsAtosHomologatorios->Cancel();
  stMensagens->showMessage(QStringLiteral("Carregando informações. Aguarde..."));
  // Closes the lookup lists that FormActivate reopened; the act list itself is left as it is.
  for (ClientDataSet *l : ListasDoAto())
    l->Close();
  stMensagens->clearMessage();
}

void TfCadastroDeAtosHomologatorios::AtualizaControles() {
  ClientDataSet *d = cdsAtosHomologatorios;
  // The maintenance buttons follow the dataset's state.
  HabilitaBotoesDeManutencao(Botoes, d);
  // The code of a stored act is its key: typed only while the act is new.
  DefineChaveEditavel(d, Edits.value(kCodigo), kCodigo, d->State() == DataSetState::Insert, CorCinzaClaro);
}

void TfCadastroDeAtosHomologatorios::btNovoClick() {
  // Fetched before Append. An empty result leaves the new row's code for the user to type.
  const QString codigo = CodigoProposto();
  ClientDataSet *d = cdsAtosHomologatorios;
  d->Append();
  // Controls are updated in Insert state before the proposed code is set, so the key is already
  // marked editable when it is written.
  AtualizaControles();
  if (!codigo.isEmpty())
    d->FieldByName(kCodigo)->setAsString(codigo);
  // Refreshed after the code is set, so the code's edit shows it.
  Binder->refresh();
  PageControl1->setCurrentWidget(TabManutencao);
}

void TfCadastroDeAtosHomologatorios::btCancelarClick() {
  CancelaEdicao(cdsAtosHomologatorios, Binder);
  AtualizaControles();
}

QStringList TfCadastroDeAtosHomologatorios::Verificacoes() {
  ClientDataSet *d = cdsAtosHomologatorios;
  QStringList r;
  // Every required field that is null or blank is named by its display label. The three end-date
  // fields are skipped even when they are required, so they may stay empty.
  for (Field *f : d->Fields()) {
    const QString nome = f->FieldName();
    if (!f->Required || nome == QLatin1String("DT_FINAL_AUTORIZACAO") ||
        nome == QLatin1String("DATA_FINAL_ATUALIZACAO") || nome == QLatin1String("DT_FINAL_CESSACAO"))
      continue;
    if (f->IsNull() || f->AsString().trimmed().isEmpty())
      r << f->DisplayName();
  }
  // Next, five fields are checked as trimmed text, each with its own message, whether or not they
  // are marked required.
  const auto vazio = [d](const char *campo) {
    return d->FieldByName(QString::fromLatin1(campo))->AsString().trimmed().isEmpty();
  };
  if (vazio("TP_ATO_HOMOLOGATORIO"))
    r << QStringLiteral("Tipo Ato de Registro não informado!");
  if (vazio("CD_FORMATO_NUM_FABRICACAO"))
    r << QStringLiteral("Formato de Fabricação não informado!");
  if (vazio("DS_PROTECAO_SB"))
    r << QStringLiteral("Proteção SB não informada!");
  if (vazio("DS_PROTECAO_MFD"))
    r << QStringLiteral("Proteção MFD não informada!");
  if (vazio("ID_STATUS"))
    r << QStringLiteral("Situação não informada!");
  return r;
}

QString TfCadastroDeAtosHomologatorios::SqlDosValores(bool insercao) {
  ClientDataSet *d = cdsAtosHomologatorios;
  // A date on or before 01/01/1900 is no date.
  static const QDate limite(1900, 1, 1);
  // Clears in the row itself every date on or before the limit, so it is saved as null. The limit
  // day itself is cleared; the day after it is kept.
  for (Field *f : d->Fields())
    if (EhData(*f) && !f->IsNull() && f->AsDateTime().date() <= limite)
      f->Clear();
  QStringList nomes, valores, pares;
  for (const Coluna &c : kColunas) {
    const Field *f = d->FieldByName(QString::fromLatin1(c.nome));
    QString v;
    // A date is written as TO_DATE of quoted dd/MM/yyyy text with the matching mask (Qt's MM and
    // the database's mm both mean month). A null date is written as the word null, and every other
    // field goes through SqlValor.
    if (EhData(*f))
      v = f->IsNull()
              ? QStringLiteral("null")
              : QStringLiteral("TO_DATE(") + QuotedStr(f->AsDateTime().date().toString(QStringLiteral("dd/MM/yyyy"))) +
                    QStringLiteral(", 'dd/mm/yyyy')");
    else
      v = SqlValor(*f);
    nomes << f->FieldName();
    valores << v;
    // The key goes into the INSERT but never into the SET list, so an update cannot change an
    // act's code.
    if (f->FieldName() != kCodigo)
      pares << f->FieldName() + u'=' + v;
  }
  if (insercao)
    return QStringLiteral("INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (  ") + nomes.join(QStringLiteral(" , ")) +
           QStringLiteral(" ) VALUES (") + valores.join(u',') + u')';
  // The UPDATE is keyed by codigoLido_, the code as it was read, not by the field's current value.
  return QStringLiteral("UPDATE VAZORO.TBATO_HOMOLOGATORIO SET ") + pares.join(u',') +
         QStringLiteral(" WHERE CD_ATO_HOMOLOGATORIO= ") + QuotedStr(codigoLido_);
}

GravacaoDeRegistro TfCadastroDeAtosHomologatorios::Parametros() {
  ClientDataSet *d = cdsAtosHomologatorios;
  // Read once here, so the question and its title match the state at the time Parametros is
  // called.
  const bool insercao = d->State() == DataSetState::Insert;
  // Starts from GravacaoComVerificacoesProprias with the dataset, table, status line, owner and
  // Verificacoes; the assignments below set the texts, SQL and re-read on top of it.
  GravacaoDeRegistro g =
      GravacaoComVerificacoesProprias(d, kTabela, stMensagens, this, [this] { return Verificacoes(); });
  g.cabecalho = QStringLiteral("Informe ou corrija as informações dos campos abaixo:\n\n");
  g.pergunta = insercao ? QStringLiteral("Confirma gravação deste Ato de Registro?")
                        : QStringLiteral("Confirma alteração deste Ato de Registro?");
  g.tituloDaPergunta =
      insercao ? QStringLiteral("Inclusão de Ato de Registro") : QStringLiteral("Atualização de Ato de Registro");
  // Both statements are built only when they are asked for, so they read the row as it stands at
  // that moment.
  g.sqlDaInsercao = [this] { return SqlDosValores(true); };
  g.sqlDaAtualizacao = [this] { return SqlDosValores(false); };
  g.sucessoDaInsercao = AvisoDeSucesso(QStringLiteral("Ato Homologatório gravado com sucesso!"));
  g.sucessoDaAtualizacao = AvisoDeSucesso(QStringLiteral("Ato Homologatório atualizado com sucesso!"));
  g.falhaDaInsercao = AvisoDeFalha(QStringLiteral("Erro ao tentar gravar os dados da tabela de Atos de Registro"));
  g.falhaDaAtualizacao =
      AvisoDeFalha(QStringLiteral("Erro ao tentar atualizar os dados da tabela de Atos de Registro"));
  // A refused act stays as typed.
  g.releAposFalhaDaInsercao = false;
  // After a save, reopens the list and goes back to codigoLembrado_, which is empty when the act
  // was new.
  g.releitura = [this] {
    AbreLista();
    VoltaAoRegistro(cdsAtosHomologatorios, kCodigo, codigoLembrado_);
  };
  return g;
}

void TfCadastroDeAtosHomologatorios::btConfirmarDadosClick() {
  // A value the binder refuses stops the save here and leaves the row in edit.
  if (!Binder->updateRecord())
    return;
  ClientDataSet *d = cdsAtosHomologatorios;
  // For an edit, the row to come back to is the code as read; for an insert it is left empty.
  codigoLembrado_ = d->State() == DataSetState::Insert ? QString() : codigoLido_;
  GravaRegistro(Parametros());
  // dm->spc() is closed once GravaRegistro returns, whatever the save's result.
  dm->spc()->Close();
  stMensagens->clearMessage();
  // The edits and buttons are brought in line with the row and state that GravaRegistro left.
  Binder->refresh();
  AtualizaControles();
}
