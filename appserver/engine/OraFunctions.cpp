/*
 * Registers SQLite scalar functions that give translated statements Oracle's behaviour. Empty text
 * counts as NULL throughout. Values convert to numbers and dates implicitly, and failures raise
 * ORA- errors. The set covers Oracle's string, date and number functions, plus voke_store, which
 * checks each value going into a column. The helpers isNull, text, number and date read SQLite
 * values, and resultText and resultNumber write results back, turning '' into NULL and whole
 * numbers into integers. Dates travel as doubles of days, converted by the ora:: functions.
 * registerOraFunctions binds every function to one connection with its Engine as user data, which
 * voke_sysdate reads for the statement's SYSDATE.
 */
#include "engine/OraFunctions.h"

#include "engine/Engine.h"
#include "engine/OraValue.h"

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace {
using Ctx = sqlite3_context;
using Val = sqlite3_value;

// An empty text is NULL, as Oracle has it; an empty blob is not, so only values of type TEXT get
// this rule.
bool isNull(Val *v) {
  const int t = sqlite3_value_type(v);
  return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// Integers are printed exactly, floats through ora::numberText, and text or blob values are read
// as UTF-8 of their byte length.
QString text(Val *v) {
  switch (sqlite3_value_type(v)) {
  case SQLITE_NULL:
    return QString();
  case SQLITE_INTEGER:
    return QString::number(sqlite3_value_int64(v));
  case SQLITE_FLOAT:
    return ora::numberText(sqlite3_value_double(v));
  default:
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
  }
}

void resultText(Ctx *c, const QString &s) {
  if (s.isEmpty()) {
    // Every text result passes through here, so any function that yields '' returns NULL instead.
    sqlite3_result_null(c); // '' is NULL
    return;
  }
  const QByteArray u = s.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since u is freed when this returns.
  sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultNumber(Ctx *c, double d) {
  if (std::isnan(d) || std::isinf(d)) {
    sqlite3_result_error(c, "ORA-01426: numeric overflow", -1);
    return;
  }
  // Whole values below 9e15 in magnitude, still under 2^53 where a double holds every integer
  // exactly, come back as integers: 6/2 gives 3, not 3.0, while 7/2 gives the double 3.5.
  if (d == std::floor(d) && std::fabs(d) < 9e15)
    sqlite3_result_int64(c, sqlite3_int64(d));
  else
    sqlite3_result_double(c, d);
}

void error(Ctx *c, const QString &msg) {
  const QByteArray u = msg.toUtf8();
  // The message length is passed in bytes, so SQLite takes exactly the UTF-8 text.
  sqlite3_result_error(c, u.constData(), int(u.size()));
}

// Oracle's implicit conversion to a number; false when an error was set.
bool number(Ctx *c, Val *v, double *out) {
  // Numbers pass as they are and blobs are refused; any other value is parsed as text. The callers
  // here test isNull before calling, so a NULL never reaches the parse.
  switch (sqlite3_value_type(v)) {
  case SQLITE_INTEGER:
    *out = double(sqlite3_value_int64(v));
    return true;
  case SQLITE_FLOAT:
    *out = sqlite3_value_double(v);
    return true;
  case SQLITE_BLOB:
    error(c, QStringLiteral("ORA-00932: inconsistent datatypes: expected NUMBER got BLOB"));
    return false;
  default:
    if (!ora::parseNumber(text(v), out)) {
      error(c, QStringLiteral("ORA-01722: invalid number"));
      return false;
    }
    return true;
  }
}

bool date(Ctx *c, Val *v, double *out) {
  // A number is already a date in days; text goes through the default date format, and its ORA-
  // code and text become the error.
  switch (sqlite3_value_type(v)) {
  case SQLITE_INTEGER:
  case SQLITE_FLOAT:
    *out = sqlite3_value_double(v);
    return true;
  case SQLITE_BLOB:
    error(c, QStringLiteral("ORA-00932: inconsistent datatypes: expected DATE got BLOB"));
    return false;
  default: {
    const ora::DateError e = ora::defaultToDate(text(v), out);
    if (!e.ok()) {
      error(c, e.code + QStringLiteral(": ") + e.text);
      return false;
    }
    return true;
  }
  }
}

// Decimal rounding as Oracle's NUMBER does it (1.005 → 1.01), not binary.
double cutDecimal(double x, int places, double (*cut)(double)) {
  // The scaled value is printed to 15 significant digits and read back, which drops binary noise
  // before the cut. For example, 1.005*100 is 100.4999… in binary, prints as 100.5, rounds to 101,
  // and gives 1.01. A negative places scales down instead: ROUND(1234,-2) gives 12.34, then 12,
  // then 1200.
  const double f = std::pow(10.0, places);
  double v = x * f;
  v = QByteArray::number(v, 'g', 15).toDouble();
  return cut(v) / f;
}
double roundDecimal(double x, int places) {
  return cutDecimal(x, places, [](double v) { return std::round(v); });
}
double truncDecimal(double x, int places) {
  return cutDecimal(x, places, [](double v) { return std::trunc(v); });
}

// One-argument functions: NULL gives NULL; a value that does not convert
// leaves its ORA- error set and f is not called.
template <typename F>
void withText(Ctx *c, Val *v, F &&f) {
  if (isNull(v))
    return sqlite3_result_null(c);
  f(text(v));
}
template <typename F>
void withNumber(Ctx *c, Val *v, F &&f) {
  if (isNull(v))
    return sqlite3_result_null(c);
  double d;
  if (number(c, v, &d))
    f(d);
}
template <typename F>
void withDate(Ctx *c, Val *v, F &&f) {
  if (isNull(v))
    return sqlite3_result_null(c);
  double d;
  if (date(c, v, &d))
    f(d);
}

// Every function has SQLite's scalar signature; UNUSED_ARGS silences warnings in the fixed-arity
// ones.
#define FN(name) void name(Ctx *c, int argc, Val **a)
#define UNUSED_ARGS                                                                                                    \
  Q_UNUSED(argc);                                                                                                      \
  Q_UNUSED(a)

FN(fnSysdate) {
  UNUSED_ARGS;
  // The Engine is the user data given at registration. statementNow holds one value for a whole
  // run, so every row sees the same SYSDATE.
  auto *engine = static_cast<Engine *>(sqlite3_user_data(c));
  sqlite3_result_double(c, engine->statementNow());
}

FN(fnConcat) {
  // NULL arguments are skipped, so 'A'||NULL is 'A'. When all arguments are NULL the result is '',
  // which resultText returns as NULL.
  QString out;
  for (int i = 0; i < argc; ++i)
    if (!isNull(a[i]))
      out += text(a[i]);
  resultText(c, out);
}

FN(fnText) {
  UNUSED_ARGS;
  withText(c, a[0], [c](const QString &s) { resultText(c, s); });
}

FN(fnDateText) {
  UNUSED_ARGS;
  double d;
  // Returning without setting a result leaves SQLite's default NULL, both for a NULL input and
  // after an error was set.
  if (isNull(a[0]) || !date(c, a[0], &d))
    return;
  resultText(c, ora::defaultDateText(d));
}

FN(fnNum) {
  UNUSED_ARGS;
  double d;
  if (isNull(a[0]))
    return sqlite3_result_null(c);
  // Integers are returned untouched so that large ones never pass through a double. Other values
  // convert, so the text '12.0' becomes the integer 12.
  if (sqlite3_value_type(a[0]) == SQLITE_INTEGER)
    return sqlite3_result_int64(c, sqlite3_value_int64(a[0]));
  if (number(c, a[0], &d))
    resultNumber(c, d);
}

FN(fnImplicitDate) {
  UNUSED_ARGS;
  withDate(c, a[0], [c](double d) { sqlite3_result_double(c, d); });
}

FN(fnDiv) {
  UNUSED_ARGS;
  double x, y;
  // NULL is tested before conversion, so NULL/'x' is NULL rather than ORA-01722.
  if (isNull(a[0]) || isNull(a[1]))
    return sqlite3_result_null(c);
  if (!number(c, a[0], &x) || !number(c, a[1], &y))
    return;
  if (y == 0)
    return error(c, QStringLiteral("ORA-01476: divisor is equal to zero"));
  resultNumber(c, x / y);
}

FN(fnToDate) {
  if (isNull(a[0]))
    return sqlite3_result_null(c);
  // A float given without a mask is taken as a date already. Integers and text are parsed with the
  // mask, and a missing or NULL mask uses the default below.
  if (sqlite3_value_type(a[0]) == SQLITE_FLOAT && argc == 1)
    return sqlite3_result_double(c, sqlite3_value_double(a[0]));
  double d;
  const QString mask = argc > 1 && !isNull(a[1]) ? text(a[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
  const ora::DateError e = ora::toDate(text(a[0]), mask, &d);
  if (!e.ok())
    return error(c, e.code + QStringLiteral(": ") + e.text);
  sqlite3_result_double(c, d);
}

FN(fnToCharDate) {
  withDate(c, a[0], [&](double d) {
    resultText(c, argc > 1 && !isNull(a[1]) ? ora::dateToChar(d, text(a[1])) : ora::defaultDateText(d));
  });
}

FN(fnToCharNum) {
  withNumber(c, a[0], [&](double d) {
    resultText(c, argc > 1 && !isNull(a[1]) ? ora::numberToChar(d, text(a[1])) : ora::numberText(d));
  });
}

// TRUNC/ROUND of a date to the unit of the optional format.
void cutDate(Ctx *c, int argc, Val **a, double (*cut)(double, QStringView, bool *)) {
  withDate(c, a[0], [&](double d) {
    bool ok;
    // An absent format is passed as an empty string for the default unit; a format cut cannot use
    // ends in ORA-01898.
    const double r = cut(d, argc > 1 ? text(a[1]) : QString(), &ok);
    if (!ok)
      return error(c, QStringLiteral("ORA-01898: too many precision specifiers"));
    sqlite3_result_double(c, r);
  });
}
FN(fnTruncDate) { cutDate(c, argc, a, ora::truncDate); }
FN(fnRoundDate) { cutDate(c, argc, a, ora::roundDate); }

// TRUNC/ROUND of a number to the optional count of decimal places.
void cutNumber(Ctx *c, int argc, Val **a, double (*cut)(double, int)) {
  // The places default to 0, and a fractional count is cut toward zero by int(), so 1.7 places
  // means 1.
  double d, p = 0;
  if (isNull(a[0]) || (argc > 1 && isNull(a[1])))
    return sqlite3_result_null(c);
  if (!number(c, a[0], &d) || (argc > 1 && !number(c, a[1], &p)))
    return;
  resultNumber(c, cut(d, int(p)));
}
FN(fnTruncNum) { cutNumber(c, argc, a, truncDecimal); }
FN(fnRoundNum) { cutNumber(c, argc, a, roundDecimal); }

FN(fnExtract) {
  UNUSED_ARGS;
  double d;
  // a[0] is the field name and a[1] the date; a name matching none of the first five gives the
  // seconds.
  if (isNull(a[1]))
    return sqlite3_result_null(c);
  if (!date(c, a[1], &d))
    return;
  QDate day;
  QTime t;
  ora::splitDays(d, &day, &t);
  const QString f = text(a[0]);
  qint64 v = 0;
  if (f == u"YEAR")
    v = day.year();
  else if (f == u"MONTH")
    v = day.month();
  else if (f == u"DAY")
    v = day.day();
  else if (f == u"HOUR")
    v = t.hour();
  else if (f == u"MINUTE")
    v = t.minute();
  else
    v = t.second();
  sqlite3_result_int64(c, v);
}

FN(fnAddMonths) {
  UNUSED_ARGS;
  double d, n;
  if (isNull(a[0]) || isNull(a[1]))
    return sqlite3_result_null(c);
  if (!date(c, a[0], &d) || !number(c, a[1], &n))
    return;
  // The month count is cut toward zero: 1.9 adds 1 month, and -1.9 subtracts 1.
  sqlite3_result_double(c, ora::addMonths(d, int(std::trunc(n))));
}

FN(fnLastDay) {
  UNUSED_ARGS;
  withDate(c, a[0], [c](double d) {
    QDate day;
    QTime t;
    ora::splitDays(d, &day, &t);
    // The time of day is kept; only the day moves to the month's last.
    sqlite3_result_double(c, ora::toDays(QDate(day.year(), day.month(), day.daysInMonth()), t));
  });
}

FN(fnMonthsBetween) {
  UNUSED_ARGS;
  double x, y;
  if (isNull(a[0]) || isNull(a[1]))
    return sqlite3_result_null(c);
  if (!date(c, a[0], &x) || !date(c, a[1], &y))
    return;
  QDate d1, d2;
  QTime t1, t2;
  ora::splitDays(x, &d1, &t1);
  ora::splitDays(y, &d2, &t2);
  const int months = (d1.year() - d2.year()) * 12 + d1.month() - d2.month();
  // The count is whole when both dates fall on the same day of the month, or both on a month's
  // last day. Otherwise the gap in days and time of day is added in 31sts of a month. For example,
  // 2024-03-15 against 2024-01-01 gives 2 + 14/31 ≈ 2.4516. An earlier first date gives a negative
  // result.
  if (d1.day() == d2.day() || (d1.day() == d1.daysInMonth() && d2.day() == d2.daysInMonth()))
    return resultNumber(c, months);
  const double frac =
      (d1.day() - d2.day()) / 31.0 + (t1.msecsSinceStartOfDay() - t2.msecsSinceStartOfDay()) / 86400000.0 / 31.0;
  sqlite3_result_double(c, months + frac);
}

FN(fnSubstr) {
  if (isNull(a[0]) || isNull(a[1]) || (argc > 2 && isNull(a[2])))
    return sqlite3_result_null(c);
  const QString s = text(a[0]);
  double p, l = -1;
  if (!number(c, a[1], &p) || (argc > 2 && !number(c, a[2], &l)))
    return;
  // Positions and lengths count the UTF-16 units of QString.
  qint64 pos = qint64(std::trunc(p));
  const qint64 len = s.size();
  // Position 0 behaves as 1. A negative position counts from the end: for 'HELLO', -3 becomes
  // 5-3+1 = 3, giving 'LLO'.
  if (pos == 0)
    pos = 1;
  if (pos < 0)
    pos = len + pos + 1;
  if (pos < 1 || pos > len)
    return sqlite3_result_null(c);
  if (argc > 2) {
    const qint64 n = qint64(std::trunc(l));
    // A length below 1 gives NULL, Oracle's empty string.
    if (n < 1)
      return sqlite3_result_null(c);
    return resultText(c, s.mid(pos - 1, n));
  }
  resultText(c, s.mid(pos - 1));
}

FN(fnInstr) {
  // Any NULL argument, including the optional position or occurrence, makes the result NULL.
  for (int i = 0; i < argc; ++i)
    if (isNull(a[i]))
      return sqlite3_result_null(c);
  const QString s = text(a[0]), sub = text(a[1]);
  double p = 1, o = 1;
  if ((argc > 2 && !number(c, a[2], &p)) || (argc > 3 && !number(c, a[3], &o)))
    return;
  qint64 pos = qint64(std::trunc(p)), occ = qint64(std::trunc(o));
  // A start of 0 never finds anything, so the answer is 0 before the occurrence check.
  if (pos == 0)
    return sqlite3_result_int64(c, 0);
  if (occ < 1)
    return error(c, QStringLiteral("ORA-01428: argument '%1' is out of range").arg(occ));
  qint64 found = 0;
  if (pos > 0) {
    qint64 from = pos - 1;
    while (occ-- > 0) {
      found = s.indexOf(sub, from);
      if (found < 0)
        return sqlite3_result_int64(c, 0);
      // The next search starts one past the last match, so overlapping matches count:
      // INSTR('AAA','AA',1,2) is 2.
      from = found + 1;
    }
  } else {
    // A negative start searches backward from size+pos, so -1 begins at the last character.
    qint64 from = s.size() + pos;
    while (occ-- > 0) {
      // The guard is needed because Qt's lastIndexOf treats a negative start as an offset from the
      // end and would search again.
      found = from < 0 ? -1 : s.lastIndexOf(sub, from);
      if (found < 0)
        return sqlite3_result_int64(c, 0);
      from = found - 1;
    }
  }
  sqlite3_result_int64(c, found + 1);
}

FN(fnLength) {
  UNUSED_ARGS;
  if (isNull(a[0]))
    return sqlite3_result_null(c);
  // A blob's length is its byte count; any other value is measured by its text form, so 12.5 has
  // length 4.
  if (sqlite3_value_type(a[0]) == SQLITE_BLOB)
    return sqlite3_result_int64(c, sqlite3_value_bytes(a[0]));
  sqlite3_result_int64(c, text(a[0]).size());
}

FN(fnUpper) {
  UNUSED_ARGS;
  withText(c, a[0], [c](const QString &s) { resultText(c, s.toUpper()); });
}
FN(fnLower) {
  UNUSED_ARGS;
  withText(c, a[0], [c](const QString &s) { resultText(c, s.toLower()); });
}
FN(fnInitcap) {
  UNUSED_ARGS;
  withText(c, a[0], [c](const QString &in) {
    // Everything is lowered first, and then a letter is raised when it starts the text or follows
    // a character that is neither a letter nor a digit. For example, "hello o'neil 2nd" becomes
    // "Hello O'Neil 2nd".
    QString s = in.toLower();
    bool start = true;
    for (QChar &ch : s) {
      if (start && ch.isLetter())
        ch = ch.toUpper();
      start = !ch.isLetterOrNumber();
    }
    resultText(c, s);
  });
}

QString trimSet(const QString &s, const QString &set, bool left, bool right) {
  // Ends are trimmed only while their characters are in the set. When every character goes, b
  // meets e and the empty result turns into NULL.
  qsizetype b = 0, e = s.size();
  if (left)
    while (b < e && set.contains(s[b]))
      ++b;
  if (right)
    while (e > b && set.contains(s[e - 1]))
      --e;
  return s.mid(b, e - b);
}

// LTRIM/RTRIM with the optional set of characters, blank by default.
void trimSide(Ctx *c, int argc, Val **a, bool left) {
  if (isNull(a[0]) || (argc > 1 && isNull(a[1])))
    return sqlite3_result_null(c);
  // LTRIM trims only the left and RTRIM only the right; the set defaults to a blank.
  resultText(c, trimSet(text(a[0]), argc > 1 ? text(a[1]) : QStringLiteral(" "), left, !left));
}
FN(fnLtrim) { trimSide(c, argc, a, true); }
FN(fnRtrim) { trimSide(c, argc, a, false); }
FN(fnTrim) {
  UNUSED_ARGS;
  if (isNull(a[0]) || isNull(a[1]))
    return sqlite3_result_null(c);
  // a[2] is the mode: LEADING trims the left, TRAILING the right, and any other value both sides.
  // A set of more than one character is refused.
  const QString set = text(a[1]), mode = text(a[2]);
  if (set.size() != 1)
    return error(c, QStringLiteral("ORA-30001: trim set should have only one character"));
  resultText(c, trimSet(text(a[0]), set, mode != u"TRAILING", mode != u"LEADING"));
}

void pad(Ctx *c, int argc, Val **a, bool left) {
  if (isNull(a[0]) || isNull(a[1]) || (argc > 2 && isNull(a[2])))
    return sqlite3_result_null(c);
  double nd;
  if (!number(c, a[1], &nd))
    return;
  const qint64 n = qint64(std::trunc(nd));
  // A target length below 1 gives NULL.
  if (n < 1)
    return sqlite3_result_null(c);
  QString s = text(a[0]);
  const QString p = argc > 2 ? text(a[2]) : QStringLiteral(" ");
  // A text already at or beyond the length is cut from the right in both LPAD and RPAD.
  if (s.size() >= n)
    return resultText(c, s.left(n));
  QString fill;
  // The pattern repeats and is then cut to fit. For example, LPAD('7',4,'ab') fills 'abab', cuts
  // it to 'aba', and gives 'aba7'.
  while (fill.size() < n - s.size())
    fill += p;
  fill.truncate(n - s.size());
  resultText(c, left ? fill + s : s + fill);
}
FN(fnLpad) { pad(c, argc, a, true); }
FN(fnRpad) { pad(c, argc, a, false); }

FN(fnReplace) {
  if (isNull(a[0]))
    return sqlite3_result_null(c);
  const QString s = text(a[0]);
  // A NULL search text leaves the string unchanged.
  if (isNull(a[1]))
    return resultText(c, s);
  QString out = s;
  // A missing or NULL replacement deletes every occurrence.
  out.replace(text(a[1]), argc > 2 && !isNull(a[2]) ? text(a[2]) : QString());
  resultText(c, out);
}

FN(fnTranslate) {
  UNUSED_ARGS;
  if (isNull(a[0]) || isNull(a[1]) || isNull(a[2]))
    return sqlite3_result_null(c);
  const QString s = text(a[0]), from = text(a[1]), to = text(a[2]);
  QString out;
  for (QChar ch : s) {
    // The first match in from decides. A character with no counterpart in to is dropped:
    // TRANSLATE('abc','ab','x') gives 'xc'.
    const qsizetype i = from.indexOf(ch);
    if (i < 0)
      out += ch;
    else if (i < to.size())
      out += to[i];
  }
  resultText(c, out);
}

FN(fnChr) {
  UNUSED_ARGS;
  // The number becomes a single UTF-16 unit.
  withNumber(c, a[0], [c](double n) { resultText(c, QString(QChar(char16_t(n)))); });
}
FN(fnAscii) {
  UNUSED_ARGS;
  if (isNull(a[0]))
    return sqlite3_result_null(c);
  // This is the code of the first UTF-16 unit of the text form.
  sqlite3_result_int64(c, text(a[0]).at(0).unicode());
}

FN(fnMod) {
  UNUSED_ARGS;
  if (isNull(a[0]) || isNull(a[1]))
    return sqlite3_result_null(c);
  double x, y;
  if (!number(c, a[0], &x) || !number(c, a[1], &y))
    return;
  // A zero divisor returns x, as Oracle's MOD does.
  if (y == 0)
    return resultNumber(c, x);
  // trunc gives the result the sign of x: MOD(-7,3) is -7-3*(-2), which is -1.
  resultNumber(c, x - y * std::trunc(x / y));
}

void unaryMath(Ctx *c, Val *v, double (*f)(double)) {
  withNumber(c, v, [c, f](double x) { resultNumber(c, f(x)); });
}
FN(fnCeil) {
  UNUSED_ARGS;
  unaryMath(c, a[0], [](double x) { return std::ceil(x); });
}
FN(fnFloor) {
  UNUSED_ARGS;
  unaryMath(c, a[0], [](double x) { return std::floor(x); });
}
FN(fnSign) {
  UNUSED_ARGS;
  unaryMath(c, a[0], [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; });
}
FN(fnPower) {
  UNUSED_ARGS;
  if (isNull(a[0]) || isNull(a[1]))
    return sqlite3_result_null(c);
  double x, y;
  // An overflow to infinity becomes ORA-01426 through resultNumber.
  if (number(c, a[0], &x) && number(c, a[1], &y))
    resultNumber(c, std::pow(x, y));
}

FN(fnCastChar) {
  UNUSED_ARGS;
  if (isNull(a[0]))
    return sqlite3_result_null(c);
  const QString s = text(a[0]);
  // a[1] is the declared length, compared with the text's UTF-16 units.
  if (s.size() > sqlite3_value_int(a[1]))
    return error(c, QStringLiteral("ORA-25137: Data value out of range"));
  resultText(c, s);
}

// The value on its way into a column: '' → NULL, the column's type, size,
// precision and scale enforced with Oracle's errors.
// voke_store(value, kind, size-or-precision, scale, table, column)
FN(fnStore) {
  UNUSED_ARGS;
  Val *v = a[0];
  if (isNull(v))
    return sqlite3_result_null(c);
  // The kind is the first character of the second argument: V, C and L are text, N a number, D a
  // date and B a blob; any other kind stores the value unchanged.
  const char kind = char(sqlite3_value_text(a[1])[0]);
  const int size = sqlite3_value_int(a[2]);
  const int scale = sqlite3_value_int(a[3]);
  // The quoted column name is built only when an error message needs it.
  auto columnName = [&] { return QStringLiteral("\"VAZORO\".\"%1\".\"%2\"").arg(text(a[4]), text(a[5])); };
  switch (kind) {
  case 'V':
  case 'C':
  case 'L': {
    if (sqlite3_value_type(v) == SQLITE_BLOB)
      return error(c, QStringLiteral("ORA-00932: inconsistent datatypes: expected CHAR got BLOB"));
    QString s = text(v);
    // L has no length limit, and a size of 0 or less also skips the check.
    if (kind != 'L' && size > 0 && s.size() > size)
      return error(c, QStringLiteral("ORA-12899: value too large for column %1 (actual: %2, maximum: %3)")
                          .arg(columnName())
                          .arg(s.size())
                          .arg(size));
    if (kind == 'C') {
      // CHAR keeps its value without the padding, which every read puts back;
      // so 'AB' and 'AB ' compare equal, as Oracle's blank-padded comparison has it.
      qsizetype end = s.size();
      while (end > 0 && s[end - 1] == u' ')
        --end;
      // A value made only of blanks keeps them, because trimming it to '' would store NULL. 'AB  '
      // is stored as 'AB'.
      if (end > 0 && end < s.size()) {
        s.truncate(end);
        return resultText(c, s);
      }
    }
    // A text value goes back as it came; other values are stored as their text form.
    if (sqlite3_value_type(v) == SQLITE_TEXT)
      return sqlite3_result_value(c, v);
    return resultText(c, s);
  }
  case 'N': {
    double d;
    if (sqlite3_value_type(v) == SQLITE_INTEGER && (scale == 0 || scale == -1)) {
      // Integers stay integers: through a double, 2^53 + 1 would not.
      const qint64 n = sqlite3_value_int64(v);
      qint64 limit = 1;
      // The limit is 10^size, and the loop stops early so that multiplying never overflows qint64.
      // With size 3, 999 passes and 1000 raises ORA-01438.
      for (int i = 0; i < size && limit <= std::numeric_limits<qint64>::max() / 10; ++i)
        limit *= 10;
      if (size > 0 && size < 19 && (n >= limit || n <= -limit))
        return error(c, QStringLiteral("ORA-01438: value larger than specified precision allowed for this column"));
      return sqlite3_result_value(c, v);
    }
    if (!number(c, v, &d))
      return;
    // Rounding to the scale comes before the precision check. For NUMBER(5,2), 999.995 rounds to
    // 1000, which reaches 10^(5-2) and fails. A negative scale skips the rounding.
    if (scale >= 0)
      d = roundDecimal(d, scale);
    if (size > 0 && std::fabs(d) >= std::pow(10.0, size - qMax(scale, 0)))
      return error(c, QStringLiteral("ORA-01438: value larger than specified precision allowed for this column"));
    return resultNumber(c, d);
  }
  case 'D': {
    double d;
    if (date(c, v, &d))
      sqlite3_result_double(c, d);
    return;
  }
  case 'B':
    if (sqlite3_value_type(v) == SQLITE_BLOB)
      return sqlite3_result_value(c, v);
    // A value that is not a blob is stored as its bytes, as SQLite reports them, but typed as a
    // blob.
    return sqlite3_result_blob(c, sqlite3_value_blob(v), sqlite3_value_bytes(v), SQLITE_TRANSIENT);
  default:
    sqlite3_result_value(c, v);
  }
}

// Parts of a declared type for the data dictionary: 'T' type name, 'L' length,
// 'P' precision, 'S' scale.
FN(fnTypePart) {
  UNUSED_ARGS;
  // The declaration is uppercased. The base is the part before '(' and the numbers are the
  // comma-separated parts inside it.
  const QString decl = text(a[0]).toUpper().trimmed();
  const QString part = text(a[1]);
  const int paren = int(decl.indexOf(u'('));
  const QString base = (paren < 0 ? decl : decl.left(paren)).trimmed();
  const QStringList nums = paren < 0 ? QStringList() : decl.mid(paren + 1).remove(u')').split(u',');
  if (part == u"T")
    return resultText(c, base);
  const bool isNumber = base == u"NUMBER" || base == u"INTEGER";
  if (part == u"L") {
    // Numbers report length 22, DATE 7 and BLOB/CLOB 4000. Other types report their first number:
    // VARCHAR2(30) gives 30, and no parenthesis gives 0.
    if (isNumber)
      return sqlite3_result_int64(c, 22);
    if (base == u"DATE")
      return sqlite3_result_int64(c, 7);
    if (base == u"BLOB" || base == u"CLOB")
      return sqlite3_result_int64(c, 4000);
    return sqlite3_result_int64(c, nums.value(0).trimmed().toLongLong());
  }
  // Precision and scale exist only for NUMBER or INTEGER with numbers. A bare INTEGER has scale 0,
  // and a bare NUMBER has NULL for both.
  if (!isNumber || nums.isEmpty())
    return base == u"INTEGER" && part == u"S" ? sqlite3_result_int64(c, 0) : sqlite3_result_null(c);
  if (part == u"P")
    return sqlite3_result_int64(c, nums.value(0).trimmed().toLongLong());
  // Any part letter other than T, L or P asks for the scale. NUMBER(10,2) gives 2, and NUMBER(10)
  // gives 0.
  sqlite3_result_int64(c, nums.size() > 1 ? nums[1].trimmed().toLongLong() : 0);
}

FN(fnNumRows) {
  UNUSED_ARGS;
  sqlite3 *db = sqlite3_context_db_handle(c);
  // The table name is double-quoted with its inner quotes doubled and looked up in VAZORO, on the
  // calling statement's own connection.
  const QByteArray sql = "SELECT COUNT(*) FROM VAZORO.\"" + text(a[0]).toUtf8().replace("\"", "\"\"") + "\"";
  sqlite3_stmt *st = nullptr;
  // Any failure to prepare or step, such as a missing table, gives NULL rather than an error.
  if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    sqlite3_result_int64(c, sqlite3_column_int64(st, 0));
  else
    sqlite3_result_null(c);
  sqlite3_finalize(st);
}

// DECODE's key: its value compared once with each search value by "=" (a
// CASE with a base), so a NULL (or '') has to compare equal to a NULL. The
// empty blob stands for NULL; a blob value gets a byte in front, so no value
// is ever taken for it. Anything else is itself.
FN(fnDecodeKey) {
  UNUSED_ARGS;
  const int t = sqlite3_value_type(a[0]);
  if (isNull(a[0])) {
    sqlite3_result_zeroblob(c, 0);
  } else if (t == SQLITE_BLOB) {
    const int n = sqlite3_value_bytes(a[0]);
    // Blob X'41' becomes X'0141', and an empty blob value becomes X'01', so neither can equal the
    // zero-length NULL key.
    QByteArray b(qsizetype(n) + 1, '\x01');
    if (n > 0)
      memcpy(b.data() + 1, sqlite3_value_blob(a[0]), size_t(n));
    sqlite3_result_blob(c, b.constData(), int(b.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_value(c, a[0]);
  }
}

// args is SQLite's argument count, where -1 accepts any number. deterministic lets SQLite treat
// equal arguments as giving equal results.
struct Def {
  const char *name;
  int args;
  void (*fn)(Ctx *, int, Val **);
  bool deterministic;
};
} // namespace

void registerOraFunctions(sqlite3 *db, Engine *engine) {
  // voke_num and voke_to_number share fnNum. voke_sysdate and voke_num_rows are not deterministic,
  // so SQLite calls them each time instead of reusing a result.
  static const Def defs[] = {
      {"voke_sysdate", 0, fnSysdate, false},
      {"voke_concat", -1, fnConcat, true},
      {"voke_text", 1, fnText, true},
      {"voke_datetext", 1, fnDateText, true},
      {"voke_num", 1, fnNum, true},
      {"voke_to_number", 1, fnNum, true},
      {"voke_implicit_date", 1, fnImplicitDate, true},
      {"voke_div", 2, fnDiv, true},
      {"voke_to_date", -1, fnToDate, true},
      {"voke_to_char_date", -1, fnToCharDate, true},
      {"voke_to_char_num", -1, fnToCharNum, true},
      {"voke_trunc_date", -1, fnTruncDate, true},
      {"voke_round_date", -1, fnRoundDate, true},
      {"voke_trunc_num", -1, fnTruncNum, true},
      {"voke_round_num", -1, fnRoundNum, true},
      {"voke_extract", 2, fnExtract, true},
      {"voke_add_months", 2, fnAddMonths, true},
      {"voke_last_day", 1, fnLastDay, true},
      {"voke_months_between", 2, fnMonthsBetween, true},
      {"voke_substr", -1, fnSubstr, true},
      {"voke_instr", -1, fnInstr, true},
      {"voke_length", 1, fnLength, true},
      {"voke_upper", 1, fnUpper, true},
      {"voke_lower", 1, fnLower, true},
      {"voke_initcap", 1, fnInitcap, true},
      {"voke_ltrim", -1, fnLtrim, true},
      {"voke_rtrim", -1, fnRtrim, true},
      {"voke_trim", 3, fnTrim, true},
      {"voke_lpad", -1, fnLpad, true},
      {"voke_rpad", -1, fnRpad, true},
      {"voke_replace", -1, fnReplace, true},
      {"voke_translate", 3, fnTranslate, true},
      {"voke_chr", 1, fnChr, true},
      {"voke_ascii", 1, fnAscii, true},
      {"voke_mod", 2, fnMod, true},
      {"voke_ceil", 1, fnCeil, true},
      {"voke_floor", 1, fnFloor, true},
      {"voke_sign", 1, fnSign, true},
      {"voke_power", 2, fnPower, true},
      {"voke_cast_char", 2, fnCastChar, true},
      {"voke_store", 6, fnStore, true},
      {"voke_type_part", 2, fnTypePart, true},
      {"voke_num_rows", 1, fnNumRows, false},
      {"voke_decode_key", 1, fnDecodeKey, true},
  };
  // The engine is passed as user data to every function with no destructor, so the connection does
  // not own it.
  for (const Def &d : defs)
    sqlite3_create_function_v2(db, d.name, d.args, SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0), engine,
                               d.fn, nullptr, nullptr, nullptr);
}
