#include "core/uSelecionaData.h"

#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uLoginState.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfSelecionaData *fSelecionaData = nullptr;

namespace {
QDateTimeEdit *NovoPicker(const QString &nome, QWidget *pai) {
  auto *p = new DateEdit(pai);
  p->setObjectName(nome);
  p->setMinimumDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
  return p;
}
} // namespace

TfSelecionaData::TfSelecionaData(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fSelecionaData"));
  setWindowTitle(QStringLiteral("Selecione um intervalo de datas"));
  auto *layout = new QVBoxLayout(this);
  auto *datas = new QHBoxLayout;
  DateTimePicker1 = NovoPicker(QStringLiteral("DateTimePicker1"), this);
  DateTimePicker2 = NovoPicker(QStringLiteral("DateTimePicker2"), this);
  datas->addWidget(DateTimePicker1);
  datas->addWidget(DateTimePicker2);
  layout->addLayout(datas);
  cbIntervalo = new QCheckBox(QStringLiteral("Definir intervalo"), this);
  cbIntervalo->setObjectName(QStringLiteral("cbIntervalo"));
  cbIntervalo->setChecked(true);
  cbIntervalo->setVisible(false);
  layout->addWidget(cbIntervalo);
  AdicionaBotoesConfirmacao(layout, this, btOK, QStringLiteral("btOK"), QStringLiteral("OK"), true, true, btCancelar,
                            QStringLiteral("Cancelar"));
  resize(340, 120);

  connect(btOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(cbIntervalo, &QCheckBox::toggled, this, [this] { AtualizaModo(); });
  AtualizaModo();
}

TfSelecionaData::~TfSelecionaData() {
  if (fSelecionaData == this)
    fSelecionaData = nullptr;
}

QString TfSelecionaData::Secao() const { return UsuarioLogado.IdentificadorAcesso.str().trimmed(); }

void TfSelecionaData::AtualizaModo() {
  DateTimePicker2->setVisible(cbIntervalo->isChecked());
  setWindowTitle(cbIntervalo->isChecked() ? QStringLiteral("Informe um intervalo de tempo")
                                          : QStringLiteral("Informe uma data específica"));
}

void TfSelecionaData::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfSelecionaData::FormShow() {
  const QDateTime padrao = DataHoraServidor.isValid() ? DataHoraServidor : DateTimePicker1->dateTime();
  if (ConfigIni) {
    DateTimePicker1->setDateTime(ConfigIni->ReadDateTime(Secao(), QStringLiteral("Data1Selecionada"), padrao));
    DateTimePicker2->setDateTime(ConfigIni->ReadDateTime(Secao(), QStringLiteral("Data2Selecionada"), padrao));
  } else {
    DateTimePicker1->setDateTime(padrao);
    DateTimePicker2->setDateTime(padrao);
  }
  AtualizaModo();
  // Every showing starts on the first date's day, wherever the focus was when
  // the dialog last closed (OK, Cancelar): digits typed at once land there.
  DateTimePicker1->setFocus(Qt::OtherFocusReason);
  DateTimePicker1->setSelectedSection(QDateTimeEdit::DaySection);
}

QString TfSelecionaData::VerificaDatas() const {
  if (!cbIntervalo->isChecked())
    return QString();
  const QDate hoje = DataHoraServidor.date();
  const QDate d1 = DateTimePicker1->date();
  const QDate d2 = DateTimePicker2->date();
  if (d1 > hoje)
    return QStringLiteral("Data inicial maior que data atual!");
  if (d2 > hoje)
    return QStringLiteral("Data final maior que data atual!");
  if (d2 < d1)
    return QStringLiteral("Data final menor que data inicial!");
  return QString();
}

void TfSelecionaData::done(int r) {
  if (r == QDialog::Accepted) {
    // Kept even when the dates are refused: the next showing offers them again.
    if (ConfigIni) {
      ConfigIni->WriteDateTime(Secao(), QStringLiteral("Data1Selecionada"), DateTimePicker1->dateTime());
      ConfigIni->WriteDateTime(Secao(), QStringLiteral("Data2Selecionada"), DateTimePicker2->dateTime());
    }
    const QString erro = VerificaDatas();
    if (!erro.isEmpty()) {
      Dialogs::instance().ShowMessage(erro);
      return;
    }
  }
  QDialog::done(r);
}
