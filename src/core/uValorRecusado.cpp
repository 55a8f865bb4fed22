#include "core/uValorRecusado.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetDelegate.h"
#include "platform/dataset/widgets/DataSetModel.h"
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

#include <functional>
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
  QPointer<QObject> dono; // the binder or the grid's model
  // True while the control still holds what was typed, unwritten.
  std::function<bool()> guardaDigitado;
  QPointer<QWidget> controle;
  QString digitado; // what the control held when it was refused
  QString texto;
  bool noInicio = false; // the cursor back at the start (a masked box)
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

bool AindaDigitado(const Recusa &r) { return r.dono && r.guardaDigitado && r.guardaDigitado(); }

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
  // A window that has closed meanwhile raises nothing: what it held is gone.
  const bool vale = AindaDigitado(r) && TextoDoControle(r.controle) == r.digitado &&
                    (!r.controle || r.controle->window()->isVisible());
  if (!vale) {
    r = Recusa();
    return;
  }
  r.dizendo = true;
  const Recusa dita = r;
  try {
    Dialogs::instance().ShowMessage(r.texto);
  } catch (...) {
    r = Recusa();
    throw;
  }
  r = Recusa();
  QWidget *controle = dita.controle;
  if (!controle || !AindaDigitado(dita) || !controle->window()->isVisible())
    return;
  PoeAFrente(controle);
  if (!controle->isVisible() || !controle->isEnabled())
    return;
  controle->setFocus(Qt::OtherFocusReason);
  if (auto *le = qobject_cast<QLineEdit *>(controle)) {
    le->deselect();
    if (dita.noInicio)
      le->setCursorPosition(0);
  }
}

// Said or waiting to be: the same refusal met again, or another one, is told
// by that box (its text is mended first, then the next is found).
bool RecusaPendente() {
  const Recusa &r = recusa();
  return r.dizendo || r.dono;
}

void Anota(Recusa nova) {
  Recusa &r = recusa();
  r = std::move(nova);
  r.digitado = TextoDoControle(r.controle);
  QTimer::singleShot(0, qApp, DizRecusa);
}

void AnotaRecusa(DataBinder *binder, const QString &nome, const QString &mensagem) {
  if (RecusaPendente())
    return;
  ClientDataSet *ds = binder->dataSet();
  Field *f = ds && ds->Active() ? ds->FindField(nome) : nullptr;
  QWidget *controle = binder->widgetOf(nome);
  if (!f || !controle)
    return;
  Recusa r;
  r.dono = binder;
  r.controle = controle;
  const QPointer<DataBinder> b = binder;
  r.guardaDigitado = [b, controle = r.controle]() { return b && controle && b->holdsTyped(controle); };
  r.noInicio = true;
  // A text the field's type takes was refused by the field's own check,
  // whose words say why.
  r.texto = !qobject_cast<QLineEdit *>(controle) || binder->typeRefuses(controle) ? TextoDoValorRecusado(*f) : mensagem;
  Anota(std::move(r));
}

void AnotaRecusaDaGrade(DataSetModel *modelo, const QString &nome, const QString &mensagem) {
  if (RecusaPendente())
    return;
  ClientDataSet *ds = modelo->dataSet();
  Field *f = ds && ds->Active() ? ds->FindField(nome) : nullptr;
  if (!f)
    return;
  DataSetDelegate *delegado = modelo->delegate();
  QWidget *editor = delegado ? delegado->openEditor() : nullptr;
  Recusa r;
  r.dono = modelo;
  r.controle = editor;
  if (editor) {
    const QPointer<DataSetDelegate> d = delegado;
    r.guardaDigitado = [d, editor = r.controle]() {
      return d && editor && d->openEditor() == editor && d->holdsTyped(editor);
    };
  } else {
    // Written without an editor: said all the same.
    r.guardaDigitado = [] { return true; };
  }
  r.texto = editor && f->Accepts(TextoDoControle(editor)) ? mensagem : TextoDoValorRecusado(*f);
  Anota(std::move(r));
}

} // namespace

void MostraValoresRecusados(DataBinder *binder) {
  QObject::connect(binder, &DataBinder::valueRefused, binder,
                   [binder](const QString &nome, const QString &mensagem) { AnotaRecusa(binder, nome, mensagem); });
}

void MostraValoresRecusados(DataSetModel *modelo) {
  QObject::connect(modelo, &DataSetModel::valueRefused, modelo, [modelo](const QString &nome, const QString &mensagem) {
    AnotaRecusaDaGrade(modelo, nome, mensagem);
  });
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
