#include "core/uFormularioSerieECF.h"

#include "core/uControles.h"
#include "core/uLoginState.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>

TfFormularioSerieECF *fFormularioSerieECF = nullptr;

QString SerieDaTelaDeManutencao() {
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w->objectName() != QLatin1String("fManutencao"))
      continue;
    QWidget *campo = w->findChild<QWidget *>(QStringLiteral("DbComboNumFab"));
    if (auto *c = qobject_cast<QComboBox *>(campo))
      return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(campo))
      return e->text();
    if (campo)
      return campo->property("text").toString();
  }
  return QString();
}

TfFormularioSerieECF::TfFormularioSerieECF(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fFormularioSerieECF"));
  setWindowTitle(QStringLiteral("Formulário para confirmação do Nr. ECF"));
  setFixedSize(420, 170);
  labNrSerieEquipamento =
      new TLabeledEdit(QStringLiteral("labNrSerieEquipamento"), QStringLiteral("Número de série do ECF:"), this);
  labNrSerieEquipamento->setGeometry(40, 40, 340, 26);
  labNrSerieEquipamento->setMaxLength(20);
  labNrSerieEquipamento->installEventFilter(this);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setGeometry(100, 90, 100, 28);
  btOK->setDefault(true);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setGeometry(220, 90, 100, 28);
  btCancelar->setAutoDefault(false);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setGeometry(0, 140, 420, 30);
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setText(QStringLiteral("Informe número de série do ECF"));

  MaiusculasNaDigitacao(labNrSerieEquipamento);
  connect(btOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

TfFormularioSerieECF::~TfFormularioSerieECF() {
  if (fFormularioSerieECF == this)
    fFormularioSerieECF = nullptr;
}

void TfFormularioSerieECF::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfFormularioSerieECF::FormShow() {
  labNrSerieEquipamento->clear();
  // Every showing starts in the field, wherever the focus was when the form
  // last closed (OK, Cancelar): the serial typed at once lands there.
  labNrSerieEquipamento->setFocus(Qt::OtherFocusReason);
}

bool TfFormularioSerieECF::eventFilter(QObject *watched, QEvent *event) {
  if (watched == labNrSerieEquipamento && event->type() == QEvent::MouseButtonPress)
    labNrSerieEquipamentoClick();
  return QDialog::eventFilter(watched, event);
}

void TfFormularioSerieECF::labNrSerieEquipamentoClick() {
  // A re-typing check is worth nothing if the number can be pasted.
  if (!SerieECFSemConferencia)
    Clipboard::instance().setText(QString());
}

QString TfFormularioSerieECF::VerificaSerie() const {
  const QString serie = labNrSerieEquipamento->text().trimmed();
  if (serie.size() > 20)
    return QStringLiteral("Nr. ECF ultrapassa a quantidade máxima de 20 caracteres. Informado ") +
           QString::number(serie.size());
  if (!SerieECFSemConferencia && serie != SerieDaTelaDeManutencao().trimmed())
    return QStringLiteral("Nr. de série digitado diferente do informado na tela de manutenção!");
  return QString();
}

void TfFormularioSerieECF::done(int r) {
  if (r != QDialog::Rejected) {
    const QString erro = VerificaSerie();
    if (!erro.isEmpty()) {
      Dialogs::instance().ShowMessage(erro);
      return;
    }
  }
  QDialog::done(r);
}
