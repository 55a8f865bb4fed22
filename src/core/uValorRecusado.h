#pragma once
// What a form says when a data-aware edit's field refuses what was typed.
#include <QString>

class DataBinder;
class DataSetModel;
class Field;

// "Campo " + label + " não corresponde uma data válida!" for a date,
// "Valor inválido para o campo " + label + "!" otherwise.
QString TextoDoValorRecusado(const Field &campo);

// The registers: a refused value in the words above (their other binder
// texts are chosen by each form); a text the field's own check refused (a
// date out of its range), in that check's words. The refusal is said by one
// owner once the event that found it is over (never from inside a focus or
// activation change, never while a mouse button is held, so the click that
// left the box is whole first), and once: the action that met the same
// refusal right after (the click's own updateRecord) adds no second box. It
// is not said when the edit is gone by then (a button that cancels dropped
// it). Said, the text stays in its box as typed, the page that holds the box
// in front, the focus with it, to be mended.
void MostraValoresRecusados(DataBinder *binder);
// A grid's cells, the same way: a cell its field refused is said once, in
// the words above, after the key or click that left it, and its editor keeps
// the text with the focus.
void MostraValoresRecusados(DataSetModel *modelo);

// Forms that show every binder text: a refused value in the words above,
// instead of the field's own, and any other text as it comes.
void MostraErrosDaDigitacao(DataBinder *binder);
