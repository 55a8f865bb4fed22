#pragma once
// Large answers are tens of megabytes, and on a virtual machine the first
// touch of each 4 KB page costs more than writing or parsing what goes in it.
// A buffer that large asks the kernel to back it with transparent huge pages
// (where the system leaves that to the program): one fault per 2 MB.
#include <cstddef>

// Asks for huge pages over the whole 2 MB pages inside [p, p + bytes); a
// no-op for smaller ranges and where the system has none.
void adviseHugePages(void *p, size_t bytes);
