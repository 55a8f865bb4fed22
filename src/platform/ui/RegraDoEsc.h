#pragma once
// Esc in the program's windows: it answers the button a form names for it
// (its "Cancelar" that cancels the edit, or closes a picker without a value)
// and otherwise does nothing. Qt's dialogs reject on Esc, which would close a
// register or the console at once and drop the edit on screen.
class QAbstractButton;
class QObject;

namespace RegraDoEsc {

// Installs the rule on the application once; later calls do nothing.
void instala();
// The button that Esc presses in its window (while it is enabled and not hidden).
// It cancels, so it is also a button that leaves (below).
void respondeAoEsc(QAbstractButton *botao);

// A button that cancels or closes (Cancelar, Fechar, Sair): what it leaves
// is not kept, so a value typed that cannot be kept never stops it (a date
// box drops the date typed instead of naming it, and the button works).
void sai(QAbstractButton *botao);
// True for an enabled button marked by sai() or respondeAoEsc().
bool botaoQueSai(const QObject *objeto);

} // namespace RegraDoEsc
