#pragma once
// Start-up steps of the program that main() runs before any window: the
// language of Qt's own windows and the one-instance guard.
class QCoreApplication;
class SingleInstance;

// The status the program ends with when another instance already runs for
// this user on this display (the demo script tells it apart).
inline constexpr int kSaidaOutraInstancia = 3;

// Brazilian Portuguese for Qt's own windows: their texts (Qt's catalogue)
// and the default locale, so that a file dialog's dates, sizes and types
// read as the rest of the program.
void DefineIdiomaDaAplicacao(QCoreApplication *app);

// Takes the one-instance guard. When another instance holds it, that one was
// asked to come to the front; this start says so on the error output and,
// with `naTela` (a display someone looks at), in a message box, and the
// result is false: the program ends.
bool AssumeInstanciaUnica(SingleInstance &instancia, bool naTela);
