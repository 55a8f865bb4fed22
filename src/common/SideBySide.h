#pragma once
// Large answers are written and read in ranges on several threads at once.
#include <thread>
#include <vector>

// Runs fn(0) .. fn(n - 1) at the same time, fn(0) on the calling thread, and
// returns when all have finished.
template <class Fn>
void sideBySide(int n, Fn fn) {
  std::vector<std::thread> helpers;
  for (int i = 1; i < n; ++i)
    helpers.emplace_back(fn, i);
  fn(0);
  for (std::thread &t : helpers)
    t.join();
}
