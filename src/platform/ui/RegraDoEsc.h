#pragma once
// Esc in the program's windows: it answers the button a form names for it
// (its "Cancelar" that cancels the edit, or closes a picker without a value)
// and otherwise does nothing. Qt's dialogs reject on Esc, which would close a
// register or the console at once and drop the edit on screen.
class QAbstractButton;

namespace RegraDoEsc {

// Installs the rule on the application once; later calls do nothing.
void instala();
// The button that Esc presses in its window (while it is enabled and not hidden).
void respondeAoEsc(QAbstractButton *botao);

} // namespace RegraDoEsc
