#include "common/PacketCodec.h"

#include "common/LargeMemory.h"
#include "common/SideBySide.h"

#include <QThread>
#include <malloc.h>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// --- writing -----------------------------------------------------------------

// std::to_chars's shortest text for a value of at most two decimals and
// fewer than 16 digits (amounts, most numbers an answer holds), at a fraction
// of its cost; nullptr for any other value. Such a value is the double
// nearest to n / 100, whose digits (trailing zeros dropped) are then the
// shortest that read back as it, since two decimals of 15 digits or fewer
// never share a double. Written in fixed or exponent form, whichever is
// shorter (fixed on a tie), as to_chars does.
char *shortestAmount(char *d, double v) {
  if (!(std::fabs(v) < 1e13) || v == 0) // zero: "-0" keeps its sign through to_chars
    return nullptr;
  const qint64 n = std::llround(v * 100);
  if (double(n) / 100.0 != v)
    return nullptr;
  quint64 m = n < 0 ? 0 - quint64(n) : quint64(n);
  int e = -2; // the value is m * 10^e
  while (m % 10 == 0) {
    m /= 10;
    ++e;
  }
  char digits[24];
  const int k = int(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
  const int exp = e + k - 1;
  const int expLength = k + (k > 1 ? 1 : 0) + 2 + (std::abs(exp) >= 100 ? 3 : 2);
  const int fixedLength = e >= 0 ? k + e : (k > -e ? k + 1 : 2 - e);
  if (n < 0)
    *d++ = '-';
  if (fixedLength <= expLength) {
    if (e >= 0) {
      std::memcpy(d, digits, size_t(k));
      std::memset(d + k, '0', size_t(e));
      return d + k + e;
    }
    if (k > -e) {
      std::memcpy(d, digits, size_t(k + e));
      d += k + e;
      *d++ = '.';
      std::memcpy(d, digits + k + e, size_t(-e));
      return d - e;
    }
    *d++ = '0';
    *d++ = '.';
    std::memset(d, '0', size_t(-e - k));
    d += -e - k;
    std::memcpy(d, digits, size_t(k));
    return d + k;
  }
  *d++ = digits[0];
  if (k > 1) {
    *d++ = '.';
    std::memcpy(d, digits + 1, size_t(k - 1));
    d += k - 1;
  }
  *d++ = 'e';
  *d++ = exp < 0 ? '-' : '+';
  if (std::abs(exp) < 10)
    *d++ = '0';
  return std::to_chars(d, d + 4, std::abs(exp)).ptr;
}

// The bytes that end a run of text written as it is: control characters,
// markup, quotes, and the first byte of U+FFFE and U+FFFF (and of the other
// characters from U+F000, which go on as they are).
constexpr std::array<bool, 256> kEndsRun = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c)
    t[size_t(c)] = true;
  for (const char c : {'&', '<', '>', '"'})
    t[uchar(c)] = true;
  t[0xEF] = true;
  return t;
}();

// What each byte adds once written as an attribute value (see
// Writer::escaped); a control character that is dropped counts nothing.
constexpr std::array<qint8, 256> kEscapeGrowth = [] {
  std::array<qint8, 256> t{};
  t[uchar('&')] = 4;  // &amp;
  t[uchar('<')] = 3;  // &lt;
  t[uchar('>')] = 3;  // &gt;
  t[uchar('"')] = 5;  // &quot;
  t[uchar('\n')] = 4; // &#10;
  t[uchar('\r')] = 4; // &#13;
  t[uchar('\t')] = 3; // &#9;
  return t;
}();

// Appends into the QByteArray's spare capacity; the size is set once at the
// end. Or into memory of the caller's, of a size set beforehand (see
// writeRowSetRows), which it never passes.
class Writer {
 public:
  explicit Writer(QByteArray &out) : out_(&out), data_(out.data()), size_(out.size()), used_(out.size()) {}
  Writer(char *data, qsizetype size) : data_(data), size_(size), used_(0) {}
  ~Writer() {
    if (out_)
      out_->resize(used_);
  }
  qsizetype used() const { return used_; }
  // No huge pages asked for here: room not yet written must not become
  // resident memory the answer's share does not count.
  char *room(qsizetype n) {
    if (size_ - used_ < n)
      grow(n);
    return data_ + used_;
  }
  void advance(qsizetype n) { used_ += n; }
  void put(const char *s, qsizetype n) {
    memcpy(room(n), s, size_t(n));
    used_ += n;
  }
  template <qsizetype N>
  void lit(const char (&s)[N]) {
    put(s, N - 1);
  }
  void put(char c) {
    *room(1) = c;
    ++used_;
  }
  void put(QByteArrayView v) { put(v.data(), v.size()); }
  // Bytes as base64, straight into the output: a blob of tens of megabytes
  // makes no copy of its own on the way.
  void base64(QByteArrayView v) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *s = reinterpret_cast<const uchar *>(v.data());
    const qsizetype n = v.size();
    char *d = room((n + 2) / 3 * 4);
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3, d += 4) {
      const quint32 b = quint32(s[i]) << 16 | quint32(s[i + 1]) << 8 | s[i + 2];
      d[0] = kDigits[b >> 18];
      d[1] = kDigits[(b >> 12) & 63];
      d[2] = kDigits[(b >> 6) & 63];
      d[3] = kDigits[b & 63];
    }
    if (i < n) {
      const quint32 b = quint32(s[i]) << 16 | (i + 1 < n ? quint32(s[i + 1]) << 8 : 0);
      d[0] = kDigits[b >> 18];
      d[1] = kDigits[(b >> 12) & 63];
      d[2] = i + 1 < n ? kDigits[(b >> 6) & 63] : '=';
      d[3] = '=';
    }
    used_ += (n + 2) / 3 * 4;
  }
  template <class T>
  void number(T v) {
    char *d = room(32);
    used_ += std::to_chars(d, d + 32, v).ptr - d;
  }
  // Zero-padded to n digits (dates); wider values are written whole.
  void padded(int v, int n) {
    static const int kLimit[] = {1, 10, 100, 1000, 10000};
    if (v < 0 || v >= kLimit[n]) {
      number(v);
      return;
    }
    char *d = room(n);
    for (int i = n - 1; i >= 0; --i, v /= 10)
      d[i] = char('0' + v % 10);
    used_ += n;
  }
  // UTF-8 text as an attribute value: markup, quotes and line breaks escaped
  // (a parser would fold a raw line break into a blank); other control
  // characters cannot be written in XML 1.0 and are dropped, and U+FFFE and
  // U+FFFF, which it cannot hold either (not even as references), are
  // written as U+FFFD.
  void escaped(const char *s, qsizetype n) {
    const char *e = s + n;
    while (s < e) {
      const char *run = s;
      while (s < e && !kEndsRun[uchar(*s)])
        ++s;
      if (s > run)
        put(run, s - run);
      if (s >= e)
        break;
      if (uchar(*s) == 0xEF) {
        const bool none = startsNoXmlCharacter(s, e);
        if (none)
          lit("\xEF\xBF\xBD");
        else
          put(*s);
        s += none ? 3 : 1;
        continue;
      }
      switch (*s) {
      case '&':
        lit("&amp;");
        break;
      case '<':
        lit("&lt;");
        break;
      case '>':
        lit("&gt;");
        break;
      case '"':
        lit("&quot;");
        break;
      case '\n':
        lit("&#10;");
        break;
      case '\r':
        lit("&#13;");
        break;
      case '\t':
        lit("&#9;");
        break;
      default:
        break;
      }
      ++s;
    }
  }
  void escaped(QByteArrayView v) { escaped(v.data(), v.size()); }
  void date(const QDate &d) {
    padded(d.year(), 4);
    put('-');
    padded(d.month(), 2);
    put('-');
    padded(d.day(), 2);
  }
  void time(int msOfDay) {
    padded(msOfDay / 3600000, 2);
    put(':');
    padded(msOfDay / 60000 % 60, 2);
    put(':');
    padded(msOfDay / 1000 % 60, 2);
    put('.');
    padded(msOfDay % 1000, 3);
  }
  void real(double v) {
    // Shortest text that reads back to the same double; "-0" keeps its sign.
    if (std::isnan(v)) {
      lit("nan");
      return;
    }
    char *d = room(32);
    char *e = shortestAmount(d, v);
    used_ += (e ? e : std::to_chars(d, d + 32, v).ptr) - d;
  }

 private:
  void grow(qsizetype n) {
    if (!out_)
      throw std::bad_alloc(); // past the room it was given: a wrong bound, never written over
    out_->resize(qMax(used_ + n, size_ * 2 + 4096));
    data_ = out_->data();
    size_ = out_->size();
  }
  QByteArray *out_ = nullptr;
  char *data_;
  qsizetype size_;
  qsizetype used_;
};

void writeFields(Writer &w, const QVector<FieldDef> &fields) {
  w.lit("<METADATA><FIELDS>");
  for (const FieldDef &f : fields) {
    w.lit("<FIELD attrname=\"");
    w.escaped(f.name.toUtf8());
    w.lit("\" fieldtype=\"");
    w.put(fieldTypeName(f.type).toLatin1());
    w.put('"');
    if (f.size > 0) {
      w.lit(" WIDTH=\"");
      w.number(f.size);
      w.put('"');
    }
    if (f.type == FieldType::Decimal) {
      w.lit(" DECIMALS=\"");
      w.number(f.scale);
      w.lit("\" PRECISION=\"");
      w.number(f.precision);
      w.put('"');
    }
    if (f.required)
      w.lit(" required=\"true\"");
    w.lit("/>");
  }
  w.lit("</FIELDS></METADATA>");
}

// Attribute openings " c0=\"" .. " cN=\"", made once per packet.
struct ColumnNames {
  std::string text;
  std::vector<std::pair<quint32, quint32>> at;
  explicit ColumnNames(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string s = " c" + std::to_string(i) + "=\"";
      at.emplace_back(quint32(text.size()), quint32(s.size()));
      text += s;
    }
  }
  void put(Writer &w, int i) const { w.put(text.data() + at[size_t(i)].first, at[size_t(i)].second); }
};

void writeValue(Writer &w, FieldType t, const QVariant &v) {
  if (v.typeId() == QMetaType::QString && t != FieldType::Blob) {
    w.escaped(v.toString().toUtf8()); // texts as they are; for other types the reader judges them
    return;
  }
  switch (t) {
  case FieldType::Integer:
  case FieldType::LargeInt:
    w.number(v.toLongLong());
    return;
  case FieldType::Float:
  case FieldType::Decimal:
    w.real(v.toDouble());
    return;
  case FieldType::Boolean:
    if (v.toBool())
      w.lit("TRUE");
    else
      w.lit("FALSE");
    return;
  case FieldType::Date:
    w.date(normalizeValue(t, v).toDate());
    return;
  case FieldType::Time:
    w.time(normalizeValue(t, v).toTime().msecsSinceStartOfDay());
    return;
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    const QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : normalizeValue(t, v).toDateTime();
    w.date(dt.date());
    w.put('T');
    w.time(dt.time().msecsSinceStartOfDay());
    return;
  }
  case FieldType::Blob:
    w.put(v.toByteArray().toBase64());
    return;
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    w.escaped(v.toString().toUtf8());
    return;
  }
}

void writeRow(Writer &w, const QVector<FieldDef> &fields, const ColumnNames &names, const QVariant *row, int n,
              const char *rowState) {
  w.lit("<ROW");
  if (rowState) {
    w.lit(" RowState=\"");
    w.put(rowState, qsizetype(strlen(rowState)));
    w.put('"');
  }
  n = qMin(n, int(fields.size()));
  for (int i = 0; i < n; ++i) {
    const QVariant &v = row[i];
    if (v.isNull() || !v.isValid())
      continue; // a missing attribute is a null
    names.put(w, i);
    writeValue(w, fields[i].type, v);
    w.put('"');
  }
  w.lit("/>");
}

void writeCell(Writer &w, const RowSet &rs, FieldType t, const RowSet::Cell &c) {
  switch (t) {
  case FieldType::Integer:
  case FieldType::LargeInt:
    w.number(c.kind == RowSet::Real ? qint64(std::llround(c.d)) : c.i);
    return;
  case FieldType::Float:
  case FieldType::Decimal:
    w.real(c.kind == RowSet::Real ? c.d : double(c.i));
    return;
  case FieldType::Boolean:
    if (c.i)
      w.lit("TRUE");
    else
      w.lit("FALSE");
    return;
  case FieldType::Date:
  case FieldType::Time:
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    const qint64 day = c.i >= 0 ? c.i / 86400000 : -((-c.i + 86399999) / 86400000);
    const int ms = int(c.i - day * 86400000);
    if (t != FieldType::Time)
      w.date(QDate::fromJulianDay(day));
    if (t == FieldType::DateTime || t == FieldType::Timestamp)
      w.put('T');
    if (t != FieldType::Date)
      w.time(ms);
    return;
  }
  case FieldType::Blob:
    w.base64(rs.view(c));
    return;
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    if (c.kind == RowSet::Int)
      w.number(c.i);
    else if (c.kind == RowSet::Real)
      w.real(c.d);
    else
      w.escaped(rs.view(c));
    return;
  }
}

// --- reading -----------------------------------------------------------------

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The characters that end a name in a tag: blanks and markup. Names are
// scanned a byte at a time, so one look-up instead of eight comparisons.
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> t{};
  for (const char c : {' ', '\n', '\r', '\t', '>', '/', '=', '<', '"', '\''})
    t[uchar(c)] = true;
  return t;
}();

void putUtf8(QByteArray *out, char32_t c) {
  if (c < 0x80) {
    out->append(char(c));
  } else if (c < 0x800) {
    out->append(char(0xC0 | (c >> 6)));
    out->append(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->append(char(0xE0 | (c >> 12)));
    out->append(char(0x80 | ((c >> 6) & 0x3F)));
    out->append(char(0x80 | (c & 0x3F)));
  } else {
    out->append(char(0xF0 | (c >> 18)));
    out->append(char(0x80 | ((c >> 12) & 0x3F)));
    out->append(char(0x80 | ((c >> 6) & 0x3F)));
    out->append(char(0x80 | (c & 0x3F)));
  }
}

// Resolves the five named entities and character references. A reference
// to a character XML forbids (a control character, U+FFFE, U+FFFF) gives that
// character, so that a text's one check (checkXmlText) judges it as it judges
// the character written raw; one to no character at all is refused here.
bool unescape(const char *p, const char *e, QByteArray *out) {
  out->clear();
  while (p < e) {
    const char *amp = static_cast<const char *>(memchr(p, '&', size_t(e - p)));
    if (!amp) {
      out->append(p, e - p);
      break;
    }
    out->append(p, amp - p);
    const char *semi = static_cast<const char *>(memchr(amp, ';', size_t(qMin<qsizetype>(e - amp, 12))));
    if (!semi)
      return false;
    const QByteArrayView ent(amp + 1, semi - amp - 1);
    if (ent == "amp")
      out->append('&');
    else if (ent == "lt")
      out->append('<');
    else if (ent == "gt")
      out->append('>');
    else if (ent == "quot")
      out->append('"');
    else if (ent == "apos")
      out->append('\'');
    else if (ent.size() > 1 && ent[0] == '#') {
      quint32 c = 0;
      const bool hex = ent[1] == 'x';
      const char *b = ent.data() + (hex ? 2 : 1);
      const auto r = std::from_chars(b, ent.data() + ent.size(), c, hex ? 16 : 10);
      if (r.ec != std::errc() || r.ptr != ent.data() + ent.size() || b == r.ptr || c > 0x10FFFF ||
          (c >= 0xD800 && c < 0xE000))
        return false;
      putUtf8(out, c);
    } else
      return false;
    p = semi + 1;
  }
  return true;
}

// Whether v is the literal s: its length is known when compiling.
template <size_t N>
bool isName(QByteArrayView v, const char (&s)[N]) {
  return v.size() == qsizetype(N - 1) && memcmp(v.data(), s, N - 1) == 0;
}

bool parseCount(QByteArrayView v, int *out) {
  int n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.isEmpty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 0)
    return false;
  *out = n;
  return true;
}

struct Scanner {
  const char *p;
  const char *end;
  QString *error;
  QByteArray scratch;

  bool fail(const char *msg) {
    if (error->isEmpty())
      *error = QString::fromUtf8(msg);
    return false;
  }
  bool failWith(const QString &msg) {
    if (error->isEmpty())
      *error = msg;
    return false;
  }
  void skipSpace() {
    while (p < end && isSpace(*p))
      ++p;
  }
  bool skipPast(const char *marker) {
    const size_t n = strlen(marker);
    for (const char *q = p; q + n <= end; ++q) {
      q = static_cast<const char *>(memchr(q, marker[0], size_t(end - q)));
      if (!q || q + n > end)
        break;
      if (memcmp(q, marker, n) == 0) {
        p = q + n;
        return true;
      }
    }
    return fail("fim inesperado do pacote");
  }

  enum TagKind { Open, Close };
  // Moves to the next tag, skipping comments, processing instructions and
  // blanks. Text other than blanks is refused unless allowText is set. Leaves
  // p just after the tag's name.
  bool nextTag(TagKind *kind, QByteArrayView *name, bool allowText = false) {
    for (;;) {
      if (allowText) {
        const char *lt = static_cast<const char *>(memchr(p, '<', size_t(end - p)));
        p = lt ? lt : end;
      } else {
        skipSpace();
      }
      if (p >= end)
        return fail("fim inesperado do pacote");
      if (*p != '<')
        return fail("texto inesperado no pacote");
      ++p;
      if (p < end && *p == '!') {
        if (end - p >= 3 && p[1] == '-' && p[2] == '-') {
          p += 3;
          if (!skipPast("-->"))
            return false;
          continue;
        }
        return fail("marcação não suportada no pacote");
      }
      if (p < end && *p == '?') {
        if (!skipPast("?>"))
          return false;
        continue;
      }
      *kind = Open;
      if (p < end && *p == '/') {
        *kind = Close;
        ++p;
      }
      const char *b = p;
      while (p < end && !kEndsName[uchar(*p)])
        ++p;
      if (p == b || p >= end)
        return fail(p >= end ? "fim inesperado do pacote" : "marcação inválida no pacote");
      *name = QByteArrayView(b, p - b);
      if (*kind == Close) {
        skipSpace();
        if (p >= end || *p != '>')
          return fail("marcação inválida no pacote");
        ++p;
      }
      return true;
    }
  }

  // Reads name="value" pairs up to '>' or '/>', calling fn(name, begin, end)
  // with the raw (still escaped) value.
  template <class Fn>
  bool attributes(Fn fn, bool *selfClosing) {
    for (;;) {
      const char *before = p;
      skipSpace();
      if (p >= end)
        return fail("fim inesperado do pacote");
      if (*p == '/') {
        if (p + 1 >= end)
          return fail("fim inesperado do pacote");
        if (p[1] != '>')
          return fail("marcação inválida no pacote");
        p += 2;
        *selfClosing = true;
        return true;
      }
      if (*p == '>') {
        ++p;
        *selfClosing = false;
        return true;
      }
      if (p == before)
        return fail("marcação inválida no pacote"); // attributes are separated by blanks
      const char *nameBegin = p;
      while (p < end && !kEndsName[uchar(*p)])
        ++p;
      const QByteArrayView name(nameBegin, p - nameBegin);
      skipSpace();
      if (p >= end)
        return fail("fim inesperado do pacote");
      if (name.isEmpty() || *p != '=')
        return fail("atributo sem valor no pacote");
      ++p;
      skipSpace();
      if (p >= end)
        return fail("fim inesperado do pacote");
      if (*p != '"' && *p != '\'')
        return fail("valor de atributo sem aspas no pacote");
      const char quote = *p++;
      const char *q = static_cast<const char *>(memchr(p, quote, size_t(end - p)));
      if (!q)
        return fail("fim inesperado do pacote");
      if (memchr(p, '<', size_t(q - p)))
        return fail("'<' em valor de atributo no pacote");
      const char *valueBegin = p;
      p = q + 1;
      if (!fn(name, valueBegin, q))
        return false;
    }
  }

  // Skips the rest of an element whose start tag was just read (children of
  // any name, text), bounded in depth.
  bool skipElement(QByteArrayView name, int depth) {
    QByteArrayView stack[kMaxXmlDepth];
    int top = 0;
    stack[top++] = name;
    while (top > 0) {
      TagKind kind;
      QByteArrayView n;
      if (!nextTag(&kind, &n, true))
        return false;
      if (kind == Close) {
        if (n != stack[top - 1])
          return fail("marcação desencontrada no pacote");
        --top;
        continue;
      }
      bool selfClosing = false;
      if (!attributes([](QByteArrayView, const char *, const char *) { return true; }, &selfClosing))
        return false;
      if (selfClosing)
        continue;
      if (depth + top >= kMaxXmlDepth)
        return fail("aninhamento excessivo no pacote");
      stack[top++] = n;
    }
    return true;
  }

  // After a start tag: its end tag must follow (nothing but blanks between),
  // unless it was self-closing.
  bool closeEmpty(QByteArrayView name, bool selfClosing) {
    if (selfClosing)
      return true;
    TagKind kind;
    QByteArrayView n;
    if (!nextTag(&kind, &n))
      return false;
    if (kind != Close || n != name)
      return fail("marcação desencontrada no pacote");
    return true;
  }

  // Children of an element: fn(name, selfClosing) for each start tag, which
  // must consume the element; returns at the element's end tag.
  template <class Fn>
  bool children(QByteArrayView parent, Fn fn) {
    for (;;) {
      TagKind kind;
      QByteArrayView n;
      if (!nextTag(&kind, &n))
        return false;
      if (kind == Close) {
        if (n != parent)
          return fail("marcação desencontrada no pacote");
        return true;
      }
      if (!fn(n))
        return false;
    }
  }

  QByteArrayView value(const char *b, const char *e, bool *ok) {
    if (!memchr(b, '&', size_t(e - b))) {
      *ok = true;
      return QByteArrayView(b, e - b);
    }
    *ok = unescape(b, e, &scratch);
    return scratch;
  }

  bool readField(QVector<FieldDef> *fields) {
    FieldDef f;
    bool haveType = false;
    bool selfClosing = false;
    const bool ok = attributes(
        [&](QByteArrayView name, const char *b, const char *e) {
          bool good = false;
          const QByteArrayView v = value(b, e, &good);
          if (!good)
            return fail("entidade inválida no pacote");
          if (isName(name, "attrname")) {
            f.name = QString::fromUtf8(v);
          } else if (isName(name, "fieldtype")) {
            haveType = fieldTypeFromName(v, &f.type);
            if (!haveType)
              return failWith(QStringLiteral("tipo de campo desconhecido no pacote: ") + QString::fromUtf8(v));
          } else if (isName(name, "WIDTH")) {
            if (!parseCount(v, &f.size))
              return fail("WIDTH inválido no pacote");
          } else if (isName(name, "DECIMALS")) {
            if (!parseCount(v, &f.scale))
              return fail("DECIMALS inválido no pacote");
          } else if (isName(name, "PRECISION")) {
            if (!parseCount(v, &f.precision))
              return fail("PRECISION inválido no pacote");
          } else if (isName(name, "required")) {
            f.required = isName(v, "true");
          }
          return true;
        },
        &selfClosing);
    if (!ok)
      return false;
    if (!haveType)
      return fail("campo sem tipo no pacote");
    if (fields->capacity() == fields->size())
      fields->reserve(qMax<qsizetype>(16, fields->size() * 2)); // a packet seldom has one field
    fields->append(std::move(f));
    return selfClosing || skipElement("FIELD", 4);
  }

  // A client asking the same query again and again gets the same METADATA
  // element each time, and reading its fields is most of the work of a small
  // answer: the fields of the last element read on this thread are kept by
  // its bytes, and an element of exactly those bytes reads as they did.
  bool readMetadata(QVector<FieldDef> *fields) {
    struct Seen {
      QByteArray bytes; // from just after the start tag's name to past its end tag
      QVector<FieldDef> fields;
    };
    thread_local Seen seen;
    constexpr qsizetype kMostKept = 64 * 1024;
    const qsizetype n = seen.bytes.size();
    if (!fields->isEmpty())
      return readMetadataElement(fields);
    if (n > 0 && end - p >= n && memcmp(p, seen.bytes.constData(), size_t(n)) == 0) {
      *fields = seen.fields;
      p += n;
      return true;
    }
    const char *from = p;
    if (!readMetadataElement(fields))
      return false;
    if (p - from <= kMostKept) {
      seen.bytes = QByteArray(from, p - from);
      seen.fields = *fields;
    }
    return true;
  }

  bool readMetadataElement(QVector<FieldDef> *fields) {
    bool selfClosing = false;
    if (!attributes([](QByteArrayView, const char *, const char *) { return true; }, &selfClosing))
      return false;
    if (selfClosing)
      return true;
    return children("METADATA", [&](QByteArrayView n) {
      bool sc = false;
      if (n != "FIELDS") {
        if (!attributes([](QByteArrayView, const char *, const char *) { return true; }, &sc))
          return false;
        return sc || skipElement(n, 3);
      }
      if (!attributes([](QByteArrayView, const char *, const char *) { return true; }, &sc))
        return false;
      if (sc)
        return true;
      return children("FIELDS", [&](QByteArrayView f) {
        if (f != "FIELD")
          return fail("elemento inesperado entre os campos do pacote");
        return readField(fields);
      });
    });
  }

  // One ROW's values: put(index, begin, end) reads each one, unescaped;
  // state gets its RowState (0 when none).
  template <class Put>
  bool readRowWith(int nf, Put put, std::vector<qint64> &seen, qint64 rowNo, int *state) {
    bool selfClosing = false;
    const bool ok = attributes(
        [&](QByteArrayView name, const char *b, const char *e) {
          if (name.size() >= 2 && name[0] == 'c' && name[1] >= '0' && name[1] <= '9') {
            int idx = -1;
            const auto r = std::from_chars(name.data() + 1, name.data() + name.size(), idx);
            if (r.ec != std::errc() || r.ptr != name.data() + name.size() || idx >= nf)
              return fail("coluna inexistente no pacote");
            if (seen[size_t(idx)] == rowNo)
              return fail("coluna repetida numa linha do pacote");
            seen[size_t(idx)] = rowNo;
            bool good = false;
            const QByteArrayView v = value(b, e, &good);
            if (!good)
              return fail("entidade inválida no pacote");
            return put(idx, v.data(), v.data() + v.size());
          }
          if (name == "RowState") {
            int s = 0;
            if (!parseCount(QByteArrayView(b, e - b), &s))
              return fail("RowState inválido no delta");
            *state = s;
          }
          return true;
        },
        &selfClosing);
    return ok && (selfClosing || skipElement("ROW", 3));
  }

  // One ROW's values into row[0, nf). A text holding a character XML forbids
  // does not refuse the packet: the first field with one goes to *notXml (left
  // as it is when there is none) and the row's other values are read on.
  bool readRow(const QVector<FieldDef> &fields, QVariant *row, std::vector<qint64> &seen, qint64 rowNo, int *state,
               int *notXml) {
    return readRowWith(
        int(fields.size()),
        [&](int i, const char *b, const char *e) {
          if (isTextType(fields[i].type) && checkXmlText(b, e) == XmlText::NotXml) {
            if (*notXml < 0)
              *notXml = i;
            return true;
          }
          return parseWireValue(fields[i].type, b, e, &row[i], error);
        },
        seen, rowNo, state);
  }

  // One ROW's values as cells into row[0, nf) (nulls on entry), their texts
  // into arena.
  bool readCells(const std::vector<FieldType> &types, RowSet::Cell *row, PlainBuffer<char> &arena,
                 std::vector<qint64> &seen, qint64 rowNo) {
    int state = 0;
    return readRowWith(
        int(types.size()),
        [&](int i, const char *b, const char *e) {
          return parseWireCell(types[size_t(i)], b, e, &row[i], arena, error);
        },
        seen, rowNo, &state);
  }

  // The bytes left hold at most this many more rows ("<ROW/>" is the least).
  qsizetype rowsAhead() const {
    qsizetype n = 0;
    for (const char *q = p; q < end; ++q) {
      q = static_cast<const char *>(memchr(q, '<', size_t(end - q)));
      if (!q)
        break;
      ++n;
    }
    return n;
  }

  template <class RowFn>
  bool readPacket(QVector<FieldDef> *fields, qint64 budget, RowFn onRowData) {
    // Up to the DATAPACKET start tag (a declaration or comment may come first).
    TagKind kind;
    QByteArrayView n;
    if (!nextTag(&kind, &n))
      return false;
    if (kind != Open || n != "DATAPACKET")
      return fail("DATAPACKET ausente");
    bool selfClosing = false;
    if (!attributes([](QByteArrayView, const char *, const char *) { return true; }, &selfClosing))
      return false;
    if (selfClosing)
      return fail("DATAPACKET sem METADATA");
    bool haveMeta = false;
    bool haveRows = false;
    if (!children("DATAPACKET", [&](QByteArrayView c) {
          if (c == "METADATA") {
            if (haveMeta || haveRows)
              return fail("METADATA fora de lugar no pacote");
            haveMeta = true;
            return readMetadata(fields);
          }
          if (c == "ROWDATA") {
            if (!haveMeta || haveRows)
              return fail("ROWDATA fora de lugar no pacote");
            haveRows = true;
            bool sc = false;
            if (!attributes([](QByteArrayView, const char *, const char *) { return true; }, &sc))
              return false;
            if (sc)
              return true;
            return onRowData(budget);
          }
          bool sc = false;
          if (!attributes([](QByteArrayView, const char *, const char *) { return true; }, &sc))
            return false;
          return sc || skipElement(c, 2);
        }))
      return false;
    if (!haveMeta)
      return fail("DATAPACKET sem METADATA");
    return true;
  }
};

// Reads a run of exactly `count` whole rows (and blanks) as cells into
// dest[0, count * fields) (nulls on entry), their texts appended to arena;
// false with the error text. Gives up, unread, once *stop is set.
bool readRunOfRows(const char *b, const char *e, const std::vector<FieldType> &types, RowSet::Cell *dest,
                   qint64 count, PlainBuffer<char> &arena, QString *error, const std::atomic<bool> *stop = nullptr) {
  Scanner t{b, e, error, {}};
  std::vector<qint64> seen(types.size(), -1);
  const qsizetype nf = qsizetype(types.size());
  qint64 j = 0;
  for (;;) {
    t.skipSpace();
    if (t.p >= t.end)
      break;
    if (stop && (j & 1023) == 0 && stop->load(std::memory_order_relaxed))
      return t.fail("leitura interrompida");
    Scanner::TagKind kind;
    QByteArrayView n;
    if (!t.nextTag(&kind, &n))
      return false;
    if (kind != Scanner::Open || n != "ROW")
      return t.fail("elemento inesperado entre as linhas do pacote");
    if (j >= count)
      return t.fail("marcação inválida no pacote");
    if (!t.readCells(types, dest + j * nf, arena, seen, j + 1))
      return false;
    ++j;
  }
  return j == count || t.fail("marcação inválida no pacote");
}

// Moves the places of the texts and blobs among n cells by `shift` bytes: a
// run read into an arena of its own, appended to another.
void rebaseCells(RowSet::Cell *c, size_t n, quint64 shift) {
  if (shift == 0)
    return;
  for (size_t i = 0; i < n; ++i)
    if (c[i].kind == RowSet::Text || c[i].kind == RowSet::Bytes)
      c[i].off += shift;
}

// The rows of a run of the plain form (each '<' opens a row), or -1 when it
// holds anything else (an end tag, a comment, an instruction).
qint64 countPlainRows(const char *b, const char *e) {
  qint64 n = 0;
  for (const char *q = b; q < e; ++q) {
    q = static_cast<const char *>(memchr(q, '<', size_t(e - q)));
    if (!q)
      break;
    if (q + 1 < e && (q[1] == '/' || q[1] == '!' || q[1] == '?'))
      return -1;
    ++n;
  }
  return n;
}

std::atomic<qsizetype> gPrereadRunBytes{0};

// See packetCellBudget and answerCellBudget.
constexpr qint64 kCellFloor = qint64(1) << 22;
constexpr qint64 kBytesPerKeptCell = 1;

// A large ROWDATA of the plain form (rows and blanks; no comments,
// instructions or end tags) is read by several threads, each a run of whole
// rows straight into its place among the cells, its texts into an arena of
// its own that is appended afterwards; any other form is left to the
// reader's one pass. Returns -1 when not split, else whether the rows were
// read (on a refusal the error is the first one in the text).
std::atomic<int> gSplitThreads{0};
std::atomic<qsizetype> gSplitMinBytes{0};

int readRowsInParallel(Scanner &s, PackedRows &rows, qint64 *rowCount, qint64 maxRows) {
  const qsizetype minBytes = gSplitMinBytes > 0 ? gSplitMinBytes.load() : qsizetype(2) << 20;
  if (s.end - s.p < minBytes)
    return -1; // before asking for the cores: that reads the system's tables
  const int threads = gSplitThreads > 0 ? gSplitThreads.load() : qBound(1, QThread::idealThreadCount(), 4);
  if (threads < 2)
    return -1;
  const qsizetype at = QByteArrayView(s.p, s.end - s.p).indexOf(QByteArrayView("</ROWDATA"));
  if (at < 0)
    return -1;
  const char *close = s.p + at;
  // Each '<' opens a row; the runs start at the first '<' past equal shares.
  std::vector<const char *> starts{s.p};
  std::vector<qint64> firstRow{0};
  qint64 count = 0;
  const qsizetype share = (close - s.p) / threads;
  for (const char *q = s.p; q < close; ++q) {
    q = static_cast<const char *>(memchr(q, '<', size_t(close - q)));
    if (!q)
      break;
    if (q + 1 < close && (q[1] == '/' || q[1] == '!' || q[1] == '?'))
      return -1;
    if (int(starts.size()) < threads && q - s.p >= share * qsizetype(starts.size())) {
      starts.push_back(q);
      firstRow.push_back(count);
    }
    ++count;
  }
  if (*rowCount + count > maxRows)
    return s.fail("pacote excede o limite de tamanho") ? 1 : 0;
  starts.push_back(close);
  firstRow.push_back(count);
  const size_t nf = rows.types.size();
  const size_t base = rows.cells.size();
  rows.cells.resizeZeroed(base + size_t(count) * nf);
  const int runs = int(starts.size()) - 1;
  std::vector<QString> errors(static_cast<size_t>(runs));
  std::vector<PlainBuffer<char>> arenas(static_cast<size_t>(runs));
  auto readRun = [&](int k) {
    const size_t i = size_t(k);
    // The first run's texts go straight into the packet's own arena.
    readRunOfRows(starts[i], starts[i + 1], rows.types, rows.cells.data() + base + size_t(firstRow[i]) * nf,
                  firstRow[i + 1] - firstRow[i], k == 0 ? rows.bytes : arenas[i], &errors[i]);
  };
  sideBySide(runs, readRun);
  for (const QString &e : errors)
    if (!e.isEmpty())
      return s.failWith(e) ? 1 : 0;
  for (size_t k = 1; k < size_t(runs); ++k) {
    const quint64 shift = rows.bytes.size();
    rows.bytes.append(arenas[k].data(), arenas[k].size());
    arenas[k] = PlainBuffer<char>();
    rebaseCells(rows.cells.data() + base + size_t(firstRow[k]) * nf, size_t(firstRow[k + 1] - firstRow[k]) * nf,
                shift);
  }
  *rowCount += count;
  s.p = close;
  return 1;
}

} // namespace

void setPacketReaderSplit(int threads, qsizetype minBytes) {
  gSplitThreads = threads;
  gSplitMinBytes = minBytes;
}

// A run of rows read on a thread of its own into cells and an arena of its
// own; stitched onto the rows before it once it and they are read.
struct RowPrereader::Run {
  qsizetype begin = 0, end = 0; // in the message
  QString error;
  bool plain = true; // else its rows are left to the packet reader
  qint64 rows = 0;
  PlainBuffer<RowSet::Cell> cells;
  PlainBuffer<char> arena;
  std::atomic<bool> done{false};
  std::atomic<Run *> next{nullptr}; // the run after it in the message
  std::thread reader;
};

RowPrereader::RowPrereader() = default;

RowPrereader::~RowPrereader() {
  cancel_ = true;
  finish();
  for (auto &r : runs_) {
    r->cells.release();
    r->arena.release();
  }
  releaseBuffers();
#ifdef __GLIBC__
  // The runs' buffers came and went on several threads: malloc keeps what
  // they freed in its heaps, resident, unless told to give it back. A large
  // answer read is what the client then keeps.
  if (next_ >= kTrimAfterBytes)
    malloc_trim(0);
#endif
}

void RowPrereader::releaseBuffers() {
  std::lock_guard g(stitchLock_);
  for (auto &b : freeCells_)
    b.release();
  for (auto &b : freeArenas_)
    b.release();
  freeCells_.clear();
  freeArenas_.clear();
}

void RowPrereader::finish() {
  for (auto &r : runs_)
    if (r->reader.joinable())
      r->reader.join();
}

qsizetype RowPrereader::rowsRead() const {
  std::lock_guard g(stitchLock_);
  return qsizetype(rowCount_);
}

void setPrereadRunBytes(qsizetype bytes) { gPrereadRunBytes = bytes; }

void RowPrereader::read(Run *r) {
  try {
    readRun(r);
  } catch (const std::exception &) {
    // No memory for it on this thread: the run is left to the packet reader,
    // whose own failure, if any, is the call's.
    r->cells.release();
    r->arena.release();
    r->plain = false;
  }
  if (!r->plain || !r->error.isEmpty())
    refused_ = true;
  r->done.store(true, std::memory_order_release);
  reading_.fetch_sub(1);
  try {
    stitch();
  } catch (const std::exception &) {
    refused_ = true; // what is stitched so far stays sound; the rest is the reader's
  }
}

void RowPrereader::readRun(Run *r) {
  const char *b = message_ + r->begin, *e = message_ + r->end;
  const qint64 count = countPlainRows(b, e);
  const size_t nf = types_.size();
  // Only the plain form, and no more cells than its bytes justify
  // (answerCellBudget without its floor); the packet reader reads the rest.
  if (count < 0 || count * qint64(nf) > (e - b) / kBytesPerKeptCell) {
    r->plain = false;
  } else {
    r->rows = count;
    {
      std::lock_guard g(stitchLock_);
      if (!freeCells_.empty()) {
        r->cells = std::move(freeCells_.back());
        freeCells_.pop_back();
      }
      if (!freeArenas_.empty()) {
        r->arena = std::move(freeArenas_.back());
        freeArenas_.pop_back();
      }
    }
    r->cells.clear();
    r->arena.clear();
    r->cells.resizeZeroed(size_t(count) * nf);
    if (!readRunOfRows(b, e, types_, r->cells.data(), count, r->arena, &r->error, &cancel_) && cancel_)
      r->plain = false;
  }
}

void RowPrereader::stitch() {
  std::lock_guard g(stitchLock_);
  for (;;) {
    Run *r = lastStitched_ ? lastStitched_->next.load(std::memory_order_acquire) : first_;
    if (!r || !r->done.load(std::memory_order_acquire) || !r->plain || !r->error.isEmpty())
      return;
    if (!lastStitched_) { // the first run's buffers become the rows'
      rows_.cells = std::move(r->cells);
      rows_.bytes = std::move(r->arena);
    } else {
      const size_t at = rows_.cells.size();
      const quint64 shift = rows_.bytes.size();
      rows_.cells.append(r->cells.data(), r->cells.size());
      rows_.bytes.append(r->arena.data(), r->arena.size());
      rebaseCells(rows_.cells.data() + at, r->cells.size(), shift);
      freeCells_.push_back(std::move(r->cells));
      freeArenas_.push_back(std::move(r->arena));
      r->cells = PlainBuffer<RowSet::Cell>();
      r->arena = PlainBuffer<char>();
    }
    rowCount_ += r->rows;
    lastStitched_ = r;
  }
}

void RowPrereader::advance(const char *message, qsizetype size) {
  const qsizetype runBytes = gPrereadRunBytes > 0 ? gPrereadRunBytes.load() : qsizetype(2) << 20;
  constexpr int kReading = 4; // runs read at once at most
  const QByteArrayView m(message, size);
  message_ = message;
  if (stage_ == Looking) {
    const qsizetype rd = m.indexOf(QByteArrayView("<ROWDATA>"), qMax<qsizetype>(0, searched_ - 9));
    searched_ = m.size();
    if (rd < 0) {
      if (m.size() > runBytes && m.size() > (qsizetype(1) << 20))
        stage_ = Stopped; // a head this long is not what this is for
      return;
    }
    // The fields: the head, closed by hand, read by the packet reader.
    const qsizetype dp = m.indexOf(QByteArrayView("<DATAPACKET"));
    QByteArray head = dp >= 0 && dp < rd ? m.sliced(dp, rd + 9 - dp).toByteArray() : QByteArray();
    head.append("</ROWDATA></DATAPACKET>");
    DataPacket pk;
    QString err;
    if (dp < 0 || dp > rd || !parsePacketXml(head.constBegin(), head.constEnd(), &pk, &err) || pk.fields.isEmpty()) {
      stage_ = Stopped;
      return;
    }
    fields_ = pk.fields;
    types_.clear();
    for (const FieldDef &f : fields_)
      types_.push_back(f.type);
    rows_.types = types_;
    next_ = rd + 9;
    stage_ = Reading;
  }
  if (stage_ != Reading || m.size() - next_ < runBytes)
    return;
  if (refused_) { // a run not of the plain form, or refused: the rest is the packet reader's
    stage_ = Stopped;
    return;
  }
  // Runs of at most twice the run's size (unless one row is longer): while
  // all the threads are busy the bytes wait, and are then cut into several
  // runs, never one long run that the runs after it would wait for.
  while (reading_.load() < kReading && m.size() - next_ >= runBytes) {
    const char *from = message + next_ + 1;
    const void *lt = memrchr(from, '<', size_t(qMin(m.size() - next_, 2 * runBytes) - 1));
    if (!lt)
      lt = memrchr(from, '<', size_t(m.size() - next_ - 1));
    if (!lt)
      return;
    startRun(static_cast<const char *>(lt) - message);
  }
}

// All that happens on the thread receiving the answer: the run's end is
// found and its thread started. Counting, reading and stitching are the run's
// own thread's work, on the bytes where they lie.
void RowPrereader::startRun(qsizetype cut) {
  auto run = std::make_unique<Run>();
  Run *r = run.get();
  r->begin = next_;
  r->end = cut;
  next_ = cut;
  if (runs_.empty()) {
    std::lock_guard g(stitchLock_);
    first_ = r;
  } else {
    runs_.back()->next.store(r, std::memory_order_release);
  }
  runs_.push_back(std::move(run));
  reading_.fetch_add(1);
  try {
    r->reader = std::thread([this, r] { read(r); });
  } catch (const std::exception &) { // no thread for it: the packet reader reads it
    r->plain = false;
    refused_ = true;
    r->done.store(true, std::memory_order_release);
    reading_.fetch_sub(1);
  }
}

// Takes over the pre-read rows when they begin exactly where the reader
// stands in the same message, with the same fields. Returns -1 when they were
// not taken, else whether they were read (the first error in the text wins,
// as in one pass); the reader then stands past them.
struct PrereadTaker {
  static int take(RowPrereader *pre, const char *message, Scanner &s, const QVector<FieldDef> &fields,
                  PackedRows &rows, qint64 *rowCount, qint64 maxRows) {
    if (!pre || !message || pre->runs_.empty() || pre->fields_ != fields || *rowCount != 0 || !rows.cells.empty())
      return -1;
    pre->finish();
    const auto &runs = pre->runs_;
    if (message + runs.front()->begin != s.p)
      return -1;
    std::lock_guard g(pre->stitchLock_);
    // The runs stitched are read and sound; the one after them, if read and
    // refused, holds the first error in the text.
    size_t taken = 0;
    if (pre->lastStitched_)
      while (runs[taken].get() != pre->lastStitched_)
        ++taken;
    if (pre->lastStitched_)
      ++taken;
    if (taken < runs.size() && runs[taken]->plain && !runs[taken]->error.isEmpty()) {
      if (message + runs[taken]->end > s.end)
        return -1;
      return s.failWith(runs[taken]->error) ? 1 : 0;
    }
    if (taken == 0 || message + runs[taken - 1]->end > s.end)
      return -1;
    if (pre->rowCount_ > maxRows)
      return s.fail("pacote excede o limite de tamanho") ? 1 : 0;
    rows.cells = std::move(pre->rows_.cells);
    rows.bytes = std::move(pre->rows_.bytes);
    *rowCount = pre->rowCount_;
    pre->rows_.cells = PlainBuffer<RowSet::Cell>();
    pre->rows_.bytes = PlainBuffer<char>();
    pre->rowCount_ = 0;
    s.p = message + runs[taken - 1]->end;
    return 1;
  }
};

qint64 packetCellBudget(qint64 inputBytes) { return qMax(kCellFloor, 2 * inputBytes); }

qint64 answerCellBudget(qint64 inputBytes) { return qMax(kCellFloor, inputBytes / kBytesPerKeptCell); }

qint64 escapedGrowth(const char *p, size_t n) {
  qint64 grown = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, looked at one by one only where one of them
  // is escaped: most texts have none.
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), quot = _mm_set1_epi8('"'),
                nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot))),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, tab)));
    if (_mm_movemask_epi8(hit) == 0)
      continue;
    for (size_t k = i; k < i + 16; ++k)
      grown += kEscapeGrowth[uchar(p[k])];
  }
#endif
  for (; i < n; ++i)
    grown += kEscapeGrowth[uchar(p[i])];
  return grown;
}

void appendPacketXml(QByteArray &out, const DataPacket &p) {
  Writer w(out);
  w.lit("<DATAPACKET Version=\"2.0\">");
  writeFields(w, p.fields);
  w.lit("<ROWDATA>");
  const ColumnNames names(int(p.fields.size()));
  for (const auto &row : p.rows)
    writeRow(w, p.fields, names, row.begin(), row.size(), nullptr);
  w.lit("</ROWDATA></DATAPACKET>");
}

void appendRowSetHead(QByteArray &out, const RowSet &rs) {
  Writer w(out);
  w.lit("<DATAPACKET Version=\"2.0\">");
  writeFields(w, rs.fields);
  w.lit("<ROWDATA>");
}

namespace {
void writeRows(Writer &w, const RowSet &rs, qsizetype first, qsizetype last) {
  const int nf = rs.width();
  const ColumnNames names(nf);
  std::vector<FieldType> types;
  for (const FieldDef &f : rs.fields)
    types.push_back(f.type);
  for (qsizetype r = first; r < last; ++r) {
    w.lit("<ROW");
    const RowSet::Cell *row = rs.row(r);
    for (int i = 0; i < nf; ++i) {
      if (row[i].kind == RowSet::Null)
        continue;
      names.put(w, i);
      writeCell(w, rs, types[size_t(i)], row[i]);
      w.put('"');
    }
    w.lit("/>");
  }
}
} // namespace

void appendRowSetRows(QByteArray &out, const RowSet &rs, qsizetype first, qsizetype last) {
  Writer w(out);
  writeRows(w, rs, first, last);
}

qsizetype writeRowSetRows(char *out, qsizetype room, const RowSet &rs, qsizetype first, qsizetype last) {
  Writer w(out, room);
  writeRows(w, rs, first, last);
  return w.used();
}

void appendRowSetTail(QByteArray &out) { out.append("</ROWDATA></DATAPACKET>"); }

void appendRowSetXml(QByteArray &out, const RowSet &rs) {
  appendRowSetHead(out, rs);
  appendRowSetRows(out, rs, 0, rs.rowCount());
  appendRowSetTail(out);
}

void appendDeltaXml(QByteArray &out, const Delta &d) {
  Writer w(out);
  w.lit("<DATAPACKET Version=\"2.0\">");
  writeFields(w, d.fields);
  w.lit("<ROWDATA>");
  const ColumnNames names(int(d.fields.size()));
  for (const DeltaRow &r : d.rows) {
    switch (r.kind) {
    case DeltaRow::Insert:
      writeRow(w, d.fields, names, r.newValues.constData(), int(r.newValues.size()), "4");
      break;
    case DeltaRow::Delete:
      writeRow(w, d.fields, names, r.oldValues.constData(), int(r.oldValues.size()), "2");
      break;
    case DeltaRow::Modify:
      writeRow(w, d.fields, names, r.oldValues.constData(), int(r.oldValues.size()), "1");
      writeRow(w, d.fields, names, r.newValues.constData(), int(r.newValues.size()), "8");
      break;
    }
  }
  w.lit("</ROWDATA></DATAPACKET>");
}

bool parsePacketXml(const char *begin, const char *end, DataPacket *out, QString *error, const char **stop,
                    RowPrereader *pre, const char *message) {
  error->clear();
  Scanner s{begin, end, error, {}};
  DataPacket pk;
  PackedRows rows;
  qint64 rowCount = 0;
  std::vector<qint64> seen;
  const bool ok = s.readPacket(&pk.fields, answerCellBudget(end - begin), [&](qint64 budget) {
    const int nf = int(pk.fields.size());
    rows.types.clear();
    for (const FieldDef &f : pk.fields)
      rows.types.push_back(f.type);
    seen.assign(size_t(nf), -1);
    const qint64 maxRows = nf ? budget / nf : budget;
    if (PrereadTaker::take(pre, message, s, pk.fields, rows, &rowCount, maxRows) == 0)
      return false;
    const int split = readRowsInParallel(s, rows, &rowCount, maxRows);
    if (split == 0)
      return false;
    if (split < 0)
      rows.cells.reserve(size_t(qMin<qint64>(rowCount + s.rowsAhead(), maxRows)) * size_t(nf));
    return s.children("ROWDATA", [&](QByteArrayView n) {
      if (n != "ROW")
        return s.fail("elemento inesperado entre as linhas do pacote");
      if (rowCount >= maxRows)
        return s.fail("pacote excede o limite de tamanho");
      RowSet::Cell *row = rows.cells.extend(size_t(nf));
      std::memset(static_cast<void *>(row), 0, size_t(nf) * sizeof(RowSet::Cell));
      ++rowCount;
      return s.readCells(rows.types, row, rows.bytes, seen, rowCount);
    });
  });
  if (!ok) {
    *out = DataPacket();
    return false;
  }
  // No ROWDATA at all leaves no types: the fields give them.
  rows.types.clear();
  for (const FieldDef &f : pk.fields)
    rows.types.push_back(f.type);
  pk.rows.setPacked(std::move(rows), rowCount);
  *out = std::move(pk);
  if (stop)
    *stop = s.p;
  return true;
}

bool parseDeltaXml(const char *begin, const char *end, PackedDelta *out, QString *error, const char **stop) {
  error->clear();
  Scanner s{begin, end, error, {}};
  PackedDelta d;
  std::vector<qint64> seen;
  // Nulls are not kept (see PackedDelta), so the memory follows the bytes;
  // the cells the rows declare are still bounded by them, as each row is
  // applied field by field: a few bytes must not cost hours.
  const bool ok = s.readPacket(&d.fields, packetCellBudget(end - begin), [&](qint64 budget) {
    const int nf = int(d.fields.size());
    seen.assign(size_t(nf), -1);
    qint64 rowNo = 0, cells = 0;
    // One row read at a time into these, then packed.
    QVector<QVariant> row(nf), original(nf);
    auto clear = [](QVector<QVariant> &values) {
      for (QVariant &v : values)
        if (v.isValid())
          v = QVariant();
    };
    bool pending = false;
    // A row whose text holds a character XML forbids is kept as refused, to
    // be that row's error when the delta is applied (see PackedDelta).
    int originalNotXml = -1;
    const bool rowsOk = s.children("ROWDATA", [&](QByteArrayView n) {
      if (n != "ROW")
        return s.fail("elemento inesperado entre as linhas do delta");
      cells += qMax(nf, 1);
      if (cells > budget)
        return s.fail("delta excede o limite de tamanho");
      int state = 0, notXml = -1;
      clear(row);
      if (!s.readRow(d.fields, row.data(), seen, rowNo++, &state, &notXml))
        return false;
      if (pending != (state == 8))
        return s.fail("RowState inválido no delta");
      bool packed = true;
      switch (state) {
      case 4:
        packed = notXml >= 0 ? d.appendRefused(DeltaRow::Insert, notXml)
                             : d.append(DeltaRow::Insert, nullptr, row.constData());
        break;
      case 2:
        packed = notXml >= 0 ? d.appendRefused(DeltaRow::Delete, notXml)
                             : d.append(DeltaRow::Delete, row.constData(), nullptr);
        break;
      case 1:
        std::swap(original, row);
        originalNotXml = notXml;
        pending = true;
        return true;
      case 8:
        if (originalNotXml >= 0)
          notXml = originalNotXml;
        packed = notXml >= 0 ? d.appendRefused(DeltaRow::Modify, notXml)
                             : d.append(DeltaRow::Modify, original.constData(), row.constData());
        clear(original);
        pending = false;
        break;
      default:
        return s.fail("RowState inválido no delta");
      }
      return packed || s.fail("valor inválido no delta");
    });
    if (rowsOk && pending)
      return s.fail("RowState inválido no delta");
    return rowsOk;
  });
  if (!ok) {
    *out = PackedDelta();
    return false;
  }
  d.squeeze();
  *out = std::move(d);
  if (stop)
    *stop = s.p;
  return true;
}
