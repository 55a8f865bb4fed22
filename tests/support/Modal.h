#pragma once
// Modal windows run their own event loop: a test acts on one from a timer,
// once it is the active modal widget.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

// Runs `acao` on the first modal window of class T that shows; closes it
// (reject) when `acao` left it open.
template <class T>
void aoAbrirModal(std::function<void(T &)> acao) {
  auto *timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, acao] {
    auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!w)
      return;
    timer->stop();
    timer->deleteLater();
    acao(*w);
    if (w->isVisible())
      w->reject();
  });
  timer->start();
}
