#pragma once
// The certificate form as the validation report sees it: its control texts,
// item lists and states, its routines, and the corrections written back.
#include "documents/uValidaAtestado.h"

class TfManutencao;

ContextoDaValidacao ContextoDaValidacaoDe(TfManutencao *f);
// "Validar ": the report on the certificate being edited; false when it
// holds errors or could not be made.
bool ValidaAtestadoDaManutencao(TfManutencao *f);
