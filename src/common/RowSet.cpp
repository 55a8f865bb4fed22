#include "common/RowSet.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {
QDateTime momentToDateTime(qint64 m) {
  const qint64 day = m >= 0 ? m / 86400000 : -((-m + 86399999) / 86400000);
  return makeDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(m - day * 86400000)));
}
} // namespace

namespace spare {
namespace {
struct Kept {
  std::mutex lock;
  std::vector<std::pair<void *, size_t>> blocks;
  size_t bytes = 0;
};
Kept &kept() {
  static Kept *k = new Kept; // never destroyed: buffers may be given back at exit
  return *k;
}
} // namespace

void *take(size_t bytes, size_t *got) {
  Kept &k = kept();
  std::lock_guard g(k.lock);
  // The largest block: a buffer that reaches a megabyte is most likely a
  // large answer's, and the largest spares it any further growth. Handing out
  // the smallest that fits let the cells take the texts' block early and
  // grow into fresh memory again on every second answer.
  size_t best = k.blocks.size();
  for (size_t i = 0; i < k.blocks.size(); ++i)
    if (best == k.blocks.size() || k.blocks[i].second > k.blocks[best].second)
      best = i;
  if (best == k.blocks.size() || k.blocks[best].second < bytes)
    return nullptr;
  void *p = k.blocks[best].first;
  *got = k.blocks[best].second;
  k.bytes -= *got;
  k.blocks.erase(k.blocks.begin() + qsizetype(best));
  return p;
}

void give(void *p, size_t bytes) {
  if (!p)
    return;
  if (bytes >= kMinBlock) {
    Kept &k = kept();
    std::lock_guard g(k.lock);
    // Room is made by dropping smaller blocks first.
    while (k.bytes + bytes > kMaxSpareBytes && !k.blocks.empty()) {
      auto smallest = std::min_element(k.blocks.begin(), k.blocks.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
      if (smallest->second >= bytes)
        break;
      mapped::unmap(smallest->first, smallest->second);
      k.bytes -= smallest->second;
      k.blocks.erase(smallest);
    }
    if (k.bytes + bytes <= kMaxSpareBytes) {
      k.blocks.emplace_back(p, bytes);
      k.bytes += bytes;
      return;
    }
  }
  mapped::unmap(p, bytes);
}
} // namespace spare

qsizetype utf16Length(QByteArrayView utf8) {
  qsizetype n = 0;
  for (char ch : utf8) {
    const uchar c = uchar(ch);
    if ((c & 0xC0) != 0x80)
      n += c >= 0xF0 ? 2 : 1; // a 4-byte sequence is a surrogate pair
  }
  return n;
}

QVariant RowSet::valueOf(const Cell &c, FieldType t, const char *arena) {
  switch (c.kind) {
  case Null:
    return QVariant();
  case Int:
    switch (t) {
    case FieldType::Float:
    case FieldType::Decimal:
      return double(c.i);
    case FieldType::Boolean:
      return c.i != 0;
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
      return QString::number(c.i);
    default:
      return qlonglong(c.i);
    }
  case Real:
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt:
      return qlonglong(std::llround(c.d));
    default:
      return c.d;
    }
  case Text: {
    if (c.len == 0) // an empty text, not a null one
      return t == FieldType::Blob ? QVariant(QByteArray("")) : QVariant(QString::fromUtf8("", 0));
    const QByteArrayView v(arena + c.off, qsizetype(c.len));
    if (t == FieldType::Blob)
      return v.toByteArray();
    return QString::fromUtf8(v);
  }
  case Bytes:
    return c.len == 0 ? QByteArray("") : QByteArray(arena + c.off, qsizetype(c.len));
  case Moment: {
    const QDateTime dt = momentToDateTime(c.i);
    if (t == FieldType::Date)
      return dt.date();
    if (t == FieldType::Time)
      return dt.time();
    return dt;
  }
  }
  return QVariant();
}

void PacketRows::unpackNow() const {
  static std::mutex lock;
  std::lock_guard g(lock);
  PackedRows *p = packed_.load(std::memory_order_acquire);
  if (!p)
    return;
  const size_t nf = p->types.size();
  std::vector<QVariant> values(p->cells.size());
  for (size_t i = 0, f = 0; i < values.size(); ++i, f = f + 1 == nf ? 0 : f + 1)
    values[i] = RowSet::valueOf(p->cells[i], p->types[f], p->bytes.data());
  cells_ = std::move(values);
  packed_.store(nullptr, std::memory_order_release);
  delete p;
}

DataPacket RowSet::toPacket() const {
  DataPacket p;
  p.fields = fields;
  const int nf = width();
  p.rows.reset(nf);
  const qsizetype n = rowCount();
  p.rows.reserve(n);
  for (qsizetype r = 0; r < n; ++r) {
    auto out = p.rows.appendNull();
    const Cell *in = row(r);
    for (int f = 0; f < nf; ++f)
      out[f] = value(in[f], fields[f].type);
  }
  return p;
}
