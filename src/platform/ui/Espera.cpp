/*
 * Waits by running a nested event loop that a one-shot timer ends.
 */
#include "Espera.h"

#include <QEventLoop>
#include <QTimer>

void EsperaSemTravar(int ms) {
  if (ms <= 0)
    return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}
