#pragma once
// A list box or a spin box takes the mouse wheel only when it has the focus:
// the wheel turned over a form to scroll it, or by chance over a box the user
// is not in, changes no value (a motive changed that way runs the motive's
// work and leaves the old equipment's data on screen). The turn goes on to
// the box's parents, so a scrolling area under it scrolls.
class QObject;
class QEvent;

namespace RodaComFoco {
// Installs the rule on the application once; later calls do nothing.
void instala();
// The rule for one event (the installed rule calls it): true when the box
// must not take the turn.
bool recusa(QObject *alvo, QEvent *e);
} // namespace RodaComFoco
