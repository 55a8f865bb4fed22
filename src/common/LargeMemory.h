#pragma once
// Large answers are tens of megabytes, and on a virtual machine the first
// touch of each 4 KB page costs more than writing or parsing what goes in it.
// A buffer that large asks the kernel to back it with transparent huge pages
// (where the system leaves that to the program): one fault per 2 MB.
#include <cstddef>

// Asks for huge pages over the whole 2 MB pages inside [p, p + bytes); a
// no-op for smaller ranges and where the system has none.
void adviseHugePages(void *p, size_t bytes);

// Blocks of whole 2 MB pages mapped by the program itself, aligned to 2 MB
// and asking for huge pages before anything touches them. Growing one moves
// its pages instead of copying them into memory never touched (which is what
// realloc does for a block malloc keeps in its heaps), so a large buffer's
// growth costs neither a copy nor a fault per page. Only the pages touched
// take memory.
namespace mapped {
constexpr size_t kPage = size_t(2) << 20;
// What a block asked for `bytes` spans (whole 2 MB pages).
constexpr size_t span(size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }
// A block of span(bytes), or nullptr when the system refuses it.
void *map(size_t bytes);
// The block p of `oldBytes` grown to span(bytes), its contents kept: often
// where it stands, else at another address. nullptr (p left as it was) when
// the system refuses.
void *grow(void *p, size_t oldBytes, size_t bytes);
void unmap(void *p, size_t bytes);
// A range of `bytes` that never moves and takes memory only as it is written:
// room for a large body whose length is not known in advance. nullptr where
// the system will not set aside address space it does not back (strict
// overcommit). Given back by unmap.
void *reserve(size_t bytes);
} // namespace mapped
