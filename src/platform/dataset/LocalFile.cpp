#include "platform/dataset/LocalFile.h"

#include "common/PacketCodec.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtEndian>
#include <cstring>

namespace {

const char kMagic[8] = {'V', 'O', 'K', 'E', 'D', 'S', 'E', 'T'};
constexpr quint16 kVersion = 1;
constexpr int kHeaderSize = 8 + 2 + 2 + 8; // magic, version, reserved, payload length
// A field definition with an empty name: length, type, size, precision, scale, flags.
constexpr quint64 kMinFieldDefSize = 2 + 1 + 4 + 2 + 2 + 1;

// Type codes of the file; fixed numbers, whatever the enum's order becomes.
struct TypeCode {
  FieldType type;
  quint8 code;
};
const TypeCode kCodes[] = {
    {FieldType::String, 1},   {FieldType::WideString, 2}, {FieldType::Integer, 3},  {FieldType::LargeInt, 4},
    {FieldType::Float, 5},    {FieldType::Decimal, 6},    {FieldType::Date, 7},     {FieldType::Time, 8},
    {FieldType::DateTime, 9}, {FieldType::Timestamp, 10}, {FieldType::Boolean, 11}, {FieldType::Memo, 12},
    {FieldType::Blob, 13},
};

quint8 codeOf(FieldType t) {
  for (const auto &c : kCodes)
    if (c.type == t)
      return c.code;
  return 0;
}
bool typeOf(quint8 code, FieldType *t) {
  for (const auto &c : kCodes)
    if (c.code == code) {
      *t = c.type;
      return true;
    }
  return false;
}

quint32 crc32(const char *data, qsizetype len) {
  static quint32 table[256];
  static bool init = false;
  if (!init) {
    for (quint32 i = 0; i < 256; ++i) {
      quint32 c = i;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    init = true;
  }
  quint32 c = 0xFFFFFFFFu;
  for (qsizetype i = 0; i < len; ++i)
    c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

class Writer {
 public:
  QByteArray out;
  template <typename T>
  void put(T v) {
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, sizeof(T));
  }
  void putF64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    put<quint64>(bits);
  }
  void putBytes(const QByteArray &b) {
    put<quint32>(quint32(b.size()));
    out.append(b);
  }
};

class Reader {
 public:
  Reader(const char *p, const char *end) : p_(p), end_(end) {}
  bool ok = true;
  template <typename T>
  T get() {
    if (end_ - p_ < qsizetype(sizeof(T))) {
      ok = false;
      return T();
    }
    T v = qFromLittleEndian<T>(p_);
    p_ += sizeof(T);
    return v;
  }
  double getF64() {
    const quint64 bits = get<quint64>();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  const char *take(qsizetype n) {
    if (n < 0 || end_ - p_ < n) {
      ok = false;
      return nullptr;
    }
    const char *r = p_;
    p_ += n;
    return r;
  }
  qsizetype left() const { return end_ - p_; }

 private:
  const char *p_;
  const char *end_;
};

void putValue(Writer &w, FieldType t, const QVariant &v) {
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    w.putBytes(v.toString().toUtf8());
    break;
  case FieldType::Integer:
  case FieldType::LargeInt:
    w.put<qint64>(v.toLongLong());
    break;
  case FieldType::Float:
  case FieldType::Decimal:
    w.putF64(v.toDouble());
    break;
  case FieldType::Date:
    w.put<qint64>(v.toDate().toJulianDay());
    break;
  case FieldType::Time:
    w.put<qint32>(v.toTime().msecsSinceStartOfDay());
    break;
  case FieldType::DateTime:
  case FieldType::Timestamp:
    w.put<qint64>(v.toDateTime().toMSecsSinceEpoch());
    break;
  case FieldType::Boolean:
    w.put<quint8>(v.toBool() ? 1 : 0);
    break;
  case FieldType::Blob:
    w.putBytes(v.toByteArray());
    break;
  }
}

QVariant getValue(Reader &r, FieldType t) {
  switch (t) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo: {
    const quint32 n = r.get<quint32>();
    const char *p = r.take(qsizetype(n));
    return p ? QVariant(QString::fromUtf8(p, qsizetype(n))) : QVariant();
  }
  case FieldType::Integer:
  case FieldType::LargeInt:
    return qlonglong(r.get<qint64>());
  case FieldType::Float:
  case FieldType::Decimal:
    return r.getF64();
  case FieldType::Date:
    return QDate::fromJulianDay(r.get<qint64>());
  case FieldType::Time:
    return QTime::fromMSecsSinceStartOfDay(r.get<qint32>());
  case FieldType::DateTime:
  case FieldType::Timestamp:
    return QDateTime::fromMSecsSinceEpoch(r.get<qint64>(), Qt::UTC);
  case FieldType::Boolean:
    return r.get<quint8>() != 0;
  case FieldType::Blob: {
    const quint32 n = r.get<quint32>();
    const char *p = r.take(qsizetype(n));
    return p ? QVariant(QByteArray(p, qsizetype(n))) : QVariant();
  }
  }
  return QVariant();
}

bool compatible(FieldType from, FieldType to) {
  auto group = [](FieldType t) {
    switch (t) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
      return 0;
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Decimal:
      return 1;
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Timestamp:
      return 2;
    case FieldType::Time:
      return 3;
    case FieldType::Boolean:
      return 4;
    case FieldType::Blob:
      return 5;
    }
    return -1;
  };
  return group(from) == group(to);
}

} // namespace

QByteArray LocalFile::write(const DataStore &s) {
  Writer w;
  w.out.reserve(qsizetype(64 + s.order.size() * size_t(s.nf) * 12));
  w.out.append(kMagic, 8);
  w.put<quint16>(kVersion);
  w.put<quint16>(0);
  w.put<quint64>(0); // payload length, filled below
  w.put<quint32>(quint32(s.nf));
  for (const FieldDef &f : s.defs) {
    const QByteArray name = f.name.toUtf8();
    w.put<quint16>(quint16(name.size()));
    w.out.append(name);
    w.put<quint8>(codeOf(f.type));
    w.put<qint32>(f.size);
    w.put<qint16>(qint16(f.precision));
    w.put<qint16>(qint16(f.scale));
    w.put<quint8>(f.required ? 1 : 0);
  }
  w.put<quint32>(quint32(s.order.size()));
  const int maskBytes = (s.nf + 7) / 8;
  QByteArray mask(maskBytes, '\0');
  for (int id : s.order) {
    const std::vector<QVariant> row = s.values(id);
    mask.fill('\0');
    for (int f = 0; f < s.nf; ++f)
      if (row[size_t(f)].isNull())
        mask[f / 8] = char(mask[f / 8] | (1 << (f % 8)));
    w.out.append(mask);
    for (int f = 0; f < s.nf; ++f)
      if (!row[size_t(f)].isNull())
        putValue(w, s.defs[f].type, row[size_t(f)]);
  }
  const quint64 payload = quint64(w.out.size() - kHeaderSize);
  qToLittleEndian(payload, w.out.data() + 12);
  w.put<quint32>(crc32(w.out.constData(), w.out.size()));
  return w.out;
}

std::unique_ptr<DataStore> LocalFile::read(const QByteArray &bytes, QString *error) {
  auto fail = [&](const QString &why) {
    *error = why;
    return std::unique_ptr<DataStore>();
  };
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.constData(), kMagic, 8) != 0)
    return fail(QStringLiteral("não é um arquivo de dados do programa"));
  Reader head(bytes.constData() + 8, bytes.constData() + kHeaderSize);
  const quint16 version = head.get<quint16>();
  head.get<quint16>();
  const quint64 payload = head.get<quint64>();
  if (version != kVersion)
    return fail(QStringLiteral("versão %1 do arquivo não suportada").arg(version));
  if (quint64(bytes.size()) < quint64(kHeaderSize) + payload + 4)
    return fail(QStringLiteral("arquivo incompleto (%1 de %2 bytes)")
                    .arg(bytes.size())
                    .arg(quint64(kHeaderSize) + payload + 4));
  const qsizetype end = kHeaderSize + qsizetype(payload);
  const quint32 stored = qFromLittleEndian<quint32>(bytes.constData() + end);
  if (crc32(bytes.constData(), end) != stored)
    return fail(QStringLiteral("conteúdo danificado (soma de verificação não confere)"));

  Reader r(bytes.constData() + kHeaderSize, bytes.constData() + end);
  auto s = std::make_unique<DataStore>();
  // Counts come from the file: each is checked against the bytes left before
  // anything is reserved for it, so a few bytes can never ask for gigabytes.
  const quint32 nf = r.get<quint32>();
  if (!r.ok || nf > 100000 || quint64(nf) * kMinFieldDefSize > quint64(r.left()))
    return fail(QStringLiteral("definição de campos inválida"));
  QVector<FieldDef> defs;
  for (quint32 i = 0; i < nf; ++i) {
    FieldDef f;
    const quint16 len = r.get<quint16>();
    const char *p = r.take(len);
    const quint8 code = r.get<quint8>();
    f.size = r.get<qint32>();
    f.precision = r.get<qint16>();
    f.scale = r.get<qint16>();
    f.required = r.get<quint8>() != 0;
    if (!r.ok || !p || !typeOf(code, &f.type))
      return fail(QStringLiteral("definição do campo %1 inválida").arg(i + 1));
    f.name = QString::fromUtf8(p, len);
    defs << f;
  }
  s->setDefs(defs);
  const quint32 rows = r.get<quint32>();
  const int maskBytes = (s->nf + 7) / 8;
  // A row is at least its null map; a dataset without fields has no rows. And
  // no more cells than a packet of the same bytes may declare: a null costs a
  // bit in the file but a whole value once read.
  if (!r.ok || (maskBytes == 0 && rows > 0) || quint64(rows) * quint64(maskBytes) > quint64(r.left()) ||
      qint64(rows) * s->nf > packetCellBudget(bytes.size()))
    return fail(QStringLiteral("quantidade de registros inválida"));
  s->cells.resizeZeroed(size_t(rows) * size_t(s->nf));
  s->status.assign(rows, DataStore::Unmodified);
  s->order.resize(rows);
  size_t cell = 0;
  for (quint32 i = 0; i < rows; ++i) {
    const char *mask = r.take(maskBytes);
    if (!mask)
      return fail(QStringLiteral("registro %1 incompleto").arg(i + 1));
    for (int f = 0; f < s->nf; ++f, ++cell)
      if (!(quint8(mask[f / 8]) & (1 << (f % 8))))
        s->cells[cell] = s->encode(f, getValue(r, defs.at(f).type));
    if (!r.ok)
      return fail(QStringLiteral("registro %1 incompleto").arg(i + 1));
    s->order[i] = int(i);
  }
  if (r.left() != 0)
    return fail(QStringLiteral("dados sobrando após o último registro"));
  return s;
}

std::shared_ptr<DataStore> LocalFile::mapOnto(const DataStore &loaded, const QVector<FieldDef> &defs) {
  auto s = std::make_shared<DataStore>();
  s->setDefs(defs);
  QVector<int> from;
  for (const FieldDef &f : defs) {
    const int i = loaded.indexOf(f.name);
    if (i < 0)
      throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(f.name));
    if (!compatible(loaded.defs[i].type, f.type))
      throw EDatabaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                               .arg(f.name, fieldTypeName(f.type), fieldTypeName(loaded.defs[i].type)));
    from << i;
  }
  const size_t rows = loaded.order.size();
  s->cells.resizeZeroed(rows * size_t(s->nf));
  s->status.assign(rows, DataStore::Unmodified);
  s->order.resize(rows);
  for (size_t r = 0; r < rows; ++r) {
    const int id = loaded.order[r];
    for (int f = 0; f < s->nf; ++f) {
      const QVariant v = loaded.value(id, from[f]);
      const bool same = loaded.defs[from[f]].type == defs[f].type;
      s->cells[r * size_t(s->nf) + size_t(f)] = s->encode(f, same ? v : normalizeValue(defs[f].type, v));
    }
    s->order[r] = int(r);
  }
  return s;
}
