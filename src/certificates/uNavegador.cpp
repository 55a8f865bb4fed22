#include "certificates/uNavegador.h"

#include "platform/dataset/ClientDataSet.h"

#include <QHBoxLayout>
#include <QToolButton>

TDBNavigator::TDBNavigator(const QString &nome, QWidget *parent) : QWidget(parent) {
  setObjectName(nome);
  static const struct {
    const char *nome;
    const char *texto;
  } def[QtdeBotoes] = {{"nbFirst", "|<"}, {"nbPrior", "<"}, {"nbNext", ">"}, {"nbLast", ">|"}, {"nbInsert", "+"},
                       {"nbDelete", "-"}, {"nbEdit", "^"},  {"nbPost", "✓"}, {"nbCancel", "✗"}};
  auto *lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  for (int i = 0; i < QtdeBotoes; ++i) {
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(def[i].nome));
    b->setText(QString::fromUtf8(def[i].texto));
    b->setFixedSize(28, 26);
    b->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(b);
    botoes_[i] = b;
    connect(b, &QToolButton::clicked, this, [this, i] { emit clicado(i); });
  }
  atualiza();
}

void TDBNavigator::setDataSet(ClientDataSet *ds) {
  if (ds_)
    disconnect(ds_, nullptr, this, nullptr);
  ds_ = ds;
  if (ds) {
    connect(ds, &ClientDataSet::stateChanged, this, &TDBNavigator::atualiza);
    connect(ds, &ClientDataSet::scrolled, this, &TDBNavigator::atualiza);
    connect(ds, &ClientDataSet::dataSetChanged, this, &TDBNavigator::atualiza);
  }
  atualiza();
}

void TDBNavigator::setHints(const QStringList &hints) {
  for (int i = 0; i < QtdeBotoes && i < hints.size(); ++i)
    botoes_[i]->setToolTip(hints[i]);
}

void TDBNavigator::executa(Botao b) {
  if (!ds_)
    return;
  switch (b) {
  case nbFirst:
    ds_->First();
    break;
  case nbPrior:
    ds_->Prior();
    break;
  case nbNext:
    ds_->Next();
    break;
  case nbLast:
    ds_->Last();
    break;
  case nbInsert:
    ds_->Insert();
    break;
  case nbDelete:
    ds_->Delete();
    break;
  case nbEdit:
    ds_->Edit();
    break;
  case nbPost:
    ds_->Post();
    break;
  case nbCancel:
    ds_->Cancel();
    break;
  }
}

void TDBNavigator::atualiza() {
  const bool ativo = ds_ && ds_->Active();
  const DataSetState st = ativo ? ds_->State() : DataSetState::Inactive;
  const bool editando = st == DataSetState::Edit || st == DataSetState::Insert;
  const bool vazio = !ativo || ds_->IsEmpty();
  const bool inicio = vazio || (ds_->RecNo() <= 1 && !editando);
  const bool fim = vazio || (ds_->RecNo() >= ds_->RecordCount() && !editando);
  botoes_[nbFirst]->setEnabled(ativo && !inicio);
  botoes_[nbPrior]->setEnabled(ativo && !inicio);
  botoes_[nbNext]->setEnabled(ativo && !fim);
  botoes_[nbLast]->setEnabled(ativo && !fim);
  botoes_[nbInsert]->setEnabled(ativo && !ds_->ReadOnly);
  botoes_[nbDelete]->setEnabled(ativo && !vazio && !ds_->ReadOnly);
  botoes_[nbEdit]->setEnabled(ativo && !editando && !vazio && !ds_->ReadOnly);
  botoes_[nbPost]->setEnabled(ativo && editando);
  botoes_[nbCancel]->setEnabled(ativo && editando);
}
