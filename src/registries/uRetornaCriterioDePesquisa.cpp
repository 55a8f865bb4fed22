#include "registries/uRetornaCriterioDePesquisa.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfRetornaCriterioDePesquisa *fRetornaCriterioDePesquisa = nullptr;

TfRetornaCriterioDePesquisa::TfRetornaCriterioDePesquisa(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fRetornaCriterioDePesquisa"));
  setWindowTitle(QStringLiteral("Critério de Pesquisa"));
  auto *layout = new QVBoxLayout(this);
  rgCriterios = new QGroupBox(QStringLiteral("Pesquisar por:"), this);
  rgCriterios->setObjectName(QStringLiteral("rgCriterios"));
  auto *itens = new QVBoxLayout(rgCriterios);
  Criterios = new QButtonGroup(this);
  const char *textos[] = {"Inscrição do Usuário ECF", "CNPJ do Usuário ECF", "Nr. de Fabricação do ECF",
                          "Núcleo de CNPJ"};
  int id = 0;
  for (const char *t : textos) {
    auto *r = new QRadioButton(QString::fromUtf8(t), rgCriterios);
    Criterios->addButton(r, id++);
    itens->addWidget(r);
  }
  layout->addWidget(rgCriterios);
  auto *botoes = new QHBoxLayout;
  botoes->addStretch(1);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setAutoDefault(false);
  botoes->addWidget(btOK);
  botoes->addWidget(btCancelar);
  layout->addLayout(botoes);
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
  RegraDoEsc::respondeAoEsc(btCancelar);
  // A narrow dialog: the title bar would cut its caption.
  setMinimumWidth(Dialogs::captionWidth(windowTitle()));
}

int TfRetornaCriterioDePesquisa::ItemIndex() const { return Criterios->checkedId(); }

void TfRetornaCriterioDePesquisa::accept() {
  if (ItemIndex() < 0) {
    Dialogs::instance().ShowMessage(QStringLiteral("Critério não selecionado!"));
    return;
  }
  QDialog::accept();
}
