#include "soap/MemoryBudget.h"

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
  // The body, its text as decoded (texts take twice their bytes) and a delta
  // packed (at most about twice its bytes, nulls taking nothing): three times
  // the body. A delta is applied a row at a time; its answer may hold an
  // error for every row (a message shared by rows that fail alike, and its
  // line in the answer).
  const qint64 rows = count(body, "<ROW");
  return 3 * qint64(body.size()) + rows * kErrorBytes + (64 << 10);
}
