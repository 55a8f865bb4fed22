#pragma once
// The check of a manufacturing (serial) number against its registration
// act's mask (CD_FORMATO_NUM_FABRICACAO). Every form that takes a serial for
// a model uses this one routine.
#include <QString>

// Empty when the number fits the mask (or the mask is "INDEFINIDO");
// otherwise one report line beginning "  Erro - ".
QString ValidaFormato(const QString &Numero, const QString &Formato);
