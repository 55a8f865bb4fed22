#pragma once
// Large answers are tens of megabytes of fresh memory, and on a virtual
// machine the first touch of each 4 KB page costs more than writing or
// parsing what goes in it. glibc's malloc backs its memory with transparent
// huge pages when its tunable glibc.malloc.hugetlb=1 is set, which it reads
// only as the process starts: so a program calls this first thing in main()
// and is started again, once, with the tunable added. The environment its own
// children see is put back as it was.
//
// VOKE_HUGE_PAGES=0 turns it off (a debugger, valgrind, a system without
// transparent huge pages, where it changes nothing anyway).
void restartWithHugePages(char **argv);
