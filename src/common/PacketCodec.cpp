#include "common/PacketCodec.h"

#include <charconv>
#include <cstring>

namespace {
void appendEscaped(QByteArray &out, QStringView s) {
  // UTF-16 to UTF-8 with XML attribute escaping in one pass.
  const qsizetype n = s.size();
  const char16_t *p = s.utf16();
  for (qsizetype i = 0; i < n; ++i) {
    // Runs of plain ASCII are copied in one go.
    qsizetype j = i;
    while (j < n && p[j] < 0x80 && p[j] >= 0x20 && p[j] != '&' && p[j] != '<' && p[j] != '>' && p[j] != '"')
      ++j;
    if (j > i) {
      const qsizetype old = out.size();
      out.resize(old + (j - i));
      char *dst = out.data() + old;
      for (qsizetype k = i; k < j; ++k)
        *dst++ = char(p[k]);
      i = j - 1;
      continue;
    }
    char32_t c = p[i];
    if (c < 0x80) {
      switch (c) {
      case '&':
        out.append("&amp;", 5);
        break;
      case '<':
        out.append("&lt;", 4);
        break;
      case '>':
        out.append("&gt;", 4);
        break;
      case '"':
        out.append("&quot;", 6);
        break;
      case '\n':
        out.append("&#10;", 5);
        break;
      case '\r':
        out.append("&#13;", 5);
        break;
      case '\t':
        out.append("&#9;", 4);
        break;
      default:
        if (c < 0x20)
          break; // not representable in XML 1.0; dropped
        out.append(char(c));
      }
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x800) {
      out.append(char(0xC0 | (c >> 6)));
      out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.append(char(0xE0 | (c >> 12)));
      out.append(char(0x80 | ((c >> 6) & 0x3F)));
      out.append(char(0x80 | (c & 0x3F)));
    } else {
      out.append(char(0xF0 | (c >> 18)));
      out.append(char(0x80 | ((c >> 12) & 0x3F)));
      out.append(char(0x80 | ((c >> 6) & 0x3F)));
      out.append(char(0x80 | (c & 0x3F)));
    }
  }
}

void appendTwo(QByteArray &out, int v) {
  out.append(char('0' + v / 10));
  out.append(char('0' + v % 10));
}

void appendValue(QByteArray &out, FieldType t, const QVariant &v) {
  char buf[64];
  switch (t) {
  case FieldType::Integer:
  case FieldType::LargeInt: {
    auto r = std::to_chars(buf, buf + sizeof buf, v.toLongLong());
    out.append(buf, r.ptr - buf);
    return;
  }
  case FieldType::Float:
  case FieldType::Decimal: {
    auto r = std::to_chars(buf, buf + sizeof buf, v.toDouble());
    out.append(buf, r.ptr - buf);
    return;
  }
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    const QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : normalizeValue(t, v).toDateTime();
    const QDate d = dt.date();
    const QTime tm = dt.time();
    auto r = std::to_chars(buf, buf + sizeof buf, d.year());
    out.append(buf, r.ptr - buf);
    out.append('-');
    appendTwo(out, d.month());
    out.append('-');
    appendTwo(out, d.day());
    out.append('T');
    appendTwo(out, tm.hour());
    out.append(':');
    appendTwo(out, tm.minute());
    out.append(':');
    appendTwo(out, tm.second());
    out.append('.');
    const int ms = tm.msec();
    out.append(char('0' + ms / 100));
    appendTwo(out, ms % 100);
    return;
  }
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    if (v.typeId() == QMetaType::QString) {
      appendEscaped(out, *static_cast<const QString *>(v.constData()));
      return;
    }
    break;
  default:
    break;
  }
  appendEscaped(out, valueToWire(t, v));
}

// --- reading ---------------------------------------------------------------

struct Reader {
  const char *p;
  const char *end;
  QString *error;

  bool fail(const char *msg) {
    *error = QString::fromLatin1(msg);
    return false;
  }
  void skipSpace() {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
      ++p;
  }
  bool startsWith(const char *s) const {
    const size_t n = strlen(s);
    return size_t(end - p) >= n && memcmp(p, s, n) == 0;
  }
  // Reads name="value" pairs up to '>' or '/>'. Calls fn(name, rawValue).
  template <class Fn>
  bool attributes(Fn fn, bool *selfClosing) {
    for (;;) {
      skipSpace();
      if (p >= end)
        return fail("fim inesperado do pacote");
      if (*p == '/') {
        if (p + 1 >= end || p[1] != '>')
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
      const char *nameBegin = p;
      while (p < end && *p != '=' && *p != ' ' && *p != '>' && *p != '/')
        ++p;
      const QByteArrayView name(nameBegin, p - nameBegin);
      skipSpace();
      if (p >= end || *p != '=')
        return fail("atributo sem valor no pacote");
      ++p;
      skipSpace();
      if (p >= end || (*p != '"' && *p != '\''))
        return fail("valor de atributo sem aspas no pacote");
      const char quote = *p++;
      const char *valBegin = p;
      const char *q = static_cast<const char *>(memchr(p, quote, end - p));
      if (!q)
        return fail("valor de atributo não terminado no pacote");
      p = q + 1;
      if (!fn(name, QByteArrayView(valBegin, q - valBegin)))
        return false;
    }
  }
  // Skips to after the next '>' (declarations, comments, closing tags).
  void skipTag() {
    const char *q = static_cast<const char *>(memchr(p, '>', end - p));
    p = q ? q + 1 : end;
  }
};

bool unescape(QByteArrayView raw, QByteArray *out) {
  out->clear();
  out->reserve(raw.size());
  const char *p = raw.data();
  const char *e = p + raw.size();
  while (p < e) {
    const char *amp = static_cast<const char *>(memchr(p, '&', e - p));
    if (!amp) {
      out->append(p, e - p);
      break;
    }
    out->append(p, amp - p);
    const char *semi = static_cast<const char *>(memchr(amp, ';', e - amp));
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
      char32_t c = 0;
      const bool hex = ent[1] == 'x' || ent[1] == 'X';
      const char *b = ent.data() + (hex ? 2 : 1);
      auto r = std::from_chars(b, ent.data() + ent.size(), reinterpret_cast<uint32_t &>(c), hex ? 16 : 10);
      if (r.ec != std::errc())
        return false;
      out->append(QString::fromUcs4(&c, 1).toUtf8());
    } else
      return false;
    p = semi + 1;
  }
  return true;
}

int num(const char *p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i)
    v = v * 10 + (p[i] - '0');
  return v;
}

QVariant parseValue(FieldType t, QByteArrayView raw, QByteArray &scratch) {
  const bool plain = !memchr(raw.data(), '&', raw.size());
  if (!plain) {
    if (!unescape(raw, &scratch))
      return QVariant();
    raw = scratch;
  }
  const char *b = raw.data();
  const char *e = b + raw.size();
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    return QString::fromUtf8(b, raw.size());
  case FieldType::Integer:
  case FieldType::LargeInt: {
    qlonglong v = 0;
    std::from_chars(b, e, v);
    return v;
  }
  case FieldType::Float:
  case FieldType::Decimal: {
    double v = 0;
    std::from_chars(b, e, v);
    return v;
  }
  case FieldType::DateTime:
  case FieldType::Timestamp:
    if (raw.size() >= 19 && b[4] == '-' && b[10] == 'T')
      return makeDateTime(QDate(num(b, 4), num(b + 5, 2), num(b + 8, 2)),
                          QTime(num(b + 11, 2), num(b + 14, 2), num(b + 17, 2), raw.size() >= 23 ? num(b + 20, 3) : 0));
    return QVariant();
  default:
    return valueFromWire(t, QString::fromUtf8(b, raw.size()));
  }
}
} // namespace

void appendPacketXml(QByteArray &out, const DataPacket &p) {
  out.append("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
  for (const FieldDef &f : p.fields) {
    out.append("<FIELD attrname=\"");
    appendEscaped(out, f.name);
    out.append("\" fieldtype=\"");
    out.append(fieldTypeName(f.type).toLatin1());
    out.append('"');
    if (f.size > 0)
      out.append(" WIDTH=\"" + QByteArray::number(f.size) + '"');
    if (f.type == FieldType::Decimal)
      out.append(" DECIMALS=\"" + QByteArray::number(f.scale) + "\" PRECISION=\"" + QByteArray::number(f.precision) +
                 '"');
    if (f.required)
      out.append(" required=\"true\"");
    out.append("/>");
  }
  out.append("</FIELDS></METADATA><ROWDATA>");
  // Attribute names c0..cN, made once.
  QVector<QByteArray> names;
  for (int i = 0; i < p.fields.size(); ++i)
    names.append(" c" + QByteArray::number(i) + "=\"");
  for (const auto &row : p.rows) {
    out.append("<ROW");
    const int n = int(qMin(row.size(), p.fields.size()));
    for (int i = 0; i < n; ++i) {
      const QVariant &v = row[i];
      if (v.isNull() || !v.isValid())
        continue;
      out.append(names[i]);
      appendValue(out, p.fields[i].type, v);
      out.append('"');
    }
    out.append("/>");
  }
  out.append("</ROWDATA></DATAPACKET>");
}

bool parsePacketXml(const char *begin, const char *end, DataPacket *pk, QString *error) {
  Reader r{begin, end, error};
  QByteArray scratch;
  bool inRowData = false;
  while (r.p < end) {
    const char *lt = static_cast<const char *>(memchr(r.p, '<', end - r.p));
    if (!lt)
      break;
    r.p = lt + 1;
    if (r.p < end && (*r.p == '/' || *r.p == '?' || *r.p == '!')) {
      if (r.startsWith("/ROWDATA"))
        inRowData = false;
      if (r.startsWith("/DATAPACKET")) {
        r.skipTag();
        return true;
      }
      r.skipTag();
      continue;
    }
    bool selfClosing = false;
    if (inRowData && end - r.p > 3 && r.startsWith("ROW") && (r.p[3] == ' ' || r.p[3] == '/' || r.p[3] == '>')) {
      r.p += 3;
      QVector<QVariant> row(pk->fields.size());
      const bool ok = r.attributes(
          [&](QByteArrayView name, QByteArrayView value) {
            if (name.size() < 2 || name[0] != 'c')
              return true;
            int idx = -1;
            auto res = std::from_chars(name.data() + 1, name.data() + name.size(), idx);
            if (res.ec != std::errc() || idx < 0 || idx >= pk->fields.size())
              return true;
            row[idx] = parseValue(pk->fields[idx].type, value, scratch);
            return true;
          },
          &selfClosing);
      if (!ok)
        return false;
      pk->rows.append(std::move(row));
      continue;
    }
    if (r.startsWith("FIELD ") || r.startsWith("FIELD/")) {
      r.p += 5;
      FieldDef f;
      QString typeName;
      const bool ok = r.attributes(
          [&](QByteArrayView name, QByteArrayView value) {
            if (!unescape(value, &scratch))
              return r.fail("entidade inválida no pacote");
            if (name == "attrname")
              f.name = QString::fromUtf8(scratch);
            else if (name == "fieldtype")
              typeName = QString::fromUtf8(scratch);
            else if (name == "WIDTH")
              f.size = scratch.toInt();
            else if (name == "DECIMALS")
              f.scale = scratch.toInt();
            else if (name == "PRECISION")
              f.precision = scratch.toInt();
            else if (name == "required")
              f.required = scratch == "true";
            return true;
          },
          &selfClosing);
      if (!ok)
        return false;
      if (!fieldTypeFromName(typeName, &f.type))
        return r.fail("tipo de campo desconhecido no pacote");
      pk->fields.append(f);
      continue;
    }
    if (r.startsWith("ROWDATA"))
      inRowData = true;
    r.skipTag();
  }
  return r.fail("DATAPACKET não terminado");
}
