// Exports of 100,000 rows x 10 columns: the workbook row by row in constant
// memory, and the ";" CSV text.
#include "Bench.h"
#include "platform/office/SemicolonWriter.h"
#include "platform/office/WorkbookWriter.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
constexpr int kRows = 100000;
constexpr int kCols = 10;

// A row of the shapes a query returns: names, codes, numbers and dates.
struct SampleRow {
  QString name, code, city;
  qint64 id, count;
  double value, rate;
  QDate date;
  QDateTime when;
  QString note;
  // The texts a grid shows for the numbers and dates.
  QString idText, countText, valueText, rateText, dateText, whenText;
};

SampleRow sample(int i) {
  SampleRow r;
  r.name = QStringLiteral("Empresa Interventora Ação %1 Ltda").arg(i);
  r.code = QStringLiteral("%1").arg(10000000000000LL + i, 14, 10, QLatin1Char('0'));
  r.city = QStringLiteral("Município de São João");
  r.id = i;
  r.count = i % 97;
  r.value = i * 1.25;
  r.rate = (i % 1000) / 7.0;
  r.date = QDate(2025, 1, 1).addDays(i % 365);
  r.when = QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0)).addSecs(i);
  r.note = QStringLiteral("Observação %1").arg(i % 13);
  r.idText = QString::number(r.id);
  r.countText = QString::number(r.count);
  r.valueText = QString::number(r.value, 'f', 2);
  r.rateText = QString::number(r.rate, 'f', 2);
  r.dateText = r.date.toString(QStringLiteral("dd/MM/yyyy"));
  r.whenText = r.when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
  return r;
}
} // namespace

VOKE_BENCH(office_workbook) {
  QTemporaryDir dir;
  std::vector<SampleRow> rows;
  rows.reserve(1000);
  for (int i = 0; i < 1000; ++i)
    rows.push_back(sample(i));
  const qint64 before = residentBytes();
  qint64 peak = before;
  QElapsedTimer t;
  t.start();
  WorkbookWriter w;
  QString error;
  if (!w.open(dir.filePath(QStringLiteral("bench.xlsx")), &error)) {
    printf("  %s\n", qPrintable(error));
    return;
  }
  ExportProgress hooks;
  hooks.every = 10000;
  hooks.progress = [&](qint64) { peak = qMax(peak, residentBytes()); };
  w.setProgress(hooks);
  QStringList titles;
  for (int c = 0; c < kCols; ++c)
    titles << QStringLiteral("Coluna %1").arg(c + 1);
  w.setHeader(titles);
  for (int i = 0; i < kRows; ++i) {
    const SampleRow &r = rows[size_t(i % 1000)];
    w.writeText(0, r.name);
    w.writeText(1, r.code);
    w.writeText(2, r.city);
    w.writeInteger(3, i);
    w.writeInteger(4, r.count);
    w.writeDecimal(5, r.value);
    w.writeDecimal(6, r.rate);
    w.writeDate(7, r.date);
    w.writeDateTime(8, r.when);
    w.writeText(9, r.note);
    w.endRow();
  }
  const double rowsSecs = t.nsecsElapsed() / 1e9;
  if (!w.close(&error))
    printf("  %s\n", qPrintable(error));
  const double secs = t.nsecsElapsed() / 1e9;
  printf("  rows %.3f s, close %.3f s\n", rowsSecs, secs - rowsSecs);
  peak = qMax(peak, residentBytes());
  benchReport("workbook export, rows per second", kRows / secs, "rows/s", ">= 100000", kRows / secs >= 100000);
  const double growth = (peak - before) / 1048576.0;
  benchReport("workbook export, memory above baseline", growth, "MB", "<= 50", growth <= 50);
}

VOKE_BENCH(office_csv) {
  QTemporaryDir dir;
  std::vector<SampleRow> rows;
  rows.reserve(1000);
  for (int i = 0; i < 1000; ++i)
    rows.push_back(sample(i));
  QFile f(dir.filePath(QStringLiteral("bench.csv")));
  if (!f.open(QIODevice::WriteOnly))
    return;
  QElapsedTimer t;
  t.start();
  {
    SemicolonWriter w(&f);
    for (int c = 0; c < kCols; ++c)
      w.addField(QStringLiteral("Coluna %1").arg(c + 1));
    w.endLine();
    // The display texts come formatted from the grid's fields, as in the
    // program; the writer and the CSV rules are what is measured.
    for (int i = 0; i < kRows; ++i) {
      const SampleRow &r = rows[size_t(i % 1000)];
      w.addField(SemicolonWriter::csvField(r.name, true, 60));
      w.addField(SemicolonWriter::csvField(r.code, true, 14));
      w.addField(r.city);
      w.addField(r.idText);
      w.addField(r.countText);
      w.addField(r.valueText);
      w.addField(r.rateText);
      w.addField(r.dateText);
      w.addField(r.whenText);
      w.addField(r.note);
      w.endLine();
    }
    w.flush();
  }
  const double secs = t.nsecsElapsed() / 1e9;
  benchReport("CSV export, rows per second", kRows / secs, "rows/s", ">= 500000", kRows / secs >= 500000);
}
