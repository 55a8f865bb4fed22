#include "common/LargeMemory.h"

#include <cstdint>
#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif

void adviseHugePages(void *p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (!p || end <= begin)
    return;
  // Only a hint: a kernel without it says EINVAL and the buffer stays as it is.
  madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

namespace mapped {
#if defined(__linux__)
namespace {
// An address range of span(bytes) aligned to 2 MB, not yet backed by
// anything (PROT_NONE), or nullptr.
void *alignedRange(size_t bytes, int prot, int extraFlags) {
  const size_t want = span(bytes);
  void *raw = mmap(nullptr, want + kPage, prot, MAP_PRIVATE | MAP_ANONYMOUS | extraFlags, -1, 0);
  if (raw == MAP_FAILED)
    return nullptr;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t at = (begin + kPage - 1) & ~(uintptr_t(kPage) - 1);
  if (at > begin)
    munmap(raw, at - begin);
  const uintptr_t tail = begin + want + kPage - (at + want);
  if (tail > 0)
    munmap(reinterpret_cast<void *>(at + want), tail);
  return reinterpret_cast<void *>(at);
}
} // namespace

void *map(size_t bytes) {
  void *p = alignedRange(bytes, PROT_READ | PROT_WRITE, 0);
  if (p)
    adviseHugePages(p, span(bytes));
  return p;
}

void *grow(void *p, size_t oldBytes, size_t bytes) {
  const size_t from = span(oldBytes), to = span(bytes);
  if (to <= from)
    return p;
  // In place when the addresses after it are free.
  if (mremap(p, from, to, 0) != MAP_FAILED) {
    adviseHugePages(p, to);
    return p;
  }
  // Else its pages move, page tables and all, to a range aligned as it was,
  // so that its huge pages stay whole.
  void *target = alignedRange(to, PROT_NONE, MAP_NORESERVE);
  if (!target)
    return nullptr;
  void *q = mremap(p, from, to, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (q == MAP_FAILED) {
    munmap(target, to);
    return nullptr;
  }
  adviseHugePages(q, to);
  return q;
}

void unmap(void *p, size_t bytes) {
  if (p)
    munmap(p, span(bytes));
}

void *reserve(size_t bytes) {
  void *p = alignedRange(bytes, PROT_READ | PROT_WRITE, MAP_NORESERVE);
  if (p)
    adviseHugePages(p, span(bytes));
  return p;
}
#else
void *map(size_t bytes) { return std::malloc(span(bytes)); }
void *grow(void *p, size_t, size_t bytes) { return std::realloc(p, span(bytes)); }
void unmap(void *p, size_t) { std::free(p); }
void *reserve(size_t) { return nullptr; }
#endif
} // namespace mapped
