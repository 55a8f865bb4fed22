#include "core/uValorRecusado.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/CliqueQueSai.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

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

// The date typed goes back into its box as typed, the focus with it, to be
// mended: the binder kept the date before and showed it as the box was left.
// Put back as typed, it is written (and refused) again at the next leaving.
void MantemNaCaixa(QLineEdit *edit, const QString &digitado) {
  QPointer<QLineEdit> e(edit);
  QTimer::singleShot(0, edit, [e, digitado] {
    if (!e || !e->isVisible() || e->isReadOnly())
      return;
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    e->insert(digitado);
    e->setCursorPosition(0);
  });
}

} // namespace

namespace {

// A press on another field, a button or a tab of the window while its edit
// holds a date that does not exist: the date is said (the refusal below) and
// the press goes no further, so the button's work never runs and no other
// check meets the same date; the date stays in its box with the focus, to be
// mended. Seen on its way to the window, before it moves the focus. A button
// that cancels or closes goes on: what it leaves is not kept.
class CliqueSobreDataRecusada : public QObject {
 public:
  explicit CliqueSobreDataRecusada(DataBinder *binder) : QObject(binder), binder_(binder) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *alvo, QEvent *e) override {
    if ((e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) || !alvo->isWindowType())
      return false;
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!edit || static_cast<QObject *>(edit->window()->windowHandle()) != alvo || !edit->isVisible())
      return false;
    ClientDataSet *ds = binder_->dataSet();
    const QString nome = binder_->fieldOf(edit);
    Field *f = !nome.isEmpty() && ds && ds->Active() ? ds->FindField(nome) : nullptr;
    if (!f || !EData(*f) || !binder_->holdsRefusedText(edit))
      return false;
    const QPoint onde = static_cast<const QMouseEvent *>(e)->globalPosition().toPoint();
    if (CliqueQueSai::BotaoQueSai(edit, onde) || !CliqueQueSai::SaiDo(edit, onde))
      return false;
    binder_->writeTyped(edit);
    return true;
  }

 private:
  DataBinder *binder_;
};

} // namespace

void MostraValoresRecusados(DataBinder *binder) {
  new CliqueSobreDataRecusada(binder);
  QObject::connect(binder, &DataBinder::valueRefused, binder, [binder](const QString &nome, const QString &) {
    ClientDataSet *ds = binder->dataSet();
    Field *f = ds && ds->Active() ? ds->FindField(nome) : nullptr;
    if (!f)
      return;
    // Left for a button that cancels or closes: what was typed is not kept,
    // and the value before stays without a word.
    if (RegraDoEsc::botaoQueSai(QApplication::focusWidget()))
      return;
    auto *edit = EData(*f) ? qobject_cast<QLineEdit *>(binder->widgetOf(nome)) : nullptr;
    const QString digitado = edit ? edit->text() : QString();
    Dialogs::instance().ShowMessage(TextoDoValorRecusado(*f));
    if (edit)
      MantemNaCaixa(edit, digitado);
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
