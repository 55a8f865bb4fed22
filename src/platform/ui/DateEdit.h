#pragma once
// The program's date box: a date with its calendar, typed left to right as
// the date boxes of the desktop are. Digits typed into a part (day, month,
// year) replace it, wherever the cursor stands in it; a full part moves on to
// the next; a separator ends a part typed short ("1/3/2024"), and one typed
// right after a full part is passed over ("29/02/2024"). The date is kept
// only once typed whole: no part is cut to fit the others while they are
// typed (Qt's box cut 29 to 28 as soon as the month 02 arrived, before the
// year). A date that does not exist, or a part left short, is refused with a
// message when the box is left (Tab, Enter, a click on another field, a
// button or a tab, which then does not run) and stays in the box to be
// mended, never changed silently; Esc, a click on a button that cancels
// or closes (RegraDoEsc::sai), and the box's window closed, drop what was typed. Typed from past the text's end,
// or on after the last part is full, the date starts again at the first part:
// the box never takes more digits than its mask.
#include <QDateTimeEdit>
#include <QVector>

class QValidator;

class DateEdit : public QDateTimeEdit {
  Q_OBJECT
 public:
  // A date in `displayFormat`, with the calendar button.
  explicit DateEdit(QWidget *parent = nullptr, const QString &displayFormat = QStringLiteral("dd/MM/yyyy"));

  // True while a date is being typed and not yet kept.
  bool Digitando() const { return digitando_; }
  // Before the box is left for the next field: the date typed is kept, or
  // refused with the message and left in the box to be mended (false).
  bool ConcluiDigitacao() { return !digitando_ || Conclui(); }

 protected:
  void keyPressEvent(QKeyEvent *e) override;
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  void hideEvent(QHideEvent *e) override;
  void wheelEvent(QWheelEvent *e) override;
  bool focusNextPrevChild(bool next) override;
  // While a date is typed: a click that would leave the box.
  bool eventFilter(QObject *alvo, QEvent *e) override;

 private:
  // A numeric part of the display format: its letter, where it starts, how
  // many digits it takes, and the text typed into it so far.
  struct Parte {
    QChar letra;
    int inicio = 0;
    int tamanho = 0;
    QString texto;
  };
  // The parts of the display format; empty when it holds a part not typed as
  // digits (a month's name), and the box then types as Qt's does.
  void LeFormato();
  int ParteNaPosicao(int posicao) const;
  // The part typed from the cursor (or the selection) of the box.
  int ParteDoCursor() const;
  void Comeca();
  void Mostra();
  void Avanca();
  // The typed date, or an invalid one when a part is short or the date does not exist.
  QDateTime Digitada() const;
  QString TextoDigitado() const;
  // Keeps the typed date; false (with the message) when it is refused.
  bool Conclui();
  void Abandona();
  // Gives the text back to Qt's box.
  void Solta();

  QVector<Parte> partes_;
  QString separadores_; // the format's text between the parts, as shown
  bool digitando_ = false;
  bool aplicando_ = false;
  int atual_ = 0;                         // the part being typed
  int digitados_ = 0;                     // digits typed into it since it was entered
  int cursor_ = -1;                       // where the box left the cursor, to tell a click
  const QValidator *validador_ = nullptr; // Qt's, set aside while typing
};
