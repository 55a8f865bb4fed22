#pragma once
// A job the user starts in a window (a click, a key, the window's close)
// runs until its handler returns, waits for the server included. Meanwhile
// what the user does to that same window is refused, never run in the middle
// of the job: clicks, keys and wheel turns are dropped (keys still reach the
// key state, so an Esc the job watches for stops it), and the window's close
// is refused with a notice. The window's activation meanwhile is kept for
// the end of the job, so a list read on activation never runs inside it.
// Boxes and forms the job opens are windows of their own and take input.
#include <QString>
#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace TrabalhoDaJanela {
// Delivers `event` to `receiver` through `entrega` (the application's own
// delivery) under the rule above: the application object's notify calls it.
bool Entrega(QObject *receiver, QEvent *event, const std::function<bool()> &entrega);
// True while a job the user started in `janela` runs.
bool EmCurso(const QWidget *janela);
// What a refused close shows.
QString AvisoDeFechamento();
} // namespace TrabalhoDaJanela
