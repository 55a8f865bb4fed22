// The Windows-1252 code page, the one table every reader and writer of the
// outside parties' files goes through.
#include "uFunString.h"

namespace {

// 0x80..0x9F; everything else is the code point of the same value.
constexpr char16_t kFaixa80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char ByteDe(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    return char(c);
  for (int i = 0; i < 32; ++i)
    if (kFaixa80[i] == c)
      return char(0x80 + i);
  return '?';
}

} // namespace

QChar CaractereWindows1252(uchar byte) {
  return byte >= 0x80 && byte < 0xA0 ? QChar(kFaixa80[byte - 0x80]) : QChar(char16_t(byte));
}

QString DeWindows1252(const char *bytes, qsizetype tamanho) {
  QString r(tamanho, Qt::Uninitialized);
  QChar *d = r.data();
  for (qsizetype i = 0; i < tamanho; ++i)
    d[i] = CaractereWindows1252(uchar(bytes[i]));
  return r;
}

QString DeWindows1252(const QByteArray &bytes) { return DeWindows1252(bytes.constData(), bytes.size()); }

QByteArray ParaWindows1252(const QString &texto) {
  QByteArray r;
  r.reserve(texto.size());
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const QChar c = texto.at(i);
    // A character outside the basic plane is one character: one "?".
    if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
      r += '?';
      ++i;
      continue;
    }
    r += ByteDe(c.unicode());
  }
  return r;
}
