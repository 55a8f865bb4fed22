/*
 * Lists and edits, in one grid, either the technicians or the brand credentials of the
 * intervention company that is current in dm->cdsInterventoras when the dialog is shown. Choosing
 * a radio item closes the other dataset and opens the chosen one with a query filtered by that
 * company's TCR; DefineCampos then shapes its fields, and the grid model is pointed at it. Rows
 * are typed in the grid but reach the database through Confirmar, which hands GravaRegistro the
 * checks and the INSERT or UPDATE text built here. The key read when an edit begins is kept for
 * the UPDATE's WHERE. AtualizaControles runs on every dataset state change and from the estados_
 * timer, and sets the enabled buttons and the key locks from the shown table's state.
 */
#include "registries/uCadastroTabelasAssociadas.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the live dialog. The destructor clears it only while it still points at that instance,
// so destroying an older dialog leaves a newer one's pointer in place.
TfCadastroTabelasAssociadas *fCadastroTabelasAssociadas = nullptr;

namespace {

// The radio items in this order: index 0 is Técnicos and index 1 is Marcas Credenciadas, the
// mapping Tabela() switches on. The same text also ends the save messages built in Parametros.
const QString kTecnicos = QStringLiteral("Técnicos");
const QString kMarcas = QStringLiteral("Marcas Credenciadas");

// The fields each table keeps of its query, as the form defines them.
struct Campo {
  // DefineCampos applies each entry to the field of that name: obrigatorio to Required, visivel to
  // Visible and somenteLeitura to ReadOnly. A name missing from the open query is skipped.
  const char *nome;
  bool obrigatorio;
  bool visivel;
  bool somenteLeitura;
};
// The query-only columns IE_Interventora and Interventora are not listed, so they stay hidden. The
// read-only flags given here to CD_CPF and CD_TCR_INTERVENTORA are replaced by AtualizaControles,
// which opens them only while a row is being inserted.
const Campo kCamposDosTecnicos[] = {
    {"CD_CPF", true, true, false},
    {"DS_NOME", true, true, false},
    {"CD_DOC_IDENTIDADE", true, true, false},
    {"CD_TCR_INTERVENTORA", true, true, false},
    {"DT_INICIO", false, true, false},
    {"DT_FIM", false, true, false},
    {"SN_ACESSO", false, false, true},
    {"FL_ACESSO_INICIAL", false, true, false},
    {"DT_ACESSO_VALIDADE", false, true, false},
    {"FL_BLOQUEIO_USR", false, true, false},
    {"DT_ALT_REGISTRO", false, true, true},
};
// ID_MARCA_CREDENCIADA is required yet read-only. btNovoClick briefly unlocks it to store -1,
// which passes the required check and matches the -1 the INSERT writes.
const Campo kCamposDasMarcas[] = {
    {"ID_MARCA_CREDENCIADA", true, true, true},
    {"CD_TCR_INTERVENTORA", false, true, false},
    {"ID_MARCA_ECF", true, true, false},
    {"DT_INICIO", false, true, false},
    {"DT_FIM", false, true, false},
    {"DT_ALT_REGISTRO", false, true, false},
};

// What the UPDATE of a technician sets: every field but the access columns
// (the company's columns of the query are no fields of the table).
const QStringList kAtualizadosDosTecnicos = {QStringLiteral("CD_CPF"),
                                             QStringLiteral("DS_NOME"),
                                             QStringLiteral("CD_DOC_IDENTIDADE"),
                                             QStringLiteral("CD_TCR_INTERVENTORA"),
                                             QStringLiteral("DT_INICIO"),
                                             QStringLiteral("DT_FIM"),
                                             QStringLiteral("DT_ALT_REGISTRO")};
// The credential's own number is rewritten with the row's value, while the WHERE uses marcaLida_,
// the number read when the edit began.
const QStringList kAtualizadosDasMarcas = {QStringLiteral("ID_MARCA_CREDENCIADA"),
                                           QStringLiteral("CD_TCR_INTERVENTORA"),
                                           QStringLiteral("ID_MARCA_ECF"),
                                           QStringLiteral("DT_INICIO"),
                                           QStringLiteral("DT_FIM"),
                                           QStringLiteral("DT_ALT_REGISTRO")};

// Trimmed text of a named field of the current row, used for keys and statement values.
QString Texto(ClientDataSet *ds, const char *campo) {
  return ds->FieldByName(QString::fromLatin1(campo))->AsString().trimmed();
}

} // namespace

// E is LEFT JOINed, but the WHERE on E.CD_TCR keeps only technicians whose TCR equals the given
// company's. The two aliased company columns are left hidden by DefineCampos and are never
// written.
QString TfCadastroTabelasAssociadas::SqlDosTecnicos(const QString &tcr) {
  return QStringLiteral("SELECT  T.CD_CPF,  T.DS_NOME,  T.CD_DOC_IDENTIDADE,  T.CD_TCR_INTERVENTORA,  T.DT_INICIO,  "
                        "T.DT_FIM,  E.CD_IE as \"IE_Interventora\", E.NM_EMPRESA_INTERVENTORA as \"Interventora\",  "
                        "T.SN_ACESSO,  T.FL_ACESSO_INICIAL,  T.DT_ACESSO_VALIDADE,  T.FL_BLOQUEIO_USR,  "
                        "T.DT_ALT_REGISTRO  FROM VAZORO.TBTECNICO_INTERVENTOR T  LEFT JOIN "
                        "VAZORO.TBEMPRESA_INTERVENTORA E ON (T.CD_TCR_INTERVENTORA=E.CD_TCR)  WHERE E.CD_TCR=") +
         QuotedStr(tcr) + QStringLiteral(" ORDER BY T.DS_NOME");
}

// Only A's columns are returned. B is joined only for ordering by brand description, and E for the
// company filter and for ordering by company name.
QString TfCadastroTabelasAssociadas::SqlDasMarcas(const QString &tcr) {
  return QStringLiteral("SELECT A.*  FROM VAZORO.TBMARCA_ECF_CREDENCIADA A LEFT JOIN VAZORO.TBMARCA_ECF B ON "
                        "(A.ID_MARCA_ECF=B.ID_MARCA_ECF)  LEFT JOIN VAZORO.TBEMPRESA_INTERVENTORA E ON "
                        "(E.CD_TCR=A.CD_TCR_INTERVENTORA)  WHERE E.CD_TCR=") +
         QuotedStr(tcr) + QStringLiteral(" ORDER BY E.NM_EMPRESA_INTERVENTORA,B.DS_MARCA_ECF ");
}

// Selects any stored technician with this CPF and TCR. TecnicoNaoCadastrado only tests whether a
// row comes back.
QString TfCadastroTabelasAssociadas::SqlDoTecnico(const QString &cpf, const QString &tcr) {
  return QStringLiteral("SELECT * FROM VAZORO.TBTECNICO_INTERVENTOR  WHERE CD_CPF=") + QuotedStr(cpf) +
         QStringLiteral("   AND CD_TCR_INTERVENTORA=") + QuotedStr(tcr);
}

// Example: a DT_FIM of 01/01/1900 10:00 has the date 1900-01-01, which is not after the limit, so
// the UPDATE gets the literal null. A date of 02/01/1900, or a null date, goes through SqlValor.
QString TfCadastroTabelasAssociadas::SqlValorDoCampo(const Field &campo) {
  if (campo.IsDateTimeField() && !campo.IsNull() && campo.AsDateTime().date() <= QDate(1900, 1, 1))
    return QStringLiteral("null");
  return SqlValor(campo);
}

// Builds the layout, the four datasets and the grid model, then wires the handlers. No table is
// open until a radio item is chosen.
TfCadastroTabelasAssociadas::TfCadastroTabelasAssociadas(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroTabelasAssociadas"));
  fCadastroTabelasAssociadas = this;
  setWindowTitle(QStringLiteral("Pesquisa e Manutenção de Tabelas Associadas a uma Empresa Interventora"));
  resize(1000, 650);

  auto *layout = new QVBoxLayout(this);
  stInterventora = new QLabel(this);
  stInterventora->setObjectName(QStringLiteral("stInterventora"));
  QFont negrito = stInterventora->font();
  negrito.setBold(true);
  stInterventora->setFont(negrito);
  layout->addWidget(stInterventora);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  btNovo = AdicionaBotaoDaBarra(ToolBar1, QStringLiteral("btNovo"), QStringLiteral("Novo "));
  btCancelar = AdicionaBotaoDaBarra(ToolBar1, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
  btConfirmar = AdicionaBotaoDaBarra(ToolBar1, QStringLiteral("btConfirmar"), QStringLiteral("&Confirmar"));
  btConfirmar->setToolTip(QStringLiteral("Aplicar efetivamente as alterações no banco de dados"));
  btFechar = AdicionaBotaoDaBarra(ToolBar1, QStringLiteral("btFechar"), QStringLiteral("&Fechar"));
  layout->addWidget(ToolBar1);

  auto *paginas = new QTabWidget(this);
  paginas->setObjectName(QStringLiteral("PageControl1"));
  auto *aba = new QWidget;
  aba->setObjectName(QStringLiteral("TabGrade"));
  paginas->addTab(aba, QStringLiteral("Grade"));
  auto *grade = new QVBoxLayout(aba);
  rgTabelas = new TRadioGroup(QStringLiteral("rgTabelas"),
                              QStringLiteral("Seleção de Tabelas Relacionadas a Empresa Interventora"),
                              {kTecnicos, kMarcas}, aba, 2);
  grade->addWidget(rgTabelas);
  DBGrid1 = new QTableView(aba);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  EditaAoDigitar(DBGrid1);
  grade->addWidget(DBGrid1, 1);
  layout->addWidget(paginas, 1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);

  cdsTecnicos = NovoDataSetDoCadastro(this, QStringLiteral("cdsTecnicos"));
  cdsMarcasCredenciadas = NovoDataSetDoCadastro(this, QStringLiteral("cdsMarcasCredenciadas"));
  cdsConsulta = NovoDataSetDoCadastro(this, QStringLiteral("cdsConsulta"));
  cdsComando = NovoDataSetDoCadastro(this, QStringLiteral("cdsComando"));
  // The stateChanged handler captures the key when the state becomes Edit, before any typed
  // change, so the UPDATE's condition matches the stored row. Insert captures nothing, since an
  // INSERT has no condition.
  for (ClientDataSet *ds : {cdsTecnicos, cdsMarcasCredenciadas}) {
    GravaSomentePeloConfirmar(ds);
    connect(ds, &ClientDataSet::stateChanged, this, [this, ds] {
      if (ds->State() == DataSetState::Edit) {
        // The key as read: the condition of the row's UPDATE.
        if (ds == cdsTecnicos) {
          cpfLido_ = Texto(ds, "CD_CPF");
          tcrLido_ = Texto(ds, "CD_TCR_INTERVENTORA");
        } else {
          marcaLida_ = ds->FieldByName(QStringLiteral("ID_MARCA_CREDENCIADA"))->AsInteger();
        }
      }
      // Any state change of either table refreshes the buttons and key locks.
      AtualizaControles();
    });
  }

  // Created without a dataset; rgTabelasClick hands it the chosen one.
  dsTabela = new DataSetModel(nullptr, this);
  dsTabela->attachView(DBGrid1);
  MostraValoresRecusados(dsTabela);
  // Errors reported by the model are shown to the user in a message box.
  connect(dsTabela, &DataSetModel::error, this, [](const QString &m) { Dialogs::instance().ShowMessage(m); });

  // The export callback is empty; the action is hidden just below.
  PopupGrade = MenuDaListaDoCadastro(
      DBGrid1, [] {}, true);
  // This grid offers no export.
  PopupGrade.Exportar->setVisible(false);
  PopupGrade.AnularData->setText(QStringLiteral("Anular campo Data"));
  // Removes the connections already made to the action, so only the focus-checked handler
  // connected next runs.
  PopupGrade.AnularData->disconnect();
  connect(PopupGrade.AnularData, &QAction::triggered, this, [this] { AnularCampoDataClick(); });

  connect(rgTabelas, &TRadioGroup::itemIndexChanged, this, [this] { rgTabelasClick(); });
  connect(btNovo, &QToolButton::clicked, this, [this] { btNovoClick(); });
  // Cancelar drops the row being typed: a cell it cannot keep never stops it.
  RegraDoEsc::sai(btCancelar);
  connect(btCancelar, &QToolButton::clicked, this, [this] { btCancelarClick(); });
  connect(btConfirmar, &QToolButton::clicked, this, [this] { btConfirmarClick(); });
  connect(btFechar, &QToolButton::clicked, this, [this] { close(); });
  // FormShow starts this timer and FormClose stops it; its callback refreshes the controls.
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
  // With no table chosen, Tabela() is nullptr: Fechar and the radio group are enabled, while Novo,
  // Cancelar and Confirmar are not.
  AtualizaControles();
}

TfCadastroTabelasAssociadas::~TfCadastroTabelasAssociadas() {
  if (fCadastroTabelasAssociadas == this)
    fCadastroTabelasAssociadas = nullptr;
}

// Only shows the application requests run FormShow. Spontaneous shows from the window system, such
// as restoring from minimized, do not re-read the company.
void TfCadastroTabelasAssociadas::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

// Reads the company from the current row of dm->cdsInterventoras. If that dataset is closed or
// empty, tcr_ and nome_ keep their previous values (empty on a first show), and the queries filter
// on those.
void TfCadastroTabelasAssociadas::FormShow() {
  ClientDataSet *empresas = dm->cdsInterventoras;
  if (empresas->Active() && !empresas->IsEmpty()) {
    tcr_ = Texto(empresas, "CD_TCR");
    nome_ = empresas->FieldByName(QStringLiteral("NM_EMPRESA_INTERVENTORA"))->AsString();
  }
  stInterventora->setText(QStringLiteral("Empresa interventora: ") + nome_);
  AtualizaControles();
  estados_->start();
}

// FormClose runs before the base class finishes the dialog, so each result passed to done first
// cancels the pending row and closes the table.
void TfCadastroTabelasAssociadas::done(int r) {
  FormClose();
  QDialog::done(r);
}

// Stops the timer first, then cancels an unconfirmed row so it is dropped rather than posted, and
// closes the shown table.
void TfCadastroTabelasAssociadas::FormClose() {
  estados_->stop();
  if (ClientDataSet *ds = Tabela()) {
    if (EmEdicao(ds))
      ds->Cancel();
    ds->Close();
  }
}

// Cases 0 and 1 follow the radio items' order. -1, meaning no item is chosen, gives nullptr.
ClientDataSet *TfCadastroTabelasAssociadas::Tabela() const {
  switch (rgTabelas->ItemIndex()) {
  case 0:
    return cdsTecnicos;
  case 1:
    return cdsMarcasCredenciadas;
  default:
    return nullptr;
  }
}

QString TfCadastroTabelasAssociadas::ItemEscolhido() const { return rgTabelas->ItemText(rgTabelas->ItemIndex()); }

// Every field is reset to hidden and optional first, so query-only columns stay out of the grid
// and out of the required checks; then the chosen table's list is applied. ReadOnly is not reset,
// so an unlisted field keeps whatever it had.
void TfCadastroTabelasAssociadas::DefineCampos(ClientDataSet *ds) {
  const bool tecnicos = ds == cdsTecnicos;
  // Columns of the query that are no fields of the table: never shown,
  // checked or written.
  for (Field *f : ds->Fields()) {
    f->Visible = false;
    f->Required = false;
  }
  const auto aplica = [ds](const Campo &c) {
    Field *f = ds->FindField(QString::fromLatin1(c.nome));
    if (!f)
      return;
    f->Required = c.obrigatorio;
    f->Visible = c.visivel;
    f->ReadOnly = c.somenteLeitura;
    // A title known to TituloDaColuna replaces the label; otherwise the field keeps its own label.
    const QString titulo = TituloDaColuna(f->FieldName());
    if (!titulo.isEmpty())
      f->DisplayLabel = titulo;
    if (f->IsDateTimeField()) {
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
      // 19 is the length of the display pattern: 10 characters of date, one space and 8 of time.
      f->DisplayWidth = 19;
    }
  };
  if (tecnicos)
    for (const Campo &c : kCamposDosTecnicos)
      aplica(c);
  else
    for (const Campo &c : kCamposDasMarcas)
      aplica(c);
}

// Loads the chosen table. Limpa clears the waiting text on any exit, including a thrown error. The
// other table is closed, so at most one of the two is open.
void TfCadastroTabelasAssociadas::rgTabelasClick() {
  ClientDataSet *ds = Tabela();
  if (!ds)
    return;
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->clearMessage(); }
  } limpa{stMensagens};
  stMensagens->showMessage(QStringLiteral("Aguarde..."));
  for (ClientDataSet *outro : {cdsTecnicos, cdsMarcasCredenciadas})
    if (outro != ds && outro->Active())
      outro->Close();
  LimpaClientDataSet(ds);
  // The query uses tcr_ as FormShow read it.
  ds->CommandText = ds == cdsTecnicos ? SqlDosTecnicos(tcr_) : SqlDasMarcas(tcr_);
  try {
    ds->Open();
  } catch (...) {
    dsTabela->setDataSet(ds);
    AtualizaControles();
    throw;
  }
  // Fields are shaped before the model receives the dataset, so its columns follow the visibility
  // and titles set here.
  DefineCampos(ds);
  dsTabela->setDataSet(ds);
  LarguraDasColunasPelosCampos(DBGrid1);
  AtualizaControles();
}

// Re-reads the shown table after a save and assumes a table is chosen, which btConfirmarClick
// ensures. The field settings are applied again and the columns rebuilt for the reopened dataset.
void TfCadastroTabelasAssociadas::Rele() {
  ClientDataSet *ds = Tabela();
  ds->Close();
  ds->Open();
  DefineCampos(ds);
  dsTabela->refreshColumns();
  LarguraDasColunasPelosCampos(DBGrid1);
}

// Everything follows from the shown table: escolhida means it is open, editando is EmEdicao's
// answer, and inserindo means the Insert state alone.
void TfCadastroTabelasAssociadas::AtualizaControles() {
  ClientDataSet *ds = Tabela();
  const bool escolhida = ds && ds->Active();
  const bool editando = escolhida && EmEdicao(ds);
  const bool inserindo = escolhida && ds->State() == DataSetState::Insert;
  btNovo->setEnabled(escolhida && !editando);
  btCancelar->setEnabled(editando);
  btConfirmar->setEnabled(editando);
  btFechar->setEnabled(!escolhida || !editando);
  // Another table chosen would drop the row being typed.
  rgTabelas->setEnabled(!editando);
  // A filter or a sort would post the row being typed.
  PopupGrade.Filtro->setEnabled(!editando && !(escolhida && ds->Filtered()));
  PopupGrade.DesativarFiltro->setEnabled(!editando && escolhida && ds->Filtered());
  PopupGrade.Classificar->setEnabled(!editando);
  // A stored technician's CPF and TCR are its key: typed only while new.
  if (ds == cdsTecnicos && escolhida)
    for (const char *c : {"CD_CPF", "CD_TCR_INTERVENTORA"})
      if (Field *f = ds->FindField(QString::fromLatin1(c)))
        f->ReadOnly = !inserindo;
}

// Appends a row to the shown table; with no open table it does nothing. An open cell editor is
// closed first, with false where Confirmar passes true.
void TfCadastroTabelasAssociadas::btNovoClick() {
  ClientDataSet *ds = Tabela();
  if (!ds || !ds->Active())
    return;
  FechaEditorDaGrade(DBGrid1, false);
  ds->Append();
  // A credential row gets -1 as its number, written past the read-only flag and then locked again,
  // plus the current company's TCR. A technician's TCR is typed.
  if (ds == cdsMarcasCredenciadas) {
    Field *id = ds->FieldByName(QStringLiteral("ID_MARCA_CREDENCIADA"));
    id->ReadOnly = false;
    id->setAsInteger(-1);
    id->ReadOnly = true;
    ds->FieldByName(QStringLiteral("CD_TCR_INTERVENTORA"))->setAsString(tcr_);
  }
  AtualizaControles();
  DBGrid1->setFocus();
  // Moves the grid's cell cursor to the first column of the new row when the model reports a
  // current row.
  const int linha = dsTabela->currentRow();
  if (linha >= 0)
    DBGrid1->setCurrentIndex(dsTabela->index(linha, 0));
}

void TfCadastroTabelasAssociadas::btCancelarClick() {
  // The cell editor is closed before the cancel. With nothing being edited, only the controls
  // refresh.
  FechaEditorDaGrade(DBGrid1, false);
  if (ClientDataSet *ds = Tabela(); ds && EmEdicao(ds))
    ds->Cancel();
  AtualizaControles();
}

void TfCadastroTabelasAssociadas::AnularCampoDataClick() {
  // Only a date the user points at in the grid.
  QWidget *ativo = focusWidget();
  // A menu click while focus is outside the grid does nothing.
  if (ativo != DBGrid1 && !DBGrid1->isAncestorOf(ativo))
    return;
  AnulaDataNaGrade(DBGrid1);
  AtualizaControles();
}


// Collects the messages that stop a save. Each visible, required field that is null or blank adds
// its display name; for example, a DS_NOME of spaces adds the name column's title. CPF is checked
// only where the table has that field, and its digits are tested before its validity.
QStringList TfCadastroTabelasAssociadas::Problemas() {
  ClientDataSet *ds = Tabela();
  QStringList r;
  for (Field *f : ds->Fields())
    if (f->Visible && f->Required && (f->IsNull() || f->AsString().trimmed().isEmpty()))
      r << f->DisplayName();
  if (Field *cpf = ds->FindField(QStringLiteral("CD_CPF"))) {
    const QString texto = cpf->AsString().trimmed();
    if (!ContemSomenteDigitos(texto))
      r << cpf->DisplayName() + QStringLiteral(" deve conter somente dígitos");
    else if (!ValidaCPF(texto))
      r << cpf->DisplayName() + QStringLiteral(" inválido");
  }
  if (Field *tcr = ds->FindField(QStringLiteral("CD_TCR_INTERVENTORA")))
    if (!ContemSomenteDigitos(tcr->AsString().trimmed()))
      r << tcr->DisplayName() + QStringLiteral(" deve conter somente dígitos");
  return r;
}

// Runs SqlDoTecnico on the scratch cdsConsulta with the typed CPF and TCR. Any row found is a
// duplicate: the user is told, and false stops the save.
bool TfCadastroTabelasAssociadas::TecnicoNaoCadastrado() {
  LimpaClientDataSet(cdsConsulta);
  cdsConsulta->CommandText = SqlDoTecnico(Texto(cdsTecnicos, "CD_CPF"), Texto(cdsTecnicos, "CD_TCR_INTERVENTORA"));
  cdsConsulta->Open();
  const bool existe = !cdsConsulta->IsEmpty();
  cdsConsulta->Close();
  if (existe)
    Dialogs::instance().ShowMessage(QStringLiteral("Técnico já se encontra cadastrado!"));
  return !existe;
}

// For a technician, DT_INICIO and DT_ALT_REGISTRO both get the server's current moment and DT_FIM
// is null, whatever was typed in those cells. CPF and TCR are written trimmed.
QString TfCadastroTabelasAssociadas::SqlDaInsercao() {
  // The moment stamped is the server's clock now, not the one read at login.
  DataHoraServidor = dm->RetornaDataServidor();
  const QString momento = SqlData(DataHoraServidor);
  ClientDataSet *ds = Tabela();
  if (ds == cdsTecnicos)
    return QStringLiteral("INSERT INTO VAZORO.TBTECNICO_INTERVENTOR (  CD_CPF, DS_NOME, CD_DOC_IDENTIDADE, "
                          "CD_TCR_INTERVENTORA, DT_INICIO, DT_FIM,  DT_ALT_REGISTRO ) VALUES (") +
           QuotedStr(Texto(ds, "CD_CPF")) + QStringLiteral(", ") +
           SqlValor(*ds->FieldByName(QStringLiteral("DS_NOME"))) + QStringLiteral(", ") +
           SqlValor(*ds->FieldByName(QStringLiteral("CD_DOC_IDENTIDADE"))) + QStringLiteral(", ") +
           QuotedStr(Texto(ds, "CD_TCR_INTERVENTORA")) + QStringLiteral(", ") + momento + QStringLiteral(", null, ") +
           momento + QStringLiteral(" )");
  // A credential writes the literal -1 as its number, the typed start date or null, a null DT_FIM,
  // and the server's moment as DT_ALT_REGISTRO.
  const Field *inicio = ds->FieldByName(QStringLiteral("DT_INICIO"));
  return QStringLiteral("INSERT INTO VAZORO.TBMARCA_ECF_CREDENCIADA (  ID_MARCA_CREDENCIADA, CD_TCR_INTERVENTORA, "
                        "ID_MARCA_ECF, DT_INICIO, DT_FIM,  DT_ALT_REGISTRO ) VALUES ( -1, ") +
         QuotedStr(Texto(ds, "CD_TCR_INTERVENTORA")) + QStringLiteral(", ") +
         SqlValor(*ds->FieldByName(QStringLiteral("ID_MARCA_ECF"))) + QStringLiteral(", ") +
         (inicio->IsNull() ? QStringLiteral(" null ") : SqlValor(*inicio)) + QStringLiteral(", null , ") + momento +
         u')';
}

// The WHERE uses the key read when the edit began, not the row's current values. Values pass
// through SqlValorDoCampo, so dates on or before 1900 become null.
QString TfCadastroTabelasAssociadas::SqlDaAtualizacao() {
  ClientDataSet *ds = Tabela();
  if (ds == cdsTecnicos)
    return SqlAtualizacaoDasColunas(
        ds, QStringLiteral("TBTECNICO_INTERVENTOR"), kAtualizadosDosTecnicos, SqlValorDoCampo,
        CondicaoDeChave({{QStringLiteral("CD_CPF"), cpfLido_}, {QStringLiteral("CD_TCR_INTERVENTORA"), tcrLido_}}));
  return SqlAtualizacaoDasColunas(ds, QStringLiteral("TBMARCA_ECF_CREDENCIADA"), kAtualizadosDasMarcas, SqlValorDoCampo,
                                  QStringLiteral(" WHERE ID_MARCA_CREDENCIADA=") + SqlNumero(marcaLida_));
}

// Describes one save to GravaRegistro: the table name, the checks from Problemas, the question
// texts, the statement builders, the scratch command dataset and the success and failure steps.
GravacaoDeRegistro TfCadastroTabelasAssociadas::Parametros() {
  ClientDataSet *ds = Tabela();
  const bool tecnicos = ds == cdsTecnicos;
  GravacaoDeRegistro g = GravacaoComVerificacoesProprias(
      ds, tecnicos ? QStringLiteral("TBTECNICO_INTERVENTOR") : QStringLiteral("TBMARCA_ECF_CREDENCIADA"), stMensagens,
      this, [this] { return Problemas(); });
  g.cabecalho = QStringLiteral("Informe ou corrija as informações dos campos abaixo:\n\n");
  g.pergunta = QStringLiteral("Confirma gravação destes dados");
  g.tituloDaPergunta = QStringLiteral("Importação CPF");
  // Only a technician being inserted runs the duplicate test; an edit goes straight on.
  if (tecnicos)
    g.antesDaSentenca = [this] { return cdsTecnicos->State() != DataSetState::Insert || TecnicoNaoCadastrado(); };
  g.sqlDaInsercao = [this] { return SqlDaInsercao(); };
  g.sqlDaAtualizacao = [this] { return SqlDaAtualizacao(); };
  g.comando = cdsComando;
  // The item text is captured when the parameters are built and reused by every message below.
  const QString item = ItemEscolhido();
  // Success only stores the text. releitura shows it after the table is read again, so the message
  // follows the refreshed grid.
  g.sucessoDaInsercao = [this, item] {
    avisoPendente_ = QStringLiteral("Dados da tabela de ") + item + QStringLiteral(" gravados com sucesso!");
  };
  g.sucessoDaAtualizacao = [this, item] {
    avisoPendente_ = QStringLiteral("Dados da tabela de ") + item + QStringLiteral(" atualizados com sucesso!");
  };
  g.falhaDaInsercao = AvisoDeFalha(QStringLiteral("Erro ao tentar gravar os dados da tabela ") + item);
  g.falhaDaAtualizacao = AvisoDeFalha(QStringLiteral("Erro ao tentar atualizar os dados da tabela ") + item);
  g.releAposFalhaDaInsercao = false;
  // The table read again, then the success said.
  g.releitura = [this] {
    Rele();
    const QString aviso = avisoPendente_;
    avisoPendente_.clear();
    if (!aviso.isEmpty())
      Dialogs::instance().ShowMessage(aviso);
  };
  return g;
}

// Does nothing unless the shown table is in edit or insert. After GravaRegistro, the status line
// is cleared and the controls follow the new state.
void TfCadastroTabelasAssociadas::btConfirmarClick() {
  ClientDataSet *ds = Tabela();
  if (!ds || !EmEdicao(ds))
    return;
  // The cell being typed belongs to the row saved; refused, the save stops.
  if (!FechaEditorDaGrade(DBGrid1, true))
    return;
  GravaRegistro(Parametros());
  stMensagens->clearMessage();
  AtualizaControles();
}
