/*
 * Runs the dialog that lists and edits ECF brands. The list joins VAZORO.TBMARCA_ECF with the
 * manufacturer table on CNPJ and gives every column a quoted alias, so fields are reached by those
 * names (ECF_Marca, Fabricante_CNPJ and the rest). Only the brand name, IE and CNPJ have edits.
 * The identifier stays read-only and comes from ProximoIdentificador. A program-driven show opens
 * the list and starts the state timer, done stops the timer and drops an open edit, and Confirm
 * draws an identifier for a new brand before handing GravaRegistro the settings built in
 * Parametros.
 */
#include "registries/uCadastroDeMarcasECF.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/StatusLine.h"
#include "registries/uGravacaoDeRegistro.h"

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

namespace {
// The list's alias for ID_MARCA_ECF. It is the key that AcompanhaChaveLida follows and that
// VoltaAoRegistro looks for.
const QString kId = QStringLiteral("ECF_ID_Marca");
// The trimmed text of a field looked up by name; the SQL statements quote this form.
QString Texto(ClientDataSet *ds, const QString &campo) { return ds->FieldByName(campo)->AsString().trimmed(); }
} // namespace

// The quoted aliases keep their mixed case as field names. Fabricante_IE_QZ is read from the
// manufacturer row, while saves write the typed value into the brand's CD_IE_FAB.
QString TfCadastroDeMarcasECF::SqlDaLista() {
  return QStringLiteral(
      "SELECT M.ID_MARCA_ECF \"ECF_ID_Marca\", M.DS_MARCA_ECF \"ECF_Marca\", F.NM_EMPRESA \"Fabricante_Nome\", "
      "F.CD_IE_QZ \"Fabricante_IE_QZ\", F.CD_CNPJ \"Fabricante_CNPJ\", F.DS_ENDERECO \"Fabricante_Endereco\", "
      "F.DS_BAIRRO \"Fabricante_Bairro\", F.DS_CIDADE \"Fabricante_Cidade\", F.CD_CEP \"Fabricante_CEP\", "
      "F.DS_UF \"Fabricante_UF\", F.DS_EMAIL \"Fabricante_email\", F.DS_FONE \"Fabricante_Fone\", "
      "F.NM_CONTATO \"Fabricante_Contato\", F.ID_SITUACAO \"Fabricante_Situacao\", "
      "F.DT_SITUACAO \"Fabricante_Data_Situacao\" "
      "FROM VAZORO.TBMARCA_ECF M LEFT JOIN VAZORO.TBVOK_FABRICANTE F ON (M.CD_CNPJ=F.CD_CNPJ) "
      "ORDER BY M.DS_MARCA_ECF");
}

TfCadastroDeMarcasECF::TfCadastroDeMarcasECF(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroDeMarcasECF"));
  setWindowTitle(QStringLiteral("Formulário Cadastro de Marcas de ECF"));
  setMinimumSize(900, 700);

  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  ToolBar1 = moldura.barra;
  btFecharFormulario = moldura.fechar;
  PageControl1 = moldura.paginas;
  TabGrade = moldura.abaGrade;
  DBGrid1 = moldura.tabela;
  TabManutencao = moldura.abaManutencao;
  TextosDaMolduraSemAtalhos(moldura);
  stMensagens = moldura.status;

  cdsMarcasECF = NovoDataSetDoCadastro(this, QStringLiteral("cdsMarcasECF"));
  Botoes = AcrescentaBarraDeManutencao(moldura, this, true);
  btNovo = Botoes.novo;
  btCancelar = Botoes.cancelar;
  btConfirmarDados = Botoes.confirmar;
  btFechar = Botoes.fechar;
  Binder = new DataBinder(cdsMarcasECF, this);
  auto *campos = new QFormLayout;
  // Only these three fields have edits; the manufacturer's other data appear in the grid alone.
  Edits = AcrescentaEdicoes(
      campos, TabManutencao, Binder,
      {{"ECF_Marca", "Marca"}, {"Fabricante_IE_QZ", "IE Fabricante"}, {"Fabricante_CNPJ", "CNPJ Fabricante"}});
  moldura.manutencao->addLayout(campos);
  moldura.manutencao->addStretch(1);
  MostraValoresRecusados(Binder);
  EnterPassaAoProximo(this);

  dsMarcasECF = ListaDoCadastro(DBGrid1, cdsMarcasECF, this);
  LarguraDasColunasACadaAbertura(DBGrid1);

  LigaBotoesDeManutencao(
      Botoes, this, [this] { btNovoClick(); }, [this] { btCancelarClick(); }, [this] { btConfirmarDadosClick(); });
  // idLido_ follows kId and keys the UPDATE's WHERE.
  AcompanhaChaveLida(cdsMarcasECF, this, kId, &idLido_, [this] { AtualizaControles(); });
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfCadastroDeMarcasECF::~TfCadastroDeMarcasECF() = default;

void TfCadastroDeMarcasECF::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only a show the program asks for reopens the list.
  if (!e->spontaneous())
    FormShow();
}

void TfCadastroDeMarcasECF::AbreLista() {
  LimpaClientDataSet(cdsMarcasECF);
  cdsMarcasECF->CommandText = SqlDaLista();
  cdsMarcasECF->Open();
  // The identifier is drawn, never typed.
  cdsMarcasECF->FieldByName(kId)->ReadOnly = true;
  dsMarcasECF->refreshColumns();
  // The binder is refreshed here because AbreLista also serves as the re-read after a save.
  Binder->refresh();
}

void TfCadastroDeMarcasECF::FormShow() {
  // Clears the status line however FormShow is left.
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->clearMessage(); }
  } limpa{stMensagens};
  stMensagens->showMessage(QStringLiteral("Pesquisando Marcas de ECF. Aguarde..."));
  AbreLista();
  AtualizaControles();
  estados_->start();
}

void TfCadastroDeMarcasECF::done(int r) {
  estados_->stop();
  // A pending insert or edit is dropped on close, never saved.
  if (EmEdicao(cdsMarcasECF))
    cdsMarcasECF->Cancel();
  QDialog::done(r);
}

void TfCadastroDeMarcasECF::AtualizaControles() { HabilitaBotoesDeManutencao(Botoes, cdsMarcasECF); }

void TfCadastroDeMarcasECF::btNovoClick() {
  // The new row's identifier stays empty until Confirm draws it.
  cdsMarcasECF->Append();
  Binder->refresh();
  AtualizaControles();
  PageControl1->setCurrentWidget(TabManutencao);
}

void TfCadastroDeMarcasECF::btCancelarClick() {
  CancelaEdicao(cdsMarcasECF, Binder);
  AtualizaControles();
}

GravacaoDeRegistro TfCadastroDeMarcasECF::Parametros() {
  ClientDataSet *d = cdsMarcasECF;
  const bool insercao = d->State() == DataSetState::Insert;
  GravacaoDeRegistro g;
  g.ds = d;
  g.tabela = QStringLiteral("TBMARCA_ECF");
  g.status = stMensagens;
  g.dono = this;
  // No server date is read for this save, and no waiting message is set.
  g.leDataDoServidor = false;
  g.aguarde.clear();
  g.cabecalho = QStringLiteral("Informe ou corrija as informações dos campos abaixo:\n\n");
  // Each number is first checked for digits only, and only then passed to its validator, so each
  // reports at most one message.
  g.verificacoes = [d] {
    // The labels are the column names.
    QStringList r;
    // Each entry gives a field, its validator and the suffix added to the field's label when the
    // value is invalid.
    const struct {
      const char *campo;
      bool (*valida)(const QString &);
      const char *invalido;
    } numeros[] = {{"Fabricante_CNPJ", [](const QString &v) { return ValidaCNPJ(v); }, " inválido"},
                   {"Fabricante_IE_QZ", [](const QString &v) { return ValidaIEQZ(v); }, " inválida"}};
    for (const auto &n : numeros) {
      const Field *f = d->FieldByName(QString::fromLatin1(n.campo));
      const QString v = f->AsString().trimmed();
      if (!ContemSomenteDigitos(v))
        r << f->DisplayName() + QStringLiteral(" deve conter somente dígitos");
      else if (!n.valida(v))
        r << f->DisplayName() + QString::fromUtf8(n.invalido);
    }
    return r;
  };
  g.pergunta = insercao ? QStringLiteral("Confirma gravação desta Marca de ECF")
                        : QStringLiteral("Confirma alteração desta Marca de ECF");
  g.tituloDaPergunta = insercao ? QStringLiteral("Inclusão de Marca ECF") : QStringLiteral("Atualização de Marca ECF");
  g.sqlDaInsercao = [this, d] {
    // The identifier drawn again for the statement.
    idLembrado_ = QString::number(ProximoIdentificador(QStringLiteral("TBMARCA_ECF"), QStringLiteral("ID_MARCA_ECF")));
    return QStringLiteral(
               "INSERT INTO VAZORO.TBMARCA_ECF (  ID_MARCA_ECF, DS_MARCA_ECF, CD_IE_FAB, CD_CNPJ ) VALUES (") +
           SqlNumero(idLembrado_) + u',' + QuotedStr(Texto(d, QStringLiteral("ECF_Marca"))) + u',' +
           QuotedStr(Texto(d, QStringLiteral("Fabricante_IE_QZ"))) + u',' +
           QuotedStr(Texto(d, QStringLiteral("Fabricante_CNPJ"))) + u')';
  };
  g.sqlDaAtualizacao = [this, d] {
    // Keyed by the identifier as read: the name, IE and CNPJ only.
    return QStringLiteral("UPDATE VAZORO.TBMARCA_ECF SET  DS_MARCA_ECF=       ") +
           QuotedStr(Texto(d, QStringLiteral("ECF_Marca"))) + QStringLiteral(", CD_IE_FAB=          ") +
           QuotedStr(Texto(d, QStringLiteral("Fabricante_IE_QZ"))) + QStringLiteral(", CD_CNPJ=            ") +
           QuotedStr(Texto(d, QStringLiteral("Fabricante_CNPJ"))) + QStringLiteral(" WHERE ID_MARCA_ECF= ") +
           SqlNumero(idLido_);
  };
  g.sucessoDaInsercao = AvisoDeSucesso(QStringLiteral("Marca de ECF gravada com sucesso!"));
  g.sucessoDaAtualizacao = AvisoDeSucesso(QStringLiteral("Marca de ECF atualizada com sucesso!"));
  g.falhaDaInsercao = AvisoDeFalha(QStringLiteral("Erro ao tentar gravar os dados da tabela de Marcas ECF"));
  g.falhaDaAtualizacao = AvisoDeFalha(QStringLiteral("Erro ao tentar atualizar os dados da tabela Marcas ECF"));
  // A refused row stays as typed.
  g.releAposFalhaDaInsercao = false;
  // Reopens the list and goes back to idLembrado_: the new identifier after an insert, the
  // identifier as read after an edit.
  g.releitura = [this] {
    AbreLista();
    VoltaAoRegistro(cdsMarcasECF, kId, idLembrado_);
  };
  return g;
}

void TfCadastroDeMarcasECF::btConfirmarDadosClick() {
  if (!Binder->updateRecord())
    return;
  ClientDataSet *d = cdsMarcasECF;
  // On insert, the identifier field is unlocked only long enough to write the drawn number, then
  // locked again.
  if (d->State() == DataSetState::Insert) {
    // The identifier a new brand takes, shown before the checks.
    Field *id = d->FieldByName(kId);
    id->ReadOnly = false;
    id->setAsInteger(ProximoIdentificador(QStringLiteral("TBMARCA_ECF"), QStringLiteral("ID_MARCA_ECF")));
    id->ReadOnly = true;
  } else {
    // On edit, the row to come back to is the one being edited.
    idLembrado_ = idLido_;
  }
  GravaRegistro(Parametros());
  // dm->spc() is closed once GravaRegistro returns, whatever the save's result.
  dm->spc()->Close();
  stMensagens->clearMessage();
  Binder->refresh();
  AtualizaControles();
}
