#pragma once
// A click whose press moves the focus out of a field runs the field's exit
// handler inside that press. A handler that lets pending events run (a status
// text, a server pause) can then receive the button's release before the press
// itself reaches the button, and the click is lost. runExitHandler watches
// for that release and gives the button its click once the press is through,
// provided the focus is still on the button: a handler that refused and kept
// the focus in its field still stops the click.
#include <functional>

class QEvent;

// `focusOut` is the field's FocusOut event; `handler` the field's exit work.
void runExitHandler(const QEvent *focusOut, const std::function<void()> &handler);
