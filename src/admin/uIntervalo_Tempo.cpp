#include "admin/uIntervalo_Tempo.h"

#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfIntervalo_Tempo *fIntervalo_Tempo = nullptr;

namespace {
const QString kSecao = QStringLiteral("INTERVALO_TEMPO");

QDateTimeEdit *Seletor(const char *nome, QWidget *pai) {
  auto *d = new DateEdit(pai);
  d->setObjectName(QString::fromLatin1(nome));
  return d;
}
} // namespace

TfIntervalo_Tempo::TfIntervalo_Tempo(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fIntervalo_Tempo"));
  setWindowTitle(QStringLiteral("Intervalo de datas"));
  auto *layout = new QVBoxLayout(this);
  auto *campos = new QFormLayout;
  DateTimePicker1 = Seletor("DateTimePicker1", this);
  DateTimePicker2 = Seletor("DateTimePicker2", this);
  campos->addRow(QStringLiteral("Data inicial:"), DateTimePicker1);
  campos->addRow(QStringLiteral("Data final:"), DateTimePicker2);
  layout->addLayout(campos);
  auto *botoes = new QHBoxLayout;
  botoes->addStretch(1);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setAutoDefault(false);
  RegraDoEsc::respondeAoEsc(btCancelar);
  botoes->addWidget(btOK);
  botoes->addWidget(btCancelar);
  layout->addLayout(botoes);
  stMensagens = AdicionaLinhaDeMensagens(layout, this, QStringLiteral("Informe o intervalor de tempo"));
  connect(btOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  resize(360, 170);
  if (!fIntervalo_Tempo)
    fIntervalo_Tempo = this;
}

TfIntervalo_Tempo::~TfIntervalo_Tempo() {
  if (fIntervalo_Tempo == this)
    fIntervalo_Tempo = nullptr;
}

void TfIntervalo_Tempo::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfIntervalo_Tempo::FormShow() {
  const QDateTime agora = Clock::instance().now();
  QDateTime inicio = agora.addMonths(-12), fim = agora;
  if (ConfigIni) {
    inicio = ConfigIni->ReadDateTime(kSecao, QStringLiteral("Data1"), inicio);
    fim = ConfigIni->ReadDateTime(kSecao, QStringLiteral("Data2"), fim);
  }
  DateTimePicker1->setDateTime(inicio);
  DateTimePicker2->setDateTime(fim);
}

void TfIntervalo_Tempo::done(int r) {
  if (DateTimePicker2->dateTime() < DateTimePicker1->dateTime()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Data final menor que data inicial!"));
    return;
  }
  if (ConfigIni) {
    ConfigIni->WriteDateTime(kSecao, QStringLiteral("Data1"), DateTimePicker1->dateTime());
    ConfigIni->WriteDateTime(kSecao, QStringLiteral("Data2"), DateTimePicker2->dateTime());
  }
  QDialog::done(r);
}
