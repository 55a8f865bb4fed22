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
// A click on another field, a button or a tab while an edit holds a date that
// does not exist meets the date first: it is said once, and the click goes no
// further (the button's work, and every check it would make, never runs).
void MostraValoresRecusados(DataBinder *binder);

// Forms that show every binder text: a refused value in the words above,
// instead of the field's own, and any other text as it comes.
void MostraErrosDaDigitacao(DataBinder *binder);
