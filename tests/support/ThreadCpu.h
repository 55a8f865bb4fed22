#pragma once
// The calling thread's processor time: what a bound on a hang measures, since
// a busy machine stretches the wall clock of work it does not stretch.
#include <QtGlobal>
#include <ctime>

inline qint64 threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Processor time since it was made, as QElapsedTimer gives wall time.
class ThreadCpuTimer {
 public:
  ThreadCpuTimer() : start_(threadCpuMs()) {}
  void restart() { start_ = threadCpuMs(); }
  qint64 elapsed() const { return threadCpuMs() - start_; }

 private:
  qint64 start_;
};
