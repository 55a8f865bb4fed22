#include "admin/uOcorrencias.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/Transport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfOcorrencias *fOcorrencias = nullptr;

namespace {

const QString kFormatoData = QStringLiteral("dd/MM/yyyy hh:mm:ss");
const QString kMascaraData = QStringLiteral("dd/mm/yyyy hh24:mi:ss");
const QString kDicaNumero = QStringLiteral("Informe um número de atestado e clique OK");
const QString kDicaNumeroDesabilitado = QStringLiteral("Para habilitar esta caixa desmarque a caixa <Consultar tudo>");
const QString kStatusFicha = QStringLiteral("Informe um número de atestado e clique em pesquisar");
const QString kStatusGrade =
    QStringLiteral("Para exibir a ocorrência clique na linha correspondente ao atestado desejado");


QString MensagemDoErro(const std::exception &e) {
  if (auto *s = dynamic_cast<const ServerError *>(&e))
    return s->message();
  if (auto *d = dynamic_cast<const EDatabaseError *>(&e))
    return d->message();
  return QString::fromUtf8(e.what());
}

// Runs one statement on the scratch dataset with the connection open only
// around it.
void Executa(const QString &sql) {
  ClientDataSet *ds = dm->cdsTempo1;
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  withConnection(dm->spc(), [ds] { ds->Execute(); });
}

} // namespace

TfOcorrencias::TfOcorrencias(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fOcorrencias"));
  fOcorrencias = this;
  setWindowTitle(QStringLiteral("Formulário para registro de ocorrências"));
  setFixedSize(850, 550);

  auto *layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);

  // "Modo Ficha"
  TabFicha = new QWidget;
  TabFicha->setObjectName(QStringLiteral("TabFicha"));
  PageControl1->addTab(TabFicha, QStringLiteral("Modo Ficha"));
  auto *ficha = new QVBoxLayout(TabFicha);
  ToolBar1 = new QToolBar(TabFicha);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto botao = [this](const QString &nome, const QString &texto) {
    return AdicionaBotaoDaBarra(ToolBar1, nome, texto);
  };
  btNovo = botao(QStringLiteral("btNovo"), QStringLiteral("&Novo"));
  btAlterar = botao(QStringLiteral("btAlterar"), QStringLiteral("&Alterar"));
  btLimpar = botao(QStringLiteral("btLimpar"), QStringLiteral("&Limpar"));
  btExcluir = botao(QStringLiteral("btExcluir"), QStringLiteral("&Excluir"));
  btSalvar = botao(QStringLiteral("btSalvar"), QStringLiteral("&Salvar"));
  btFechar = botao(QStringLiteral("btFechar"), QStringLiteral("&Fechar"));
  ficha->addWidget(ToolBar1);

  auto *linha = new QHBoxLayout;
  auto *rotulo = new QLabel(QStringLiteral("Atestado"), TabFicha);
  ID_ATESTADO = new QLineEdit(TabFicha);
  ID_ATESTADO->setObjectName(QStringLiteral("ID_ATESTADO"));
  QFont negrito = ID_ATESTADO->font();
  negrito.setBold(true);
  ID_ATESTADO->setFont(negrito);
  ID_ATESTADO->setMaxLength(10);
  ID_ATESTADO->setToolTip(kDicaNumero);
  rotulo->setBuddy(ID_ATESTADO);
  btLocalizar = new QPushButton(QStringLiteral("&OK"), TabFicha);
  btLocalizar->setObjectName(QStringLiteral("btLocalizar"));
  btLocalizar->setDefault(true);
  btLocalizar->setAutoDefault(true);
  cbAbrangencia = new QCheckBox(QStringLiteral("Consultar tudo"), TabFicha);
  cbAbrangencia->setObjectName(QStringLiteral("cbAbrangencia"));
  linha->addWidget(rotulo);
  linha->addWidget(ID_ATESTADO);
  linha->addWidget(btLocalizar);
  linha->addWidget(cbAbrangencia);
  linha->addStretch(1);
  ficha->addLayout(linha);

  auto *dados = new QFormLayout;
  DT_EDICAO = new QLineEdit(TabFicha);
  DT_EDICAO->setObjectName(QStringLiteral("DT_EDICAO"));
  DT_EDICAO->setReadOnly(true);
  DS_USUARIO = new QLineEdit(TabFicha);
  DS_USUARIO->setObjectName(QStringLiteral("DS_USUARIO"));
  DS_USUARIO->setReadOnly(true);
  dados->addRow(QStringLiteral("Data de Edição"), DT_EDICAO);
  dados->addRow(QStringLiteral("Usuário"), DS_USUARIO);
  ficha->addLayout(dados);

  GroupBox1 = new QGroupBox(QStringLiteral("Descrição da ocorrência para a linha atualmente selecionada:"), TabFicha);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *grupo = new QVBoxLayout(GroupBox1);
  MemoMensagem = new QPlainTextEdit(GroupBox1);
  MemoMensagem->setObjectName(QStringLiteral("MemoMensagem"));
  MemoMensagem->setReadOnly(true);
  MemoMensagem->installEventFilter(this);
  grupo->addWidget(MemoMensagem);
  ficha->addWidget(GroupBox1, 1);

  // "Modo Grade"
  TabGrade = new QWidget;
  TabGrade->setObjectName(QStringLiteral("TabGrade"));
  PageControl1->addTab(TabGrade, QStringLiteral("Modo Grade"));
  auto *grade = new QVBoxLayout(TabGrade);
  DBGrid1 = new QTableView(TabGrade);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade->addWidget(DBGrid1, 2);
  MemoMensagem2 = new QPlainTextEdit(TabGrade);
  MemoMensagem2->setObjectName(QStringLiteral("MemoMensagem2"));
  MemoMensagem2->setReadOnly(true);
  grade->addWidget(MemoMensagem2, 1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);

  cdsOcorrencias = new ClientDataSet(this, QStringLiteral("cdsOcorrencias"));
  if (dm)
    cdsOcorrencias->setRemoteServer(dm->spc());
  cdsOcorrencias->ProviderName = QStringLiteral("dspConsulta");
  cdsOcorrencias->AfterScroll = [this](ClientDataSet &) { LinhaAtual(); };
  dsOcorrencias = new DataSetModel(cdsOcorrencias, this);
  dsOcorrencias->setReadOnly(true);
  dsOcorrencias->attachView(DBGrid1);
  LarguraDasColunasACadaAbertura(DBGrid1);
  // The grid speaks the notes' labels, each column as wide as its data.
  cdsOcorrencias->AfterOpen = [this](ClientDataSet &d) {
    static const struct {
      const char *campo, *rotulo;
    } kRotulos[] = {{"ID_ATESTADO", "Nr.Atestado"},
                    {"OBS_OCORRENCIA", "Ocorrência"},
                    {"DT_EDICAO", "Data Modificação"},
                    {"DS_USUARIO", "Responsável"}};
    for (const auto &r : kRotulos)
      if (Field *f = d.FindField(QString::fromLatin1(r.campo)))
        f->DisplayLabel = QString::fromUtf8(r.rotulo);
    if (Field *f = d.FindField(QStringLiteral("DT_EDICAO")))
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
    dsOcorrencias->refreshColumns();
  };

  connect(btLocalizar, &QPushButton::clicked, this, [this] { btLocalizarClick(); });
  connect(cbAbrangencia, &QCheckBox::toggled, this, [this] { cbAbrangenciaClick(); });
  connect(ID_ATESTADO, &QLineEdit::textChanged, this, [this] { btLocalizar->setEnabled(true); });
  connect(btNovo, &QToolButton::clicked, this, [this] { btNovoClick(); });
  connect(btAlterar, &QToolButton::clicked, this, [this] { btAlterarClick(); });
  connect(btLimpar, &QToolButton::clicked, this, [this] { btLimparClick(); });
  connect(btExcluir, &QToolButton::clicked, this, [this] { btExcluirClick(); });
  connect(btSalvar, &QToolButton::clicked, this, [this] { btSalvarClick(); });
  connect(btFechar, &QToolButton::clicked, this, [this] { close(); });
  connect(DBGrid1, &QTableView::clicked, this, [this] { btExcluir->setEnabled(true); });
  connect(PageControl1, &QTabWidget::currentChanged, this,
          [this](int i) { stMensagens->setText(i == PageControl1->indexOf(TabGrade) ? kStatusGrade : kStatusFicha); });

  btAlterar->setEnabled(false);
  btLimpar->setEnabled(false);
  btExcluir->setEnabled(false);
  btSalvar->setEnabled(false);
  stMensagens->setText(kStatusFicha);
}

TfOcorrencias::~TfOcorrencias() {
  if (fOcorrencias == this)
    fOcorrencias = nullptr;
}

// --- statements --------------------------------------------------------------------------------

QString TfOcorrencias::SqlPesquisa(const QString &condicao) {
  return QStringLiteral("SELECT * FROM VAZORO.TBVOK_OCORRENCIAS") + condicao + QStringLiteral(" ORDER BY ID_ATESTADO");
}

QString TfOcorrencias::SqlInsere(const QString &numero, const QDateTime &data, const QString &usuario,
                                 const QString &texto) {
  return QStringLiteral("INSERT INTO VAZORO.TBVOK_OCORRENCIAS (ID_ATESTADO,DT_EDICAO,DS_USUARIO,OBS_OCORRENCIA)  "
                        "Values (") +
         QuotedStr(numero) + u',' + QStringLiteral("TO_DATE(") + QuotedStr(data.toString(kFormatoData)) +
         QStringLiteral(", ") + QuotedStr(kMascaraData) + QStringLiteral(") ,") + QuotedStr(usuario) + u',' +
         QuotedStr(texto) + u')';
}

QString TfOcorrencias::SqlAltera(const QString &numero, const QDateTime &data, const QString &usuario,
                                 const QString &texto) {
  return QStringLiteral("UPDATE VAZORO.TBVOK_OCORRENCIAS SET  DT_EDICAO=TO_DATE(") +
         QuotedStr(data.toString(kFormatoData)) + QStringLiteral(", ") + QuotedStr(kMascaraData) +
         QStringLiteral(") ,") + QStringLiteral(" DS_USUARIO=") + QuotedStr(usuario) + u',' +
         QStringLiteral(" OBS_OCORRENCIA=") + QuotedStr(texto) + QStringLiteral(" WHERE ID_ATESTADO=") +
         SqlNumero(numero);
}

QString TfOcorrencias::SqlExclui(const QString &numero) {
  return QStringLiteral("DELETE VAZORO.TBVOK_OCORRENCIAS  WHERE ID_ATESTADO=") + SqlNumero(numero);
}

// --- showing and colours -------------------------------------------------------------------------

void TfOcorrencias::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfOcorrencias::FormShow() {
  PageControl1->setCurrentWidget(TabFicha);
  // Only the system's administrators write notes or list them all.
  const bool administrador = UsuarioLogado.Departamento.str().trimmed() == QStringLiteral("KOVAN");
  ToolBar1->setVisible(administrador);
  PageControl1->setTabVisible(PageControl1->indexOf(TabGrade), administrador);
  cbAbrangencia->setVisible(administrador);
  stMensagens->setText(kStatusFicha);
  ID_ATESTADO->setFocus();
  Colore();
}

void TfOcorrencias::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    Colore();
}

void TfOcorrencias::Colore() { ColoreDBEditsSomenteLeitura(this); }

bool TfOcorrencias::eventFilter(QObject *watched, QEvent *event) {
  if (watched == MemoMensagem && RecusaExclusao(event))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TfOcorrencias::done(int r) {
  if (dm)
    dm->cdsTempo1->Close();
  QDialog::done(r);
}

void TfOcorrencias::Editavel(bool sim) {
  ID_ATESTADO->setReadOnly(!sim);
  MemoMensagem->setReadOnly(!sim);
  Colore();
}

void TfOcorrencias::cbAbrangenciaClick() {
  const bool tudo = cbAbrangencia->isChecked();
  ID_ATESTADO->setEnabled(!tudo);
  ID_ATESTADO->setToolTip(tudo ? kDicaNumeroDesabilitado : kDicaNumero);
  btLocalizar->setEnabled(true);
  Colore();
}

// --- search ----------------------------------------------------------------------------------------

void TfOcorrencias::btLocalizarClick() {
  QString condicao;
  if (!cbAbrangencia->isChecked()) {
    const QString numero = ID_ATESTADO->text().trimmed();
    if (numero.isEmpty()) {
      Dialogs::instance().ShowMessage(QStringLiteral("Atestado não informado!"));
      return;
    }
    if (!SoDigitos(numero)) {
      Dialogs::instance().ShowMessage(QStringLiteral("Atestado deve conter somente dígitos!"));
      return;
    }
    condicao = QStringLiteral(" WHERE ID_ATESTADO=") + SqlNumero(numero);
  }
  Pesquisa(condicao);
}

void TfOcorrencias::Pesquisa(const QString &condicao) {
  condicao_ = condicao;
  bool achou = false;
  {
    const QString anterior = stMensagens->text();
    struct Restaura {
      StatusLine *s;
      QString texto;
      ~Restaura() {
        s->clearMessage();
        s->setText(texto);
      }
    } restaura{stMensagens, anterior};
    stMensagens->showMessage(QStringLiteral("Aguarde..."));
    LimpaClientDataSet(cdsOcorrencias);
    cdsOcorrencias->CommandText = SqlPesquisa(condicao);
    withConnection(dm->spc(), [this] { cdsOcorrencias->Open(); });
    achou = !cdsOcorrencias->IsEmpty();
  }
  if (achou) {
    btNovo->setEnabled(false);
    btAlterar->setEnabled(true);
    btLimpar->setEnabled(true);
    btExcluir->setEnabled(true);
    cdsOcorrencias->First();
    LinhaAtual();
    // The tab's own status text follows the tab shown.
    PageControl1->setCurrentWidget(cbAbrangencia->isChecked() ? TabGrade : TabFicha);
    return;
  }
  btNovo->setEnabled(true);
  btAlterar->setEnabled(false);
  btLimpar->setEnabled(false);
  btExcluir->setEnabled(false);
  DT_EDICAO->clear();
  DS_USUARIO->clear();
  MemoMensagem->clear();
  MemoMensagem2->clear();
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Nenhuma ocorrência encontrada para o Atestado informado!\n\nDeseja incluir uma nova para "
                         "este número de Atestado?"),
          QStringLiteral("Manutenção de ocorrências"), mbYes | mbNo, MsgIcon::Question, mbNo, this) == mrYes) {
    btSalvar->setEnabled(true);
    Editavel(true);
    MemoMensagem->setFocus();
  } else {
    ID_ATESTADO->setFocus();
  }
}

void TfOcorrencias::LinhaAtual() {
  if (!cdsOcorrencias->Active() || cdsOcorrencias->IsEmpty())
    return;
  const QString texto = cdsOcorrencias->FieldByName(QStringLiteral("OBS_OCORRENCIA"))->AsString();
  ID_ATESTADO->setText(cdsOcorrencias->FieldByName(QStringLiteral("ID_ATESTADO"))->AsString());
  const Field *edicao = cdsOcorrencias->FieldByName(QStringLiteral("DT_EDICAO"));
  DT_EDICAO->setText(edicao->IsNull() ? QString() : edicao->AsDateTime().toString(kFormatoData));
  DS_USUARIO->setText(cdsOcorrencias->FieldByName(QStringLiteral("DS_USUARIO"))->AsString());
  MemoMensagem->setPlainText(texto);
  MemoMensagem2->setPlainText(texto);
}

// --- tool bar --------------------------------------------------------------------------------------

void TfOcorrencias::Limpa(bool numeroTambem) {
  DT_EDICAO->clear();
  DS_USUARIO->clear();
  MemoMensagem->clear();
  if (numeroTambem)
    ID_ATESTADO->clear();
  btAlterar->setEnabled(false);
  btLimpar->setEnabled(true);
  btExcluir->setEnabled(false);
  btSalvar->setEnabled(true);
  btNovo->setEnabled(true);
}

void TfOcorrencias::btLimparClick() { Limpa(!btNovo->isEnabled()); }

void TfOcorrencias::btNovoClick() {
  Limpa(btLimpar->isEnabled());
  Editavel(true);
  ID_ATESTADO->setFocus();
}

void TfOcorrencias::btAlterarClick() {
  btAlterar->setEnabled(false);
  btLimpar->setEnabled(true);
  btExcluir->setEnabled(true);
  btSalvar->setEnabled(true);
  Editavel(true);
  MemoMensagem->setFocus();
}

void TfOcorrencias::btSalvarClick() {
  const QString numero = ID_ATESTADO->text().trimmed();
  if (numero.isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Número do Atestado não informado!"));
    return;
  }
  if (!SoDigitos(numero)) {
    Dialogs::instance().ShowMessage(QStringLiteral("Número do Atestado deve conter somente dígitos!"));
    return;
  }
  if (MemoMensagem->toPlainText().trimmed().isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorrência não informada!"));
    return;
  }
  DataHoraServidor = dm->RetornaDataServidor();
  if (!DataHoraServidor.isValid() || DataHoraServidor.date().year() < 1900) {
    Dialogs::instance().ShowMessage(QStringLiteral("Data do servidor não identificada!\nClique OK e tente novamente!"));
    return;
  }
  const bool nova = btNovo->isEnabled();
  const QString usuario = NomeDoUsuarioWindows();
  QString texto = MemoMensagem->toPlainText();
  if (!nova) {
    // A changed note goes line by line, each with its line break.
    QString linhas;
    for (const QString &l : texto.split(u'\n'))
      linhas += l + u'\n';
    texto = linhas;
  }
  const QString sql =
      nova ? SqlInsere(numero, DataHoraServidor, usuario, texto) : SqlAltera(numero, DataHoraServidor, usuario, texto);
  try {
    Executa(sql);
  } catch (const std::exception &e) {
    // Untranslated failures (a note too long, say) still say what failed;
    // the server's address never shows.
    const QString traduzido = dm->TextoDoErroDoServidor(dm->cdsTempo1, MensagemDoErro(e));
    Dialogs::instance().ShowMessage(!traduzido.isEmpty() ? traduzido
                                    : nova               ? QStringLiteral("Erro ao salvar os dados")
                                                         : QStringLiteral("Erro ao tentar atualizar os dados!"));
    return;
  }
  Dialogs::instance().ShowMessage(nova ? QStringLiteral("Dados salvos com sucesso!")
                                       : QStringLiteral("Dados atualizados com sucesso!"));
}

void TfOcorrencias::btExcluirClick() {
  const QString numero = ID_ATESTADO->text().trimmed();
  if (!SoDigitos(numero)) {
    Dialogs::instance().ShowMessage(numero.isEmpty()
                                        ? QStringLiteral("Número do Atestado não informado!")
                                        : QStringLiteral("Número do Atestado deve conter somente dígitos!"));
    return;
  }
  if (Dialogs::instance().MessageBox(QStringLiteral("Confirma EXCLUSÃO desta ocorrência?"),
                                     QStringLiteral("Exclusão de ocorrência"), mbYes | mbNo, MsgIcon::Question, mbNo,
                                     this) != mrYes)
    return;
  try {
    Executa(SqlExclui(numero));
  } catch (const std::exception &) {
    Dialogs::instance().ShowMessage(QStringLiteral("Não foi possivel excluir este registro!"));
    return;
  }
  Limpa(!btNovo->isEnabled());
  LimpaClientDataSet(cdsOcorrencias);
  cdsOcorrencias->CommandText = SqlPesquisa(condicao_);
  withConnection(dm->spc(), [this] { cdsOcorrencias->Open(); });
  MemoMensagem2->clear();
  if (!cdsOcorrencias->IsEmpty())
    LinhaAtual();
  Dialogs::instance().ShowMessage(QStringLiteral("Registro excluído com sucesso!"));
}
