#include "DateEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

DateEdit::DateEdit(QWidget *parent, const QString &displayFormat) : QDateTimeEdit(parent) {
  setCalendarPopup(true);
  setDisplayFormat(displayFormat);
}

int DateEdit::tamanhoDaParte(Section parte) const {
  QChar letra;
  switch (parte) {
  case DaySection:
    letra = u'd';
    break;
  case MonthSection:
    letra = u'M';
    break;
  case YearSection:
    letra = u'y';
    break;
  case HourSection:
    letra = u'h';
    break;
  case MinuteSection:
    letra = u'm';
    break;
  case SecondSection:
    letra = u's';
    break;
  default:
    return 0;
  }
  const QString formato = displayFormat();
  const int inicio = int(formato.indexOf(letra));
  if (inicio < 0)
    return 0;
  int fim = inicio;
  while (fim < formato.size() && formato.at(fim) == letra)
    ++fim;
  // One letter shows up to two digits ("d": 5 or 15).
  return std::max(fim - inicio, 2);
}

void DateEdit::keyPressEvent(QKeyEvent *e) {
  const QString t = e->text();
  if (t.size() == 1 && t.at(0).isDigit() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
      !lineEdit()->hasSelectedText()) {
    // A digit typed into a full part starts the part again.
    const Section parte = currentSection();
    const int tamanho = tamanhoDaParte(parte);
    if (tamanho > 0 && sectionText(parte).size() >= tamanho)
      setSelectedSection(parte);
  }
  QDateTimeEdit::keyPressEvent(e);
}
