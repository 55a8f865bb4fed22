/*
 * Maintains the manufacturer table through the shared dataset dm->cdsFabricante, with a grid tab
 * listing the rows read by SqlDaLista and a maintenance tab of edits and two combos bound to the
 * current row. FormActivate runs on each non-spontaneous show: it reopens the dataset with this
 * statement when another statement holds it, adjusts the fields and starts a timer that keeps the
 * keys and buttons in step. Confirming writes the edits into the row and calls GravaRegistro with
 * the parameters from Parametros, which supply the checks, the UPDATE keyed by the CNPJ as read,
 * and the reread. Closing cancels a pending edit and makes the key fields writable again.
 */
#include "registries/uFabricante.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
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
// The table handed to the registries' save together with the checks and the update statement.
const QString kTabela = QStringLiteral("TBVOK_FABRICANTE");
} // namespace

QString TfFabricante::SqlDaLista() {
  // DECODE turns codes into labels. For example, FL_ACESSO_INICIAL 'S' reads "Gerada", and any
  // value other than X, S or N reads "Indefinida". An ID_SITUACAO of 3, or any code not listed,
  // leaves DS_SITUACAO null. FormActivate compares CommandText with this exact text, so any edit
  // here, even to spacing, forces one reread on the next activation.
  return QStringLiteral(
      " SELECT  DECODE (FL_ACESSO_INICIAL,'X', 'Indefinida','S', 'Gerada','N', 'Iniciada','Indefinida') "
      "FL_ACESSO_INICIAL, CD_CNPJ,  CD_IE_QZ,  NM_EMPRESA,  DS_ENDERECO,  DS_BAIRRO,  DS_CIDADE,  CD_CEP,  DS_EMAIL,  "
      "DS_UF,  DS_FONE,  NM_CONTATO,  ID_SITUACAO,  DECODE(ID_SITUACAO, 1,'ATIVO',2,'SUSPENSO',4,'CANCELADO',"
      "5,'BLOQUEADO',6,'REVOGADO') DS_SITUACAO,  DT_SITUACAO,  DT_ACESSO_VALIDADE,  FL_BLOQUEIO_USR,  "
      "CD_PREFIXO_FAB,  FL_INTERVENTOR  FROM VAZORO.TBVOK_FABRICANTE  ORDER BY NM_EMPRESA");
}

const QStringList &TfFabricante::Prefixos() {
  // Each item is "CODE=NAME". The combo is bound with length 2 further down, so choosing
  // "BE=BEMATECH" stores "BE". As a function-local static, the list is built once and shared by
  // every window.
  static const QStringList itens = {
      QStringLiteral("AA=AABLAZER"),    QStringLiteral("IB=IBM"),        QStringLiteral("SI=SONDA"),
      QStringLiteral("PB=ABP PRODATA"), QStringLiteral("IW=INTERWAY"),   QStringLiteral("SW=SWEDA"),
      QStringLiteral("BE=BEMATECH"),    QStringLiteral("IP=ITAUTEC"),    QStringLiteral("TP=TERMOPRINTER"),
      QStringLiteral("DR=DARUMA"),      QStringLiteral("NC=NCR"),        QStringLiteral("UN=UNISYS"),
      QStringLiteral("DT=DATAREGIS"),   QStringLiteral("PP=PERCEPTION"), QStringLiteral("UR=URANO"),
      QStringLiteral("EG=EAGLE"),       QStringLiteral("PE=PERTO"),      QStringLiteral("ZP=ZPM"),
      QStringLiteral("EL=ELGIN"),       QStringLiteral("ST-STRATEMA"),   QStringLiteral("EP=EPSON"),
  };
  return itens;
}

TfFabricante::TfFabricante(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fFabricante"));
  setWindowTitle(QStringLiteral("Formulário de cadastro para Fabricantes"));
  setWindowState(Qt::WindowMaximized);

  // The frame builds the toolbar, the tabs, the grid and the status line. The members below only
  // keep pointers to them for the handlers.
  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  ToolBar1 = moldura.barra;
  btFecharFormulario = moldura.fechar;
  PageControl1 = moldura.paginas;
  TabGrade = moldura.abaGrade;
  DBGrid1 = moldura.tabela;
  TabManutencao = moldura.abaManutencao;
  stMensagens = moldura.status;

  // The binder follows the current row of dm->cdsFabricante. It is refreshed after activation, a
  // new row and each confirm, since it does not pick up those row changes by itself here.
  Binder = new DataBinder(dm->cdsFabricante, this);
  GroupBox1 = new QGroupBox(QStringLiteral("Dados cadastrais do Fabricante: "), TabManutencao);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *campos = new QFormLayout(GroupBox1);
  // Edits is keyed by field name. AtualizaControles and the uppercase calls look edits up by these
  // names, so renaming a field here requires the same name there. Edits.value returns nullptr for
  // an unknown name.
  Edits = AcrescentaEdicoes(campos, GroupBox1, Binder,
                            {{"CD_CNPJ", "CNPJ"},
                             {"CD_IE_QZ", "IE"},
                             {"NM_EMPRESA", "Nome empresarial"},
                             {"DS_ENDERECO", "Endereço"},
                             {"DS_BAIRRO", "Bairro"},
                             {"DS_CIDADE", "Cidade"},
                             {"DS_UF", "UF"},
                             {"CD_CEP", "CEP"},
                             {"DS_EMAIL", "e-mail"},
                             {"DS_FONE", "Telefone"},
                             {"NM_CONTATO", "Contato"},
                             {"DT_SITUACAO", "Data Situação"}});
  MaiusculasNaDigitacao(Edits.value(QStringLiteral("NM_EMPRESA")));
  MaiusculasNaDigitacao(Edits.value(QStringLiteral("DS_UF")));
  cbSituacao = AcrescentaListaDeSituacoes(campos, GroupBox1, Binder, QStringLiteral("Situação"));
  cbPrefixo = new QComboBox(GroupBox1);
  cbPrefixo->setObjectName(QStringLiteral("CD_PREFIXO_FAB"));
  cbPrefixo->addItems(Prefixos());
  campos->addRow(QStringLiteral("Prefixo Fabricante"), cbPrefixo);
  // cbPrefixo is bound outside the binder, so MostraItemDoCampo resyncs it by hand after every row
  // change in this file.
  LigaItensAoCampo(cbPrefixo, dm->cdsFabricante, QStringLiteral("CD_PREFIXO_FAB"), 2);
  MostraValoresRecusados(Binder);
  moldura.manutencao->addWidget(GroupBox1);
  auto *botoes = new QHBoxLayout;
  Botoes = AcrescentaBotoesDeManutencao(TabManutencao, botoes);
  btNovo = Botoes.novo;
  btCancelar = Botoes.cancelar;
  btConfirmarDados = Botoes.confirmar;
  botoes->addStretch(1);
  moldura.manutencao->addLayout(botoes);
  moldura.manutencao->addStretch(1);
  EnterPassaAoProximo(this);

  dsFabricante = ListaDoCadastro(DBGrid1, dm->cdsFabricante, this);
  LarguraDasColunasACadaAbertura(DBGrid1);
  ColoreEstadoDeAcesso(dsFabricante);
  // The popup exports the grid's list. ds() is read when the action runs, not when the menu is
  // built.
  PopupGrade = MenuDaListaDoCadastro(DBGrid1, [this] { ExportaListaDoCadastro(ds(), stMensagens); });

  LigaBotoesDeManutencao(
      Botoes, this, [this] { btNovoClick(); }, [this] { btCancelarClick(); }, [this] { btConfirmarDadosClick(); });
  // On every tab switch the read-only edits are recoloured and the key edits are recomputed.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    ColoreDBEditsSomenteLeitura(this);
    AtualizaControles();
  });
  // cnpjLido_ follows the CD_CNPJ of the row as read. The UPDATE's WHERE uses it, not the field's
  // current value.
  AcompanhaChaveLida(dm->cdsFabricante, this, QStringLiteral("CD_CNPJ"), &cnpjLido_, [this] { AtualizaControles(); });
  // The returned timer is started at the end of FormActivate and stopped first thing in done.
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfFabricante::~TfFabricante() = default;

ClientDataSet *TfFabricante::ds() const { return dm->cdsFabricante; }

void TfFabricante::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only shows the application triggers itself reload the data. Spontaneous shows, such as the
  // window system restoring the window, leave the rows and the edit as they are.
  if (!e->spontaneous())
    FormActivate();
}

void TfFabricante::FormActivate() {
  // The guard's destructor re-enables the close button and clears the loading message on every way
  // out of FormActivate, including an exception from Open.
  struct Fim {
    TfFabricante *f;
    ~Fim() {
      f->btFecharFormulario->setEnabled(true);
      f->stMensagens->clearMessage();
    }
  } fim{this};
  btFecharFormulario->setEnabled(false);
  stMensagens->showMessage(QStringLiteral("Carregando dados. Aguarde..."));
  ClientDataSet *d = ds();
  // The console's list of manufacturers shares the dataset with another
  // statement; this register reads its own.
  if (!d->Active() || d->CommandText != SqlDaLista()) {
    LimpaClientDataSet(d);
    d->CommandText = SqlDaLista();
    d->Open();
    // Column titles are set only after a reopen. When the dataset is reused, the titles set
    // earlier stand.
    DefineTitulosDasColunas(d);
  }
  // The situations dataset is opened once and left open; done does not close it.
  if (!dm->cdsSituacoes->Active())
    dm->cdsSituacoes->Open();
  // The field formats are applied on every activation, reopened or not, and again in ReleLista.
  AjustaCampos();
  dsFabricante->refreshColumns();
  Binder->refresh();
  MostraItemDoCampo(cbPrefixo, d, QStringLiteral("CD_PREFIXO_FAB"));
  PageControl1->setCurrentWidget(TabGrade);
  AtualizaControles();
  estados_->start();
}

void TfFabricante::done(int r) {
  // The timer is stopped before the cancel, so its AtualizaControles does not run while the window
  // is closing.
  estados_->stop();
  // "&Fechar Formulário" drops a pending edit.
  if (EmEdicao(ds()))
    ds()->Cancel();
  // AtualizaControles may have left the key fields read-only, and the dataset outlives this
  // window. They are made writable again, but only while the dataset is open, since FindField
  // needs its fields.
  for (const char *c : {"CD_CNPJ", "CD_IE_QZ"})
    if (Field *f = ds()->Active() ? ds()->FindField(QString::fromLatin1(c)) : nullptr)
      f->ReadOnly = false;
  QDialog::done(r);
}

void TfFabricante::AtualizaControles() {
  ClientDataSet *d = ds();
  // CNPJ and IE only while the manufacturer is being added.
  const bool inserindo = d->State() == DataSetState::Insert;
  for (const char *c : {"CD_CNPJ", "CD_IE_QZ"})
    DefineChaveEditavel(d, Edits.value(QString::fromLatin1(c)), QString::fromLatin1(c), inserindo, CorCinzaClaro);
  HabilitaBotoesDeManutencao(Botoes, d);
}

void TfFabricante::btNovoClick() {
  // Append enters Insert, and AtualizaControles unlocks the keys before the binder shows the empty
  // row.
  ds()->Append();
  AtualizaControles();
  Binder->refresh();
  MostraItemDoCampo(cbPrefixo, ds(), QStringLiteral("CD_PREFIXO_FAB"));
  PageControl1->setCurrentWidget(TabManutencao);
}

void TfFabricante::btCancelarClick() {
  CancelaEdicao(ds(), Binder);
  AtualizaControles();
}

void TfFabricante::ReleLista() {
  // Close and Open rerun the CommandText set in FormActivate. The titles and field adjustments are
  // reapplied so the reread list looks the same as at activation.
  ds()->Close();
  ds()->Open();
  DefineTitulosDasColunas(ds());
  AjustaCampos();
}

void TfFabricante::AjustaCampos() {
  // CNPJ and IE are typed as they are, so that the register's own digit
  // checks speak rather than a mask that drops the character.
  for (const char *c : {"CD_CNPJ", "CD_IE_QZ"})
    if (Field *f = ds()->FindField(QString::fromLatin1(c)))
      f->EditMask.clear();
  if (Field *f = ds()->FindField(QStringLiteral("DT_SITUACAO"))) {
    f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
    f->EditMask = QStringLiteral("!99/99/0000;1;_");
  }
  // The refusal box and the grid name the prefix as the form does.
  if (Field *f = ds()->FindField(QStringLiteral("CD_PREFIXO_FAB")))
    f->DisplayLabel = QStringLiteral("Prefixo Fabricante");
}

QStringList TfFabricante::Verificacoes() {
  // Each problem adds one message, and an empty list means the row passes. Fields that are not
  // Required are skipped, except CD_CEP, whose branch also checks the situation combo. Those two
  // messages can therefore appear only when CD_CEP is not Required.
  QStringList r;
  const QDate hoje = DataHoraServidor.date();
  for (Field *f : ds()->Fields()) {
    const QString nome = f->FieldName();
    const QString v = f->AsString().trimmed();
    if (!f->Required) {
      // The postcode and the situation, both optional on the server.
      if (nome == QLatin1String("CD_CEP")) {
        if (!ContemSomenteDigitos(v))
          r << QStringLiteral("CEP deve conter somente dígitos!");
        if (cbSituacao->currentText().isEmpty())
          r << QStringLiteral("Situação não informada!");
      }
      continue;
    }
    if (nome == QLatin1String("CD_IE_QZ")) {
      // Digits are checked before validity, so a value with letters gets the digits message
      // instead of "IE inválida!". The else-if keeps it to one message per field.
      if (!ContemSomenteDigitos(v))
        r << QStringLiteral("Campo IE deve conter somente dígitos!");
      else if (!ValidaIEQZ(v))
        r << QStringLiteral("IE inválida!");
    } else if (nome == QLatin1String("CD_CNPJ")) {
      if (!ContemSomenteDigitos(v))
        r << QStringLiteral("Campo CNPJ deve conter somente dígitos!");
      else if (!ValidaCNPJ(v))
        r << QStringLiteral("CNPJ inválido!");
    } else if (nome == QLatin1String("DS_UF")) {
      if (!ValidaUF(v))
        r << QStringLiteral("UF inválida!");
    } else if (nome == QLatin1String("ID_SITUACAO")) {
      if (f->IsNull())
        r << QStringLiteral("<Situação> não informada!");
    } else if (nome == QLatin1String("DT_SITUACAO")) {
      if (f->IsNull())
        r << QStringLiteral("Data da <Situação> não informada!");
    } else {
      // Every other required field goes to ProblemaDoCampo, which receives the server's date and 1
      // January 2010. An empty return means no problem.
      const QString linha = ProblemaDoCampo(*f, hoje, QDate(2010, 1, 1));
      if (!linha.isEmpty())
        r << linha;
    }
  }
  return r;
}

GravacaoDeRegistro TfFabricante::Parametros() {
  // The checks use the clock as last read, and go in the fields' order.
  GravacaoDeRegistro g =
      GravacaoComVerificacoesProprias(ds(), kTabela, stMensagens, this, [this] { return Verificacoes(); });
  g.pergunta = QStringLiteral("Confirma os dados cadastrais desta empresa fabricante de ECF?");
  g.tituloDaPergunta = QStringLiteral("Manutenção Empresa Fabricante");
  // These fields are left out of the insert; the list is separated by slashes.
  g.ignoradosNaInsercao =
      QStringLiteral("SN_ACESSO/FL_ACESSO_INICIAL/DT_ACESSO_VALIDADE/DS_SITUACAO/FL_ACESSO_INICIAL");
  // The lambda runs when the save asks for the statement, so it reads the row at that time.
  // CD_CNPJ is not among the columns, so the key is never rewritten.
  g.sqlDaAtualizacao = [this] {
    // The address is cut to its first 60 characters here only.
    return SqlAtualizacaoDasColunas(
        ds(), kTabela,
        QStringLiteral("CD_IE_QZ NM_EMPRESA DS_ENDERECO DS_BAIRRO DS_CIDADE CD_CEP DS_EMAIL DS_UF DS_FONE NM_CONTATO "
                       "ID_SITUACAO CD_PREFIXO_FAB DT_SITUACAO")
            .split(u' '),
        [](const Field &f) {
          return f.FieldName() == QLatin1String("DS_ENDERECO") ? SqlTextoCortado(f, 60) : QString();
        },
        QStringLiteral(" WHERE CD_CNPJ  = ") + QuotedStr(cnpjLido_));
  };
  g.progressoDaInsercao = [] { return QStringLiteral("Gravando dados. Aguarde..."); };
  g.progressoDaAtualizacao = [] { return QStringLiteral("Atualizando dados. Aguarde..."); };
  g.sucessoDaInsercao = AvisoDeSucesso(QStringLiteral("Dados gravados com sucesso!"), stMensagens);
  g.sucessoDaAtualizacao = AvisoDeSucesso(QStringLiteral("Registro atualizados com sucesso"));
  AvisosDeFalhaDosDados(g);
  // A refused row stays as typed; a stored one is listed (and no longer new).
  g.releAposFalhaDaInsercao = false;
  g.releitura = [this] { ReleLista(); };
  return g;
}

void TfFabricante::btConfirmarDadosClick() {
  // updateRecord copies the edits into the row. On false the handler stops, leaving the tab and
  // the typed values untouched.
  if (!Binder->updateRecord())
    return;
  const ResultadoDaGravacao r = GravaRegistro(Parametros());
  // Only a stored or a failed save returns to the grid and closes cdsGenerico. Any other result
  // keeps the maintenance tab open, so the row can be corrected.
  if (r == ResultadoDaGravacao::Gravado || r == ResultadoDaGravacao::Falhou) {
    dm->cdsGenerico->Close();
    stMensagens->clearMessage();
    PageControl1->setCurrentWidget(TabGrade);
  }
  // Whatever the outcome, the binder, the prefix combo and the key state are resynced with the row
  // that is now current.
  Binder->refresh();
  MostraItemDoCampo(cbPrefixo, ds(), QStringLiteral("CD_PREFIXO_FAB"));
  AtualizaControles();
}
