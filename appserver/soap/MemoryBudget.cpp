#include "soap/MemoryBudget.h"

#include <chrono>
#include <cstring>

std::unique_lock<std::mutex> MemoryBudget::lockFor(qint64 bytes, qint64 room) {
  std::unique_lock g(lock_);
  if (used_ + bytes > room && reclaim) { // what is kept only to be reused goes first
    g.unlock();
    reclaim();
    g.lock();
  }
  return g;
}

bool MemoryBudget::take(qint64 bytes, int waitMs, qint64 keep) {
  const qint64 room = total_ - keep;
  if (bytes > room)
    return false;
  std::unique_lock g = lockFor(bytes, room);
  ++waiting_;
  const bool got = freed_.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return used_ + bytes <= room; });
  --waiting_;
  if (!got)
    return false;
  used_ += bytes;
  return true;
}

bool MemoryBudget::takeToward(qint64 bytes, qint64 keep, qint64 lacked, qint64 lacks) {
  const qint64 room = total_ - keep;
  if (bytes > room)
    return false;
  const std::unique_lock g = lockFor(bytes, room);
  if (used_ + bytes > room)
    return false;
  // The nearest to its end once this step is taken, this share included
  // (its own entry, under `lacked`, skipped).
  qint64 nearest = lacks;
  auto it = lacks_.begin();
  if (it != lacks_.end() && lacked >= 0 && *it == lacked)
    ++it;
  if (it != lacks_.end())
    nearest = qMin(nearest, *it);
  if (nearest > room - used_ - bytes)
    return false;
  if (lacked >= 0)
    lacks_.erase(lacks_.find(lacked));
  if (lacks > 0)
    lacks_.insert(lacks);
  used_ += bytes;
  return true;
}

void MemoryBudget::dropLack(qint64 lacked) {
  std::lock_guard g(lock_);
  if (const auto it = lacks_.find(lacked); it != lacks_.end())
    lacks_.erase(it);
}

bool MemoryBudget::takeSpare(qint64 bytes, qint64 keep) {
  std::lock_guard g(lock_);
  if (waiting_ > 0 || used_ + bytes > total_ - keep)
    return false;
  used_ += bytes;
  return true;
}

void MemoryBudget::give(qint64 bytes) {
  {
    std::lock_guard g(lock_);
    used_ -= bytes;
  }
  freed_.notify_all();
}

qint64 MemoryBudget::inUse() const {
  std::lock_guard g(lock_);
  return used_;
}

namespace {
qint64 count(const QByteArray &text, const char *what) {
  const size_t n = std::strlen(what);
  qint64 c = 0;
  const char *p = text.constData(), *const end = p + text.size();
  while ((p = static_cast<const char *>(::memmem(p, size_t(end - p), what, n))) != nullptr) {
    ++c;
    p += n;
  }
  return c;
}
} // namespace

qint64 MemoryBudget::estimate(const QByteArray &body) {
  // The body itself; a delta packed (at most about twice its bytes, nulls
  // taking nothing); every other byte a text, read, run and answered (a
  // statement's literal, a parameter). A delta is applied a row at a time;
  // its answer may hold an error for every row (a message shared by rows
  // that fail alike, and its line in the answer).
  static constexpr char kPacket[] = "<DATAPACKET";
  const char *packet =
      static_cast<const char *>(::memmem(body.constData(), size_t(body.size()), kPacket, sizeof kPacket - 1));
  const qint64 delta = packet ? body.constData() + body.size() - packet : 0;
  const qint64 texts = body.size() - delta;
  const qint64 rows = packet ? count(QByteArray::fromRawData(packet, qsizetype(delta)), "<ROW") : 0;
  return body.size() + kTextFactor * texts + kDeltaFactor * delta + rows * kErrorBytes + (64 << 10);
}

qint64 MemoryBudget::leastEstimate(qint64 bodyBytes, qint64 textBytes) {
  textBytes = qBound<qint64>(0, textBytes, bodyBytes);
  return bodyBytes + kTextFactor * textBytes + kDeltaFactor * (bodyBytes - textBytes) + (64 << 10);
}
