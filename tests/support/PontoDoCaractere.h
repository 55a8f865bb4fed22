#pragma once
// Where a character of a line edit's text is drawn, for a test's mouse click.
// Header only.
#include <QLineEdit>
#include <QPoint>

// The middle of the stretch of the field where a click leaves the cursor
// before the character at `posicao`.
inline QPoint PontoDoCaractere(QLineEdit *campo, int posicao) {
  const int y = campo->height() / 2;
  int primeiro = -1, ultimo = -1;
  for (int x = 0; x < campo->width(); ++x)
    if (campo->cursorPositionAt(QPoint(x, y)) == posicao) {
      if (primeiro < 0)
        primeiro = x;
      ultimo = x;
    }
  return QPoint((primeiro + ultimo) / 2, y);
}
