#include "common/HugePages.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
const char kTunables[] = "GLIBC_TUNABLES";
const char kTunable[] = "glibc.malloc.hugetlb=1";
// Set across the restart: the caller's own GLIBC_TUNABLES ("" when it had none).
const char kMarker[] = "VOKE_HUGE_PAGES_RESTARTED";
} // namespace

void restartWithHugePages(char **argv) {
#if defined(__linux__) && defined(__GLIBC__)
  if (const char *before = getenv(kMarker)) {
    // The restarted process: children get the environment as it was.
    if (*before)
      setenv(kTunables, before, 1);
    else
      unsetenv(kTunables);
    unsetenv(kMarker);
    return;
  }
  const char *off = getenv("VOKE_HUGE_PAGES");
  if (off && strcmp(off, "0") == 0)
    return;
  const char *current = getenv(kTunables);
  if (current && strstr(current, "glibc.malloc.hugetlb"))
    return; // the caller chose
  std::string tunables = current && *current ? std::string(current) + ':' : std::string();
  tunables += kTunable;
  setenv(kMarker, current ? current : "", 1);
  setenv(kTunables, tunables.c_str(), 1);
  execv("/proc/self/exe", argv);
  // Not restarted: go on as we are.
  if (current)
    setenv(kTunables, current, 1);
  else
    unsetenv(kTunables);
  unsetenv(kMarker);
#else
  (void)argv;
#endif
}
