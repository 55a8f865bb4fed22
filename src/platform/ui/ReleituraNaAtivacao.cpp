#include "platform/ui/ReleituraNaAtivacao.h"

#include <QEvent>
#include <QWidget>

bool ReleituraNaAtivacao::DeveReler(const QEvent *e, const QWidget *janela) {
  if (e->type() != QEvent::ActivationChange || !janela->isActiveWindow() || !janela->isVisible())
    return false;
  if (exibicao_ || pula_) {
    exibicao_ = pula_ = false;
    return false;
  }
  return true;
}
