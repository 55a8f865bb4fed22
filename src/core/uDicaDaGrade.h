#pragma once
// The whole text of a grid's cell whose column cuts it.
class QModelIndex;
class QTableView;

// A cell whose column cuts its text (it ends in "…", and scrolling shows no
// more) shows the whole text in a tip while the mouse rests on it.
void TextoInteiroNaDica(QTableView *grade);
// Whether the column cuts the text of the cell at `indice`.
bool TextoCortadoNaCelula(const QTableView *grade, const QModelIndex &indice);
