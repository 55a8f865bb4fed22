#pragma once
// The user's input as the window system gives it: queued for the event loop
// like the platform's own events, so a wait that holds the user's input back
// holds these back too, and a press reaches its widget through the
// application's own road (focus change, popups, the mouse grab). Timed input
// is queued from a timer, as a person's hands keep going while a job waits.
#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace EventosDoSistema {
// A press or a release of a mouse button (the left one unless told) at `pos`
// in `w` (its centre when not given).
void Pressiona(QWidget *w, QPoint pos = QPoint(-1, -1), Qt::MouseButton botao = Qt::LeftButton);
void Solta(QWidget *w, QPoint pos = QPoint(-1, -1), Qt::MouseButton botao = Qt::LeftButton);
// Press and release, both queued at once (a quick click).
void Clica(QWidget *w, QPoint pos = QPoint(-1, -1), Qt::MouseButton botao = Qt::LeftButton);
// Text dragged from another program and dropped at `pos` in `w` (its
// centre), offered for a copy or a move; true when the window took it.
bool SoltaTexto(QWidget *w, const QString &texto, QPoint pos = QPoint(-1, -1));
// A wheel notch over `w` (its centre), forwards when `passos` is positive.
void Roda(QWidget *w, int passos);
// A key pressed and released into the window that has the keyboard now.
void Tecla(int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &texto = QString());
// Each character of `texto` as a key; '\r' is Return, '\t' Tab.
void Digita(const QString &texto);
// The same, one key every `intervaloMs`, from a timer; returns at once.
void DigitaAos(const QString &texto, int intervaloMs);
// The window system's close of `janela` (its title bar's X, Alt+F4), given at
// once as the window manager's message is; true when the window took it.
bool Fecha(QWidget *janela);
// The same close, queued as the window manager's message is: a wait holds it
// back like the user's other input.
void FechaNaFila(QWidget *janela);
// The window manager's activation of `janela`, queued.
void AtivaNaFila(QWidget *janela);
// Each character of `texto` (letters and digits) as a key the window system
// sends to `janela`, whatever window has the keyboard in the program (the
// window manager gives it to a new window on its own time).
void DigitaNaJanela(QWidget *janela, const QString &texto);
// Lets the queued input in (and whatever it starts) until `ms` pass.
void Espera(int ms);
} // namespace EventosDoSistema
