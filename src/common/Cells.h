#pragma once
// The typed cells values are kept in, by the server's answers and the
// client's datasets alike: 16 bytes a value, texts and blobs as UTF-8 bytes in
// one arena beside them.
#include "common/LargeMemory.h"

#include <QtGlobal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Large blocks given back by answers already sent, kept for the next large
// answer: on a virtual machine, writing into memory never touched before
// costs more than building the answer itself. At most kMaxSpareBytes are kept
// (a server holds its largest answers' memory; nothing else uses these).
// Every kept block is one of mapped:: (PlainBuffer's large blocks).
namespace spare {
constexpr size_t kMinBlock = mapped::kPage;
constexpr size_t kMaxSpareBytes = size_t(256) << 20;
// The largest kept block when it holds at least `bytes` (its size in *got),
// or nullptr.
void *take(size_t bytes, size_t *got);
// Keeps the mapped block, or unmaps it when there is no room.
void give(void *p, size_t bytes);
} // namespace spare

// A growing array of plain values. Up to 2 MB it lives in malloc's heaps;
// past that in blocks mapped by the program (mapped::), which grow by having
// their pages moved: neither copied nor touched anew, which is what a
// std::vector or realloc of millions of cells spends most of its time on.
template <class T>
class PlainBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PlainBuffer() = default;
  PlainBuffer(const PlainBuffer &o) { append(o.data(), o.size()); }
  PlainBuffer(PlainBuffer &&o) noexcept
      : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)), cap_(std::exchange(o.cap_, 0)),
        mapped_(std::exchange(o.mapped_, false)) {}
  PlainBuffer &operator=(PlainBuffer o) noexcept {
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
    std::swap(cap_, o.cap_);
    std::swap(mapped_, o.mapped_);
    return *this;
  }
  ~PlainBuffer() {
    if (mapped_)
      spare::give(p_, mapped::span(cap_ * sizeof(T)));
    else
      std::free(static_cast<void *>(p_));
  }

  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T *data() { return p_; }
  const T *data() const { return p_; }
  T &operator[](size_t i) { return p_[i]; }
  const T &operator[](size_t i) const { return p_[i]; }
  void reserve(size_t n) {
    if (n > cap_)
      grow(n);
  }
  void push_back(const T &v) {
    if (n_ == cap_)
      grow(n_ + 1);
    p_[n_++] = v;
  }
  void append(const T *v, size_t k) {
    if (k == 0)
      return;
    if (n_ + k > cap_)
      grow(n_ + k);
    std::memcpy(static_cast<void *>(p_ + n_), v, k * sizeof(T));
    n_ += k;
  }
  void append(size_t k, const T &v) {
    if (n_ + k > cap_)
      grow(n_ + k);
    for (size_t i = 0; i < k; ++i)
      p_[n_ + i] = v;
    n_ += k;
  }
  void clear() { n_ = 0; }
  // Gives the memory back at once instead of keeping it for the next large
  // answer (a buffer of passing use whose memory must not outlive it).
  void release() {
    if (mapped_)
      mapped::unmap(p_, mapped::span(cap_ * sizeof(T)));
    else
      std::free(static_cast<void *>(p_));
    p_ = nullptr;
    n_ = cap_ = 0;
    mapped_ = false;
  }
  // k more elements, left for the caller to write; shrink() gives back what
  // was not used.
  T *extend(size_t k) {
    if (n_ + k > cap_)
      grow(n_ + k);
    n_ += k;
    return p_ + n_ - k;
  }
  void shrink(size_t n) {
    if (n < n_)
      n_ = n;
  }
  // n elements, new ones zeroed (a zeroed cell is a null).
  void resizeZeroed(size_t n) {
    if (n > n_)
      std::memset(static_cast<void *>(extend(n - n_)), 0, (n - n_) * sizeof(T));
    n_ = n;
  }

 private:
  void grow(size_t need) {
    size_t c = cap_ ? cap_ * 2 : 256;
    while (c < need)
      c *= 2;
    const size_t want = c * sizeof(T);
    if (want < mapped::kPage) {
      void *q = std::realloc(static_cast<void *>(p_), want);
      if (!q)
        throw std::bad_alloc();
      p_ = static_cast<T *>(q);
      cap_ = c;
      return;
    }
    size_t got = 0;
    void *q = spare::take(want, &got);
    if (q) { // memory already touched: the rows after these write into it without faults
      if (n_)
        std::memcpy(q, static_cast<const void *>(p_), n_ * sizeof(T));
    } else if (mapped_) {
      q = mapped::grow(p_, cap_ * sizeof(T), want);
      if (!q)
        throw std::bad_alloc();
      p_ = static_cast<T *>(q);
      cap_ = mapped::span(want) / sizeof(T);
      return;
    } else {
      q = mapped::map(want);
      if (!q)
        throw std::bad_alloc();
      got = mapped::span(want);
      if (n_)
        std::memcpy(q, static_cast<const void *>(p_), n_ * sizeof(T));
    }
    if (mapped_)
      spare::give(p_, mapped::span(cap_ * sizeof(T)));
    else
      std::free(static_cast<void *>(p_));
    p_ = static_cast<T *>(q);
    cap_ = got / sizeof(T);
    mapped_ = true;
  }
  T *p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
  bool mapped_ = false;
};

struct CellKinds {
  enum Kind : quint8 {
    Null,
    Int,    // i: integers, booleans
    Real,   // d
    Text,   // UTF-8 at bytes[off, off + len)
    Bytes,  // blob at bytes[off, off + len)
    Moment, // i: Julian day * 86,400,000 + milliseconds of the day
  };
  struct Cell {
    union {
      qint64 i;
      double d;
      quint64 off;
    };
    quint32 len;
    Kind kind;
  };

  static Cell null() { return Cell{{0}, 0, Null}; }
  static Cell integer(qint64 v) {
    Cell c{{v}, 0, Int};
    return c;
  }
  static Cell real(double v) {
    Cell c{{0}, 0, Real};
    c.d = v;
    return c;
  }
};
