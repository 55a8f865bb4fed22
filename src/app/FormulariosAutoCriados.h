#pragma once
// The forms made at start-up, in their fixed order: the program makes them
// after the login window, the main window and the data module; the tests
// that walk every window make the same ones.
#include <QWidget>
#include <functional>
#include <vector>

// A form made at start-up. Forms not written yet stand as a plain hidden
// window under their instance name, so the order and the names stay.
struct FormularioAutoCriado {
  const char *instancia;
  std::function<QWidget *()> cria;
};

QWidget *Substituto(const char *instancia);

// After the login window, the main window and the data module, in this order.
std::vector<FormularioAutoCriado> FormulariosAutoCriados();
