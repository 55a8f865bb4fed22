#pragma once
// The program's date box: a date with its calendar, where digits typed into a
// part of the date (day, month or year) replace that part, wherever the
// cursor stands in it, as the date boxes of the desktop do. Qt's own box
// refuses a digit typed into a part that is already full, so a click on the
// day followed by "0" "3" changed nothing.
#include <QDateTimeEdit>

class DateEdit : public QDateTimeEdit {
  Q_OBJECT
 public:
  // A date in `displayFormat`, with the calendar button.
  explicit DateEdit(QWidget *parent = nullptr, const QString &displayFormat = QStringLiteral("dd/MM/yyyy"));

 protected:
  void keyPressEvent(QKeyEvent *e) override;

 private:
  // How many characters a full part takes in the display format (0: no such part).
  int tamanhoDaParte(Section parte) const;
};
