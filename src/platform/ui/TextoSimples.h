#pragma once
// Labels show their texts as written. The program's texts carry angle
// brackets ("<S>", "<WHERE>", "<FABRICADO>") and values typed by users; Qt
// would read a text that starts like a tag as markup, drop the brackets and
// format the rest. A label that truly needs markup says so (Qt::RichText) and
// escapes what it inserts.
class QLabel;

namespace TextoSimples {

// Installs the rule on the application once; later calls do nothing. Every
// label left on Qt::AutoText becomes Qt::PlainText before it first shows.
void instala();
// The rule for one label (the installed rule calls it).
void aplica(QLabel *rotulo);

} // namespace TextoSimples
