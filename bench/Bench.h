#pragma once
// The benchmark program: each file registers its measurements; run all with
// `voke-bench`, or some with `voke-bench NAME...`. Each prints its figures
// and the target it is held to.
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

struct BenchEntry {
  const char *name;
  std::function<void()> run;
};

std::vector<BenchEntry> &benchRegistry();

struct BenchRegistrar {
  BenchRegistrar(const char *name, std::function<void()> fn) { benchRegistry().push_back({name, std::move(fn)}); }
};

#define VOKE_BENCH(id)                                                                                                 \
  static void bench_##id();                                                                                            \
  static BenchRegistrar registrar_##id(#id, bench_##id);                                                               \
  static void bench_##id()

// Prints one result line: name, measured value, unit, target and verdict.
void benchReport(const char *what, double value, const char *unit, const char *target, bool ok);

// Resident set size of this process in bytes (Linux).
qint64 residentBytes();
