#include "soap/MemoryBudget.h"

#include <QVariant>
#include <chrono>
#include <cstring>

bool MemoryBudget::take(qint64 bytes, int waitMs) {
  if (bytes > total_)
    return false;
  std::unique_lock g(lock_);
  if (!freed_.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return used_ + bytes <= total_; }))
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
  const qsizetype n = qsizetype(std::strlen(what));
  qint64 c = 0;
  for (qsizetype at = text.indexOf(what); at >= 0; at = text.indexOf(what, at + n))
    ++c;
  return c;
}
} // namespace

qint64 MemoryBudget::estimate(const QByteArray &body) {
  // Every row may hold a value for every field (a missing attribute is a
  // null, still a cell); a row of one packet has at most all the fields of
  // the request. Texts take twice their bytes once decoded.
  const qint64 fields = count(body, "<FIELD ");
  const qint64 rows = count(body, "<ROW");
  const qint64 perRow = fields * qint64(sizeof(QVariant)) + 64;
  return 3 * qint64(body.size()) + rows * perRow + (64 << 10);
}
