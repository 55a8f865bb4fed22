#pragma once
// What the login and the password change share about passwords: the format
// rule, the statement that stores a new password in the user's own table,
// and the Caps Lock state both windows warn about.
#include <QDateTime>
#include <QString>

class QWidget;

// The password rule of uLoginRegras.h with the label of Objeto (a labelled
// edit) naming the field in the messages.
QString ValidaFormatoSenha(const QString &senha, QWidget *Objeto);

// The user table of a profile (0..5), with its schema; empty for any other code.
QString TabelaDoPerfil(int perfil);

// The UPDATE that stores a new password of a profile's user: enciphered
// (CriptografaTexto "C"), access state 'N' and the given validity. The
// technician's row is also keyed by his company's TCR. Empty for an
// unknown profile.
QString SqlAtualizaSenha(int perfil, const QString &novaSenha, const QDateTime &novaValidade,
                         const QString &identificador, const QString &tcrInterventora);

// A new password's validity: twelve months after the server's date.
QDateTime NovaValidadeDaSenha(const QDateTime &dataServidor);

// True when the keyboard's Caps Lock is on and the platform can tell (X11);
// false wherever it cannot be known. Tests may fix the answer.
bool CapsLockAtivado();
void DefineEstadoCapsLockParaTestes(int estado); // -1 back to the keyboard, 0 off, 1 on
