/*
 * A modal dialog that asks for the first and the last year of a search of certificates by
 * transmission date. The constructor builds two four-column radio groups, the help, confirm and
 * cancel buttons and a message line. The years are filled in only when the program shows the
 * window, through showEvent and then FormActivate. Both closing buttons go through the overridden
 * done: an accepted closing must pass VerificaExercicios, while a rejected one closes at once.
 */
#include "admin/uRetornaExercicios.h"

#include "core/uControles.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfRetornaExercicios *fRetornaExercicios = nullptr;

TfRetornaExercicios::TfRetornaExercicios(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fRetornaExercicios"));
  setWindowTitle(QStringLiteral("Informação de exercícios por data de transmissão dos atestados"));
  auto *layout = new QVBoxLayout(this);
  auto *grupos = new QHBoxLayout;
  RadioGroup1 = new TRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Exercício inicial:"), {}, this, 4);
  RadioGroup2 = new TRadioGroup(QStringLiteral("RadioGroup2"), QStringLiteral("Exercício final:"), {}, this, 4);
  grupos->addWidget(RadioGroup1);
  grupos->addWidget(RadioGroup2);
  layout->addLayout(grupos, 1);
  auto *botoes = new QHBoxLayout;
  btAjuda = new QPushButton(QStringLiteral("&Ajuda"), this);
  btAjuda->setObjectName(QStringLiteral("btAjuda"));
  btAjuda->setAutoDefault(false);
  botoes->addWidget(btAjuda);
  botoes->addStretch(1);
  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setDefault(true);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setAutoDefault(false);
  botoes->addWidget(btConfirmar);
  botoes->addWidget(btCancelar);
  layout->addLayout(botoes);
  stMensagens = AdicionaLinhaDeMensagens(
      layout, this, QStringLiteral("Selecione o intervalo do ano de transmissão dos atestados e clique em confirmar"));
  stMensagens->setWordWrap(true);
  // Confirmar and Cancelar both route through the overridden done, so the year check sits in one
  // place for every accepted closing.
  connect(btConfirmar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(btAjuda, &QPushButton::clicked, this, [this] { btAjudaClick(); });
  resize(620, 300);
}

void TfRetornaExercicios::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Spontaneous shows come from the window system, such as restoring a minimized window. Skipping
  // them keeps the user's choice, because refilling the groups would reset it.
  if (!e->spontaneous())
    FormActivate();
}

void TfRetornaExercicios::FormActivate() {
  QStringList anos;
  // The first year is fixed at 2011 and the last comes from the clock. When the clock reads 2015,
  // each group gets five items, 2011 to 2015. A clock year before 2011 leaves both groups empty,
  // and the first check then refuses.
  for (int ano = 2011; ano <= Clock::instance().now().date().year(); ++ano)
    anos << QString::number(ano);
  RadioGroup1->setItems(anos);
  RadioGroup2->setItems(anos);
}

QString TfRetornaExercicios::VerificaExercicios() const {
  if (RadioGroup1->ItemIndex() < 0)
    return QStringLiteral("Exercício inicial não selecionado!");
  if (RadioGroup2->ItemIndex() < 0)
    return QStringLiteral("Exercício final não selecionado!");
  // The chosen texts are compared as integers. Equal years pass, so 2013 to 2013 is a valid
  // one-year search.
  if (RadioGroup2->ItemText(RadioGroup2->ItemIndex()).toInt() < RadioGroup1->ItemText(RadioGroup1->ItemIndex()).toInt())
    return QStringLiteral("Exercício final menor que exercício inicial!");
  return QString();
}

void TfRetornaExercicios::done(int r) {
  // Only an accepted closing is checked. On a refusal the message is shown and QDialog::done is
  // never reached, so the dialog stays open with its choices intact.
  if (r == QDialog::Accepted) {
    const QString recusa = VerificaExercicios();
    if (!recusa.isEmpty()) {
      Dialogs::instance().ShowMessage(recusa);
      return;
    }
  }
  QDialog::done(r);
}

void TfRetornaExercicios::btAjudaClick() {
  Dialogs::instance().ShowMessage(
      QStringLiteral("A seleção de um intervalo de exercício objetiva resolver problemas resultantes de consultas com "
                     "grande volume de dados, eventualmente não suportado pelas regras do banco de dados\n\nNessas "
                     "hipóteses, teste intervalo de exercícios menores como parâmetro da consulta\n\nEstamos buscando "
                     "a solução do problema junto ao administrador do banco de dados, porquanto temos observado a "
                     "persistência do erro mesmo para exercício único"));
}
