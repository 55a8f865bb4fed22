#pragma once
// A job the user starts in a window (a click, a key, the window's close, a
// choice in a menu or list the window opened) runs until its handler
// returns, waits for the server included. Nothing the user does runs inside
// it; what they did meanwhile comes after it as they meant it:
// - the release of a press made before the job, or that started it, completes
//   its click once the job is over;
// - keys typed meanwhile go on in order, once it is over, into the field that
//   has the focus then, as typed ahead; they never act elsewhere: a key that
//   would land on a button, a list or a box, a shortcut or mnemonic, the keys
//   typed before a box or form the job shows, and those typed after a click
//   on another control are dropped (an Esc the job took as its cancel is not
//   given again; one it did not take leaves the window as it would have);
// - keys typed once a box or form of the job is answered are the user's for
//   the window the job opens next: they go into its field that takes text,
//   also those typed before it is on the screen or has the keyboard (a box
//   of buttons alone takes none of them);
// - other presses, double clicks and the wheel made into the window meanwhile
//   are dropped, never run later;
// - the window's close is refused with a notice the user sees.
// A click whose press sent the focus to its widget runs only when the focus
// got there: the field left may refuse to be left and keep it.
// The window's activation meanwhile is kept for the end of the job, so a list
// read on activation never runs inside it. Menus, lists and other popups
// keep every event of their own, and their jobs are their window's. Boxes and
// forms the job opens are windows of their own and take input.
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
// Once at start: keys the window system sends to a window a modal box blocks
// go to the box once it is on the screen (before, when it opened right after
// an answer), and keys sent to a window that has closed go to the window it
// was shown over.
void instala();
// What a refused close shows.
QString AvisoDeFechamento();
} // namespace TrabalhoDaJanela
