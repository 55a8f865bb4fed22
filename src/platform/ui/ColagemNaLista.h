#pragma once
// What is pasted into the text of a list box (an editable combo box) is typed
// there. Every road of a paste (Ctrl+V or Shift+Insert, the context menu's
// "Colar", the middle button's selection, text dropped on the box) reaches the
// box as one key carrying the pasted text, through the box's own event
// filters: a box that refuses typing refuses the paste, saying what it says
// for a key; a box that takes typing takes the text where the paste would have
// put it. Qt pasted straight into the text, past the filters, so a box that
// takes only its list's items took a pasted serial without a word. The
// context menu's other actions that change the text (undo, redo, cut, delete)
// are their keys too.
namespace ColagemNaLista {
// Installs the rule on the application once; later calls do nothing.
void instala();
} // namespace ColagemNaLista
