#include "platform/ui/Digitacao.h"

#include "platform/ui/DateEdit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>

namespace {

class Maiusculas : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString &texto, int &) const override {
    texto = texto.toUpper();
    return Acceptable;
  }
};

class AvancoComEnter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::KeyPress)
      return false;
    const int k = static_cast<QKeyEvent *>(e)->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter)
      return false;
    auto *w = static_cast<QWidget *>(o);
    if (!w->isEnabled())
      return false;
    // A date half typed is kept or refused before the box is left, as by Tab.
    if (auto *data = qobject_cast<DateEdit *>(w); data && !data->ConcluiDigitacao())
      return true;
    // The window's own Tab: it skips what Tab skips (focus proxies, controls
    // out of the tab order) and a date edit does not take it for its next
    // section. Handed straight to the window, outside the key trackers: no
    // key was typed.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    static_cast<QObject *>(w->window())->event(&tab);
    return true;
  }
};

bool AvancaComEnter(QWidget *w) {
  return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
         qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w);
}

} // namespace

void EnterPassaAoProximo(QWidget *janela) {
  static const QString kNome = QStringLiteral("AvancoComEnter");
  QObject *filtro = janela->findChild<QObject *>(kNome, Qt::FindDirectChildrenOnly);
  if (!filtro) {
    filtro = new AvancoComEnter(janela);
    filtro->setObjectName(kNome);
  }
  for (QWidget *w : janela->findChildren<QWidget *>())
    if (AvancaComEnter(w))
      w->installEventFilter(filtro);
}

void MaiusculasNaDigitacao(QLineEdit *e) {
  if (!dynamic_cast<const Maiusculas *>(e->validator()))
    e->setValidator(new Maiusculas(e));
}
