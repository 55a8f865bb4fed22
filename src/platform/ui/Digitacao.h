#pragma once
// Typing rules a form takes for its fields: what Enter does, and fields typed
// in upper case.
class QLineEdit;
class QWidget;

// Enter (Return or the keypad's) in an edit, a list, a date or a check box
// within `janela` moves the focus on as Tab does, so that the field's exit
// work runs; the key goes no further (no default button, no item added to an
// editable list). Buttons keep their own Enter and memos their new lines.
// Takes the controls `janela` holds when called.
void EnterPassaAoProximo(QWidget *janela);

// What a person types becomes upper case as it is typed, the cursor kept.
void MaiusculasNaDigitacao(QLineEdit *e);
