#include "platform/office/WorkbookWriter.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Reads a workbook back with openpyxl: per row, per cell, the Python type,
// the value as text, bold, and the number format.
QJsonArray readBack(const QString &path, bool widths = false) {
  static const char *script = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = []
for row in ws.iter_rows():
    rows.append([[type(c.value).__name__, '' if c.value is None else str(c.value), bool(c.font.b), c.number_format] for c in row])
if sys.argv[2] == 'widths':
    rows = [ws.column_dimensions[l].width for l in 'ABCDE']
print(json.dumps(rows))
)";
  // The Debian package's openpyxl belongs to the system's interpreter, which
  // need not be the first python3 on the path.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                           : QStringLiteral("python3");
  QProcess p;
  p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path,
                   widths ? QStringLiteral("widths") : QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << p.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QString cell(const QJsonArray &rows, int r, int c, int what) {
  return rows.at(r).toArray().at(c).toArray().at(what).toVariant().toString();
}
enum { Type, Value, Bold, Format };
} // namespace

TEST(WorkbookWriter, ThreeRowsReadBackWithTheirTypes) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("consulta.xlsx"));
  WorkbookWriter w;
  QString error;
  ASSERT_TRUE(w.open(path, &error)) << error.toStdString();
  w.setHeader({QStringLiteral("Razão Social"), QStringLiteral("Valor"), QStringLiteral("Data"),
               QStringLiteral("Quantidade"), QStringLiteral("Transmissão")});
  struct Row {
    QString text;
    double value;
    QDate date;
    qint64 count;
    QDateTime when;
  } rows[] = {
      {QStringLiteral("Ação & Cia. Ltda <ME>"), 1234.5, QDate(2025, 3, 14), 7,
       QDateTime(QDate(2025, 3, 14), QTime(10, 15, 30))},
      {QStringLiteral("0001234"), -0.25, QDate(1999, 12, 31), 0, QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1))},
      {QStringLiteral("Pão de Açúcar"), 3.0, QDate(2024, 2, 29), 1234567890123,
       QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
  };
  for (const Row &r : rows) {
    w.writeText(0, r.text);
    w.writeDecimal(1, r.value);
    w.writeDate(2, r.date);
    w.writeInteger(3, r.count);
    w.writeDateTime(4, r.when);
    ASSERT_TRUE(w.endRow());
  }
  ASSERT_TRUE(w.close(&error)) << error.toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("consulta.xlsx")});

  const QJsonArray back = readBack(path);
  ASSERT_EQ(back.size(), 4);
  EXPECT_EQ(cell(back, 0, 0, Value), QStringLiteral("Razão Social"));
  EXPECT_EQ(cell(back, 0, 4, Bold), QStringLiteral("true"));
  EXPECT_EQ(cell(back, 1, 0, Bold), QStringLiteral("false"));
  const char *expected[3][5] = {
      {"Ação & Cia. Ltda <ME>", "1234.5", "2025-03-14 00:00:00", "7", "2025-03-14 10:15:30"},
      {"0001234", "-0.25", "1999-12-31 00:00:00", "0", "2000-01-01 00:00:01"},
      {"Pão de Açúcar", "3", "2024-02-29 00:00:00", "1234567890123", "2024-02-29 23:59:59"},
  };
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(cell(back, r + 1, c, Value), QString::fromUtf8(expected[r][c])) << r << "," << c;
    EXPECT_EQ(cell(back, r + 1, 0, Type), QStringLiteral("str"));
    EXPECT_TRUE(cell(back, r + 1, 1, Type) == QStringLiteral("float") ||
                cell(back, r + 1, 1, Type) == QStringLiteral("int"));
    EXPECT_EQ(cell(back, r + 1, 2, Type), QStringLiteral("datetime"));
    EXPECT_EQ(cell(back, r + 1, 3, Type), QStringLiteral("int"));
    EXPECT_EQ(cell(back, r + 1, 4, Type), QStringLiteral("datetime"));
  }
  EXPECT_EQ(cell(back, 1, 1, Type), QStringLiteral("float"));
  EXPECT_EQ(cell(back, 1, 2, Format), QStringLiteral("dd/mm/yyyy"));
  EXPECT_EQ(cell(back, 1, 4, Format), QStringLiteral("dd/mm/yyyy hh:mm:ss"));

  // Columns fitted to their longest text: the first one to the 21-character name.
  const QJsonArray widths = readBack(path, true);
  ASSERT_EQ(widths.size(), 5);
  EXPECT_GE(widths[0].toDouble(), 21);
  EXPECT_LT(widths[0].toDouble(), 30);
  EXPECT_GE(widths[4].toDouble(), 19);
}

// General numbers keep their decimals; a time of day is a time, not a date;
// a value with no cell form (not a number, infinite) leaves its cell empty
// instead of a sheet that does not open.
TEST(WorkbookWriter, GeneralNumbersTimesAndValuesWithoutACellForm) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("n.xlsx"));
  WorkbookWriter w;
  ASSERT_TRUE(w.open(path));
  w.setHeader({QStringLiteral("N"), QStringLiteral("Hora"), QStringLiteral("X"), QStringLiteral("Y")});
  w.writeNumber(0, 1234.567891);
  w.writeTime(1, QTime(10, 15, 30));
  w.writeNumber(2, std::nan(""));
  w.writeDecimal(3, INFINITY);
  ASSERT_TRUE(w.endRow());
  w.writeNumber(0, -3);
  w.writeValue(1, QVariant(QTime(23, 59, 59)));
  w.writeNumber(2, -INFINITY);
  w.writeTime(3, QTime()); // invalid: empty
  ASSERT_TRUE(w.endRow());
  ASSERT_TRUE(w.close());

  const QJsonArray back = readBack(path);
  ASSERT_EQ(back.size(), 3);
  EXPECT_EQ(cell(back, 1, 0, Type), QStringLiteral("float"));
  EXPECT_EQ(cell(back, 1, 0, Value), QStringLiteral("1234.567891"));
  EXPECT_EQ(cell(back, 1, 0, Format), QStringLiteral("General"));
  EXPECT_EQ(cell(back, 2, 0, Type), QStringLiteral("int"));
  EXPECT_EQ(cell(back, 2, 0, Value), QStringLiteral("-3"));
  for (int r : {1, 2}) {
    EXPECT_EQ(cell(back, r, 1, Type), QStringLiteral("time")) << r;
    EXPECT_EQ(cell(back, r, 1, Format), QStringLiteral("hh:mm:ss")) << r;
    EXPECT_EQ(cell(back, r, 2, Type), QStringLiteral("NoneType")) << r;
    EXPECT_EQ(cell(back, r, 3, Type), QStringLiteral("NoneType")) << r;
  }
  EXPECT_EQ(cell(back, 1, 1, Value), QStringLiteral("10:15:30"));
  EXPECT_EQ(cell(back, 2, 1, Value), QStringLiteral("23:59:59"));
}

TEST(WorkbookWriter, VariantsNullsAndMemoryTarget) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  WorkbookWriter w;
  ASSERT_TRUE(w.open(&out));
  w.setHeader({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  w.writeValue(0, QVariant(QStringLiteral("texto")));
  w.writeValue(1, QVariant()); // empty cell
  w.writeValue(2, QVariant(qlonglong(42)));
  ASSERT_TRUE(w.endRow());
  ASSERT_TRUE(w.close());
  ASSERT_TRUE(out.data().startsWith("PK"));

  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("m.xlsx")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(out.data());
  f.close();
  const QJsonArray back = readBack(f.fileName());
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(cell(back, 1, 0, Value), QStringLiteral("texto"));
  EXPECT_EQ(cell(back, 1, 1, Type), QStringLiteral("NoneType"));
  EXPECT_EQ(cell(back, 1, 2, Type), QStringLiteral("int"));
}

TEST(WorkbookWriter, CancelKeepsTheRowsWrittenAndProgressCounts) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("c.xlsx"));
  WorkbookWriter w;
  ASSERT_TRUE(w.open(path));
  QList<qint64> progress;
  ExportProgress hooks;
  hooks.every = 2;
  hooks.progress = [&](qint64 n) { progress << n; };
  hooks.cancelRequested = [&] { return w.rowsWritten() == 5; };
  w.setProgress(hooks);
  w.setHeader({QStringLiteral("N")});
  int written = 0;
  for (int i = 0; i < 100; ++i) {
    w.writeInteger(0, i);
    ++written;
    if (!w.endRow())
      break;
  }
  EXPECT_TRUE(w.cancelled());
  EXPECT_EQ(written, 5);
  EXPECT_EQ(progress, (QList<qint64>{2, 4}));
  ASSERT_TRUE(w.close());
  EXPECT_EQ(readBack(path).size(), 6);
}

TEST(WorkbookWriter, UnfinishedWorkbookLeavesTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("velho.xlsx"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("anterior");
  }
  {
    WorkbookWriter w;
    ASSERT_TRUE(w.open(path));
    w.writeText(0, QStringLiteral("x"));
    w.endRow();
  } // destroyed without close
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("anterior"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("velho.xlsx")});

  WorkbookWriter nowhere;
  QString error;
  EXPECT_FALSE(nowhere.open(dir.filePath(QStringLiteral("nao/existe.xlsx")), &error));
  EXPECT_FALSE(error.isEmpty());
}

// A sheet holds 1,048,576 rows: the row that does not fit stops the export,
// and the close reports it instead of a success.
TEST(WorkbookWriter, FullSheetIsAFailureNotASilentCut) {
  QTemporaryDir dir;
  WorkbookWriter w;
  ASSERT_TRUE(w.open(dir.filePath(QStringLiteral("cheia.xlsx"))));
  w.setHeader({QStringLiteral("N")});
  qint64 rows = 0;
  bool more = true;
  while (more && rows < 2000000) {
    w.writeInteger(0, rows);
    ++rows;
    more = w.endRow();
  }
  EXPECT_FALSE(more);
  EXPECT_FALSE(w.cancelled());
  EXPECT_EQ(rows, 1048576);            // the last one did not fit
  EXPECT_EQ(w.rowsWritten(), 1048575); // plus the title row
  QString error;
  EXPECT_FALSE(w.close(&error));
  EXPECT_TRUE(error.contains(QStringLiteral("1048576"))) << error.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("cheia.xlsx"))));
}
