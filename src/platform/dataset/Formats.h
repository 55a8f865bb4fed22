#pragma once
// The program's number, date and edit-mask formatting. The format strings
// are the ones the forms were written with ("#,##0.00", "dd/mm/yyyy hh:nn:ss",
// "!00000-0;0;_"), with thousands "." and decimals "," unless told otherwise.
#include <QDateTime>
#include <QString>

// Number pattern: '0' digit, '#' optional digit, first '.' the decimal point,
// ',' anywhere in the integer part switches thousands grouping on, quoted text
// and other characters are literals, ';' separates positive;negative;zero.
// Rounds half away from zero on the value's 15-digit decimal form.
QString FormatFloat(const QString &fmt, double value);
QString FormatFloat(const QString &fmt, double value, QChar decimalSep, QChar thousandSep);

// Date-time pattern: d dd ddd dddd ddddd, m mm mmm mmmm (minutes after h),
// yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm, a/p, quoted literals.
// Case does not matter. An invalid value formats as the zero date 30/12/1899.
QString FormatDateTime(const QString &fmt, const QDateTime &value);

// Edit masks "mask;keepLiterals;blank": the text with the mask's literals put
// in. A value kept without literals ("000018" under "!00000-0;0;_") gives
// "00001-8"; '!' fills from the right. Missing positions show blanks.
QString FormatMaskText(const QString &mask, const QString &value);

// Parts of an edit mask for the data-aware edits.
struct EditMaskParts {
  QString mask;             // the mask section only
  bool keepLiterals = true; // second section; "0" stores the text without literals
  QChar blank = u'_';       // third section
  bool reverse = false;     // '!' present
};
EditMaskParts ParseEditMask(const QString &editMask);
// The characters the user typed, without the mask's literals (what a
// keepLiterals=0 field stores), from a text laid out on the mask.
QString MaskStripLiterals(const QString &mask, const QString &text);
// The mask as a QLineEdit input mask ("" when the mask is empty).
QString QtInputMask(const QString &editMask);

// The program's text conversions (thousands ".", decimals ",", dates dd/MM/yyyy).
QString FloatToStr(double value); // shortest form, up to 15 digits: "1234,5"
bool StrToFloat(const QString &text, double *value);
bool StrToInt64(const QString &text, qint64 *value);
QString DateToStr(const QDate &d);          // "01/02/2020"
QString DateTimeToStr(const QDateTime &dt); // time left out at midnight
bool StrToDate(const QString &text, QDate *d);
bool StrToDateTime(const QString &text, QDateTime *dt); // date, date + time
bool StrToTime(const QString &text, QTime *t);
