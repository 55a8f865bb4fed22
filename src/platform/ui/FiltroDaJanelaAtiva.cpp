/*
 * Keeps an application-wide event filter only while one window is visible and active. This object
 * filters the window's own events. On an activation change, show or hide it calls Acompanha, which
 * installs or removes a separate Observador on the application. The Observador passes each event
 * to the callback and stops none.
 */
#include "FiltroDaJanelaAtiva.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {
class Observador : public QObject {
 public:
  Observador(QObject *pai, std::function<void(QObject *, QEvent *)> acao) : QObject(pai), acao_(std::move(acao)) {}
  bool eventFilter(QObject *alvo, QEvent *e) override {
    acao_(alvo, e);
    return false;
  }

 private:
  std::function<void(QObject *, QEvent *)> acao_;
};
} // namespace

FiltroDaJanelaAtiva::FiltroDaJanelaAtiva(QWidget *janela, std::function<void(QObject *, QEvent *)> acao)
    : QObject(janela), janela_(janela), observador_(new Observador(this, std::move(acao))) {
  // The window's own events tell when it is active; the application's pass
  // through the observer only then (the window's own among them, once).
  janela->installEventFilter(this);
  Acompanha();
}

FiltroDaJanelaAtiva::~FiltroDaJanelaAtiva() {
  // The application object may already be gone at shutdown, and then the removal is skipped.
  if (instalado_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(observador_);
}

bool FiltroDaJanelaAtiva::eventFilter(QObject *alvo, QEvent *e) {
  if (alvo == janela_ &&
      (e->type() == QEvent::ActivationChange || e->type() == QEvent::Hide || e->type() == QEvent::Show))
    Acompanha();
  return false;
}

void FiltroDaJanelaAtiva::Acompanha() {
  const bool ativa = janela_->isVisible() && janela_->isActiveWindow();
  // Returning when the state already matches keeps the observer from being installed twice.
  if (ativa == instalado_ || !QCoreApplication::instance())
    return;
  instalado_ = ativa;
  if (ativa)
    QCoreApplication::instance()->installEventFilter(observador_);
  else
    QCoreApplication::instance()->removeEventFilter(observador_);
}
