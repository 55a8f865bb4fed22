#pragma once
// A spreadsheet workbook (.xlsx) written row by row: the rows go to disk as
// they are finished, so a million rows do not sit in memory. Row 1 holds the
// bold column titles; cells are text, whole numbers, decimals, numbers in the
// general format, dates, times of day and date-times, each with its number
// format. The file appears only when the
// workbook is closed whole.
#include "ExportProgress.h"

#include <QDateTime>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class QIODevice;
class QTemporaryDir;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class WorkbookWriter {
 public:
  WorkbookWriter();
  ~WorkbookWriter(); // an unclosed workbook is discarded
  WorkbookWriter(const WorkbookWriter &) = delete;
  WorkbookWriter &operator=(const WorkbookWriter &) = delete;

  // Starts a workbook for `fileName` (replaced at close) or for `out`
  // (written at close).
  bool open(const QString &fileName, QString *error = nullptr);
  bool open(QIODevice *out, QString *error = nullptr);

  void setProgress(const ExportProgress &p) { hooks_ = p; }
  // Row 1, bold; the rows that follow start at row 2.
  void setHeader(const QStringList &titles);

  // Cells of the current row, columns from 0.
  void writeText(int col, const QString &text);
  void writeInteger(int col, qint64 value);
  void writeDecimal(int col, double value);
  // A number shown with as many decimals as it has.
  void writeNumber(int col, double value);
  void writeDate(int col, const QDate &date);
  void writeDateTime(int col, const QDateTime &value);
  void writeTime(int col, const QTime &time);
  // By the variant's type; a null variant leaves the cell empty.
  void writeValue(int col, const QVariant &value);

  // Finishes the row. False when the user asked to stop or the sheet is
  // full; the rows written so far stay.
  bool endRow();
  qint64 rowsWritten() const { return rows_; }
  bool cancelled() const { return cancelled_; }

  // Fits the column widths, writes the file; false with a message on error.
  bool close(QString *error = nullptr);
  QString errorString() const { return error_; }

 private:
  bool start(const QString &path, QString *error);
  void note(int col, int width);
  void writeMoment(int col, const QDate &d, const QTime &t, lxw_format *format, int width);
  void check(int rc);
  const char *utf8(const QString &text);
  QStringEncoder encoder_{QStringEncoder::Utf8};
  QByteArray buf_;
  QString target_;
  QIODevice *out_ = nullptr;
  std::unique_ptr<QTemporaryDir> tmp_;
  QString tmpFile_;
  lxw_workbook *wb_ = nullptr;
  lxw_worksheet *ws_ = nullptr;
  lxw_format *bold_ = nullptr, *integer_ = nullptr, *decimal_ = nullptr, *date_ = nullptr, *dateTime_ = nullptr,
             *time_ = nullptr;
  quint32 row_ = 0; // row being written (0-based)
  qint64 rows_ = 0; // data rows finished
  bool cancelled_ = false;
  QVector<int> widths_;
  QString error_;
  ExportProgress hooks_;
};
