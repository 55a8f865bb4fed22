#pragma once
// The forms the menus create when chosen, registered under their class names
// (FormulariosDoMenu): the program does it at start-up, the tests that walk
// every form do the same.
void RegistraFormulariosDosMenus();
