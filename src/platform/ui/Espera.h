#pragma once
// A pause between server requests that keeps the windows painting: the
// status line and the hourglass show, while clicks and keys wait for the end.

// Waits `ms` milliseconds inside a local event loop; 0 or less returns at once.
void EsperaSemTravar(int ms);
