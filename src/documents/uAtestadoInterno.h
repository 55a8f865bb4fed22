#pragma once
// What the viewer's derived documents share inside this library.
#include "uAtestadoDesenho.h"

#include <QString>

class ClientDataSet;
class StatusLine;

// The certificate form's status line (null when that form is not made).
StatusLine *StatusDaManutencao();
void Mostra(StatusLine *s, const QString &t);
// The current row of a dataset, kept after the dataset moves on; null when
// the dataset holds no row.
Registro Retrato(ClientDataSet *ds);
