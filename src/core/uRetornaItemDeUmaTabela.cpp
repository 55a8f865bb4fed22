#include "core/uRetornaItemDeUmaTabela.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/ModalForm.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TfRetornaItemDeUmaTabela *fRetornaItemDeUmaTabela = nullptr;

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// The login's connection around one open, as the data module's datasets do;
// a connection the caller already opened stays open.
void abreComConexao(ClientDataSet *ds) {
  ServerConnection *spc = ds->RemoteServer();
  withConnection(spc && !spc->Connected() ? spc : nullptr, [ds] { ds->Open(); });
}

} // namespace

TfRetornaItemDeUmaTabela::TfRetornaItemDeUmaTabela(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fRetornaItemDeUmaTabela"));
  setWindowTitle(QStringLiteral("Pesquisa Item de uma tabela"));
  resize(1079, 619);
  setMinimumSize(700, 500);

  auto *layout = new QVBoxLayout(this);
  Panel3 = new QWidget(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto *topo = new QHBoxLayout(Panel3);
  rgFieldLabel = new TRadioGroup(QStringLiteral("rgFieldLabel"), QStringLiteral("Critério:"), {}, Panel3);
  topo->addWidget(rgFieldLabel, 1);
  btOK = new QPushButton(QStringLiteral("OK"), Panel3);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btOK->setDefault(true);
  btOK->setToolTip(
      QStringLiteral("Clique para abrir a tabela considerando o campo correspondente ao item selecionado"));
  topo->addWidget(btOK);
  layout->addWidget(Panel3);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto *meio = new QVBoxLayout(Panel1);
  DBGrid1 = new QTableView(Panel1);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setFont(QFont(QStringLiteral("Courier New"), 10));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
  QPalette menu = DBGrid1->palette();
  menu.setColor(QPalette::Base, palette().color(QPalette::Window));
  DBGrid1->setPalette(menu);
  meio->addWidget(DBGrid1, 1);
  GroupBox2 = new QGroupBox(QStringLiteral("Valor retornado:"), Panel1);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto *g2 = new QHBoxLayout(GroupBox2);
  Edit1 = new QLineEdit(GroupBox2);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  Edit1->setFont(QFont(QStringLiteral("Tahoma"), 14));
  Edit1->setPalette(menu);
  g2->addWidget(Edit1);
  meio->addWidget(GroupBox2);
  GroupBox1 = new QGroupBox(QStringLiteral("Digite aqui um valor a pesquisar ou selecione diretamente da lista acima:"),
                            Panel1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *g1 = new QHBoxLayout(GroupBox1);
  mePesquisa = new QLineEdit(GroupBox1);
  mePesquisa->setObjectName(QStringLiteral("mePesquisa"));
  mePesquisa->setFont(QFont(QStringLiteral("Tahoma"), 10));
  g1->addWidget(mePesquisa);
  meio->addWidget(GroupBox1);
  layout->addWidget(Panel1, 1);
  Panel1->setVisible(false);

  auto *barra = new QWidget(this);
  barra->setObjectName(QStringLiteral("ToolBar1"));
  auto *botoes = new QHBoxLayout(barra);
  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), barra);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setEnabled(false);
  btConfirmar->setAutoDefault(false);
  btConfirmar->setToolTip(QStringLiteral("Confirma o valor selecionado e transferido para o campo <Valor retornado>"));
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), barra);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setAutoDefault(false);
  btCancelar->setToolTip(QStringLiteral("Cancelar a operação"));
  RegraDoEsc::respondeAoEsc(btCancelar);
  botoes->addWidget(btConfirmar);
  botoes->addWidget(btCancelar);
  botoes->addStretch(1);
  layout->addWidget(barra);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setFont(QFont(QStringLiteral("Tahoma"), 10));
  stMensagens->setText(QStringLiteral(
      "Selecione um critério  de pesquisa e clique em OK para abrir a tabela com os respectivos valores"));
  layout->addWidget(stMensagens);

  cdsPesquisa = new ClientDataSet(this, QStringLiteral("cdsPesquisa"));
  cdsPesquisa->ProviderName = QStringLiteral("dspConsulta");
  if (dm)
    cdsPesquisa->setRemoteServer(dm->spc());
  dsPesquisa = new DataSetModel(cdsPesquisa, this);
  dsPesquisa->setObjectName(QStringLiteral("dsPesquisa"));
  dsPesquisa->setReadOnly(true);
  dsPesquisa->attachView(DBGrid1);

  connect(btOK, &QPushButton::clicked, this, &TfRetornaItemDeUmaTabela::btOKClick);
  connect(btConfirmar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(DBGrid1, &QAbstractItemView::clicked, this, [this] { DBGrid1CellClick(); });
  connect(mePesquisa, &QLineEdit::textChanged, this, [this] { mePesquisaChange(); });
  connect(Edit1, &QLineEdit::textChanged, this, &TfRetornaItemDeUmaTabela::AtualizaEstado);
  connect(cdsPesquisa, &ClientDataSet::dataSetChanged, this, &TfRetornaItemDeUmaTabela::AtualizaEstado);
}

TfRetornaItemDeUmaTabela::~TfRetornaItemDeUmaTabela() = default;

void TfRetornaItemDeUmaTabela::setTabela(const QString &tabela) {
  if (EstaEmBranco(tabela))
    throw ERotinaErro(QStringLiteral("Nome da Tabela não foi informado!"));
  tabela_ = tabela.trimmed();
}

void TfRetornaItemDeUmaTabela::setCampos(const QString &campos) {
  if (EstaEmBranco(campos))
    throw ERotinaErro(QStringLiteral("Nome dos campos de referência não foram informados!"));
  campos_ = campos;
}

void TfRetornaItemDeUmaTabela::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) {
    // Nothing of the last use shows while the new list loads.
    Edit1->clear();
    LimpaClientDataSet(cdsPesquisa);
    AtualizaEstado();
    // Activation runs once the dialog's own loop does: it lets pending events
    // run, and a click taken then must find the loop to close.
    QMetaObject::invokeMethod(
        this,
        [this] {
          FormActivate();
          mePesquisa->setFocus();
        },
        Qt::QueuedConnection);
  }
}

void TfRetornaItemDeUmaTabela::recriaCriterios(const QStringList &itens) {
  // The radio group's items are fixed at creation: a new list is a new group.
  auto *novo = new TRadioGroup(QStringLiteral("rgFieldLabel"), QStringLiteral("Critério:"), itens, Panel3,
                               std::max(1, int(itens.size())));
  Panel3->layout()->replaceWidget(rgFieldLabel, novo);
  delete rgFieldLabel;
  rgFieldLabel = novo;
}

void TfRetornaItemDeUmaTabela::FormActivate() {
  const QString guardado = stMensagens->text();
  MostraMensagem(stMensagens, QStringLiteral("Gerando lista de parâmetros de pesquisa!. Aguarde..."));
  struct Restaura {
    StatusLine *linha;
    QString texto;
    ~Restaura() {
      MostraMensagem(linha, QString());
      linha->setText(texto);
    }
  } restaura{stMensagens, guardado};

  // A value of the previous use must not be confirmed for another table.
  Edit1->clear();
  mePesquisa->blockSignals(true);
  mePesquisa->clear();
  mePesquisa->blockSignals(false);
  rgFiedName.clear();
  recriaCriterios({});
  LimpaClientDataSet(cdsPesquisa);
  if (dm)
    cdsPesquisa->setRemoteServer(dm->spc());
  colunasConhecidas_.clear();
  AtualizaEstado();

  // Only a table the data dictionary knows reaches the statement.
  QString tabela;
  try {
    tabela = SqlNome(tabela_).toUpper();
    ClientDataSet dicionario(nullptr, QStringLiteral("cdsDicionario"));
    dicionario.ProviderName = QStringLiteral("dspConsulta");
    dicionario.setRemoteServer(cdsPesquisa->RemoteServer());
    dicionario.CommandText =
        QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER='VAZORO' AND TABLE_NAME=") +
        QuotedStr(tabela) + QStringLiteral(" ORDER BY COLUMN_ID");
    abreComConexao(&dicionario);
    for (dicionario.First(); !dicionario.Eof(); dicionario.Next())
      colunasConhecidas_ << dicionario.Fields()[0]->AsString().toUpper();
  } catch (const ESqlValor &) {
    logDropped("nome de tabela da pesquisa"); // reported below as a table not found
  }
  if (colunasConhecidas_.isEmpty()) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Tabela ") + tabela_ + QStringLiteral(" não encontrada!"));
    return;
  }

  cdsPesquisa->CommandText =
      QStringLiteral("SELECT DISTINCT * FROM VAZORO.") + tabela + QStringLiteral(" WHERE ROWNUM <= 0");
  abreComConexao(cdsPesquisa);
  QStringList itens;
  for (Field *f : cdsPesquisa->Fields()) {
    const QString nome = f->FieldName();
    if (campos_.contains(nome) && colunasConhecidas_.contains(nome.toUpper())) {
      rgFiedName << nome;
      itens << nome;
    }
  }
  cdsPesquisa->Close();
  recriaCriterios(itens);

  if (itens.isEmpty()) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Nenhum parâmetros foi definido nesta requisição!") + u'\n' +
                      QStringLiteral("Gentileza notificar ao responsavel pelo ") +
                      DeploymentSettings::instance().supportMailbox() + u'!');
    return;
  }
  rgFieldLabel->setItemIndex(0);
  btOKClick();
}

void TfRetornaItemDeUmaTabela::btOKClick() {
  const int i = rgFieldLabel->ItemIndex();
  if (i < 0 || i >= rgFiedName.size()) {
    dlg().ShowMessage(
        QStringLiteral("Para prossseguir é necessário selecionar uma campo como critério para pesquisa!"));
    return;
  }
  mePesquisa->setEnabled(false);
  struct Reabilita {
    TfRetornaItemDeUmaTabela *f;
    ~Reabilita() {
      f->mePesquisa->setEnabled(true);
      MostraMensagem(f->stMensagens, QString());
    }
  } reabilita{this};
  MostraMensagem(stMensagens, QStringLiteral("Aguarde carga da tabela..."));
  LimpaClientDataSet(cdsPesquisa);
  // The column came from the table's own structure and the dictionary.
  const QString coluna = SqlNome(rgFiedName[i]);
  cdsPesquisa->CommandText = QStringLiteral("SELECT DISTINCT ") + coluna + QStringLiteral(" FROM VAZORO.") +
                             SqlNome(tabela_) + QStringLiteral(" ORDER BY ") + coluna;
  abreComConexao(cdsPesquisa);
  if (cdsPesquisa->FieldCount() > 0) {
    Field *f = cdsPesquisa->Fields()[0];
    f->DisplayWidth = f->Size() + 3;
    DBGrid1->setColumnWidth(0, DBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                                   std::clamp(f->DisplayWidth, 10, 100));
  }
  AtualizaEstado();
}

void TfRetornaItemDeUmaTabela::DBGrid1CellClick() {
  if (!cdsPesquisa->Active() || cdsPesquisa->IsEmpty() || cdsPesquisa->FieldCount() == 0)
    return;
  const QModelIndex cur = DBGrid1->currentIndex();
  Field *f = cdsPesquisa->Fields()[0];
  Edit1->setText(cur.isValid() ? f->TextOf(cdsPesquisa->ValueAt(cur.row(), 0), false) : f->AsString());
}

void TfRetornaItemDeUmaTabela::mePesquisaChange() {
  const QString digitado = mePesquisa->text();
  if (!mePesquisa->isEnabled() || digitado.isEmpty() || !cdsPesquisa->Active() || cdsPesquisa->IsEmpty())
    return;
  Field *f = cdsPesquisa->Fields()[0];
  const int n = cdsPesquisa->RecordCount();
  int achado = n - 1;
  for (int r = 0; r < n; ++r)
    if (f->TextOf(cdsPesquisa->ValueAt(r, 0), false).compare(digitado, Qt::CaseInsensitive) >= 0) {
      achado = r;
      break;
    }
  cdsPesquisa->setRecNo(achado + 1);
  const QString valor = f->TextOf(cdsPesquisa->ValueAt(achado, 0), false);
  if (valor.startsWith(digitado, Qt::CaseInsensitive))
    Edit1->setText(valor);
  else
    Edit1->clear();
}

void TfRetornaItemDeUmaTabela::AtualizaEstado() {
  Panel1->setVisible(cdsPesquisa->Active() && !cdsPesquisa->IsEmpty());
  btConfirmar->setEnabled(!EstaEmBranco(Edit1->text()));
}

void TfRetornaItemDeUmaTabela::done(int r) {
  if (r == QDialog::Accepted && rgFieldLabel->ItemIndex() >= 0 && EstaEmBranco(Edit1->text())) {
    dlg().ShowMessage(QStringLiteral("Valor pesquisado não encontrado!"));
    return;
  }
  QDialog::done(r);
}

QString RetornaItemDeUmaTabela(QLabel *linhaDeStatus, const QString &tabela, const QString &campos) {
  struct Limpa {
    QLabel *linha;
    ~Limpa() { MostraMensagem(linha, QString()); }
  } limpa{linhaDeStatus};
  MostraMensagem(linhaDeStatus, QStringLiteral("Abrindo tabela ") + tabela + QStringLiteral(". Aguarde..."));
  if (!fRetornaItemDeUmaTabela)
    fRetornaItemDeUmaTabela = new TfRetornaItemDeUmaTabela();
  fRetornaItemDeUmaTabela->setTabela(tabela);
  fRetornaItemDeUmaTabela->setCampos(campos);
  const int r = showModal(fRetornaItemDeUmaTabela, ModalOptions{0, false, true});
  return r == QDialog::Accepted ? fRetornaItemDeUmaTabela->Edit1->text() : QString();
}
