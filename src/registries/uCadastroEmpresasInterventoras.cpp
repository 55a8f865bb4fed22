#include "registries/uCadastroEmpresasInterventoras.h"

#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"
#include "registries/uCadastroTabelasAssociadas.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfCadastroEmpresasInterventoras *fCadastroEmpresasInterventoras = nullptr;

namespace {

struct Edicao {
  const char *campo;
  const char *rotulo;
};
const Edicao kEdicoes[] = {
    {"CD_TCR", "TCR interventora"},
    {"NM_EMPRESA_INTERVENTORA", "Empresa interventora"},
    {"CD_CNPJ", "CNPJ"},
    {"CD_IE", "IE"},
    {"DS_ENDERECO", "Endereço"},
    {"DS_BAIRRO", "Bairro"},
    {"DS_MUNICIPIO", "Município"},
    {"CD_CEP", "CEP"},
    {"CD_UF", "UF"},
    {"DS_FONE", "Telefone"},
    {"DS_EMAIL", "e-mail"},
    {"NM_RESPONSAVEL", "Responsável"},
    {"DT_SITUACAO", "Data_Situação"},
};

bool Editando(ClientDataSet *ds) { return ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert; }

// The list's fields as this form shows them, at opening and after every
// reading again: the titles, no password column, and the situation's date
// with the one mask the form opens with.
void DefineCamposDaLista(ClientDataSet *d) {
  DefineTitulosDasColunas(d);
  // The enciphered password is never a column, a text or an export here.
  if (Field *f = d->FindField(QStringLiteral("SN_ACESSO")))
    f->Visible = false;
  if (Field *f = d->FindField(QStringLiteral("DT_SITUACAO"))) {
    f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
    f->EditMask = QStringLiteral("!99/99/0000;1;_");
  }
}

} // namespace

TfCadastroEmpresasInterventoras::TfCadastroEmpresasInterventoras(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroEmpresasInterventoras"));
  fCadastroEmpresasInterventoras = this;
  setWindowTitle(QStringLiteral("Cadastro de Empresas Interventoras"));
  resize(1000, 650);

  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  ToolBar1 = moldura.barra;
  btFecharFormulario = moldura.fechar;
  PageControl1 = moldura.paginas;
  TabGrade = moldura.abaGrade;
  DBGrid1 = moldura.tabela;
  edLocaliza = AcrescentaLocalizador(moldura);
  TabManutencao = moldura.abaManutencao;
  stMensagens = moldura.status;
  auto *manut = moldura.manutencao;
  GroupBox1 = new QGroupBox(QStringLiteral("Dados cadastrais de Empresa Interventora :"), TabManutencao);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *campos = new QFormLayout(GroupBox1);
  for (const Edicao &e : kEdicoes) {
    auto *ed = new QLineEdit(GroupBox1);
    ed->setObjectName(QString::fromLatin1(e.campo));
    campos->addRow(QString::fromUtf8(e.rotulo), ed);
    Edits.insert(QString::fromLatin1(e.campo), ed);
  }
  cbSituacao = new QComboBox(GroupBox1);
  cbSituacao->setObjectName(QStringLiteral("ID_SITUACAO"));
  campos->addRow(QStringLiteral("Situação:"), cbSituacao);
  manut->addWidget(GroupBox1);
  auto *botoes = new QHBoxLayout;
  const auto botao = [&](const QString &nome, const QString &texto) {
    auto *b = new QPushButton(texto, TabManutencao);
    b->setObjectName(nome);
    botoes->addWidget(b);
    return b;
  };
  btNovo = botao(QStringLiteral("btNovo"), QStringLiteral("Novo "));
  btCancelar = botao(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
  RegraDoEsc::sai(btCancelar);
  btConfirmarDados = botao(QStringLiteral("btConfirmarDados"), QStringLiteral("&Confirmar"));
  btConfirmarDados->setToolTip(QStringLiteral("Aplicar efetivamente as alterações no banco de dados"));
  btTabelasDependentes = botao(QStringLiteral("btTabelasDependentes"), QStringLiteral("Tabelas Dependentes"));
  botoes->addStretch(1);
  manut->addLayout(botoes);
  manut->addStretch(1);

  dsInterventoras = ListaDoCadastro(DBGrid1, dm->cdsInterventoras, this);
  LarguraDasColunasACadaAbertura(DBGrid1);
  ColoreEstadoDeAcesso(dsInterventoras);
  PopupGrade = MenuDaListaDoCadastro(
      DBGrid1, [this] { Exporta(); }, true);

  Binder = new DataBinder(dm->cdsInterventoras, this);
  for (auto it = Edits.cbegin(); it != Edits.cend(); ++it)
    Binder->bind(it.value(), it.key());
  Binder->bindLookup(cbSituacao, QStringLiteral("ID_SITUACAO"), dm->cdsSituacoes, QStringLiteral("DS_SITUACAO"),
                     QStringLiteral("ID_SITUACAO"));
  MostraValoresRecusados(Binder);
  // The lookup list's refusal of a typed key is the binder's only other text.
  connect(Binder, &DataBinder::error, this, [](const QString &m) {
    if (m.startsWith(QStringLiteral("Informação não digitável")))
      Dialogs::instance().ShowMessage(m);
  });

  connect(btNovo, &QPushButton::clicked, this, [this] { btNovoClick(); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { btCancelarClick(); });
  connect(btConfirmarDados, &QPushButton::clicked, this, [this] { btConfirmarDadosClick(); });
  connect(btTabelasDependentes, &QPushButton::clicked, this, [this] { btTabelasDependentesClick(); });
  connect(edLocaliza, &QLineEdit::textEdited, this, [this] { edLocalizaChange(); });
  connect(dm->cdsInterventoras, &ClientDataSet::stateChanged, this, [this] {
    ClientDataSet *d = ds();
    if (d->State() == DataSetState::Edit) {
      // The key of the row as it was read: the condition of its UPDATE.
      ieLido_ = d->FieldByName(QStringLiteral("CD_IE"))->AsString().trimmed();
      tcrLido_ = d->FieldByName(QStringLiteral("CD_TCR"))->AsString();
    }
    AtualizaControles();
  });
  // The states follow the dataset between events as well (a grid edit, a reread).
  estados_ = new QTimer(this);
  estados_->setInterval(100);
  connect(estados_, &QTimer::timeout, this, [this] { AtualizaControles(); });
}

TfCadastroEmpresasInterventoras::~TfCadastroEmpresasInterventoras() {
  if (fCadastroEmpresasInterventoras == this)
    fCadastroEmpresasInterventoras = nullptr;
}

ClientDataSet *TfCadastroEmpresasInterventoras::ds() const { return dm->cdsInterventoras; }

void TfCadastroEmpresasInterventoras::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfCadastroEmpresasInterventoras::FormShow() {
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->clearMessage(); }
  } limpa{stMensagens};
  stMensagens->showMessage(QStringLiteral("Abrindo tabela de interventoras. Aguarde..."));
  ClientDataSet *d = ds();
  if (!d->Active()) {
    // The staff's list: every company, access state and situation decoded.
    LimpaClientDataSet(d);
    d->CommandText = TfLogin::GeraSql(1, QString(), QString());
    d->Open();
  }
  if (!dm->cdsSituacoes->Active())
    dm->cdsSituacoes->Open();
  DefineCamposDaLista(d);
  dsInterventoras->refreshColumns();
  Binder->refresh();
  PageControl1->setCurrentWidget(TabGrade);
  AtualizaControles();
  estados_->start();
}

void TfCadastroEmpresasInterventoras::done(int r) {
  FormClose();
  QDialog::done(r);
}

void TfCadastroEmpresasInterventoras::FormClose() {
  estados_->stop();
  if (Editando(ds()))
    ds()->Cancel();
  // The shared list leaves this form as other forms expect it.
  for (const char *c : {"CD_TCR", "CD_IE", "CD_CNPJ"})
    if (Field *f = ds()->Active() ? ds()->FindField(QString::fromLatin1(c)) : nullptr)
      f->ReadOnly = false;
  ds()->Close();
  dm->cdsSituacoes->Close();
}

void TfCadastroEmpresasInterventoras::AtualizaControles() {
  ClientDataSet *d = ds();
  const bool inserindo = d->State() == DataSetState::Insert;
  const bool editando = Editando(d);
  // The TCR is proposed, never typed; IE and CNPJ only while the company is
  // being added. The fields say so, so that the edits keep it on every refresh.
  for (const char *c : {"CD_TCR", "CD_IE", "CD_CNPJ"}) {
    const QString nome = QString::fromLatin1(c);
    const bool somenteLeitura = !inserindo || nome == QStringLiteral("CD_TCR");
    if (Field *f = d->Active() ? d->FindField(nome) : nullptr)
      f->ReadOnly = somenteLeitura;
    QLineEdit *e = Edits.value(nome);
    e->setReadOnly(somenteLeitura);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, somenteLeitura ? QColor(192, 192, 192) : CorDaJanela());
    e->setPalette(p);
  }
  btNovo->setEnabled(!editando);
  btCancelar->setEnabled(editando);
  btConfirmarDados->setEnabled(editando);
  btTabelasDependentes->setEnabled(!editando);
}

void TfCadastroEmpresasInterventoras::btNovoClick() {
  ClientDataSet *d = ds();
  const QString tcr = dm->ProximoCodigoComDigito(QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_TCR"));
  d->Append();
  Field *campo = d->FieldByName(QStringLiteral("CD_TCR"));
  campo->ReadOnly = false;
  campo->setAsString(tcr);
  campo->ReadOnly = true;
  Binder->refresh();
  PageControl1->setCurrentWidget(TabManutencao);
  AtualizaControles();
}

void TfCadastroEmpresasInterventoras::btCancelarClick() {
  if (Editando(ds()))
    ds()->Cancel();
  Binder->refresh();
  AtualizaControles();
}

GravacaoDeRegistro TfCadastroEmpresasInterventoras::Parametros() {
  GravacaoDeRegistro g;
  g.ds = ds();
  g.tabela = QStringLiteral("TBEMPRESA_INTERVENTORA");
  g.status = stMensagens;
  g.dono = this;
  g.verificacoes = [this] {
    QStringList r;
    ClientDataSet *d = ds();
    // A new company never takes over a registered one: its IE is the
    // company's login, and the queries find a company by IE or CNPJ.
    const bool inserindo = d->State() == DataSetState::Insert;
    const QString ie = d->FieldByName(QStringLiteral("CD_IE"))->AsString().trimmed();
    if (!ContemSomenteDigitos(ie))
      r << QStringLiteral("IE deve conter somente dígitos1");
    else if (!ValidaIEQZ(ie))
      r << QStringLiteral("Inscrição estadual inválida!");
    else if (inserindo && JaCadastrado(QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_IE"), ie))
      r << QStringLiteral("IE já cadastrada para outra empresa interventora!");
    const QString cnpj = d->FieldByName(QStringLiteral("CD_CNPJ"))->AsString().trimmed();
    if (!ContemSomenteDigitos(cnpj))
      r << QStringLiteral("CNPJ deve conter somente dígitos1");
    else if (!ValidaCNPJ(cnpj))
      r << QStringLiteral("CNPJ inválido!");
    else if (inserindo && JaCadastrado(QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_CNPJ"), cnpj))
      r << QStringLiteral("CNPJ já cadastrado para outra empresa interventora!");
    if (!ValidaUF(d->FieldByName(QStringLiteral("CD_UF"))->AsString().trimmed()))
      r << QStringLiteral("UF inválida!");
    if (d->FieldByName(QStringLiteral("ID_SITUACAO"))->IsNull())
      r << QStringLiteral("<Situação> não informada!");
    if (d->FieldByName(QStringLiteral("DT_SITUACAO"))->IsNull())
      r << QStringLiteral("Data da <Situação> não informada!");
    return r;
  };
  g.pergunta = QStringLiteral("Confirma os dados cadastrais desta empresa interventora?");
  g.tituloDaPergunta = QStringLiteral("Manutenção Empresa Interventora");
  g.aposConfirmar = QStringLiteral("Preparando dados. Aguarde...");
  g.ignoradosNaInsercao = QStringLiteral("SITUACAO");
  g.protegidosNaAtualizacao =
      QStringLiteral("CD_IE/CD_TCR/FL_ACESSO_INICIAL/SN_ACESSO/DT_ACESSO_VALIDADE/FL_BLOQUEIO_USR/SITUACAO");
  g.condicao = [this] {
    return CondicaoDeChave({{QStringLiteral("CD_IE"), ieLido_}, {QStringLiteral("CD_TCR"), tcrLido_}});
  };
  const auto nome = [this] { return Edits.value(QStringLiteral("NM_EMPRESA_INTERVENTORA"))->text(); };
  g.progressoDaInsercao = [nome] {
    return QStringLiteral("Registrando dados da empresa interventora ") + nome() + QStringLiteral(" .Aguarde...");
  };
  g.progressoDaAtualizacao = [nome] {
    return QStringLiteral("Atualizando dados da empresa interventora ") + nome() + QStringLiteral(" .Aguarde...");
  };
  g.sucessoDaInsercao = [this] { stMensagens->setText(QStringLiteral("Dados gravados com sucesso!")); };
  g.sucessoDaAtualizacao = [this] {
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(QStringLiteral("Dados atualizados com sucesso!"));
  };
  g.falhaDaInsercao = [](const QString &) {
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar gravar estes dados!") +
                                    FimDaMensagemDeFalha());
  };
  g.falhaDaAtualizacao = [](const QString &) {
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar atualizar estes dados!") +
                                    FimDaMensagemDeFalha());
  };
  g.releitura = [this] {
    const QString status = stMensagens->text();
    stMensagens->showMessage(QStringLiteral("Atualizando consulta. Aguarde..."));
    ds()->Close();
    ds()->Open();
    DefineCamposDaLista(ds());
    dsInterventoras->refreshColumns();
    stMensagens->clearMessage();
    // A success text of the insert stays.
    if (status == QStringLiteral("Dados gravados com sucesso!"))
      stMensagens->setText(status);
  };
  return g;
}

void TfCadastroEmpresasInterventoras::btConfirmarDadosClick() {
  if (!Binder->updateRecord())
    return;
  GravaRegistro(Parametros());
  Binder->refresh();
  AtualizaControles();
}

void TfCadastroEmpresasInterventoras::btTabelasDependentesClick() {
  auto *f = new TfCadastroTabelasAssociadas(this);
  struct Libera {
    QDialog *f;
    ~Libera() { delete f; }
  } libera{f};
  AjustaFormularioResolucao(f);
  const QRect tela = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
  f->resize(int(tela.width() * 0.9), int(tela.height() * 0.9));
  f->exec();
}

void TfCadastroEmpresasInterventoras::edLocalizaChange() {
  LocalizaNaLista(ds(), QStringLiteral("NM_EMPRESA_INTERVENTORA"), edLocaliza->text());
}

void TfCadastroEmpresasInterventoras::Exporta() { ExportaListaDoCadastro(ds(), stMensagens); }
