#pragma once
// Oracle's value conversions as the engine stores them. A DATE is kept as a
// REAL count of days since 1899-12-30 00:00 (wall clock, whole seconds), so
// date ± n, date − date and comparisons are plain arithmetic in SQLite.
#include <QDateTime>
#include <QString>

namespace ora {

double toDays(const QDateTime &dt);
double toDays(const QDate &d, const QTime &t = QTime(0, 0));
QDateTime fromDays(double days); // rounded to the second, carried as UTC (makeDateTime)
void splitDays(double days, QDate *d, QTime *t);

// A number as Oracle's TO_CHAR(n) writes it: "12", "1.5", ".5", "-.25".
QString numberText(double v);
// Oracle's implicit text→number conversion (blanks around allowed); false = ORA-01722.
bool parseNumber(QStringView s, double *out);

// TO_DATE: returns an empty code on success, else the ORA- code and its text.
struct DateError {
  QString code;
  QString text;
  bool ok() const { return code.isEmpty(); }
};
DateError toDate(QStringView text, QStringView mask, double *days);
// Implicit conversion of text to a date: 'dd/mm/yyyy[ hh24:mi:ss]' with any separators.
DateError defaultToDate(QStringView text, double *days);
QString dateToChar(double days, QStringView mask);
QString defaultDateText(double days); // the session's NLS_DATE_FORMAT, DD/MM/YYYY

// TO_CHAR(n, mask) for the 9/0/./,/D/G/FM masks.
QString numberToChar(double v, QStringView mask);

double truncDate(double days, QStringView fmt, bool *ok);
double roundDate(double days, QStringView fmt, bool *ok);
double addMonths(double days, int months);

} // namespace ora
