#include "core/uValorRecusado.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

bool EData(const Field &campo) {
  const FieldType t = campo.DataType();
  return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Timestamp;
}

} // namespace

QString TextoDoValorRecusado(const Field &campo) {
  if (EData(campo))
    return QStringLiteral("Campo ") + campo.DisplayName() + QStringLiteral(" não corresponde uma data válida!");
  return QStringLiteral("Valor inválido para o campo ") + campo.DisplayName() + u'!';
}

namespace {

// The refusal waiting to be said, or being said: one at a time, for the
// whole program (a box is modal).
struct Recusa {
  QPointer<DataBinder> binder;
  QPointer<QWidget> controle;
  QString campo;
  QString digitado; // what the control held when it was refused
  QString texto;
  bool dizendo = false;
};

Recusa &recusa() {
  static Recusa r;
  return r;
}

QString TextoDoControle(const QWidget *w) {
  if (const auto *le = qobject_cast<const QLineEdit *>(w))
    return le->displayText();
  if (const auto *pt = qobject_cast<const QPlainTextEdit *>(w))
    return pt->toPlainText();
  if (const auto *te = qobject_cast<const QTextEdit *>(w))
    return te->toPlainText();
  if (const auto *cb = qobject_cast<const QComboBox *>(w))
    return cb->currentText();
  return QString();
}

// The pages that hide `w` turned to it (a tab left while it held the text).
void PoeAFrente(QWidget *w) {
  for (QWidget *filho = w, *pai = w->parentWidget(); pai && !filho->isWindow();
       filho = pai, pai = pai->parentWidget()) {
    auto *pilha = qobject_cast<QStackedWidget *>(pai);
    if (!pilha || pilha->currentWidget() == filho)
      continue;
    if (auto *abas = qobject_cast<QTabWidget *>(pilha->parentWidget()))
      abas->setCurrentWidget(filho);
    else
      pilha->setCurrentWidget(filho);
  }
}

void DizRecusa() {
  Recusa &r = recusa();
  if (r.dizendo)
    return;
  // The click that left the box comes whole first: its release, and the
  // action that meets the same refusal, or the cancel that drops it.
  if (QGuiApplication::mouseButtons() != Qt::NoButton) {
    QTimer::singleShot(20, qApp, DizRecusa);
    return;
  }
  const QPointer<QWidget> controle = r.controle;
  DataBinder *binder = r.binder;
  const bool vale = binder && controle && binder->holdsTyped(controle) && TextoDoControle(controle) == r.digitado;
  if (!vale) {
    r = Recusa();
    return;
  }
  r.dizendo = true;
  try {
    Dialogs::instance().ShowMessage(r.texto);
  } catch (...) {
    r = Recusa();
    throw;
  }
  r = Recusa();
  if (!controle || !controle->window()->isVisible() || !binder || !binder->holdsTyped(controle))
    return;
  PoeAFrente(controle);
  if (!controle->isVisible() || !controle->isEnabled())
    return;
  controle->setFocus(Qt::OtherFocusReason);
  if (auto *le = qobject_cast<QLineEdit *>(controle.data())) {
    le->deselect();
    le->setCursorPosition(0);
  }
}

void AnotaRecusa(DataBinder *binder, const QString &nome, const QString &mensagem) {
  Recusa &r = recusa();
  // Said or waiting to be: the same refusal met again, or another one, is
  // told by that box (its text is mended first, then the next is found).
  if (r.dizendo || r.binder)
    return;
  ClientDataSet *ds = binder->dataSet();
  Field *f = ds && ds->Active() ? ds->FindField(nome) : nullptr;
  QWidget *controle = binder->widgetOf(nome);
  if (!f || !controle)
    return;
  r.binder = binder;
  r.controle = controle;
  r.campo = nome;
  r.digitado = TextoDoControle(controle);
  // A text the field's type takes was refused by the field's own check,
  // whose words say why.
  r.texto = !qobject_cast<QLineEdit *>(controle) || binder->typeRefuses(controle) ? TextoDoValorRecusado(*f) : mensagem;
  QTimer::singleShot(0, qApp, DizRecusa);
}

} // namespace

void MostraValoresRecusados(DataBinder *binder) {
  QObject::connect(binder, &DataBinder::valueRefused, binder,
                   [binder](const QString &nome, const QString &mensagem) { AnotaRecusa(binder, nome, mensagem); });
}

void MostraErrosDaDigitacao(DataBinder *binder) {
  MostraValoresRecusados(binder);
  // The binder says a refusal twice, the field's own text (English) right
  // after the field's name: that second one is already told.
  auto dito = std::make_shared<bool>(false);
  QObject::connect(binder, &DataBinder::valueRefused, binder, [dito](const QString &, const QString &) { *dito = true; });
  QObject::connect(binder, &DataBinder::error, binder, [dito](const QString &m) {
    if (*dito) {
      *dito = false;
      return;
    }
    Dialogs::instance().ShowMessage(m);
  });
}
