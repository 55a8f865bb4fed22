#pragma once
// What a long export reports and asks between rows: the number of rows done
// (every `every` rows) and whether the user asked to stop.
#include <QtGlobal>
#include <functional>

struct ExportProgress {
  std::function<void(qint64 rowsDone)> progress;
  std::function<bool()> cancelRequested;
  int every = 1;
};
