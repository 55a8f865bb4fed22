#include "TextoSimples.h"
#include "platform/ui/RegraDaAplicacao.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {

class Regra : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *alvo, QEvent *e) override {
    // A widget is polished once, before it first shows or is measured.
    if (e->type() == QEvent::Polish)
      if (auto *rotulo = qobject_cast<QLabel *>(alvo))
        TextoSimples::aplica(rotulo);
    return false;
  }
};

QPointer<Regra> g_regra;

} // namespace

namespace TextoSimples {

void instala() { InstalaRegraDaAplicacao(g_regra); }

void aplica(QLabel *rotulo) {
  if (!rotulo || rotulo->textFormat() != Qt::AutoText)
    return;
  rotulo->setTextFormat(Qt::PlainText);
  // A tip window was sized for its text before it showed.
  if (rotulo->isWindow())
    rotulo->adjustSize();
}

} // namespace TextoSimples
