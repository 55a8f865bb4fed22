#pragma once
// A masked field (an IE, a CNPJ) clicked past what was typed: the cursor goes
// to its first empty place, where a person expects the next digit. Qt leaves
// it where the click fell, and the digits then land after the blanks (after
// the "-" of an empty IE clicked in its middle). A click on what was typed
// still puts the cursor there, to mend a digit.
class QLineEdit;

namespace CampoComMascara {

// Installs the rule on the application once; later calls do nothing.
void instala();
// The first place of the field's mask still blank; -1 when full or unmasked.
int primeiraPosicaoVazia(const QLineEdit *campo);

} // namespace CampoComMascara
