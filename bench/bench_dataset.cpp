// The client dataset: loading a large local file, indexed locate, memory,
// sorting and filtering a wide table, and the grid model's page of cells.
#include "Bench.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"

#include <QTemporaryDir>
#include <malloc.h>
#include <random>

namespace {

QString key8(int i) { return QStringLiteral("K%1").arg(i * 7919 % 10000000, 7, 10, QLatin1Char('0')); }

} // namespace

VOKE_BENCH(dataset_local_file) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("grande.bin"));
  const int n = 250000;
  {
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("CODIGO"), FieldType::String, 8, 0, 0, false},
                FieldDef{QStringLiteral("VALOR"), FieldType::Float, 0, 0, 0, false}};
    p.rows.reserve(n);
    for (int i = 0; i < n; ++i)
      p.rows.append({key8(i), i * 0.25});
    ClientDataSet src;
    src.LoadFromPacket(p);
    src.SaveToFile(path);
  }
  // Heap in use counts what the table holds even where freed memory of the
  // file's writer is reused; the resident figure is shown beside it.
  malloc_trim(0); // what the writer freed goes back, so residence grows by the load alone
  const size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
  const qint64 before = residentBytes();
  ClientDataSet ds;
  QElapsedTimer t;
  t.start();
  ds.LoadFromFile(path);
  const double load = t.nsecsElapsed() / 1e9;
  const qint64 after = residentBytes();
  const size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
  benchReport("250,000 x 2 loaded from the local file", load, "s", "<= 0.3", load <= 0.3 && ds.RecordCount() == n);
  const double mb = double(heapAfter - heapBefore) / (1024.0 * 1024.0);
  benchReport("memory of the loaded table (heap in use)", mb, "MB", "<= 64", mb <= 64);
  const double rss = (after - before) / (1024.0 * 1024.0);
  benchReport("resident memory grown by the load", rss, "MB", "<= 64", rss <= 64);

  ds.setIndexFieldNames(QStringLiteral("CODIGO"));
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, n - 1);
  const int lookups = 200000;
  QVector<QVariantList> keys;
  keys.reserve(lookups);
  for (int i = 0; i < lookups; ++i)
    keys.append({key8(pick(rng))});
  int found = 0;
  t.restart();
  for (const QVariantList &k : keys)
    found += ds.Locate(QStringLiteral("CODIGO"), k) ? 1 : 0;
  const double perLocate = t.nsecsElapsed() / 1e3 / lookups;
  benchReport("indexed locate, average", perLocate, "us", "<= 5", perLocate <= 5 && found == lookups);
}

VOKE_BENCH(dataset_wide_table) {
  const int n = 100000, cols = 20;
  DataPacket p;
  for (int c = 0; c < cols; ++c)
    p.fields.append(FieldDef{QStringLiteral("C%1").arg(c),
                             c % 3 == 0   ? FieldType::Integer
                             : c % 3 == 1 ? FieldType::WideString
                                          : FieldType::Decimal,
                             c % 3 == 1 ? 30 : 0, 15, 2, false});
  std::mt19937 rng(11);
  p.rows.reserve(n);
  for (int r = 0; r < n; ++r) {
    QVector<QVariant> row(cols);
    for (int c = 0; c < cols; ++c)
      row[c] = c % 3 == 0   ? QVariant(qlonglong(r * cols + c))
               : c % 3 == 1 ? QVariant(QStringLiteral("nome %1 %2").arg(rng() % 100000).arg(c))
                            : QVariant(r * 1.25);
    p.rows.append(row);
  }
  ClientDataSet ds;
  ds.LoadFromPacket(p);
  for (Field *f : ds.Fields())
    if (f->IsNumericField() && f->DataType() == FieldType::Decimal)
      f->DisplayFormat = QStringLiteral("#,##0.00");

  QElapsedTimer t;
  t.start();
  ds.setIndexFieldNames(QStringLiteral("C1"));
  const double sort = t.nsecsElapsed() / 1e9;
  benchReport("100,000 x 20 sorted by a text column", sort, "s", "<= 0.25", sort <= 0.25);

  ds.setIndexFieldNames(QString());
  ds.setFilter(QStringLiteral("C3 > 1000000 and C1 <> 'x'"));
  t.restart();
  ds.setFiltered(true);
  const double filter = t.nsecsElapsed() / 1e9;
  benchReport("100,000 x 20 simple filter applied", filter, "s", "<= 0.1", filter <= 0.1 && ds.RecordCount() > 0);
  ds.setFiltered(false);

  DataSetModel model(&ds);
  const int pageRows = 40;
  const int pages = 200;
  qint64 chars = 0;
  t.restart();
  for (int pg = 0; pg < pages; ++pg) {
    const int top = (pg * 997) % (n - pageRows);
    for (int r = top; r < top + pageRows; ++r)
      for (int c = 0; c < model.columnCount(); ++c)
        chars += model.data(model.index(r, c)).toString().size();
  }
  const double perPage = t.nsecsElapsed() / 1e6 / pages;
  benchReport("grid model data() for a 40-row page of 20 columns", perPage, "ms", "< 1", perPage < 1 && chars > 0);
}
