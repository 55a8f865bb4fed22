/*
 * Maintains the seal-manufacturer table through dm->cdsFabricantes_Lacre, with a grid tab and a
 * maintenance tab that holds a button bar, binder-bound edits and a situation combo. Adding and
 * changing rows is open only to users that PodeAlterar accepts. This is checked when the window
 * activates and again in each write handler. Saves go through GravaRegistro with Parametros, which
 * builds its own INSERT and UPDATE and stamps dates with the server clock read during the save.
 * Afterwards ReleLista rereads the list and finds the row again by CNPJ or by position. Closing
 * cancels the edit and closes the list and the situations.
 */
#include "registries/uFabricante_Lacres.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/StatusLine.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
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
const QString kTabela = QStringLiteral("TBVOK_FABRICANTE_LACRE");
// Date, DateTime and Timestamp fields count as dates. The INSERT replaces each non-null one with
// the save's moment.
bool EhData(const Field &f) {
  const FieldType t = f.DataType();
  return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Timestamp;
}
} // namespace

QString TfFabricante_Lacres::SqlDaLista() {
  // There is no ORDER BY, so rows come in the server's order, and ReleLista falls back on the row
  // number only after the CNPJ search. FormActivate compares CommandText with this exact text.
  return QStringLiteral(
      "SELECT CD_CNPJ, CD_IE, NM_EMPRESA, DS_ENDERECO, DS_BAIRRO, DS_CIDADE, SG_UF, CD_CEP, DS_EMAIL, "
      "DS_FONE, DS_MARCA_LACRE, ID_SITUACAO, DT_SITUACAO, DT_ACESSO_VALIDADE, FL_ACESSO_INICIAL "
      "FROM VAZORO.TBVOK_FABRICANTE_LACRE");
}

bool TfFabricante_Lacres::PodeAlterar() {
  // PodeAlterar accepts profile code 4, or a department whose trimmed name equals the literal. It
  // reads UsuarioLogado on each call, so a new login counts from the next activation or click.
  return UsuarioLogado.CodigoPerfil == 4 || UsuarioLogado.Departamento.str().trimmed() == QLatin1String("KOVAN");
}

TfFabricante_Lacres::TfFabricante_Lacres(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fFabricante_Lacres"));
  setWindowTitle(QStringLiteral("Manutenção Fabricante de Lacres - Perfil QAL"));
  resize(1000, 650);

  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  ToolBar1 = moldura.barra;
  btFecharFormulario = moldura.fechar;
  PageControl1 = moldura.paginas;
  TabGrade = moldura.abaGrade;
  DBGrid1 = moldura.tabela;
  TabManutencao = moldura.abaManutencao;
  PageControl1->setTabText(PageControl1->indexOf(TabManutencao), QStringLiteral("Manutenção"));
  stMensagens = moldura.status;

  // The buttons sit in their own widget inside the maintenance tab, so FormActivate can disable
  // all of them at once for users without permission.
  ToolBar2 = new QWidget(TabManutencao);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  auto *barra = new QHBoxLayout(ToolBar2);
  barra->setContentsMargins(0, 0, 0, 0);
  Botoes = AcrescentaBotoesDeManutencao(ToolBar2, barra);
  btNovo = Botoes.novo;
  btCancelar = Botoes.cancelar;
  btConfirmarDados = Botoes.confirmar;
  barra->addStretch(1);
  moldura.manutencao->addWidget(ToolBar2);

  Binder = new DataBinder(dm->cdsFabricantes_Lacre, this);
  GroupBox1 = new QGroupBox(TabManutencao);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *campos = new QFormLayout(GroupBox1);
  Edits = AcrescentaEdicoes(campos, GroupBox1, Binder,
                            {{"CD_CNPJ", "CNPJ"},
                             {"CD_IE", "IE"},
                             {"NM_EMPRESA", "Nome empresarial"},
                             {"DS_ENDERECO", "Endereço"},
                             {"DS_BAIRRO", "Bairro"},
                             {"DS_CIDADE", "Cidade"},
                             {"SG_UF", "UF"},
                             {"CD_CEP", "CEP"},
                             {"DS_EMAIL", "e-mail"},
                             {"DS_FONE", "Telefone"},
                             {"DS_MARCA_LACRE", "Marca"},
                             {"DT_SITUACAO", "Data da Situação"}});
  cbSituacao = AcrescentaListaDeSituacoes(campos, GroupBox1, Binder, QStringLiteral("Situação"));
  MostraValoresRecusados(Binder);
  moldura.manutencao->addWidget(GroupBox1);
  moldura.manutencao->addStretch(1);
  EnterPassaAoProximo(this);

  // A plain list: no popup, no colours.
  dsFabricantes = ListaDoCadastro(DBGrid1, dm->cdsFabricantes_Lacre, this);
  LarguraDasColunasACadaAbertura(DBGrid1);

  LigaBotoesDeManutencao(
      Botoes, this, [this] { btNovoClick(); }, [this] { btCancelarClick(); }, [this] { btConfirmarDadosClick(); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    ColoreDBEditsSomenteLeitura(this);
    AtualizaControles();
  });
  // cnpjLido_ keeps the CNPJ of the row as read, and it is the UPDATE's key.
  AcompanhaChaveLida(dm->cdsFabricantes_Lacre, this, QStringLiteral("CD_CNPJ"), &cnpjLido_,
                     [this] { AtualizaControles(); });
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfFabricante_Lacres::~TfFabricante_Lacres() = default;

ClientDataSet *TfFabricante_Lacres::ds() const { return dm->cdsFabricantes_Lacre; }

void TfFabricante_Lacres::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormActivate();
}

void TfFabricante_Lacres::FormActivate() {
  // Everyone else browses: no toolbar and no typing into the record.
  const bool pode = PodeAlterar();
  ToolBar2->setEnabled(pode);
  Binder->AutoEdit = pode;
  ClientDataSet *d = ds();
  // The dataset is reopened only when closed or held with another statement. Unlike the
  // manufacturers' register, no column titles are set here.
  if (!d->Active() || d->CommandText != SqlDaLista()) {
    LimpaClientDataSet(d);
    d->CommandText = SqlDaLista();
    d->Open();
  }
  if (!dm->cdsSituacoes->Active())
    dm->cdsSituacoes->Open();
  // The date mask is set on every activation and again in ReleLista after each reopen.
  if (Field *f = d->FindField(QStringLiteral("DT_SITUACAO")))
    f->EditMask = QStringLiteral("!99/99/9999;1;_");
  dsFabricantes->refreshColumns();
  Binder->refresh();
  PageControl1->setCurrentWidget(TabGrade);
  AtualizaControles();
  estados_->start();
}

void TfFabricante_Lacres::done(int r) {
  // The timer is stopped first. The list and the situations are closed, so the next activation
  // reopens both from the server.
  estados_->stop();
  if (EmEdicao(ds()))
    ds()->Cancel();
  ds()->Close();
  dm->cdsSituacoes->Close();
  QDialog::done(r);
}

void TfFabricante_Lacres::AtualizaControles() {
  ClientDataSet *d = ds();
  // CNPJ, IE and the brand only while the manufacturer is new: the update
  // leaves the brand out, as seal orders hang on it.
  const bool inserindo = d->State() == DataSetState::Insert;
  // DS_MARCA_LACRE joins the keys here, and it is also missing from the UPDATE's columns.
  for (const char *c : {"CD_CNPJ", "CD_IE", "DS_MARCA_LACRE"})
    DefineChaveEditavel(d, Edits.value(QString::fromLatin1(c)), QString::fromLatin1(c), inserindo, CorCinzaClaro);
  HabilitaBotoesDeManutencao(Botoes, d);
}

void TfFabricante_Lacres::btNovoClick() {
  // This check comes on top of the disabled toolbar, so a call from elsewhere still needs
  // permission.
  if (!PodeAlterar())
    return;
  ds()->Append();
  AtualizaControles();
  Binder->refresh();
  PageControl1->setCurrentWidget(TabManutencao);
}

void TfFabricante_Lacres::btCancelarClick() {
  CancelaEdicao(ds(), Binder);
  AtualizaControles();
}

void TfFabricante_Lacres::ReleLista() {
  // The reopen moves the cursor. For example, if row 7 with a given CNPJ was saved, the scan finds
  // that CNPJ wherever it now sits. If it is gone, row 7 is used when the list still has at least
  // 7 rows; otherwise the cursor stays where the scan ended. An empty remembered CNPJ skips the
  // scan.
  ds()->Close();
  ds()->Open();
  if (Field *f = ds()->FindField(QStringLiteral("DT_SITUACAO")))
    f->EditMask = QStringLiteral("!99/99/9999;1;_");
  // The remembered row again: by its CNPJ, else by its place.
  bool achou = false;
  if (!cnpjLembrado_.isEmpty())
    for (ds()->First(); !ds()->Eof() && !achou; ds()->Next())
      if (ds()->FieldByName(QStringLiteral("CD_CNPJ"))->AsString().trimmed() == cnpjLembrado_) {
        achou = true;
        break;
      }
  if (!achou && linhaLembrada_ > 0 && linhaLembrada_ <= ds()->RecordCount())
    ds()->setRecNo(linhaLembrada_);
}

QString TfFabricante_Lacres::Momento() {
  // Each call asks the server for the time. The result is kept in momento_ and in the shared
  // DataHoraServidor, so code reading the last clock sees this save's moment. It is returned as an
  // SQL date.
  momento_ = dm->RetornaDataServidor();
  DataHoraServidor = momento_;
  return SqlData(momento_);
}

QStringList TfFabricante_Lacres::Verificacoes() {
  // Only Required fields are checked. For CNPJ, the digits are checked, then the literal, then
  // ValidaCNPJ, then UF. Any other required field that is empty or null adds only its display
  // name. For example, an empty NM_EMPRESA together with an empty combo yields just the name's
  // label, because the situation is checked only when nothing else failed.
  QStringList r;
  for (Field *f : ds()->Fields()) {
    if (!f->Required)
      continue;
    const QString nome = f->FieldName();
    const QString v = f->AsString().trimmed();
    if (nome == QLatin1String("CD_CNPJ")) {
      if (!ContemSomenteDigitos(v))
        r << QStringLiteral("Campo CNPJ deve conter somente dígitos!");
      else if (v == QLatin1String("00000000000000"))
        r << QStringLiteral("Campo CNPJ inválido!");
      else if (!ValidaCNPJ(v))
        r << QStringLiteral("CNPJ inválido!");
    } else if (nome == QLatin1String("SG_UF")) {
      if (!ValidaUF(v))
        r << QStringLiteral("UF inválida!");
    } else if (f->IsNull() || v.isEmpty()) {
      r << f->DisplayName();
    }
  }
  // The situation only once the rest is right, on its own.
  if (r.isEmpty() && cbSituacao->currentText().isEmpty())
    r << QStringLiteral("Situação não informada!");
  return r;
}

GravacaoDeRegistro TfFabricante_Lacres::Parametros() {
  // The clock is read once the user confirmed: it is the save's moment.
  GravacaoDeRegistro g =
      GravacaoComVerificacoesProprias(ds(), kTabela, stMensagens, this, [this] { return Verificacoes(); });
  g.pergunta = QStringLiteral("Confirma os dados cadastrais deste fabricante de lacres?");
  g.tituloDaPergunta = QStringLiteral("Fabricante Lacres");
  g.aposConfirmar = QStringLiteral("Preparando script. Aguarde...");
  // Every field, in the dataset's order, goes into the INSERT. FL_ACESSO_INICIAL is always null.
  // Any date that holds a value becomes the save's moment whatever was typed, so a typed
  // DT_SITUACAO is replaced by the server's time. Null dates go through SqlValor like the other
  // fields.
  g.sqlDaInsercao = [this] {
    // Every date that holds a value is the save's moment; the access state starts empty.
    const QString momento = Momento();
    QStringList nomes, valores;
    for (Field *f : ds()->Fields()) {
      nomes << SqlNome(f->FieldName());
      if (f->FieldName() == QLatin1String("FL_ACESSO_INICIAL"))
        valores << QStringLiteral("null");
      else if (EhData(*f) && !f->IsNull())
        valores << momento;
      else
        valores << SqlValor(*f);
    }
    return QStringLiteral("INSERT INTO VAZORO.TBVOK_FABRICANTE_LACRE (") + nomes.join(u',') +
           QStringLiteral(") VALUES (") + valores.join(u',') + u')';
  };
  g.sqlDaAtualizacao = [this] {
    // The clock is read again for this statement. DT_SITUACAO is always set to that moment, and
    // the address is cut to 60 characters. CD_CNPJ and DS_MARCA_LACRE are never written.
    const QString momento = Momento();
    return SqlAtualizacaoDasColunas(
        ds(), kTabela,
        QStringLiteral("CD_IE NM_EMPRESA DS_ENDERECO DS_BAIRRO DS_CIDADE CD_CEP DS_EMAIL SG_UF DS_FONE ID_SITUACAO "
                       "DT_SITUACAO")
            .split(u' '),
        [momento](const Field &f) {
          if (f.FieldName() == QLatin1String("DS_ENDERECO"))
            return SqlTextoCortado(f, 60);
          if (f.FieldName() == QLatin1String("DT_SITUACAO"))
            return momento;
          return QString();
        },
        QStringLiteral(" WHERE CD_CNPJ  = ") + QuotedStr(cnpjLido_));
  };
  g.progressoDaInsercao = [] { return QStringLiteral("Gravando registro. Aguarde..."); };
  g.progressoDaAtualizacao = [] { return QStringLiteral("Atualizando registro. Aguarde..."); };
  g.sucessoDaInsercao = AvisoDeSucesso(QStringLiteral("Gravação realizada com sucesso!"), stMensagens);
  g.sucessoDaAtualizacao = AvisoDeSucesso(QStringLiteral("Atualização realizada com sucesso!"), stMensagens);
  g.falhaDaInsercao = AvisoDeFalha(QStringLiteral("Ocorreu um erro ao tentar gravar este registro!"));
  g.falhaDaAtualizacao = AvisoDeFalha(QStringLiteral("Ocorreu um erro ao tentar atualizar este registro!"));
  // After a successful save, ReleLista brings the row back by the CNPJ and row number remembered
  // in btConfirmarDadosClick.
  g.releitura = [this] { ReleLista(); };
  return g;
}

void TfFabricante_Lacres::btConfirmarDadosClick() {
  if (!PodeAlterar())
    return;
  if (!Binder->updateRecord())
    return;
  // The CNPJ and row number are taken before the save, because the save's reread moves the cursor
  // and ReleLista needs both.
  cnpjLembrado_ = ds()->FieldByName(QStringLiteral("CD_CNPJ"))->AsString().trimmed();
  linhaLembrada_ = ds()->RecNo();
  const ResultadoDaGravacao r = GravaRegistro(Parametros());
  if (r == ResultadoDaGravacao::Gravado || r == ResultadoDaGravacao::Falhou) {
    // Whatever the outcome, the list as the server has it.
    if (EmEdicao(ds())) {
      ds()->Cancel();
      ReleLista();
    }
    dm->spc()->Close();
    PageControl1->setCurrentWidget(TabGrade);
  }
  // After any outcome, the binder and the key edits follow the current row.
  Binder->refresh();
  AtualizaControles();
}
