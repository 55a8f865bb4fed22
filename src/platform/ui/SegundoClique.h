#pragma once
// A window closed by a click (a list that closes on the entry chosen, a box's
// button) takes the whole double click made on it: the second click, which
// the window system gives to the window now under the pointer together with
// its double click, goes to no window. Left to it, the window beneath took
// a click and a double click the user never aimed at it (a line marked and
// its record opened under a list chosen from by a double click).
namespace SegundoClique {
// Installs the rule on the application once; later calls do nothing.
void instala();
} // namespace SegundoClique
