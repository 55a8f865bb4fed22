/*
 * Maintains the ER-PAF versions table through a dialog with two tabs: a grid over the shared
 * dataset `dm->cdsVersoes_ER`, and a maintenance tab whose text fields are bound to it by a
 * `DataBinder`. The released flag is not bound. Its combo box is set from the current row by
 * `MostraLiberada` and writes back through `EscolheLiberada`. Showing the dialog opens the list if
 * it is closed, and closing it cancels any pending edit but leaves the list open. Saves go through
 * `GravaRegistro` with the settings from `Parametros`, and deletes run their own statement on
 * `dm->cdsGenerico`.
 */
#include "registries/uCadastroVersoes_ER_PAF.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The bare table name feeds both the save settings and the delete statement, while the list
// statement below names the schema-qualified table itself.
const QString kTabela = QStringLiteral("TBVOKVERSAO_ERPAFECF");
const QString kLista =
    QStringLiteral(" SELECT  CD_VERSAO_ER, DS_VERSAO_ER,  FL_LIBERADA  FROM VAZORO.TBVOKVERSAO_ERPAFECF "
                   " ORDER BY CD_VERSAO_ER");

} // namespace

TfCadastroVersoes_ER_PAF::TfCadastroVersoes_ER_PAF(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroVersoes_ER_PAF"));
  setWindowTitle(QStringLiteral("Formulário Manutenção da Tabela de Versões ER-PAF"));
  setMinimumSize(900, 700);

  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  ToolBar1 = moldura.barra;
  btFecharFormulario = moldura.fechar;
  PageControl1 = moldura.paginas;
  TabGrade = moldura.abaGrade;
  DBGrid1 = moldura.tabela;
  TabManutencao = moldura.abaManutencao;
  stMensagens = moldura.status;
  auto *manut = moldura.manutencao;
  Botoes = AcrescentaBarraDeManutencao(moldura, this, false);
  btNovo = Botoes.novo;
  btCancelar = Botoes.cancelar;
  btConfirmarDados = Botoes.confirmar;
  auto *campos = new QFormLayout;
  edVersao = new QLineEdit(TabManutencao);
  edVersao->setObjectName(QStringLiteral("CD_VERSAO_ER"));
  campos->addRow(QStringLiteral("Versão ER"), edVersao);
  edDescricao = new QLineEdit(TabManutencao);
  edDescricao->setObjectName(QStringLiteral("DS_VERSAO_ER"));
  campos->addRow(QStringLiteral("Descrição"), edDescricao);
  // The items' first letters, S and N, are the values stored in FL_LIBERADA, so item order and
  // spelling must keep those initials.
  cbLiberada = new QComboBox(TabManutencao);
  cbLiberada->setObjectName(QStringLiteral("FL_LIBERADA"));
  cbLiberada->addItems({QStringLiteral("Sim"), QStringLiteral("Não")});
  campos->addRow(QStringLiteral("Liberada-QZ"), cbLiberada);
  manut->addLayout(campos);
  manut->addStretch(1);
  auto *rodape = new QHBoxLayout;
  btExcluir = new QPushButton(QStringLiteral("&Excluir Registro Selecionado"), TabManutencao);
  btExcluir->setObjectName(QStringLiteral("btExcluir"));
  rodape->addWidget(btExcluir);
  rodape->addStretch(1);
  manut->addLayout(rodape);

  // The grid's model wraps the shared dataset, so rows edited here appear in every other window
  // using `dm->cdsVersoes_ER`.
  dsVersoes = ListaDoCadastro(DBGrid1, dm->cdsVersoes_ER, this);
  LarguraDasColunasACadaAbertura(DBGrid1);
  // A version not released reads light red; the grid's own colour (grey
  // while filtered) everywhere else.
  dsVersoes->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &st) {
    // The trimmed display text is compared, so a stored "N " still counts as not released.
    if (f.FieldName() == QLatin1String("FL_LIBERADA") &&
        f.TextOf(m.value(row, f.FieldName()), false).trimmed() == QLatin1String("N"))
      st.background = CorVermelhoClaro;
  });
  PopupGrade = MenuDaListaDoCadastro(DBGrid1, [this] { Exporta(); });

  // FL_LIBERADA is left out of the binder on purpose, because the combo box handles it by hand.
  Binder = new DataBinder(dm->cdsVersoes_ER, this);
  Binder->bind(edVersao, QStringLiteral("CD_VERSAO_ER"));
  Binder->bind(edDescricao, QStringLiteral("DS_VERSAO_ER"));
  MostraValoresRecusados(Binder);

  LigaBotoesDeManutencao(
      Botoes, this, [this] { btNovoClick(); }, [this] { btCancelarClick(); }, [this] { btConfirmarDadosClick(); });
  connect(btExcluir, &QPushButton::clicked, this, [this] { btExcluirClick(); });
  connect(cbLiberada, &QComboBox::activated, this, [this](int i) { EscolheLiberada(i); });
  ClientDataSet *d = dm->cdsVersoes_ER;
  // These three signals re-sync the combo box whenever the current row moves or its data changes.
  connect(d, &ClientDataSet::scrolled, this, [this] { MostraLiberada(); });
  connect(d, &ClientDataSet::dataSetChanged, this, [this] { MostraLiberada(); });
  connect(d, &ClientDataSet::recordChanged, this, [this] { MostraLiberada(); });
  connect(d, &ClientDataSet::stateChanged, this, [this] {
    // Captures the key as read when editing starts, since the update condition in `Parametros`
    // identifies the row by `versaoLida_`.
    if (ds()->State() == DataSetState::Edit)
      versaoLida_ = ds()->FieldByName(QStringLiteral("CD_VERSAO_ER"))->AsString();
    MostraLiberada();
    AtualizaControles();
  });
  // This timer refreshes the controls; it is started in `FormActivate` and stopped in `done`.
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfCadastroVersoes_ER_PAF::~TfCadastroVersoes_ER_PAF() = default;

ClientDataSet *TfCadastroVersoes_ER_PAF::ds() const { return dm->cdsVersoes_ER; }

void TfCadastroVersoes_ER_PAF::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only shows requested by the application reload the data, so restoring the window from the
  // system does not.
  if (!e->spontaneous())
    FormActivate();
}

void TfCadastroVersoes_ER_PAF::FormActivate() {
  // The destructor re-enables closing and clears the status on every exit, including when `Open`
  // throws.
  struct Fim {
    TfCadastroVersoes_ER_PAF *f;
    ~Fim() {
      f->btFecharFormulario->setEnabled(true);
      f->stMensagens->clearMessage();
    }
  } fim{this};
  btFecharFormulario->setEnabled(false);
  stMensagens->showMessage(QStringLiteral("Carregando dados. Aguarde..."));
  ClientDataSet *d = ds();
  // An already open shared list is reused as it is, with no reread.
  if (!d->Active()) {
    LimpaClientDataSet(d);
    d->CommandText = kLista;
    d->Open();
    DefineTitulosDasColunas(d);
  }
  dsVersoes->refreshColumns();
  Binder->refresh();
  MostraLiberada();
  PageControl1->setCurrentWidget(TabGrade);
  AtualizaControles();
  estados_->start();
}

void TfCadastroVersoes_ER_PAF::done(int r) {
  estados_->stop();
  // The shared list stays open for the other windows, without a row half typed.
  if (EmEdicao(ds()))
    ds()->Cancel();
  // Before closing, the key field's read-only flag is cleared, so the shared list is left with its
  // key writable.
  if (Field *f = ds()->Active() ? ds()->FindField(QStringLiteral("CD_VERSAO_ER")) : nullptr)
    f->ReadOnly = false;
  QDialog::done(r);
}

void TfCadastroVersoes_ER_PAF::AtualizaControles() {
  ClientDataSet *d = ds();
  const bool inserindo = d->State() == DataSetState::Insert;
  // The version is the key: typed only while the row is new.
  DefineChaveEditavel(d, edVersao, QStringLiteral("CD_VERSAO_ER"), inserindo, CorCinzaClaro);
  HabilitaBotoesDeManutencao(Botoes, d);
  // Only a stored row is deleted.
  btExcluir->setEnabled(d->Active() && !EmEdicao(d) && !d->IsEmpty());
}

// Selects the first item whose text starts with the stored letter, so "S" gives 0 (Sim) and "N"
// gives 1 (Não). An inactive or empty list, an empty letter or an unmatched letter gives -1, which
// clears the selection.
void TfCadastroVersoes_ER_PAF::MostraLiberada() {
  ClientDataSet *d = ds();
  int indice = -1;
  if (d->Active() && !d->IsEmpty()) {
    const QString letra = d->FieldByName(QStringLiteral("FL_LIBERADA"))->AsString().trimmed();
    for (int i = 0; i < cbLiberada->count() && indice < 0 && !letra.isEmpty(); ++i)
      if (cbLiberada->itemText(i).startsWith(letra))
        indice = i;
  }
  cbLiberada->setCurrentIndex(indice);
}

// `activated` fires only on a user choice. A row in browse state is put into edit, or a row is
// appended if the list is empty, and then the letter is written. Re-syncing afterwards makes the
// combo box show the stored value again if the write failed.
void TfCadastroVersoes_ER_PAF::EscolheLiberada(int indice) {
  ClientDataSet *d = ds();
  if (!d->Active() || indice < 0)
    return;
  try {
    if (d->State() == DataSetState::Browse) {
      if (d->IsEmpty())
        d->Append();
      else
        d->Edit();
    }
    // The one-character column keeps the item's first letter.
    d->FieldByName(QStringLiteral("FL_LIBERADA"))->setAsString(cbLiberada->itemText(indice).left(1));
  } catch (const EDatabaseError &e) {
    Dialogs::instance().ShowMessage(e.message());
  }
  MostraLiberada();
}

// A new row has an empty flag, so `MostraLiberada` clears the combo box, and `AtualizaControles`
// makes the key typeable.
void TfCadastroVersoes_ER_PAF::btNovoClick() {
  ds()->Append();
  AtualizaControles();
  Binder->refresh();
  MostraLiberada();
  PageControl1->setCurrentWidget(TabManutencao);
}

void TfCadastroVersoes_ER_PAF::btCancelarClick() {
  CancelaEdicao(ds(), Binder);
  MostraLiberada();
  AtualizaControles();
}

// Closing and reopening refetches with the current statement, and the column titles must then be
// set again.
void TfCadastroVersoes_ER_PAF::ReleLista() {
  ds()->Close();
  ds()->Open();
  DefineTitulosDasColunas(ds());
}

GravacaoDeRegistro TfCadastroVersoes_ER_PAF::Parametros() {
  GravacaoDeRegistro g;
  g.ds = ds();
  g.tabela = kTabela;
  g.status = stMensagens;
  g.dono = this;
  // The form checks FL_LIBERADA itself: an empty value, or one not found in "SN", is refused with
  // the message below.
  g.verificadosPelaForma = {QStringLiteral("FL_LIBERADA")};
  g.verificacoes = [this] {
    const QString v = ds()->FieldByName(QStringLiteral("FL_LIBERADA"))->AsString();
    if (v.isEmpty() || !QStringLiteral("SN").contains(v))
      return QStringList{QStringLiteral("Campo versão Liberada para QZ deve conter <S>im ou <N>ão")};
    return QStringList();
  };
  g.pergunta = QStringLiteral("Confirma os dados cadastrais desta versão de ER");
  g.tituloDaPergunta = QStringLiteral("Manutenção Versão ER");
  g.ignoradosNaInsercao =
      QStringLiteral("SN_ACESSO/FL_ACESSO_INICIAL/DT_ACESSO_VALIDADE/DS_SITUACAO/FL_ACESSO_INICIAL");
  // An update rewrites only the description and the flag, and the row is found by the key captured
  // when editing began.
  g.colunasDaAtualizacao = {QStringLiteral("DS_VERSAO_ER"), QStringLiteral("FL_LIBERADA")};
  g.condicao = [this] { return CondicaoDeChave({{QStringLiteral("CD_VERSAO_ER"), versaoLida_}}); };
  g.progressoDaInsercao = [] { return QStringLiteral("Gravando dados. Aguarde..."); };
  g.progressoDaAtualizacao = [] { return QStringLiteral("Atualizando dados. Aguarde..."); };
  g.sucessoDaInsercao = AvisoDeSucesso(QStringLiteral("Dados gravados com sucesso!"), stMensagens);
  g.sucessoDaAtualizacao = AvisoDeSucesso(QStringLiteral("Registro atualizados com sucesso"));
  AvisosDeFalhaDosDados(g);
  // A refused row stays as typed, in its state.
  g.releAposFalhaDaInsercao = false;
  g.releitura = [this] { ReleLista(); };
  return g;
}

void TfCadastroVersoes_ER_PAF::btConfirmarDadosClick() {
  // `updateRecord` copies the widgets into the dataset, and a refused value stops here before any
  // save.
  if (!Binder->updateRecord())
    return;
  const ResultadoDaGravacao r = GravaRegistro(Parametros());
  // The dialog returns to the grid only after a save or a failed save; any other result stays on
  // the maintenance tab with the row as typed.
  if (r == ResultadoDaGravacao::Gravado || r == ResultadoDaGravacao::Falhou) {
    dm->cdsGenerico->Close();
    stMensagens->clearMessage();
    PageControl1->setCurrentWidget(TabGrade);
  }
  Binder->refresh();
  MostraLiberada();
  AtualizaControles();
}

void TfCadastroVersoes_ER_PAF::btExcluirClick() {
  ClientDataSet *d = ds();
  if (!d->Active() || d->IsEmpty() || EmEdicao(d))
    return;
  const QString versao = d->FieldByName(QStringLiteral("CD_VERSAO_ER"))->AsString();
  // The question defaults to No, so pressing Enter does not delete.
  if (Dialogs::instance().MessageBox(QStringLiteral("Confirma exclusão desta versao ER ") + versao + u'?',
                                     QStringLiteral("Exclusão de Versão"), mbYes | mbNo, MsgIcon::Question, mbNo,
                                     this) != mrYes)
    return;
  try {
    ClientDataSet *cmd = dm->cdsGenerico;
    LimpaClientDataSet(cmd);
    // The stored version is quoted into the condition, and only the row with that exact key is
    // deleted.
    cmd->CommandText = QStringLiteral("DELETE FROM VAZORO.") + SqlNome(kTabela) +
                       QStringLiteral(" WHERE CD_VERSAO_ER=") + QuotedStr(versao);
    withConnection(dm->spc(), [cmd] { cmd->Execute(); });
  } catch (const std::exception &) {
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar excluir este registro!"));
    return;
  }
  // A successful delete rereads the list so the grid drops the row.
  ReleLista();
  Dialogs::instance().ShowMessage(QStringLiteral("Registro excluído com sucesso!"));
}

void TfCadastroVersoes_ER_PAF::Exporta() { ExportaListaDoCadastro(ds(), stMensagens); }
