#pragma once
// What a form says when a data-aware edit's field refuses what was typed.
#include <QString>

class DataBinder;
class Field;

// "Campo " + label + " não corresponde uma data válida!" for a date,
// "Valor inválido para o campo " + label + "!" otherwise.
QString TextoDoValorRecusado(const Field &campo);

// The registers: a refused value in the words above (their other binder
// texts are chosen by each form). A refused date then goes back into its box
// as typed, the focus with it, to be mended. Left for a button that cancels
// or closes (RegraDoEsc::sai), nothing is said: what was typed is not kept.
void MostraValoresRecusados(DataBinder *binder);

// Forms that show every binder text: a refused value in the words above,
// instead of the field's own, and any other text as it comes.
void MostraErrosDaDigitacao(DataBinder *binder);
