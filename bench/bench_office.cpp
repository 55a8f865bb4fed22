// Exports of 100,000 rows x 10 columns: the workbook row by row in constant
// memory, and the ";" CSV text; and the grid's workbook export of a loaded
// dataset against libxlsxwriter writing the same cells straight.
#include "Bench.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/office/SemicolonWriter.h"
#include "platform/office/WorkbookWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <xlsxwriter.h>

namespace {
// Each run writes 100,000 rows, but the row data cycles through only 1,000 prebuilt samples (index
// i % 1000), so building the samples is not part of what is timed.
constexpr int kRows = 100000;
// This count must match the ten write or addField calls per row and the header loops in both
// benches below.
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

// Every field is derived from i. For example, i = 500 gives count 500 % 97 = 15, value 625.00,
// rate 500 / 7.0 ≈ 71.43, date 2025-01-01 plus 135 days = 16/05/2025, and when 10:15:00 plus 500 s
// = 10:23:20. The display texts are formatted here so that the CSV bench measures only the writer.
SampleRow sample(int i) {
  SampleRow r;
  r.name = QStringLiteral("Empresa Interventora Ação %1 Ltda").arg(i);
  // The value is 10000000000000 + i, which already has 14 digits for every i the callers pass
  // (below 1,000), so the zero fill never applies.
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
  // The baseline is taken after the 1,000 samples exist, so the growth figure counts only what the
  // writer adds.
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
  // Resident memory is sampled from the progress hook (every set to 10000) as well as once at the
  // end, so a rise during writing that is freed before close is still caught in peak.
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
    // Column 3 gets the loop index i rather than r.id, so it is the only column whose values
    // differ across all 100,000 rows.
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
  // The total includes close, so the rows-per-second figure counts finishing the file; the printed
  // split shows how much of it close took.
  const double secs = t.nsecsElapsed() / 1e9;
  printf("  rows %.3f s, close %.3f s\n", rowsSecs, secs - rowsSecs);
  peak = qMax(peak, residentBytes());
  benchReport("workbook export, rows per second", kRows / secs, "rows/s", ">= 100000", kRows / secs >= 100000);
  // The growth is in MiB. For example, a peak 20 MiB above the baseline passes the 50 limit.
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
    // The writer is scoped to this block, so its destruction happens before the timer is read and
    // is part of the measured time.
    SemicolonWriter w(&f);
    for (int c = 0; c < kCols; ++c)
      w.addField(QStringLiteral("Coluna %1").arg(c + 1));
    w.endLine();
    // The display texts come formatted from the grid's fields, as in the
    // program; the writer and the CSV rules are what is measured.
    for (int i = 0; i < kRows; ++i) {
      const SampleRow &r = rows[size_t(i % 1000)];
      // Only name and code go through csvField before addField; the other eight texts are added as
      // they are.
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
    // The flush is inside the timed block, so the bytes reaching the file are part of the 500,000
    // rows/s target.
    w.flush();
  }
  const double secs = t.nsecsElapsed() / 1e9;
  benchReport("CSV export, rows per second", kRows / secs, "rows/s", ">= 500000", kRows / secs >= 500000);
}

namespace {
// 100,000 x 12 as a query answer: texts, whole numbers, money, a date, a
// date-time.
DataPacket viewerPacket() {
  DataPacket p;
  // The four non-string types listed here are the ones straightWorkbook's switch handles
  // specially; every String column falls to its default branch.
  const FieldType types[12] = {FieldType::String,   FieldType::String,  FieldType::String,   FieldType::LargeInt,
                               FieldType::LargeInt, FieldType::Decimal, FieldType::Decimal,  FieldType::Date,
                               FieldType::DateTime, FieldType::String,  FieldType::LargeInt, FieldType::String};
  for (int c = 0; c < 12; ++c) {
    FieldDef f;
    f.name = QStringLiteral("CAMPO_%1").arg(c + 1);
    f.type = types[c];
    f.size = f.type == FieldType::String ? 60 : 0;
    if (f.type == FieldType::Decimal) {
      f.precision = 15;
      f.scale = 2;
    }
    p.fields << f;
  }
  // Setting the width to 12 first lets each appendNull row be filled by index 0..11.
  p.rows.reset(12);
  p.rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    // The sample is rebuilt for each of the 100,000 rows, but the whole packet is built before any
    // timer starts.
    const SampleRow r = sample(i % 1000);
    auto row = p.rows.appendNull();
    row[0] = r.name;
    row[1] = r.code;
    row[2] = r.city;
    row[3] = qlonglong(i);
    row[4] = qlonglong(r.count);
    row[5] = r.value;
    row[6] = r.rate;
    row[7] = r.date;
    row[8] = r.when;
    row[9] = r.note;
    // The largest value, 99,999 * 7 = 699,993, fits in int before it is widened.
    row[10] = qlonglong(i * 7);
    // This column repeats every 1,000 rows, unlike column 3, because it holds the sample's id
    // text.
    row[11] = r.idText;
  }
  return p;
}

// The same cells through libxlsxwriter alone, in constant memory, with its
// own settings: both pack at zlib's default level.
double straightWorkbook(const DataPacket &p, const QString &file) {
  QElapsedTimer t;
  t.start();
  // In constant_memory mode libxlsxwriter flushes each row once a later row starts, so cells must
  // be written in increasing row order; out only ever grows.
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  const QByteArray name = QFile::encodeName(file);
  lxw_workbook *wb = workbook_new_opt(name.constData(), &options);
  lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
  lxw_format *bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format *date = workbook_add_format(wb);
  format_set_num_format(date, "dd/mm/yyyy");
  lxw_format *dateTime = workbook_add_format(wb);
  format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
  // The header goes in row 0 in bold, taken from the field names; data rows start at 1.
  for (int c = 0; c < p.fields.size(); ++c)
    worksheet_write_string(ws, 0, lxw_col_t(c), p.fields[c].name.toUtf8().constData(), bold);
  lxw_row_t out = 1;
  for (const auto &row : p.rows) {
    for (int c = 0; c < row.size(); ++c) {
      const QVariant &v = row[c];
      switch (p.fields[c].type) {
      case FieldType::LargeInt:
        worksheet_write_number(ws, out, lxw_col_t(c), double(v.toLongLong()), nullptr);
        break;
      case FieldType::Decimal: // as the grid shows it: six decimals at most
        // For example, 500 / 7.0 = 71.4285714... times 1e6 rounds to 71428571, which becomes
        // 71.428571.
        worksheet_write_number(ws, out, lxw_col_t(c), std::round(v.toDouble() * 1e6) / 1e6, nullptr);
        break;
      case FieldType::Date: {
        const QDate d = v.toDate();
        // A Date is written as midnight of that day with the dd/mm/yyyy format.
        lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
        worksheet_write_datetime(ws, out, lxw_col_t(c), &dt, date);
        break;
      }
      case FieldType::DateTime: {
        const QDateTime m = v.toDateTime();
        lxw_datetime dt = {m.date().year(), m.date().month(),  m.date().day(),
                           m.time().hour(), m.time().minute(), double(m.time().second())};
        worksheet_write_datetime(ws, out, lxw_col_t(c), &dt, dateTime);
        break;
      }
      default:
        worksheet_write_string(ws, out, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        break;
      }
    }
    ++out;
  }
  const bool ok = workbook_close(wb) == LXW_NO_ERROR;
  // A failed close returns -1, which the caller's s > 0 check turns into a failed report.
  return ok ? t.nsecsElapsed() / 1e9 : -1;
}
} // namespace

VOKE_BENCH(office_workbook_viewer) {
  QTemporaryDir dir;
  // The packet is built and loaded into the dataset once, before any timing, so both exports read
  // identical cells on every run.
  DataPacket p = viewerPacket();
  ClientDataSet ds;
  ds.LoadFromPacket(p);
  // Alternated, best of three each: the machines are shared and noisy.
  double straight = 1e9, viewer = 1e9;
  bool made = true;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    const QString file = ExportaParaExcelComCancelamento(&ds, dir.filePath(QStringLiteral("grade.xlsx")));
    viewer = qMin(viewer, t.nsecsElapsed() / 1e9);
    made = made && QFile::exists(file);
    // Each run writes its own file name in the same folder, so the two exports never write the
    // same path.
    const double s = straightWorkbook(p, dir.filePath(QStringLiteral("straight.xlsx")));
    made = made && s > 0;
    straight = qMin(straight, s);
  }
  benchReport("workbook of 100,000 x 12, libxlsxwriter straight", straight, "s", "-", made);
  benchReport("workbook of 100,000 x 12, the grid's export", viewer, "s", "-", made);
  // For example, straight 2.0 s against grid 2.4 s gives 0.83 and passes, while grid 2.6 s gives
  // 0.77 and fails.
  benchReport("ratio speed of the grid's export / libxlsxwriter", straight / viewer, "x", ">= 0.8",
              made && straight / viewer >= 0.8);
}
