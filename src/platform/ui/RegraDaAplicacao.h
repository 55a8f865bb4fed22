#pragma once
// A rule every window keeps: an event filter on the application, installed
// once however many times it is asked for. Header only.
#include <QCoreApplication>
#include <QPointer>

template <class Regra> void InstalaRegraDaAplicacao(QPointer<Regra> &regra) {
  if (regra || !QCoreApplication::instance())
    return;
  regra = new Regra(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(regra);
}
