#pragma once
// The event filters on the application as they stand: every event of every
// window of the program passes through each of them.
#include <QList>

class QObject;

QList<QObject *> FiltrosDaAplicacao();

// Those of them that are `dono` or belong to it (its children, at any depth).
QList<QObject *> FiltrosDaAplicacaoDe(const QObject *dono);
