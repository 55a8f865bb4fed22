#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "core/uPerfis.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uSelecionaPrefixoFabricante.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

QString PrefixoFabricanteConsulta;
bool DatasDeEnvioPorDia = false;
TfSelecionaDatasDeEnvioFabricante *fSelecionaDatasDeEnvioFabricante = nullptr;

namespace {
const QString kTitulo = QStringLiteral("Parâmetro data de transmissão de dados ECF");

QToolButton *Botao(const QString &nome, const QString &texto, QWidget *pai) {
  auto *b = new QToolButton(pai);
  b->setObjectName(nome);
  b->setText(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumWidth(100);
  return b;
}
} // namespace

TfSelecionaDatasDeEnvioFabricante::TfSelecionaDatasDeEnvioFabricante(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fSelecionaDatasDeEnvioFabricante"));
  setWindowTitle(kTitulo);
  setFixedSize(450, 250);
  auto *layout = new QVBoxLayout(this);
  auto *barra = new QHBoxLayout;
  btConfirmar = Botao(QStringLiteral("btConfirmar"), QStringLiteral("&Confirmar"), this);
  btNovoPrefixo = Botao(QStringLiteral("btNovoPrefixo"), QStringLiteral("Novo Prefixo"), this);
  btNovoPrefixo->setVisible(false);
  btCancelar = Botao(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), this);
  barra->addWidget(btConfirmar);
  barra->addWidget(btNovoPrefixo);
  barra->addWidget(btCancelar);
  barra->addStretch(1);
  layout->addLayout(barra);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setFont(QFont(QStringLiteral("Courier New"), 10));
  layout->addWidget(ListBox1, 1);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setText(QStringLiteral("Selecione um item e clique <Confirmar>"));
  layout->addWidget(stMensagens);

  connect(btConfirmar, &QToolButton::clicked, this, [this] { done(1); });
  connect(btNovoPrefixo, &QToolButton::clicked, this, [this] { done(4); });
  connect(btCancelar, &QToolButton::clicked, this, [this] { done(2); });
}

TfSelecionaDatasDeEnvioFabricante::~TfSelecionaDatasDeEnvioFabricante() {
  if (fSelecionaDatasDeEnvioFabricante == this)
    fSelecionaDatasDeEnvioFabricante = nullptr;
}

void TfSelecionaDatasDeEnvioFabricante::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

QString TfSelecionaDatasDeEnvioFabricante::SqlDatasDeEnvio(const QString &prefixo, bool porDia) {
  const QString data = porDia ? QStringLiteral("Trunc(DT_TRANSMISSAO)") : QStringLiteral("DT_TRANSMISSAO");
  return QStringLiteral("SELECT ") + data + QStringLiteral(" as DT_TRANSMISSAO, count(*) as ") +
         QStringLiteral("\"Quantidade\"") +
         QStringLiteral("  FROM VAZORO.TBVOK_ECF_FAB  WHERE substr(NR_SERIE_EQUIPAMENTO,1,2)=") + QuotedStr(prefixo) +
         QStringLiteral(" GROUP BY ") + data + u' ' + QStringLiteral(" ORDER BY DT_TRANSMISSAO DESC");
}

bool TfSelecionaDatasDeEnvioFabricante::EscolhePrefixo() {
  if (!fSelecionaPrefixoFabricante)
    fSelecionaPrefixoFabricante = new TfSelecionaPrefixoFabricante(this);
  for (;;) {
    if (fSelecionaPrefixoFabricante->exec() != 1)
      return false;
    ClientDataSet *ds = fSelecionaPrefixoFabricante->cdsSelecionaPrefixo;
    const Field *campo = ds->Active() ? ds->FindField(QStringLiteral("CD_PREFIXO_FAB")) : nullptr;
    PrefixoFabricanteConsulta = campo ? campo->AsString().left(2) : QString();
    const QString prefixo = PrefixoFabricanteConsulta.toUpper();
    ClientDataSet *t = dm->cdsTempo3;
    LimpaClientDataSet(t);
    t->CommandText =
        QStringLiteral("SELECT CD_PREFIXO_FAB FROM VAZORO.TBVOK_FABRICANTE WHERE CD_PREFIXO_FAB=") + QuotedStr(prefixo);
    withConnection(dm->spc(), [t] { t->Open(); });
    const bool achou = !t->IsEmpty();
    t->Close();
    if (achou)
      return true;
    Dialogs::instance().ShowMessage(QStringLiteral("Não encontrado registro de fabricante para o prefixo ") + prefixo);
  }
}

void TfSelecionaDatasDeEnvioFabricante::FormShow() {
  const int perfil = UsuarioLogado.CodigoPerfil;
  btNovoPrefixo->setVisible(perfil == perfilQAL);
  if (perfil == perfilFabricanteECF) {
    PrefixoFabricanteConsulta = UsuarioLogado.PrefixoFabricante.str().toUpper();
  } else if (perfil == perfilQAL) {
    if (!EscolhePrefixo())
      return;
  }
  struct Titulo {
    TfSelecionaDatasDeEnvioFabricante *f;
    ~Titulo() {
      f->setWindowTitle(kTitulo + QStringLiteral(" - Prefixo: ") + PrefixoFabricanteConsulta);
      while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    }
  } titulo{this};
  CarregaDatas();
}

void TfSelecionaDatasDeEnvioFabricante::CarregaDatas() {
  const QString anterior = stMensagens->text();
  stMensagens->showMessage(QStringLiteral("Identificando datas de envio. Aguarde..."));
  ClientDataSet *t = dm->cdsTempo3;
  try {
    LimpaClientDataSet(t);
    t->CommandText = SqlDatasDeEnvio(PrefixoFabricanteConsulta, DatasDeEnvioPorDia);
    withConnection(dm->spc(), [t] { t->Open(); });
    ListBox1->clear();
    const QString formato = DatasDeEnvioPorDia ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM.yyyy HH:mm:ss");
    const Field *transmissao = t->FieldByName(QStringLiteral("DT_TRANSMISSAO"));
    const Field *quantidade = t->Fields().value(1);
    for (t->First(); !t->Eof(); t->Next())
      ListBox1->addItem(transmissao->AsDateTime().toString(formato) + QStringLiteral(" -> ") +
                        AlinhaDireita(quantidade ? quantidade->AsString() : QString(), 5));
    t->Close();
  } catch (...) {
    stMensagens->clearMessage();
    stMensagens->setText(anterior);
    throw;
  }
  stMensagens->clearMessage();
  stMensagens->setText(anterior);
}

void TfSelecionaDatasDeEnvioFabricante::done(int r) {
  if (r == 4) {
    QDialog::done(r);
    return;
  }
  if (r != 1) {
    ListBox1->clear();
    QDialog::done(2);
    return;
  }
  if (!ListBox1->currentItem() || !ListBox1->currentItem()->isSelected()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Item não selecionado!"));
    return;
  }
  QDialog::done(r);
}
