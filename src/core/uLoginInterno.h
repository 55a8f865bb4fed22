#pragma once
// What the login window's two source files share and nobody else needs.
#include <QString>

namespace login {
inline const QString kProduto = QStringLiteral("VOKe");
// The settings file's section of the login window.
inline const QString kParametros = QStringLiteral("PARAMETROS");

// A pause that lets the status line repaint between server requests.
void Pausa(int ms);
// A pause that holds everything, as the connection checks wait between their steps.
void PausaSemEventos(int ms);
// Puts back the normal cursor, however many waits were stacked.
void CursorNormal();
// A top-level window by its object name; nullptr when it is not open.
class QWidget *JanelaDeNivelSuperior(const QString &nome);
// True for the designated accounts of the deployment settings.
bool EhUsuarioPrivilegiado(const QString &identificador);
} // namespace login
