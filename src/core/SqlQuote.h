#pragma once
// The one way a value reaches SQL text. Every statement the program composes
// writes its values through these helpers: text quoted with inner quotes
// doubled, numbers only after they parsed as numbers, dates through TO_DATE,
// an absent value as null. Table and column names pass SqlNome, which accepts
// plain identifiers only.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <stdexcept>

class Field;

// A value that cannot be written into SQL text (a "number" that does not
// parse, a name that is not an identifier). Raised before anything is sent.
class ESqlValor : public std::runtime_error {
 public:
  explicit ESqlValor(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString &message() const { return message_; }

 private:
  QString message_;
};

// 'text' with every inner ' doubled. Always quoted, even when empty ('' is
// null to Oracle anyway).
QString QuotedStr(const QString &text);

// Text value: quoted; a null variant is null.
QString SqlTexto(const QVariant &value);
inline QString SqlTexto(const QString &text) { return QuotedStr(text); }

// Date-time as TO_DATE('dd/mm/yyyy hh:mm:ss', 'dd/mm/yyyy hh24:mi:ss');
// an invalid date-time is null.
QString SqlData(const QDateTime &value);
QString SqlData(const QDate &value);

// Numbers. The text form parses first: plain digits with an optional sign and
// one decimal separator ("," or "."), thousands dots of the program's format
// accepted when a comma is the decimal separator ("1.234,56"); blank text is
// null; anything else raises ESqlValor.
QString SqlNumero(qint64 value);
QString SqlNumero(double value);
QString SqlNumero(const QString &text);

// Any variant by its own type: null, number, date, date-time or text.
QString SqlValor(const QVariant &value);
// A field's current value by the field's type (the record save pattern).
QString SqlValor(const Field &field);

// A table or column name: letters, digits, "_", "$" and "#", starting with a
// letter, at most 30 characters; returned unchanged. Raises ESqlValor otherwise.
QString SqlNome(const QString &name);
