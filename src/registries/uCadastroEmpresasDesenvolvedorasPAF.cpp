/*
 * Runs the dialog that lists and edits PAF developer companies held in the data module's
 * cdsDesenvolvedores_PAF. The list query turns FL_ACESSO_INICIAL into a word through DECODE and
 * joins in the situation's description. The TCR is always locked and the CNPJ is open only for a
 * new company; AtualizaControles sets both the fields' and the edits' read-only flags to match. A
 * program-driven show opens the situations and the list, and done drops any edit, lifts the key
 * locks and closes the dataset. Confirm saves through GravaRegistro using column lists and a key
 * condition built from the CNPJ as read.
 */
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/RegraDoEsc.h"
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

// The table name for the save and for the duplicate-CNPJ check.
const QString kTabela = QStringLiteral("TBEMPRESA_DESENVOLVEDORA");

// Splits a space-separated list of column names; e.g. "A B" gives {A, B}.
QStringList Nomes(const char *lista) { return QString::fromLatin1(lista).split(u' '); }

} // namespace

// FL_ACESSO_INICIAL comes back as text: 'S' shows as Gerada, 'N' as Iniciada, and anything else,
// null included, as Indefinida. The LEFT JOIN keeps companies whose situation has no TBSITUACAO
// row.
QString TfCadastroEmpresasDesenvolvedorasPAF::SqlDaLista() {
  // The password column stays out of this list: the console's query keeps it
  // for the password tools.
  return QStringLiteral(
      "SELECT   DECODE (  D.FL_ACESSO_INICIAL,'S', 'Gerada','N', 'Iniciada','Indefinida'   ) FL_ACESSO_INICIAL,  "
      "D.CD_TCR,  D.NM_EMPRESA,  D.CD_CNPJ,  D.DS_ENDERECO,  D.DS_BAIRRO,  D.DS_CIDADE,  D.CD_CEP,  D.DS_EMAIL,  "
      "D.DS_UF,  D.DS_FONE,  D.ID_SITUACAO,  S.DS_SITUACAO,  D.DT_SITUACAO,  D.DT_ACESSO_VALIDADE  "
      "from VAZORO.TBEMPRESA_DESENVOLVEDORA D  left join VAZORO.TBSITUACAO S ON (S.ID_SITUACAO=D.ID_SITUACAO)  "
      "ORDER BY D.NM_EMPRESA ");
}

TfCadastroEmpresasDesenvolvedorasPAF::TfCadastroEmpresasDesenvolvedorasPAF(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroEmpresasDesenvolvedorasPAF"));
  setWindowTitle(QStringLiteral("Cadastro de Empresas Desenvolvedoras de PAF"));
  resize(1000, 650);

  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  ToolBar1 = moldura.barra;
  btFecharFormulario = moldura.fechar;
  PageControl1 = moldura.paginas;
  TabGrade = moldura.abaGrade;
  DBGrid1 = moldura.tabela;
  // Adds a search box to the grid's tab; every edit of its text goes to edLocalizaChange.
  edLocaliza = AcrescentaLocalizador(moldura);
  TabManutencao = moldura.abaManutencao;
  stMensagens = moldura.status;
  auto *manut = moldura.manutencao;
  // Binds the data module's dataset rather than one owned by the dialog; done closes it.
  Binder = new DataBinder(dm->cdsDesenvolvedores_PAF, this);
  GroupBox1 = new QGroupBox(QStringLiteral("Dados cadastrais de Desenvolvedor de PAF:"), TabManutencao);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *campos = new QFormLayout(GroupBox1);
  Edits = AcrescentaEdicoes(campos, GroupBox1, Binder,
                            {{"CD_TCR", "TCR"},
                             {"CD_CNPJ", "CNPJ"},
                             {"NM_EMPRESA", "Empresa"},
                             {"DS_ENDERECO", "Endereço"},
                             {"DS_BAIRRO", "Bairro"},
                             {"DS_CIDADE", "Cidade"},
                             {"CD_CEP", "CEP"},
                             {"DS_UF", "UF"},
                             {"DS_FONE", "Telefone"},
                             {"DS_EMAIL", "email"},
                             {"DT_SITUACAO", "Data Situação"}});
  cbSituacao = AcrescentaListaDeSituacoes(campos, GroupBox1, Binder, QStringLiteral("Situação"));
  manut->addWidget(GroupBox1);
  auto *botoes = new QHBoxLayout;
  Botoes = AcrescentaBotoesDeManutencao(TabManutencao, botoes);
  btNovo = Botoes.novo;
  btCancelar = Botoes.cancelar;
  RegraDoEsc::respondeAoEsc(btCancelar); // Esc cancels the edit
  btConfirmarDados = Botoes.confirmar;
  botoes->addStretch(1);
  manut->addLayout(botoes);
  manut->addStretch(1);
  // The company name, city and UF are upper-cased as they are typed.
  for (const char *c : {"NM_EMPRESA", "DS_CIDADE", "DS_UF"})
    MaiusculasNaDigitacao(Edits.value(QString::fromLatin1(c)));
  EnterPassaAoProximo(this);
  MostraValoresRecusados(Binder);

  dsDesenvolvedores = ListaDoCadastro(DBGrid1, dm->cdsDesenvolvedores_PAF, this);
  LarguraDasColunasACadaAbertura(DBGrid1);
  // Grid rows are coloured by their access state, and the grid's menu exports the list through
  // ds().
  ColoreEstadoDeAcesso(dsDesenvolvedores);
  PopupGrade = MenuDaListaDoCadastro(DBGrid1, [this] { ExportaListaDoCadastro(ds(), stMensagens); });

  LigaBotoesDeManutencao(
      Botoes, this, [this] { btNovoClick(); }, [this] { btCancelarClick(); }, [this] { btConfirmarDadosClick(); });
  connect(edLocaliza, &QLineEdit::textEdited, this, [this] { edLocalizaChange(); });
  // Changing tabs re-colours the read-only edits and re-applies the key locks.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    ColoreDBEditsSomenteLeitura(this);
    AtualizaControles();
  });
  // cnpjLido_ follows CD_CNPJ and keys the update's condition.
  AcompanhaChaveLida(dm->cdsDesenvolvedores_PAF, this, QStringLiteral("CD_CNPJ"), &cnpjLido_,
                     [this] { AtualizaControles(); });
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfCadastroEmpresasDesenvolvedorasPAF::~TfCadastroEmpresasDesenvolvedorasPAF() = default;

ClientDataSet *TfCadastroEmpresasDesenvolvedorasPAF::ds() const { return dm->cdsDesenvolvedores_PAF; }

void TfCadastroEmpresasDesenvolvedorasPAF::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only a show the program asks for runs FormShow and then FormActivate.
  if (e->spontaneous())
    return;
  FormShow();
  FormActivate();
}

void TfCadastroEmpresasDesenvolvedorasPAF::FormShow() {
  // The situations are opened only when closed, so the situation combo has its rows.
  if (!dm->cdsSituacoes->Active())
    dm->cdsSituacoes->Open();
}

void TfCadastroEmpresasDesenvolvedorasPAF::FormActivate() {
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->clearMessage(); }
  } limpa{stMensagens};
  stMensagens->showMessage(QStringLiteral("Abrindo tabela de desenvolvedores PAF. Aguarde..."));
  ClientDataSet *d = ds();
  // Empties the dataset and reopens it with this dialog's query on every activation.
  LimpaClientDataSet(d);
  d->CommandText = SqlDaLista();
  d->Open();
  dsDesenvolvedores->refreshColumns();
  Binder->refresh();
  PageControl1->setCurrentWidget(TabGrade);
  AtualizaControles();
  estados_->start();
}

void TfCadastroEmpresasDesenvolvedorasPAF::done(int r) {
  estados_->stop();
  if (EmEdicao(ds()))
    ds()->Cancel();
  // Lifts the read-only flags that AtualizaControles put on TCR and CNPJ before the dataset
  // closes; a closed dataset, or one without the field, is skipped.
  for (const char *c : {"CD_TCR", "CD_CNPJ"})
    if (Field *f = ds()->Active() ? ds()->FindField(QString::fromLatin1(c)) : nullptr)
      f->ReadOnly = false;
  ds()->Close();
  QDialog::done(r);
}

void TfCadastroEmpresasDesenvolvedorasPAF::AtualizaControles() {
  ClientDataSet *d = ds();
  const bool inserindo = d->State() == DataSetState::Insert;
  // The TCR is drawn, never typed; the CNPJ only while the company is new.
  // The fields say so, so that the edits keep it on every refresh.
  const struct {
    const char *campo;
    bool somenteLeitura;
  } chaves[] = {{"CD_TCR", true}, {"CD_CNPJ", !inserindo}};
  for (const auto &c : chaves) {
    const QString nome = QString::fromLatin1(c.campo);
    // The field flag is left alone while btNovoClick's Append is running (sorteando_), so the TCR
    // stays writable while the data module fills it; the edit is still locked.
    if (Field *f = d->Active() && !sorteando_ ? d->FindField(nome) : nullptr)
      f->ReadOnly = c.somenteLeitura;
    QLineEdit *e = Edits.value(nome);
    e->setReadOnly(c.somenteLeitura);
    QPalette p = e->palette();
    // Locked edits get CorCinzaClaro and writable ones CorBranca.
    p.setColor(QPalette::Base, c.somenteLeitura ? CorCinzaClaro : CorBranca);
    e->setPalette(p);
  }
  HabilitaBotoesDeManutencao(Botoes, d);
}

void TfCadastroEmpresasDesenvolvedorasPAF::btNovoClick() {
  ClientDataSet *d = ds();
  // The data module draws the next TCR as the row is added.
  {
    // Sorteio's destructor clears sorteando_ and locks the TCR again, even if Append throws.
    struct Sorteio {
      TfCadastroEmpresasDesenvolvedorasPAF *f;
      Field *tcr;
      ~Sorteio() {
        f->sorteando_ = false;
        tcr->ReadOnly = true;
      }
    } sorteio{this, d->FieldByName(QStringLiteral("CD_TCR"))};
    sorteando_ = true;
    sorteio.tcr->ReadOnly = false;
    d->Append();
  }
  AtualizaControles();
  Binder->refresh();
  PageControl1->setCurrentWidget(TabManutencao);
  AtualizaControles();
}

void TfCadastroEmpresasDesenvolvedorasPAF::btCancelarClick() {
  CancelaEdicao(ds(), Binder);
  AtualizaControles();
}

void TfCadastroEmpresasDesenvolvedorasPAF::ReleLista() {
  // The grid stops painting while the dataset closes and reopens. Fim turns painting back on and
  // clears the status line, even on an exception.
  stMensagens->showMessage(QStringLiteral("Atualizando consulta. Aguarde..."));
  DBGrid1->setUpdatesEnabled(false);
  struct Fim {
    TfCadastroEmpresasDesenvolvedorasPAF *f;
    ~Fim() {
      f->DBGrid1->setUpdatesEnabled(true);
      f->stMensagens->clearMessage();
    }
  } fim{this};
  ds()->Close();
  ds()->Open();
}

GravacaoDeRegistro TfCadastroEmpresasDesenvolvedorasPAF::Parametros() {
  GravacaoDeRegistro g;
  g.ds = ds();
  g.tabela = kTabela;
  g.status = stMensagens;
  g.dono = this;
  // The CNPJ checks stop at the first failure, in order: digits only, validity, then, for a new
  // company only, not already in the table. The UF, the situation and its date are checked every
  // time.
  g.verificacoes = [this] {
    QStringList r;
    ClientDataSet *d = ds();
    const bool inserindo = d->State() == DataSetState::Insert;
    const QString cnpj = d->FieldByName(QStringLiteral("CD_CNPJ"))->AsString().trimmed();
    if (!ContemSomenteDigitos(cnpj)) {
      r << QStringLiteral("Campo CNPJ deve conter somente dígitos!");
    } else if (!ValidaCNPJ(cnpj)) {
      r << QStringLiteral("CNPJ inválido!");
    } else if (inserindo && JaCadastrado(kTabela, QStringLiteral("CD_CNPJ"), cnpj)) {
      r << QStringLiteral("CNPJ já cadastrado para outra empresa desenvolvedora!");
    }
    if (!ValidaUF(d->FieldByName(QStringLiteral("DS_UF"))->AsString().trimmed()))
      r << QStringLiteral("UF inválida!");
    if (d->FieldByName(QStringLiteral("ID_SITUACAO"))->IsNull())
      r << QStringLiteral("<Situação> não informada!");
    if (d->FieldByName(QStringLiteral("DT_SITUACAO"))->IsNull())
      r << QStringLiteral("Data da <Situação> não informada!");
    return r;
  };
  g.pergunta = QStringLiteral("Confirma os dados cadastrais desta empresa desenvolvedora?");
  g.tituloDaPergunta = QStringLiteral("Manutenção Empresa Desenvolvedora");
  g.aposConfirmar = QStringLiteral("Gravando dados. Aguarde...");
  // An insert writes the TCR; an update leaves it out but may change the CNPJ, while the condition
  // still keys on the CNPJ as read.
  g.colunasDaInsercao = Nomes("CD_TCR NM_EMPRESA CD_CNPJ DS_ENDERECO DS_BAIRRO DS_CIDADE CD_CEP DS_EMAIL DS_UF DS_FONE "
                              "ID_SITUACAO DT_SITUACAO");
  g.colunasDaAtualizacao = Nomes("NM_EMPRESA CD_CNPJ DS_ENDERECO DS_BAIRRO DS_CIDADE CD_CEP DS_EMAIL DS_UF DS_FONE "
                                 "ID_SITUACAO DT_SITUACAO");
  // Built when the save asks for it, from cnpjLido_ as it stands then.
  g.condicao = [this] { return CondicaoDeChave({{QStringLiteral("CD_CNPJ"), cnpjLido_}}); };
  // The progress texts take the company name from its edit at the moment they are built.
  const auto nome = [this] { return Edits.value(QStringLiteral("NM_EMPRESA"))->text(); };
  g.progressoDaInsercao = [nome] {
    return QStringLiteral("Registrando dados da empresa desenvolvedora ") + nome() + QStringLiteral(" .Aguarde...");
  };
  g.progressoDaAtualizacao = [nome] {
    return QStringLiteral("Gravando dados da empresa desenvolvedora ") + nome() + QStringLiteral(" .Aguarde...");
  };
  g.sucessoDaInsercao = AvisoDeSucesso(QStringLiteral("Dados gravados com sucesso!"), stMensagens);
  g.sucessoDaAtualizacao = AvisoDeSucesso(QStringLiteral("Dados atualizados com sucesso!"), stMensagens);
  g.falhaDaInsercao =
      AvisoDeFalha(QStringLiteral("Ocorreu um erro ao tentar gravar estes dados!") + FimDaMensagemDeFalha());
  // Inserts and updates report a failure with the same message.
  g.falhaDaAtualizacao = g.falhaDaInsercao;
  // A refused row stays as typed, in its state.
  g.releAposFalhaDaInsercao = false;
  // After a save the whole dataset is reopened, without looking for the saved row.
  g.releitura = [this] { ReleLista(); };
  return g;
}

void TfCadastroEmpresasDesenvolvedorasPAF::btConfirmarDadosClick() {
  // A value the binder refuses stops the save here and leaves the row in edit.
  if (!Binder->updateRecord())
    return;
  GravaRegistro(Parametros());
  Binder->refresh();
  AtualizaControles();
}

void TfCadastroEmpresasDesenvolvedorasPAF::edLocalizaChange() {
  // Each keystroke moves the list to the row LocalizaNaLista finds by company name.
  LocalizaNaLista(ds(), QStringLiteral("NM_EMPRESA"), edLocaliza->text());
}
