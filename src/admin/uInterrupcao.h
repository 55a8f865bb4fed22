#pragma once
// Esc during a long task of the console's windows: the task polls between
// its steps and asks whether to stop.
#include <QString>

class QWidget;

// "Confirma cancelamento?" under `titulo`, Yes/No, No preselected, warning
// icon. The question consumes the Esc press, so answering No does not bring
// it back at the next step.
bool ConfirmaCancelamento(const QString &titulo, QWidget *dono = nullptr);

// True when Esc is held down and the user confirmed stopping; false at once
// when it is not (the tracker of pressed keys is installed on first use).
bool InterrompidoPeloEsc(const QString &titulo, QWidget *dono = nullptr);
