#include "registries/uCadastroMotivoCancelamentoECF.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroAutorizacaoDeUsoECF.h"
#include "registries/uCadastroComum.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfCadastroMotivoCancelamentoECF *fCadastroMotivoCancelamentoECF = nullptr;

namespace {

bool Editando(ClientDataSet *ds) {
  return ds->Active() && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
}

struct Rotulo {
  const char *campo;
  const char *rotulo;
  bool obrigatorio;
  int largura; // 0: the field's own
};

void Rotula(ClientDataSet &ds, std::initializer_list<Rotulo> rotulos) {
  for (const Rotulo &r : rotulos)
    if (Field *f = ds.FindField(QString::fromLatin1(r.campo))) {
      f->DisplayLabel = QString::fromUtf8(r.rotulo);
      f->Required = r.obrigatorio;
      if (r.largura)
        f->DisplayWidth = r.largura;
    }
}

} // namespace

TfCadastroMotivoCancelamentoECF::TfCadastroMotivoCancelamentoECF(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroMotivoCancelamentoECF"));
  fCadastroMotivoCancelamentoECF = this;
  setWindowTitle(QStringLiteral("Registro de Motivo de Cancelamento de ECF"));
  setMinimumSize(900, 700);

  auto *layout = new QVBoxLayout(this);
  auto *barra = new QToolBar(this);
  btFecharFormulario = new QToolButton(barra);
  btFecharFormulario->setObjectName(QStringLiteral("btFecharFormulario"));
  btFecharFormulario->setText(QStringLiteral("&Fechar Formulário"));
  btFecharFormulario->setToolButtonStyle(Qt::ToolButtonTextOnly);
  barra->addWidget(btFecharFormulario);
  // Closing drops the rows being typed (done cancels them): nothing typed stops it.
  RegraDoEsc::sai(btFecharFormulario);
  layout->addWidget(barra);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);

  // "Motivo do Cancelamento"
  TabMotivo = new QWidget;
  TabMotivo->setObjectName(QStringLiteral("TabMotivo"));
  PageControl1->addTab(TabMotivo, QStringLiteral("Motivo do Cancelamento"));
  auto *motivo = new QVBoxLayout(TabMotivo);
  auto *botoes = new QHBoxLayout;
  const auto botao = [](QHBoxLayout *onde, QWidget *pai, const QString &nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    onde->addWidget(b);
    return b;
  };
  btCancelar = botao(botoes, TabMotivo, QStringLiteral("btCancelar"), QStringLiteral("Can&celar          "));
  RegraDoEsc::sai(btCancelar);
  btConfirmar = botao(botoes, TabMotivo, QStringLiteral("btConfirmar"), QStringLiteral("&Confirmar    "));
  btConfirmar->setDefault(true);
  botoes->addStretch(1);
  motivo->addLayout(botoes);
  auto *campos = new QFormLayout;
  edAno = new QLineEdit(TabMotivo);
  edAno->setObjectName(QStringLiteral("NR_ANO_AUTORIZACAO"));
  edAno->setEnabled(false);
  campos->addRow(QStringLiteral("Ano de Autorização"), edAno);
  edProcessamento = new QLineEdit(TabMotivo);
  edProcessamento->setObjectName(QStringLiteral("NR_PROCESSAMENTO"));
  edProcessamento->setEnabled(false);
  campos->addRow(QStringLiteral("Nr.Processamento"), edProcessamento);
  cbMotivo = new QComboBox(TabMotivo);
  cbMotivo->setObjectName(QStringLiteral("CD_MOTIVO"));
  campos->addRow(QStringLiteral("Código Motivo"), cbMotivo);
  edJustificativa = new QPlainTextEdit(TabMotivo);
  edJustificativa->setObjectName(QStringLiteral("DS_JUSTIFICATIVA"));
  campos->addRow(QStringLiteral("Justificativa"), edJustificativa);
  motivo->addLayout(campos, 1);
  stMensagens = new StatusLine(TabMotivo);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(Qt::yellow);
  motivo->addWidget(stMensagens);

  // "Tabela de Motivos"
  TabTabela = new QWidget;
  TabTabela->setObjectName(QStringLiteral("TabTabela"));
  PageControl1->addTab(TabTabela, QStringLiteral("Tabela de Motivos"));
  auto *tabela = new QVBoxLayout(TabTabela);
  auto *botoesDaTabela = new QHBoxLayout;
  btNovoMotivo = botao(botoesDaTabela, TabTabela, QStringLiteral("btNovoMotivo"), QStringLiteral("&Novo"));
  btCancelarMotivo = botao(botoesDaTabela, TabTabela, QStringLiteral("btCancelarMotivo"), QStringLiteral("Can&celar"));
  RegraDoEsc::sai(btCancelarMotivo);
  btConfirmarMotivo =
      botao(botoesDaTabela, TabTabela, QStringLiteral("btConfirmarMotivo"), QStringLiteral("&Confirmar"));
  botoesDaTabela->addStretch(1);
  tabela->addLayout(botoesDaTabela);
  DBGrid1 = new QTableView(TabTabela);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  tabela->addWidget(DBGrid1, 1);

  cdsMotivosCancelamento = DataSetDoCadastro(this, QStringLiteral("cdsMotivosCancelamento"));
  cdsMotivosCancelamento->AfterOpen = [](ClientDataSet &d) {
    dm->spc()->Close();
    Rotula(d, {{"NR_ANO_AUTORIZACAO", "Ano de Autorização", true, 0},
               {"NR_PROCESSAMENTO", "Nr.Processamento", true, 0},
               {"CD_MOTIVO", "Cód.Motivo", true, 0},
               {"DS_JUSTIFICATIVA", "Justificativa", false, 0}});
  };
  cdsTabMotivos = DataSetDoCadastro(this, QStringLiteral("cdsTabMotivos"));
  cdsTabMotivos->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOKECF_MOTIVO_CANCELAMENTO ORDER BY CD_MOTIVO");
  cdsTabMotivos->AfterOpen = [](ClientDataSet &d) {
    dm->spc()->Close();
    Rotula(d, {{"CD_MOTIVO", "Cód.Motivo", true, 11}, {"DS_MOTIVO", "Motivo", true, 67}});
  };
  GravaSomentePeloConfirmar(cdsTabMotivos);
  dsTabMotivos = new DataSetModel(cdsTabMotivos, this);
  dsTabMotivos->attachView(DBGrid1);
  EditaAoDigitar(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);

  Binder = new DataBinder(cdsMotivosCancelamento, this);
  Binder->bind(edAno, QStringLiteral("NR_ANO_AUTORIZACAO"));
  Binder->bind(edProcessamento, QStringLiteral("NR_PROCESSAMENTO"));
  Binder->bindLookup(cbMotivo, QStringLiteral("CD_MOTIVO"), cdsTabMotivos, QStringLiteral("DS_MOTIVO"),
                     QStringLiteral("CD_MOTIVO"));
  Binder->bind(edJustificativa, QStringLiteral("DS_JUSTIFICATIVA"));
  MostraValoresRecusados(Binder);
  connect(Binder, &DataBinder::error, this, [](const QString &m) {
    if (m.startsWith(QStringLiteral("Informação não digitável")))
      Dialogs::instance().ShowMessage(m);
  });
  // A code that is not a number is said in the registries' words.
  MostraValoresRecusados(dsTabMotivos);
  connect(dsTabMotivos, &DataSetModel::error, this, [](const QString &m) { Dialogs::instance().ShowMessage(m); });

  connect(btFecharFormulario, &QToolButton::clicked, this, [this] { close(); });
  connect(btCancelar, &QPushButton::clicked, this, [this] {
    if (Editando(cdsMotivosCancelamento))
      cdsMotivosCancelamento->Cancel();
    Binder->refresh();
  });
  connect(btConfirmar, &QPushButton::clicked, this, [this] { btConfirmarClick(); });
  connect(btNovoMotivo, &QPushButton::clicked, this, [this] {
    cdsTabMotivos->Append();
    AtualizaControles();
  });
  connect(btCancelarMotivo, &QPushButton::clicked, this, [this] {
    FechaEditorDaGrade(DBGrid1, false);
    if (Editando(cdsTabMotivos))
      cdsTabMotivos->Cancel();
  });
  connect(btConfirmarMotivo, &QPushButton::clicked, this, [this] { btConfirmarMotivoClick(); });
  connect(cdsTabMotivos, &ClientDataSet::stateChanged, this, [this] {
    if (cdsTabMotivos->State() == DataSetState::Edit)
      codigoLido_ = cdsTabMotivos->FieldByName(QStringLiteral("CD_MOTIVO"))->Value();
    AtualizaControles();
  });
  connect(cdsMotivosCancelamento, &ClientDataSet::stateChanged, this, [this] { AtualizaControles(); });
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfCadastroMotivoCancelamentoECF::~TfCadastroMotivoCancelamentoECF() {
  if (fCadastroMotivoCancelamentoECF == this)
    fCadastroMotivoCancelamentoECF = nullptr;
}

void TfCadastroMotivoCancelamentoECF::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

QString TfCadastroMotivoCancelamentoECF::SqlDoMotivo() const {
  return QStringLiteral("SELECT * FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO  WHERE NR_ANO_AUTORIZACAO=") +
         SqlNumero(qint64(AnoAutorizacao)) + QStringLiteral("   AND NR_PROCESSAMENTO=") +
         SqlNumero(qint64(NumProcessamento));
}

void TfCadastroMotivoCancelamentoECF::FormShow() {
  // The register that opened this window has said what it had to.
  if (fCadastroAutorizacaoDeUsoECF)
    fCadastroAutorizacaoDeUsoECF->stMensagens->clearMessage();
  const QRect tela = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
  resize(int(tela.width() * 0.7), int(tela.height() * 0.8));
  if (!cdsTabMotivos->Active()) {
    cdsTabMotivos->Open();
    dsTabMotivos->refreshColumns();
  }
  ClientDataSet *d = cdsMotivosCancelamento;
  LimpaClientDataSet(d);
  d->CommandText = SqlDoMotivo();
  d->Open();
  if (d->IsEmpty())
    d->Append();
  else
    d->Edit();
  d->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"))->setAsInteger(AnoAutorizacao);
  d->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->setAsInteger(NumProcessamento);
  Binder->refresh();
  PageControl1->setCurrentWidget(TabMotivo);
  AtualizaControles();
  estados_->start();
}

void TfCadastroMotivoCancelamentoECF::done(int r) {
  estados_->stop();
  if (Editando(cdsMotivosCancelamento))
    cdsMotivosCancelamento->Cancel();
  if (Editando(cdsTabMotivos))
    cdsTabMotivos->Cancel();
  QDialog::done(r);
}

void TfCadastroMotivoCancelamentoECF::AtualizaControles() {
  const bool listaNavegando = cdsTabMotivos->Active() && cdsTabMotivos->State() == DataSetState::Browse;
  btNovoMotivo->setEnabled(listaNavegando);
  btCancelarMotivo->setEnabled(!listaNavegando);
  btConfirmarMotivo->setEnabled(Editando(cdsTabMotivos));
  btConfirmar->setEnabled(Editando(cdsMotivosCancelamento));
  btCancelar->setEnabled(btConfirmar->isEnabled());
  // A stored reason keeps its code: only a new one is typed.
  if (Field *f = cdsTabMotivos->Active() ? cdsTabMotivos->FindField(QStringLiteral("CD_MOTIVO")) : nullptr)
    f->ReadOnly = cdsTabMotivos->State() != DataSetState::Insert;
}

void TfCadastroMotivoCancelamentoECF::ReleMotivo() {
  cdsMotivosCancelamento->Close();
  cdsMotivosCancelamento->Open();
  stMensagens->clearMessage();
}

GravacaoDeRegistro TfCadastroMotivoCancelamentoECF::ParametrosDoMotivo() {
  GravacaoDeRegistro g;
  g.ds = cdsMotivosCancelamento;
  g.tabela = QStringLiteral("TBVOKCANCELAMENTO_ECF_MOTIVO");
  g.status = stMensagens;
  g.dono = this;
  g.pergunta = QStringLiteral("Confirma os dados desta <Autorização de Uso de ECF>?");
  g.tituloDaPergunta = QStringLiteral("Autorização de Uso ECF");
  g.colunasDaInsercao = {QStringLiteral("NR_ANO_AUTORIZACAO"), QStringLiteral("NR_PROCESSAMENTO"),
                         QStringLiteral("CD_MOTIVO"), QStringLiteral("DS_JUSTIFICATIVA")};
  g.colunasDaAtualizacao = {QStringLiteral("CD_MOTIVO"), QStringLiteral("DS_JUSTIFICATIVA")};
  g.condicao = [this] {
    return QStringLiteral(" WHERE  NR_ANO_AUTORIZACAO=") + SqlNumero(qint64(AnoAutorizacao)) +
           QStringLiteral(" AND  NR_PROCESSAMENTO=") + SqlNumero(qint64(NumProcessamento));
  };
  g.progressoDaInsercao = [] {
    return QStringLiteral("Registrando dados do ECF Motivo do Cancelamento para o ECF. Aguarde...");
  };
  g.progressoDaAtualizacao = [] {
    return QStringLiteral("Registrando dados do ECF Motivo do cancelamento de ECF. Aguarde...");
  };
  g.sucessoDaInsercao = AvisoDeSucesso(QStringLiteral("Dados do Motivo de cancelamento do ECF gravados com sucesso!"));
  g.sucessoDaAtualizacao =
      AvisoDeSucesso(QStringLiteral("Dados do Motivo de cancelamento do ECF atualizados com sucesso!"));
  g.falhaDaInsercao =
      AvisoDeFalha(QStringLiteral("Ocorreu um erro ao tentar gravar estes dados!") + FimDaMensagemDeFalha());
  g.falhaDaAtualizacao = g.falhaDaInsercao;
  g.releAposFalhaDaInsercao = false;
  g.releitura = [this] { ReleMotivo(); };
  return g;
}

GravacaoDeRegistro TfCadastroMotivoCancelamentoECF::ParametrosDaTabela() {
  GravacaoDeRegistro g = ParametrosDoMotivo();
  g.ds = cdsTabMotivos;
  g.tabela = QStringLiteral("TBVOKECF_MOTIVO_CANCELAMENTO");
  g.pergunta = QStringLiteral("Confirma os dados deste <Motivo de Cancelamento>?");
  g.tituloDaPergunta = QStringLiteral("Motivo de Cancelamento de Uso");
  g.colunasDaInsercao = {QStringLiteral("CD_MOTIVO"), QStringLiteral("DS_MOTIVO")};
  g.colunasDaAtualizacao = {QStringLiteral("DS_MOTIVO")};
  // The reason as stored: its code cannot change in the grid.
  g.condicao = [this] { return QStringLiteral(" WHERE CD_MOTIVO=") + SqlValor(codigoLido_); };
  g.releitura = [this] {
    cdsTabMotivos->Close();
    cdsTabMotivos->Open();
    dsTabMotivos->refreshColumns();
    Binder->refresh();
  };
  return g;
}

void TfCadastroMotivoCancelamentoECF::btConfirmarClick() {
  if (!Binder->updateRecord())
    return;
  GravaRegistro(ParametrosDoMotivo());
  Binder->refresh();
  AtualizaControles();
}

void TfCadastroMotivoCancelamentoECF::btConfirmarMotivoClick() {
  struct Fim {
    TfCadastroMotivoCancelamentoECF *f;
    ~Fim() {
      dm->spc()->Close();
      f->stMensagens->clearMessage();
    }
  } fim{this};
  if (!Editando(cdsTabMotivos))
    return;
  if (!FechaEditorDaGrade(DBGrid1, true))
    return;
  GravaRegistro(ParametrosDaTabela());
  AtualizaControles();
}
