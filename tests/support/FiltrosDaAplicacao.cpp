#include "support/FiltrosDaAplicacao.h"

#include <QCoreApplication>
#include <QtCore/private/qobject_p.h>

QList<QObject *> FiltrosDaAplicacao() {
  QList<QObject *> r;
  QObjectPrivate *d = QObjectPrivate::get(QCoreApplication::instance());
  if (!d->extraData)
    return r;
  for (const QPointer<QObject> &f : d->extraData->eventFilters)
    if (f)
      r << f.data();
  return r;
}

QList<QObject *> FiltrosDaAplicacaoDe(const QObject *dono) {
  QList<QObject *> r;
  for (QObject *f : FiltrosDaAplicacao())
    for (const QObject *o = f; o; o = o->parent())
      if (o == dono) {
        r << f;
        break;
      }
  return r;
}
