#include "RodaComFoco.h"
#include "platform/ui/RegraDaAplicacao.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QPointer>

namespace {

class Regra : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *alvo, QEvent *e) override { return RodaComFoco::recusa(alvo, e); }
};

QPointer<Regra> g_regra;

} // namespace

namespace RodaComFoco {

void instala() { InstalaRegraDaAplicacao(g_regra); }

bool recusa(QObject *alvo, QEvent *e) {
  if ((e->type() != QEvent::Wheel && e->type() != QEvent::Polish) || !alvo->isWidgetType())
    return false;
  auto *w = static_cast<QWidget *>(alvo);
  if (!qobject_cast<QComboBox *>(w) && !qobject_cast<QAbstractSpinBox *>(w))
    return false;
  if (e->type() == QEvent::Polish) {
    // Qt's boxes take the focus by the wheel too: a turn over one would go
    // in and change it.
    if (w->focusPolicy() == Qt::WheelFocus)
      w->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  if (w->hasFocus())
    return false;
  // Left unaccepted, the turn goes on to the parents.
  e->ignore();
  return true;
}

} // namespace RodaComFoco
