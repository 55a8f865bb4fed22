#include "engine/OraValue.h"

#include "common/DataPacket.h"

#include <QStringList>
#include <cmath>

namespace ora {
namespace {
const QDate kEpoch(1899, 12, 30);

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

QString pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

const char *const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char *const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

// Case of a word element follows the mask: "MON" → "MAR", "Mon" → "Mar", "mon" → "mar".
QString cased(const QString &upper, QStringView maskWord) {
  if (maskWord.size() >= 2 && maskWord[0].isUpper() && maskWord[1].isLower())
    return upper.left(1) + upper.mid(1).toLower();
  if (!maskWord.isEmpty() && maskWord[0].isLower())
    return upper.toLower();
  return upper;
}

bool startsWithCi(QStringView s, int pos, const char *word) {
  const int n = int(qstrlen(word));
  return pos + n <= s.size() && s.mid(pos, n).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

DateError err(const char *code, const char *text) { return {QString::fromLatin1(code), QString::fromLatin1(text)}; }
} // namespace

double toDays(const QDate &d, const QTime &t) {
  const QTime tt = t.isValid() ? t : QTime(0, 0);
  return double(kEpoch.daysTo(d)) + tt.msecsSinceStartOfDay() / 1000 / 86400.0;
}

double toDays(const QDateTime &dt) { return toDays(dt.date(), dt.time()); }

void splitDays(double days, QDate *d, QTime *t) {
  const qint64 secs = qint64(std::llround(days * 86400.0));
  const qint64 day = floorDiv(secs, 86400);
  *d = kEpoch.addDays(day);
  *t = QTime(0, 0).addSecs(int(secs - day * 86400));
}

QDateTime fromDays(double days) {
  QDate d;
  QTime t;
  splitDays(days, &d, &t);
  return makeDateTime(d, t);
}

QString numberText(double v) {
  if (std::isnan(v) || std::isinf(v))
    return QStringLiteral("~");
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    return QString::number(qint64(v));
  QString s = QString::number(v, 'g', 15);
  if (s.contains(u'e'))
    return s.toUpper();
  if (s.startsWith(QStringLiteral("0.")))
    s.remove(0, 1);
  else if (s.startsWith(QStringLiteral("-0.")))
    s.remove(1, 1);
  return s;
}

bool parseNumber(QStringView s, double *out) {
  const QStringView t = s.trimmed();
  if (t.isEmpty())
    return false;
  // Only plain decimal notation, as Oracle accepts it ('1', '-1.5', '.5', '1e3').
  int i = 0;
  if (t[i] == u'+' || t[i] == u'-')
    ++i;
  bool digits = false;
  while (i < t.size() && t[i].isDigit())
    ++i, digits = true;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    while (i < t.size() && t[i].isDigit())
      ++i, digits = true;
  }
  if (!digits)
    return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
      ++i;
    if (i >= t.size() || !t[i].isDigit())
      return false;
    while (i < t.size() && t[i].isDigit())
      ++i;
  }
  if (i != t.size())
    return false;
  bool ok = false;
  *out = t.toString().toDouble(&ok);
  return ok;
}

DateError toDate(QStringView text, QStringView mask, double *days) {
  int day = 1, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  bool pm = false, hasAmPm = false, hour12 = false;
  // Oracle's default month is the current one; a mask without MM is rare enough
  // that the first month stands in.
  int p = 0;
  const int n = int(text.size());
  auto skipSeparators = [&] {
    while (p < n && !text[p].isLetterOrNumber())
      ++p;
  };
  auto readNumber = [&](int maxDigits, int *value) -> bool {
    skipSeparators();
    int start = p, v = 0;
    while (p < n && p - start < maxDigits && text[p].isDigit())
      v = v * 10 + text[p++].digitValue();
    if (p == start)
      return false;
    *value = v;
    return true;
  };
  int m = 0;
  const int mn = int(mask.size());
  bool monthSeen = false;
  while (m < mn) {
    const QChar c = mask[m];
    if (!c.isLetterOrNumber()) {
      if (c == u'"') { // quoted literal in the mask
        int e = int(mask.indexOf(u'"', m + 1));
        if (e < 0)
          return err("ORA-01861", "literal does not match format string");
        p += e - m - 1;
        m = e + 1;
        continue;
      }
      ++m;
      continue;
    }
    skipSeparators();
    if (p >= n)
      break; // Oracle fills what the text leaves out with defaults
    int v = 0;
    auto need = [&](int digits, int *target) -> DateError {
      if (!readNumber(digits, &v))
        return err("ORA-01858", "a non-numeric character was found where a numeric was expected");
      *target = v;
      return {};
    };
    DateError e;
    if (startsWithCi(mask, m, "HH24")) {
      e = need(2, &hour), m += 4;
      if (e.ok() && hour > 23)
        return err("ORA-01850", "hour must be between 0 and 23");
    } else if (startsWithCi(mask, m, "HH12") || startsWithCi(mask, m, "HH")) {
      m += startsWithCi(mask, m, "HH12") ? 4 : 2;
      e = need(2, &hour), hour12 = true;
      if (e.ok() && (hour < 1 || hour > 12))
        return err("ORA-01849", "hour must be between 1 and 12");
    } else if (startsWithCi(mask, m, "MI")) {
      e = need(2, &minute), m += 2;
      if (e.ok() && minute > 59)
        return err("ORA-01851", "minutes must be between 0 and 59");
    } else if (startsWithCi(mask, m, "SS")) {
      e = need(2, &second), m += 2;
      if (e.ok() && second > 59)
        return err("ORA-01852", "seconds must be between 0 and 59");
    } else if (startsWithCi(mask, m, "YYYY") || startsWithCi(mask, m, "RRRR")) {
      const int start = p;
      e = need(4, &year), m += 4;
      if (e.ok() && p - start <= 2) // two digits under RRRR/YYYY: Oracle's RR window
        year += year < 50 ? 2000 : 1900;
    } else if (startsWithCi(mask, m, "YY") || startsWithCi(mask, m, "RR")) {
      e = need(2, &year), m += 2;
      if (e.ok())
        year += year < 50 ? 2000 : 1900;
    } else if (startsWithCi(mask, m, "MONTH") || startsWithCi(mask, m, "MON")) {
      m += startsWithCi(mask, m, "MONTH") ? 5 : 3;
      int found = 0;
      for (int i = 0; i < 12 && !found; ++i) {
        const QString full = QString::fromLatin1(kMonths[i]);
        for (const QString &cand : {full, full.left(3)})
          if (text.mid(p).startsWith(cand, Qt::CaseInsensitive)) {
            found = i + 1;
            p += int(cand.size());
            break;
          }
      }
      if (!found)
        return err("ORA-01843", "not a valid month");
      month = found, monthSeen = true;
    } else if (startsWithCi(mask, m, "MM")) {
      e = need(2, &month), m += 2, monthSeen = true;
      if (e.ok() && (month < 1 || month > 12))
        return err("ORA-01843", "not a valid month");
    } else if (startsWithCi(mask, m, "DD")) {
      e = need(2, &day), m += 2;
      if (e.ok() && (day < 1 || day > 31))
        return err("ORA-01847", "day of month must be between 1 and last day of month");
    } else if (startsWithCi(mask, m, "AM") || startsWithCi(mask, m, "PM")) {
      m += 2, hasAmPm = true;
      if (startsWithCi(text, p, "PM"))
        pm = true;
      else if (!startsWithCi(text, p, "AM"))
        return err("ORA-01855", "AM/A.M. or PM/P.M. required");
      p += 2;
    } else {
      return err("ORA-01821", "date format not recognized");
    }
    if (!e.ok())
      return e;
  }
  skipSeparators();
  if (p < n)
    return err("ORA-01830", "date format picture ends before converting entire input string");
  if (!monthSeen)
    month = 1;
  if (year == 0)
    return err("ORA-01841", "(full) year must be between -4713 and +9999, and not be 0");
  if (hour12 && hasAmPm)
    hour = (hour % 12) + (pm ? 12 : 0);
  const QDate d(year, month, 1);
  if (day > d.daysInMonth())
    return err("ORA-01839", "date not valid for month specified");
  *days = toDays(QDate(year, month, day), QTime(hour, minute, second));
  return {};
}

DateError defaultToDate(QStringView text, double *days) { return toDate(text, u"DD/MM/YYYY HH24:MI:SS", days); }

QString dateToChar(double days, QStringView mask) {
  QDate d;
  QTime t;
  splitDays(days, &d, &t);
  QString out;
  bool fm = false;
  auto num = [&](int v, int width) { out += fm ? QString::number(v) : pad(v, width); };
  const int mn = int(mask.size());
  for (int m = 0; m < mn;) {
    if (mask[m] == u'"') {
      const int e = int(mask.indexOf(u'"', m + 1));
      out += mask.mid(m + 1, (e < 0 ? mn : e) - m - 1);
      m = e < 0 ? mn : e + 1;
    } else if (startsWithCi(mask, m, "FM")) {
      fm = !fm, m += 2;
    } else if (startsWithCi(mask, m, "HH24")) {
      num(t.hour(), 2), m += 4;
    } else if (startsWithCi(mask, m, "HH12") || startsWithCi(mask, m, "HH")) {
      const int h = t.hour() % 12;
      num(h == 0 ? 12 : h, 2);
      m += startsWithCi(mask, m, "HH12") ? 4 : 2;
    } else if (startsWithCi(mask, m, "MI")) {
      num(t.minute(), 2), m += 2;
    } else if (startsWithCi(mask, m, "SS")) {
      num(t.second(), 2), m += 2;
    } else if (startsWithCi(mask, m, "YYYY") || startsWithCi(mask, m, "RRRR")) {
      num(d.year(), 4), m += 4;
    } else if (startsWithCi(mask, m, "YY") || startsWithCi(mask, m, "RR")) {
      num(d.year() % 100, 2), m += 2;
    } else if (startsWithCi(mask, m, "MONTH")) {
      QString w = QString::fromLatin1(kMonths[d.month() - 1]);
      if (!fm)
        w = w.leftJustified(9);
      out += cased(w, mask.mid(m, 5)), m += 5;
    } else if (startsWithCi(mask, m, "MON")) {
      out += cased(QString::fromLatin1(kMonths[d.month() - 1]).left(3), mask.mid(m, 3)), m += 3;
    } else if (startsWithCi(mask, m, "MM")) {
      num(d.month(), 2), m += 2;
    } else if (startsWithCi(mask, m, "DDD")) {
      num(d.dayOfYear(), 3), m += 3;
    } else if (startsWithCi(mask, m, "DD")) {
      num(d.day(), 2), m += 2;
    } else if (startsWithCi(mask, m, "DAY")) {
      QString w = QString::fromLatin1(kDays[d.dayOfWeek() % 7]);
      if (!fm)
        w = w.leftJustified(9);
      out += cased(w, mask.mid(m, 3)), m += 3;
    } else if (startsWithCi(mask, m, "DY")) {
      out += cased(QString::fromLatin1(kDays[d.dayOfWeek() % 7]).left(3), mask.mid(m, 2)), m += 2;
    } else if (startsWithCi(mask, m, "D")) {
      out += QString::number(d.dayOfWeek() % 7 + 1), m += 1;
    } else if (startsWithCi(mask, m, "AM") || startsWithCi(mask, m, "PM")) {
      out += cased(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"), mask.mid(m, 2)), m += 2;
    } else {
      out += mask[m], ++m;
    }
  }
  return out;
}

QString defaultDateText(double days) { return dateToChar(days, u"DD/MM/YYYY"); }

QString numberToChar(double v, QStringView maskIn) {
  QString mask = maskIn.toString().toUpper();
  const bool fm = mask.startsWith(QStringLiteral("FM"));
  if (fm)
    mask.remove(0, 2);
  mask.replace(u'D', u'.').replace(u'G', u',');
  const int dot = int(mask.indexOf(u'.'));
  const QString intMask = dot < 0 ? mask : mask.left(dot);
  const QString fracMask = dot < 0 ? QString() : mask.mid(dot + 1);
  int intDigits = 0, firstZero = -1;
  for (int i = 0; i < intMask.size(); ++i)
    if (intMask[i] == u'9' || intMask[i] == u'0') {
      if (intMask[i] == u'0' && firstZero < 0)
        firstZero = intDigits;
      ++intDigits;
    }
  const int fracDigits = int(fracMask.count(u'9') + fracMask.count(u'0'));
  const double a = std::fabs(v);
  const QString fixed = QString::number(a, 'f', fracDigits);
  const int p = int(fixed.indexOf(u'.'));
  QString ip = p < 0 ? fixed : fixed.left(p);
  const QString fp = p < 0 ? QString() : fixed.mid(p + 1);
  if (ip.size() > intDigits)
    return QString(mask.size() + 1, u'#');
  if (ip == u"0" && (firstZero < 0 || firstZero >= intDigits - 0) && fracDigits > 0)
    ip.clear();
  // Digits right-aligned into the integer mask.
  const int zerosFrom = firstZero < 0 ? intDigits : firstZero; // positions before this may blank
  QString outInt;
  int digitPos = intDigits;
  int srcIdx = int(ip.size());
  bool started = false;
  QString rev;
  for (int i = int(intMask.size()) - 1; i >= 0; --i) {
    const QChar c = intMask[i];
    if (c == u'9' || c == u'0') {
      --digitPos;
      if (srcIdx > 0) {
        rev += ip[--srcIdx];
        started = true;
      } else if (digitPos >= zerosFrom) {
        rev += u'0';
      } else {
        rev += u' ';
      }
    } else if (c == u',') {
      rev += (srcIdx > 0 || digitPos > zerosFrom) ? u',' : u' ';
    } else {
      rev += c;
    }
  }
  Q_UNUSED(started);
  for (int i = int(rev.size()) - 1; i >= 0; --i)
    outInt += rev[i];
  QString out = outInt;
  if (dot >= 0)
    out += u'.' + fp;
  // Sign goes just before the first digit.
  int first = 0;
  while (first < out.size() && out[first] == u' ')
    ++first;
  out.insert(first, v < 0 ? u'-' : u' ');
  if (fm)
    out = out.trimmed();
  return out;
}

double truncDate(double days, QStringView fmt, bool *ok) {
  *ok = true;
  QDate d;
  QTime t;
  splitDays(days, &d, &t);
  const QString f = fmt.toString().toUpper();
  if (f.isEmpty() || f == u"DD" || f == u"DDD" || f == u"J")
    return toDays(d);
  if (f == u"MM" || f == u"MON" || f == u"MONTH")
    return toDays(QDate(d.year(), d.month(), 1));
  if (f == u"YYYY" || f == u"YEAR" || f == u"YY" || f == u"Y" || f == u"RRRR" || f == u"RR")
    return toDays(QDate(d.year(), 1, 1));
  if (f == u"HH" || f == u"HH24")
    return toDays(d, QTime(t.hour(), 0));
  if (f == u"MI")
    return toDays(d, QTime(t.hour(), t.minute()));
  *ok = false;
  return days;
}

double roundDate(double days, QStringView fmt, bool *ok) {
  const QString f = fmt.toString().toUpper();
  if (f.isEmpty() || f == u"DD") {
    *ok = true;
    return std::floor(days + 0.5);
  }
  return truncDate(days, fmt, ok);
}

double addMonths(double days, int months) {
  QDate d;
  QTime t;
  splitDays(days, &d, &t);
  const bool lastDay = d.day() == d.daysInMonth();
  QDate r = QDate(d.year(), d.month(), 1).addMonths(months);
  r = QDate(r.year(), r.month(), lastDay ? r.daysInMonth() : qMin(d.day(), r.daysInMonth()));
  return toDays(r, t);
}

} // namespace ora
