#pragma once
// Large answers are written and read in ranges on several threads at once.
#include <exception>
#include <thread>
#include <vector>

// Runs fn(0) .. fn(n - 1) at the same time, fn(0) on the calling thread, and
// returns when all have finished. What one of them throws (memory that ran
// out) is thrown again here, on the calling thread, once all have finished:
// never on a thread of its own, where it would end the process. A range whose
// thread cannot be started runs on the calling thread.
template <class Fn>
void sideBySide(int n, Fn fn) {
  std::vector<std::exception_ptr> failed(n > 0 ? size_t(n) : 1);
  auto run = [&](int i) {
    try {
      fn(i);
    } catch (...) {
      failed[size_t(i)] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  std::vector<int> here;
  for (int i = 1; i < n; ++i) {
    try {
      helpers.emplace_back(run, i);
    } catch (...) {
      here.push_back(i);
    }
  }
  run(0);
  for (int i : here)
    run(i);
  for (std::thread &t : helpers)
    t.join();
  for (const std::exception_ptr &e : failed)
    if (e)
      std::rethrow_exception(e);
}
