/*
 * Formats and parses numbers, dates, times and edit masks, using ',' for decimals and
 * day/month/year by default. FormatFloat picks a pattern section by sign and zero. formatSection
 * then places the rounded digits from decimalDigits at the pattern's placeholders. FormatDateTime
 * reads format letters in runs. ParseEditMask splits an edit mask into the mask and its trailing
 * options, and maskItems classifies each character. FormatMaskText, MaskStripLiterals and
 * QtInputMask use that to insert, remove or translate literals. The Str* parsers return false on
 * malformed text and write their output only on success.
 */
#include "platform/dataset/Formats.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The absolute value as decimal digits, rounded half away from zero to
// maxFrac decimals. ip has no leading zeros ("" for zero).
void decimalDigits(double v, int maxFrac, std::string &ip, std::string &fp) {
  ip.clear();
  fp.clear();
  if (v == 0)
    return;
  // 15 significant digits: what a double holds reliably, so 1.005 is 1.005.
  char buf[64];
  // Precision 14 in scientific form gives 15 significant digits. For 1234.5, the text is
  // "1.23450000000000e+03": digits becomes "123450000000000" and exp is 3. pointAt is then 4, so
  // ip is "1234" and fp is "50000000000".
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  const std::string_view s(buf, size_t(res.ptr - buf));
  const size_t e = s.find('e');
  std::string digits;
  digits.reserve(16);
  digits += s[0];
  digits.append(s.substr(2, e - 2));
  const int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  const int pointAt = exp + 1; // digits before the decimal point
  const int nd = int(digits.size());
  // The value is below 1. For 0.05, exp is -2 and pointAt is -1, so fp is "0" followed by the
  // digits.
  if (pointAt <= 0) {
    fp.assign(size_t(-pointAt), '0');
    fp += digits;
  } else if (pointAt >= nd) {
    ip = digits;
    ip.append(size_t(pointAt - nd), '0');
  } else {
    ip = digits.substr(0, size_t(pointAt));
    fp = digits.substr(size_t(pointAt));
  }
  // Rounds half away from zero and carries to the left. For ip "9" and fp "99" with maxFrac 1, fp
  // becomes "9" and rounds up. "99" becomes "00", then a '1' is prepended, giving ip "10" and fp
  // "0".
  if (int(fp.size()) > maxFrac) {
    const bool up = fp[size_t(maxFrac)] >= '5';
    fp.resize(size_t(maxFrac));
    if (up) {
      std::string all = ip + fp;
      int i = int(all.size()) - 1;
      for (; i >= 0; --i) {
        if (all[size_t(i)] == '9') {
          all[size_t(i)] = '0';
        } else {
          ++all[size_t(i)];
          break;
        }
      }
      if (i < 0)
        all.insert(all.begin(), '1');
      ip = all.substr(0, all.size() - fp.size());
      fp = all.substr(all.size() - fp.size());
    }
  }
  size_t lead = 0;
  while (lead < ip.size() && ip[lead] == '0')
    ++lead;
  ip.erase(0, lead);
}

// A ';' inside single or double quotes does not split, and the quotes stay in the section. The
// result always has at least one section, which may be empty.
QStringList splitSectionsUncached(const QString &fmt) {
  QStringList out;
  QString cur;
  QChar quote;
  for (QChar c : fmt) {
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
      cur += c;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
      cur += c;
    } else if (c == u';') {
      out << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  out << cur;
  return out;
}

// Grids format the same few patterns over and over.
QStringList splitSections(const QString &fmt) {
  // Being thread_local, the cache needs no locking. Once it holds more than 256 entries, it is
  // cleared as a whole.
  thread_local QHash<QString, QStringList> cache;
  auto it = cache.constFind(fmt);
  if (it != cache.constEnd())
    return *it;
  if (cache.size() > 256)
    cache.clear();
  return *cache.insert(fmt, splitSectionsUncached(fmt));
}

QString formatSection(const QString &fmt, double absValue, bool negative, QChar dec, QChar thou) {
  // First pass: placeholders and the decimal point.
  int intPlaces = 0, fracPlaces = 0, firstZero = -1, lastFracZero = -1;
  bool seenPoint = false, grouping = false;
  for (qsizetype i = 0; i < fmt.size(); ++i) {
    const QChar c = fmt[i];
    if (c == u'"' || c == u'\'') {
      const qsizetype end = fmt.indexOf(c, i + 1);
      i = end < 0 ? fmt.size() : end;
    } else if (c == u'0' || c == u'#') {
      if (!seenPoint) {
        if (c == u'0' && firstZero < 0)
          firstZero = intPlaces;
        ++intPlaces;
      } else {
        if (c == u'0')
          lastFracZero = fracPlaces;
        ++fracPlaces;
      }
    } else if (c == u'.') {
      seenPoint = true;
    } else if (c == u',' && !seenPoint) {
      grouping = true;
    }
  }
  // minInt counts from the first integer '0' to the point, and minFrac counts up to the last
  // fractional '0'. For "#,##0.0#", minInt is 1, minFrac is 1 and fracPlaces is 2. So 1.5 shows
  // "1,5" and 1.25 shows "1,25".
  const int minInt = firstZero < 0 ? 0 : intPlaces - firstZero;
  const int minFrac = lastFracZero + 1;
  std::string ip, fp;
  decimalDigits(absValue, fracPlaces, ip, fp);
  while (int(fp.size()) > minFrac && fp.back() == '0')
    fp.pop_back();
  if (int(fp.size()) < minFrac)
    fp.append(size_t(minFrac) - fp.size(), '0');
  if (int(ip.size()) < minInt)
    ip.insert(0, size_t(minInt) - ip.size(), '0');
  // A negative value that rounds to all zeros prints without a minus. For example, -0.001 with
  // "0.00" gives "0,00".
  bool nonZero = false;
  for (char c : ip)
    nonZero = nonZero || c != '0';
  for (char c : fp)
    nonZero = nonZero || c != '0';

  // Second pass: emit literals in place and digits at the placeholders; the
  // first integer placeholder takes every digit the pattern has no room for.
  QString out;
  out.reserve(fmt.size() + int(ip.size() + fp.size()) + 8);
  int intSeen = 0, fracSeen = 0, digitPos = 0;
  // The minus is written just before the first placeholder, so a literal prefix stays ahead of the
  // sign.
  bool pastPoint = false, signDone = !(negative && nonZero);
  auto putIntDigit = [&](int digitIndex) {
    out += QLatin1Char(ip[size_t(digitIndex)]);
    const int remaining = int(ip.size()) - digitIndex - 1;
    if (grouping && remaining > 0 && remaining % 3 == 0)
      out += thou;
  };
  for (qsizetype i = 0; i < fmt.size(); ++i) {
    const QChar c = fmt[i];
    if (c == u'"' || c == u'\'') {
      const qsizetype end = fmt.indexOf(c, i + 1);
      out += fmt.mid(i + 1, (end < 0 ? fmt.size() : end) - i - 1);
      i = end < 0 ? fmt.size() : end;
    } else if (c == u'0' || c == u'#') {
      if (!signDone) {
        out += u'-';
        signDone = true;
      }
      if (!pastPoint) {
        // Placeholder intSeen of intPlaces: right-aligned digits.
        const int slot = intSeen++;
        // Integer digits are right-aligned to the placeholders. With "##0" and value 5, slots 0
        // and 1 print nothing and slot 2 prints "5". With "#" and value 1234, firstSlotWithDigit
        // is -3, so slot 0 prints all four digits.
        const int firstSlotWithDigit = intPlaces - int(ip.size());
        if (slot == 0 && firstSlotWithDigit < 0) {
          for (int k = 0; k <= -firstSlotWithDigit; ++k)
            putIntDigit(digitPos++);
        } else if (slot >= firstSlotWithDigit) {
          putIntDigit(digitPos++);
        }
      } else {
        // Fraction placeholders beyond the kept digits print nothing.
        if (fracSeen < int(fp.size()))
          out += QLatin1Char(fp[size_t(fracSeen)]);
        ++fracSeen;
      }
    } else if (c == u'.') {
      // The decimal separator appears only if fraction digits remain. "0.##" with 3 gives "3".
      if (!pastPoint) {
        pastPoint = true;
        if (!fp.empty())
          out += dec;
      }
    } else if (c == u',') {
      // grouping flag only
    } else {
      out += c;
    }
  }
  // With ".00" and 12.5, the second pass yields ",50", and "12" is inserted before the separator
  // to give "12,50". For 0.5, ip is empty and the result stays ",50".
  if (intPlaces == 0 && !ip.empty()) {
    // A pattern such as ".00" still shows the integer part, before the point.
    const qsizetype at = out.indexOf(dec);
    QString grouped;
    for (int k = 0; k < int(ip.size()); ++k) {
      grouped += QLatin1Char(ip[size_t(k)]);
      const int remaining = int(ip.size()) - k - 1;
      if (grouping && remaining > 0 && remaining % 3 == 0)
        grouped += thou;
    }
    out.insert(at < 0 ? out.size() : at, grouped);
  }
  return out;
}

QString pad2(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Writes hh:mm:ss and leaves out milliseconds.
QString zeroTrimmedTime(const QTime &t) { return pad2(t.hour()) + u':' + pad2(t.minute()) + u':' + pad2(t.second()); }

// "12.345" passes, while "12.34", ".123" and "1234.567" fail. Digits are not checked here, so
// callers follow with allDigits.
bool parseGroupedDigits(const QString &s, QString *plain) {
  // "1234" or "1.234.567": thousands groups of three after the first.
  if (!s.contains(u'.')) {
    *plain = s;
    return true;
  }
  const QStringList groups = s.split(u'.');
  if (groups.first().isEmpty() || groups.first().size() > 3)
    return false;
  for (int i = 1; i < groups.size(); ++i)
    if (groups[i].size() != 3)
      return false;
  *plain = groups.join(QString());
  return true;
}

// Only ASCII 0-9 count. An empty string is false.
bool allDigits(const QString &s) {
  if (s.isEmpty())
    return false;
  for (QChar c : s)
    if (c < u'0' || c > u'9')
      return false;
  return true;
}

enum class MaskKind { Literal, Mask, Directive };

struct MaskItem {
  MaskKind kind;
  QChar ch;
};

// A backslash makes the next character a literal, and a lone trailing backslash is itself a
// literal. '!', '>' and '<' are directives, and "09LlAaCc#" are mask positions.
QVector<MaskItem> maskItems(const QString &mask) {
  QVector<MaskItem> items;
  for (int i = 0; i < mask.size(); ++i) {
    const QChar c = mask[i];
    if (c == u'\\' && i + 1 < mask.size()) {
      items.append({MaskKind::Literal, mask[++i]});
    } else if (c == u'!' || c == u'>' || c == u'<') {
      items.append({MaskKind::Directive, c});
    } else if (QStringLiteral("09LlAaCc#").contains(c)) {
      items.append({MaskKind::Mask, c});
    } else {
      items.append({MaskKind::Literal, c});
    }
  }
  return items;
}

} // namespace

// ---------------------------------------------------------------------------

QString FormatFloat(const QString &fmt, double value) { return FormatFloat(fmt, value, u',', u'.'); }

// The third section, if present and non-empty, is used for zero. The second section is used for
// negatives and writes its own sign. For example, "0.00;(0.00)" with -2 gives "(2,00)". Otherwise
// the first section is used, with '-' added.
QString FormatFloat(const QString &fmt, double value, QChar decimalSep, QChar thousandSep) {
  if (std::isnan(value))
    return QStringLiteral("NAN");
  if (std::isinf(value))
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (fmt.isEmpty()) {
    QString s = FloatToStr(value);
    if (decimalSep != u',')
      s.replace(u',', decimalSep);
    return s;
  }
  const QStringList sections = splitSections(fmt);
  QString section = sections[0];
  bool negative = value < 0;
  if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
    section = sections[2];
  } else if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
    section = sections[1];
    negative = false; // the section writes its own sign
  }
  return formatSection(section, std::fabs(value), negative, decimalSep, thousandSep);
}

QString FormatDateTime(const QString &fmt, const QDateTime &value) {
  // An invalid value is formatted as 30/12/1899 at midnight.
  const QDateTime dt = value.isValid() ? value : QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  const QDate d = dt.date();
  const QTime t = dt.time();
  static const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
  // The whole format is checked once: any am/pm marker switches hours to 12-hour, so hour 0 shows
  // 12 and hour 13 shows 1.
  const bool ampm = fmt.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive) ||
                    fmt.contains(QStringLiteral("a/p"), Qt::CaseInsensitive) ||
                    fmt.contains(QStringLiteral("ampm"), Qt::CaseInsensitive);
  QString out;
  QChar last;
  for (qsizetype i = 0; i < fmt.size();) {
    QChar c = fmt[i];
    QChar tok = c.toUpper();
    int n = 1;
    // Letters are read in case-insensitive runs such as "dd". A non-letter is always a run of one.
    while (i + n < fmt.size() && fmt[i + n].toUpper() == tok && tok.isLetter())
      ++n;
    if (tok.isLetter()) {
      // 'm' right after an hour letter means minutes. In "hh:mm dd/mm", the first "mm" is minutes
      // and the second is the month.
      if (tok == u'M' && last == u'H')
        tok = u'N';
      last = tok;
    }
    // A quoted literal is copied without its quotes. An unterminated one runs to the end.
    if (c == u'"' || c == u'\'') {
      const qsizetype end = fmt.indexOf(c, i + 1);
      out += fmt.mid(i + 1, (end < 0 ? fmt.size() : end) - i - 1);
      i = end < 0 ? fmt.size() : end + 1;
      continue;
    }
    if (tok == u'A') {
      const QString rest = fmt.mid(i);
      const bool pm = t.hour() >= 12;
      // "AM/PM" written with a capital first letter prints uppercase. "ampm" always prints
      // uppercase.
      if (rest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
        out += pm ? QStringLiteral("pm") : QStringLiteral("am");
        if (rest[0].isUpper())
          out = out.left(out.size() - 2) + (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
        i += 5;
      } else if (rest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
        out += rest[0].isUpper() ? (pm ? u'P' : u'A') : (pm ? u'p' : u'a');
        i += 3;
      } else if (rest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive)) {
        out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
        i += 4;
      } else {
        out += c;
        i += 1;
      }
      continue;
    }
    switch (tok.unicode()) {
    case 'D':
      if (n == 1)
        out += QString::number(d.day());
      else if (n == 2)
        out += pad2(d.day());
      else if (n == 3)
        out += ptBR.dayName(d.dayOfWeek(), QLocale::ShortFormat);
      else if (n == 4)
        out += ptBR.dayName(d.dayOfWeek(), QLocale::LongFormat);
      else if (n == 5)
        out += DateToStr(d);
      else
        out += ptBR.toString(d, QLocale::LongFormat);
      // Runs longer than the handled width consume only that many letters, and the rest is read
      // again. For example, "dddddddd" prints the long date and then the day as "dd".
      n = qMin(n, 6);
      break;
    case 'M':
      if (n == 1)
        out += QString::number(d.month());
      else if (n == 2)
        out += pad2(d.month());
      else if (n == 3)
        out += ptBR.monthName(d.month(), QLocale::ShortFormat);
      else
        out += ptBR.monthName(d.month(), QLocale::LongFormat);
      n = qMin(n, 4);
      break;
    case 'Y':
      out += n <= 2 ? pad2(d.year() % 100) : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
      break;
    case 'H': {
      int h = t.hour();
      if (ampm) {
        h %= 12;
        if (h == 0)
          h = 12;
      }
      out += n == 1 ? QString::number(h) : pad2(h);
      n = qMin(n, 2);
      break;
    }
    case 'N':
      out += n == 1 ? QString::number(t.minute()) : pad2(t.minute());
      n = qMin(n, 2);
      break;
    case 'S':
      out += n == 1 ? QString::number(t.second()) : pad2(t.second());
      n = qMin(n, 2);
      break;
    case 'Z':
      out += n < 3 ? QString::number(t.msec()) : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
      // "z" and "zz" both print unpadded milliseconds and consume one letter, so "zz" prints them
      // twice.
      n = n < 3 ? 1 : 3;
      break;
    case 'T':
      out += n == 1 ? pad2(t.hour()) + u':' + pad2(t.minute()) : zeroTrimmedTime(t);
      n = qMin(n, 2);
      break;
    case 'C':
      out += DateTimeToStr(dt);
      n = 1;
      break;
    default:
      out += c;
      n = 1;
      break;
    }
    i += n;
  }
  return out;
}

// Strips trailing ";k;b" or ";k" options unless the ';' is escaped with a backslash. For example,
// "999.999.999-99;0;_" gives mask "999.999.999-99", keepLiterals false and blank '_'.
EditMaskParts ParseEditMask(const QString &editMask) {
  EditMaskParts p;
  QString m = editMask;
  const qsizetype len = m.size();
  if (len >= 4 && m[len - 4] == u';' && m[len - 2] == u';' && (len < 5 || m[len - 5] != u'\\')) {
    p.keepLiterals = m[len - 3] != u'0';
    p.blank = m[len - 1];
    m.truncate(len - 4);
  } else if (len >= 2 && m[len - 2] == u';' && (len < 3 || m[len - 3] != u'\\')) {
    p.keepLiterals = m[len - 1] != u'0';
    m.truncate(len - 2);
  }
  p.mask = m;
  for (const MaskItem &it : maskItems(m))
    if (it.kind == MaskKind::Directive && it.ch == u'!')
      p.reverse = true;
  return p;
}

// When keepLiterals is set, the value already holds the literals, and only the missing tail is
// padded. Otherwise, literals are inserted at their mask positions, and each mask position
// consumes one value character or a space. Mask "00/00" with "1234" gives "12/34", and with "12"
// gives "12/  ".
QString FormatMaskText(const QString &editMask, const QString &value) {
  if (editMask.isEmpty())
    return value;
  const EditMaskParts p = ParseEditMask(editMask);
  QVector<MaskItem> items;
  for (const MaskItem &it : maskItems(p.mask))
    if (it.kind != MaskKind::Directive)
      items.append(it);
  const QChar blank = u' ';
  if (p.keepLiterals) {
    // The value already carries the literals; pad what is missing.
    QString r = value;
    for (int i = int(value.size()); i < items.size(); ++i)
      r += items[i].kind == MaskKind::Literal ? items[i].ch : blank;
    return r;
  }
  QString r = value;
  if (!p.reverse) {
    int off = 0;
    for (const MaskItem &it : items) {
      if (it.kind == MaskKind::Literal) {
        r.insert(off, it.ch);
        ++off;
      } else {
        if (off >= r.size())
          r += blank;
        ++off;
      }
    }
  } else {
    // With '!', filling starts from the right. Mask "00/00" with "123" gives " 1/23".
    int off = int(r.size()); // characters of the value not yet placed, from the right
    for (int i = int(items.size()) - 1; i >= 0; --i) {
      const MaskItem &it = items[i];
      if (it.kind == MaskKind::Literal) {
        r.insert(off, it.ch);
      } else {
        if (off < 1)
          r.prepend(blank);
        else
          --off;
      }
    }
  }
  return r;
}

// Walks the text in step with the mask items, expecting literals at their positions. It keeps only
// the characters at mask positions and turns the blank character into a space. Mask "00/00;0;_"
// with text "12/3_" gives "123".
QString MaskStripLiterals(const QString &editMask, const QString &text) {
  const EditMaskParts p = ParseEditMask(editMask);
  QString out;
  int pos = 0;
  for (const MaskItem &it : maskItems(p.mask)) {
    if (it.kind == MaskKind::Directive)
      continue;
    if (pos >= text.size())
      break;
    const QChar c = text[pos++];
    if (it.kind == MaskKind::Mask)
      out += (c == p.blank) ? u' ' : c;
  }
  return out.trimmed();
}

// Translates to the QLineEdit input-mask syntax. There '9' is a required digit and '0' an optional
// one, hence the swap. "<>" becomes Qt's '!', which turns case conversion off. A literal that is a
// Qt metacharacter gets a backslash. The blank character is appended after ';'.
QString QtInputMask(const QString &editMask) {
  if (editMask.isEmpty())
    return QString();
  const EditMaskParts p = ParseEditMask(editMask);
  static const QString qtMeta = QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\");
  QString out;
  const QString &m = p.mask;
  for (int i = 0; i < m.size(); ++i) {
    const QChar c = m[i];
    if (c == u'\\' && i + 1 < m.size()) {
      const QChar lit = m[++i];
      if (qtMeta.contains(lit))
        out += u'\\';
      out += lit;
      continue;
    }
    if (c == u'<' && i + 1 < m.size() && m[i + 1] == u'>') {
      out += u'!';
      ++i;
      continue;
    }
    switch (c.unicode()) {
    case '!':
      break;
    case '>':
      out += u'>';
      break;
    case '<':
      out += u'<';
      break;
    case '0':
      out += u'9';
      break;
    case '9':
      out += u'0';
      break;
    case 'L':
      out += u'A';
      break;
    case 'l':
      out += u'a';
      break;
    case 'A':
      out += u'N';
      break;
    case 'a':
      out += u'n';
      break;
    case 'C':
      out += u'X';
      break;
    case 'c':
      out += u'x';
      break;
    case '#':
      out += u'#';
      break;
    default:
      if (qtMeta.contains(c))
        out += u'\\';
      out += c;
    }
  }
  return out + u';' + (p.blank == u' ' ? u' ' : p.blank);
}

// Uses 15 significant digits and a comma decimal. The exponent is rewritten, so "1e-05" becomes
// "1E-5" and 0.5 becomes "0,5".
QString FloatToStr(double value) {
  if (value == 0)
    return QStringLiteral("0");
  QString s = QString::number(value, 'g', 15);
  if (s.contains(u'e')) {
    // Keep the mantissa plain and the exponent as the program writes it: 1E-5.
    const qsizetype e = s.indexOf(u'e');
    const int exp = s.mid(e + 1).toInt();
    s = s.left(e) + u'E' + (exp < 0 ? QStringLiteral("-") : QString()) + QString::number(std::abs(exp));
  }
  s.replace(u'.', u',');
  return s;
}

// Takes ',' as the decimal separator, dots as thousands groups in the integer part, and an
// optional sign and exponent. "1.234,5" gives 1234.5, ",5" gives 0.5 and "1,5e3" gives 1500. "1.5"
// fails because "5" is not a group of three.
bool StrToFloat(const QString &text, double *value) {
  QString s = text.trimmed();
  if (s.isEmpty())
    return false;
  QString sign;
  if (s.startsWith(u'-') || s.startsWith(u'+')) {
    sign = s.left(1);
    s = s.mid(1).trimmed();
  }
  QString ip = s, fp;
  QString expPart;
  const qsizetype e = s.indexOf(u'e', 0, Qt::CaseInsensitive);
  if (e >= 0) {
    expPart = s.mid(e);
    ip = s.left(e);
  }
  const qsizetype comma = ip.indexOf(u',');
  if (comma >= 0) {
    fp = ip.mid(comma + 1);
    ip = ip.left(comma);
    if (!fp.isEmpty() && !allDigits(fp))
      return false;
  }
  QString plain;
  if (ip.isEmpty() && !fp.isEmpty())
    plain = QStringLiteral("0");
  else if (!parseGroupedDigits(ip, &plain) || !allDigits(plain))
    return false;
  QString c = sign + plain;
  if (!fp.isEmpty())
    c += u'.' + fp;
  if (!expPart.isEmpty()) {
    const QString ex = expPart.mid(1);
    bool ok = false;
    ex.toInt(&ok);
    if (!ok)
      return false;
    c += u'e' + ex;
  }
  bool ok = false;
  const double v = c.toDouble(&ok);
  if (!ok)
    return false;
  *value = v;
  return true;
}

// Accepts dot-grouped thousands, so "1.234" gives 1234. Text that overflows qint64 makes
// toLongLong fail, and the function returns false.
bool StrToInt64(const QString &text, qint64 *value) {
  QString s = text.trimmed();
  QString sign;
  if (s.startsWith(u'-') || s.startsWith(u'+')) {
    sign = s.left(1);
    s = s.mid(1);
  }
  QString plain;
  if (!parseGroupedDigits(s, &plain) || !allDigits(plain))
    return false;
  bool ok = false;
  const qint64 v = (sign + plain).toLongLong(&ok);
  if (!ok)
    return false;
  *value = v;
  return true;
}

// Writes dd/mm/yyyy with a four-digit year. An invalid date gives an empty string.
QString DateToStr(const QDate &d) {
  if (!d.isValid())
    return QString();
  return pad2(d.day()) + u'/' + pad2(d.month()) + u'/' + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString DateTimeToStr(const QDateTime &dt) {
  if (!dt.isValid())
    return QString();
  const QTime t = dt.time();
  // At midnight, the time part is left out.
  if (t == QTime(0, 0))
    return DateToStr(dt.date());
  return DateToStr(dt.date()) + u' ' + zeroTrimmedTime(t);
}

bool StrToDate(const QString &text, QDate *d) {
  const QStringList parts = text.trimmed().split(u'/');
  if (parts.size() != 3)
    return false;
  for (const QString &p : parts)
    if (!allDigits(p.trimmed()))
      return false;
  const int day = parts[0].trimmed().toInt();
  const int month = parts[1].trimmed().toInt();
  const QString ys = parts[2].trimmed();
  int year = ys.toInt();
  // A year of one or two digits pivots: "1/2/49" gives 2049 and "1/2/50" gives 1950. Three-digit
  // years are rejected.
  if (ys.size() <= 2)
    year += year < 50 ? 2000 : 1900;
  else if (ys.size() != 4)
    return false;
  const QDate r(year, month, day);
  if (!r.isValid())
    return false;
  *d = r;
  return true;
}

bool StrToTime(const QString &text, QTime *t) {
  const QString s = text.trimmed();
  const QStringList parts = s.split(u':');
  if (parts.size() < 2 || parts.size() > 3)
    return false;
  int vals[3] = {0, 0, 0};
  int ms = 0;
  for (int i = 0; i < parts.size(); ++i) {
    QString p = parts[i].trimmed();
    if (i == 2 && p.contains(u'.')) {
      const QString frac = p.mid(p.indexOf(u'.') + 1);
      p = p.left(p.indexOf(u'.'));
      if (!allDigits(frac))
        return false;
      // The fraction becomes milliseconds from its first three digits: ".5" gives 500 and ".1234"
      // gives 123.
      ms = frac.left(3).leftJustified(3, u'0').toInt();
    }
    if (!allDigits(p))
      return false;
    vals[i] = p.toInt();
  }
  const QTime r(vals[0], vals[1], vals[2], ms);
  if (!r.isValid())
    return false;
  *t = r;
  return true;
}

// Splits at the first blank or hyphen. A date alone, or a separator followed by nothing, gives
// midnight UTC. "01/02/2020-10:30" gives that date at 10:30.
bool StrToDateTime(const QString &text, QDateTime *dt) {
  const QString s = text.trimmed();
  // Date, then an optional time after a blank or a hyphen (the masks write
  // "dd/mm/yyyy-hh:mm:ss").
  int cut = -1;
  for (int i = 0; i < s.size(); ++i)
    if (s[i] == u' ' || s[i] == u'-') {
      cut = i;
      break;
    }
  QDate d;
  QTime t(0, 0);
  if (cut < 0) {
    if (!StrToDate(s, &d))
      return false;
  } else {
    if (!StrToDate(s.left(cut), &d))
      return false;
    const QString rest = s.mid(cut + 1).trimmed();
    if (!rest.isEmpty() && !StrToTime(rest, &t))
      return false;
  }
  *dt = QDateTime(d, t, Qt::UTC);
  return true;
}
