#include "Clock.h"

namespace {
class SystemClock final : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};
Clock *g_clock = nullptr;
} // namespace

Clock &Clock::instance() {
  static SystemClock system;
  return g_clock ? *g_clock : system;
}

void Clock::setInstance(Clock *c) { g_clock = c; }
