/*
 * Keeps a list of benchmarks, prints one aligned result line per measure, reads resident memory,
 * and runs each listed benchmark in turn (or only those named as arguments) under an offscreen Qt
 * platform with the Brazilian Portuguese locale.
 */
#include "Bench.h"

#include <QApplication>
#include <QFile>
#include <QLocale>

std::vector<BenchEntry> &benchRegistry() {
  // Built on first use, so it exists whatever the order in which static objects are initialized.
  static std::vector<BenchEntry> r;
  return r;
}

void benchReport(const char *what, double value, const char *unit, const char *target, bool ok) {
  printf("  %-58s %12.3f %-8s target %-14s %s\n", what, value, unit, target, ok ? "ok" : "MISSED");
  fflush(stdout);
}

// The second field of /proc/self/statm is resident pages, counted here as 4096 bytes each; 0 when
// the file cannot be read.
qint64 residentBytes() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  const auto parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

int main(int argc, char **argv) {
  // Set before QApplication is built, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  QStringList wanted = app.arguments().mid(1);
  for (const auto &e : benchRegistry()) {
    // With no arguments, every registered benchmark runs.
    if (!wanted.isEmpty() && !wanted.contains(QString::fromLatin1(e.name)))
      continue;
    printf("%s\n", e.name);
    fflush(stdout);
    e.run();
  }
  return 0;
}
