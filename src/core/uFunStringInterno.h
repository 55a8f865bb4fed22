#pragma once
// Helpers shared by the routine library's sources; not for other callers.
#include <QString>

namespace funstring {

// Trimming as everywhere in the program: blanks and control characters at both ends.
inline QString Apara(const QString &s) {
  qsizetype ini = 0, fim = s.size();
  while (ini < fim && s.at(ini).unicode() <= ' ')
    ++ini;
  while (fim > ini && s.at(fim - 1).unicode() <= ' ')
    --fim;
  return s.mid(ini, fim - ini);
}

// A whole decimal 64-bit integer: leading blanks, an optional sign, digits.
inline bool LeInt64(const QString &s, qint64 &valor) {
  qsizetype i = 0;
  while (i < s.size() && s.at(i) == QLatin1Char(' '))
    ++i;
  bool negativo = false;
  if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
    negativo = s.at(i++) == QLatin1Char('-');
  if (i >= s.size())
    return false;
  quint64 v = 0;
  const quint64 limite = negativo ? quint64(1) << 63 : (quint64(1) << 63) - 1;
  for (; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
    const quint64 d = c.unicode() - '0';
    if (v > (limite - d) / 10)
      return false;
    v = v * 10 + d;
  }
  valor = negativo ? qint64(0 - v) : qint64(v);
  return true;
}

} // namespace funstring
