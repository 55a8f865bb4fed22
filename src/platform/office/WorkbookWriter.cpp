#include "WorkbookWriter.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

namespace {
// A cell holds at most this many characters.
constexpr int kMaxText = 32767;
// Widths in characters, as the sheet measures them.
constexpr int kMaxWidth = 80;

int digits(qint64 v) {
  int n = v < 0 ? 2 : 1;
  quint64 u = v < 0 ? quint64(-(v + 1)) + 1 : quint64(v);
  while (u >= 10) {
    u /= 10;
    ++n;
  }
  return n;
}
} // namespace

// UTF-8 of a cell's text, NUL-terminated, in a buffer kept between cells.
const char *WorkbookWriter::utf8(const QString &text) {
  const QStringView v = QStringView(text).left(kMaxText);
  buf_.resize(encoder_.requiredSpace(v.size()) + 1);
  char *end = encoder_.appendToBuffer(buf_.data(), v);
  *end = '\0';
  return buf_.constData();
}

WorkbookWriter::WorkbookWriter() = default;

WorkbookWriter::~WorkbookWriter() {
  if (wb_) {
    // Closing is the only way to free the library's workbook; the file it
    // writes is in our temporary folder and goes with it.
    workbook_close(wb_);
    wb_ = nullptr;
  }
}

bool WorkbookWriter::open(const QString &fileName, QString *error) {
  target_ = fileName;
  out_ = nullptr;
  // The temporary file lives beside the target so that the rename at the
  // end stays on one file system.
  const QString dir = QFileInfo(fileName).absolutePath();
  if (!QFileInfo(dir).isDir()) {
    error_ = QStringLiteral("Pasta inexistente: %1").arg(dir);
    if (error)
      *error = error_;
    return false;
  }
  tmp_ = std::make_unique<QTemporaryDir>(QDir(dir).filePath(QStringLiteral(".voke-xlsx-XXXXXX")));
  return start(tmp_->filePath(QStringLiteral("book.xlsx")), error);
}

bool WorkbookWriter::open(QIODevice *out, QString *error) {
  target_.clear();
  out_ = out;
  tmp_ = std::make_unique<QTemporaryDir>();
  return start(tmp_->filePath(QStringLiteral("book.xlsx")), error);
}

bool WorkbookWriter::start(const QString &path, QString *error) {
  if (!tmp_->isValid()) {
    error_ = QStringLiteral("Não foi possível criar a pasta temporária da planilha");
    if (error)
      *error = error_;
    return false;
  }
  tmpFile_ = path;
  const QByteArray file = QFile::encodeName(path);
  const QByteArray tmpdir = QFile::encodeName(tmp_->path());
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = const_cast<char *>(tmpdir.constData());
  wb_ = workbook_new_opt(file.constData(), &options);
  if (!wb_) {
    error_ = QStringLiteral("Não foi possível criar a planilha %1").arg(target_.isEmpty() ? path : target_);
    if (error)
      *error = error_;
    return false;
  }
  ws_ = workbook_add_worksheet(wb_, nullptr);
  bold_ = workbook_add_format(wb_);
  format_set_bold(bold_);
  integer_ = workbook_add_format(wb_);
  format_set_num_format(integer_, "0");
  decimal_ = workbook_add_format(wb_);
  format_set_num_format(decimal_, "#,##0.00");
  date_ = workbook_add_format(wb_);
  format_set_num_format(date_, "dd/mm/yyyy");
  dateTime_ = workbook_add_format(wb_);
  format_set_num_format(dateTime_, "dd/mm/yyyy hh:mm:ss");
  time_ = workbook_add_format(wb_);
  format_set_num_format(time_, "hh:mm:ss");
  row_ = 0;
  rows_ = 0;
  cancelled_ = false;
  widths_.clear();
  error_.clear();
  return true;
}

void WorkbookWriter::check(int rc) {
  if (rc != LXW_NO_ERROR && error_.isEmpty())
    error_ = QString::fromUtf8(lxw_strerror(lxw_error(rc)));
}

void WorkbookWriter::note(int col, int width) {
  if (col >= widths_.size())
    widths_.resize(col + 1);
  widths_[col] = qMax(widths_[col], qMin(width, kMaxWidth));
}

void WorkbookWriter::setHeader(const QStringList &titles) {
  if (!ws_ || row_ != 0)
    return;
  for (int c = 0; c < titles.size(); ++c) {
    check(worksheet_write_string(ws_, 0, lxw_col_t(c), utf8(titles[c]), bold_));
    note(c, int(titles[c].size()) + 2);
  }
  row_ = 1;
}

void WorkbookWriter::writeText(int col, const QString &text) {
  if (!ws_ || text.isEmpty())
    return;
  check(worksheet_write_string(ws_, row_, lxw_col_t(col), utf8(text), nullptr));
  note(col, int(text.size()) + 1);
}

void WorkbookWriter::writeInteger(int col, qint64 value) {
  if (!ws_)
    return;
  check(worksheet_write_number(ws_, row_, lxw_col_t(col), double(value), integer_));
  note(col, digits(value) + 1);
}

// A value that is not a number has no cell form (the sheet would not open):
// its cell stays empty.
void WorkbookWriter::writeDecimal(int col, double value) {
  if (!ws_ || !std::isfinite(value))
    return;
  check(worksheet_write_number(ws_, row_, lxw_col_t(col), value, decimal_));
  // Whole digits, their thousands separators and two decimals.
  const int whole = std::abs(value) < 9.2e18 ? digits(qint64(value)) : 20;
  note(col, whole + whole / 3 + 4);
}

void WorkbookWriter::writeNumber(int col, double value) {
  if (!ws_ || !std::isfinite(value))
    return;
  check(worksheet_write_number(ws_, row_, lxw_col_t(col), value, nullptr));
  // Whole digits, and a point with up to six decimals when there are any.
  const int whole = std::abs(value) < 9.2e18 ? digits(qint64(value)) : 20;
  note(col, whole + (value == std::trunc(value) ? 1 : 8));
}

// A date without a time is midnight; a time without a date (year 0) is the
// fraction of a day.
void WorkbookWriter::writeMoment(int col, const QDate &d, const QTime &t, lxw_format *format, int width) {
  lxw_datetime dt = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
  if (!d.isValid())
    dt.year = dt.month = dt.day = 0;
  check(worksheet_write_datetime(ws_, row_, lxw_col_t(col), &dt, format));
  note(col, width);
}

void WorkbookWriter::writeDate(int col, const QDate &date) {
  if (ws_ && date.isValid())
    writeMoment(col, date, QTime(0, 0), date_, 11);
}

void WorkbookWriter::writeDateTime(int col, const QDateTime &value) {
  if (ws_ && value.isValid())
    writeMoment(col, value.date(), value.time(), dateTime_, 20);
}

void WorkbookWriter::writeTime(int col, const QTime &time) {
  if (ws_ && time.isValid())
    writeMoment(col, QDate(), time, time_, 9);
}

void WorkbookWriter::writeValue(int col, const QVariant &v) {
  if (v.isNull())
    return;
  switch (v.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
    writeInteger(col, v.toLongLong());
    break;
  case QMetaType::Double:
  case QMetaType::Float:
    writeDecimal(col, v.toDouble());
    break;
  case QMetaType::QDate:
    writeDate(col, v.toDate());
    break;
  case QMetaType::QDateTime:
    writeDateTime(col, v.toDateTime());
    break;
  case QMetaType::QTime:
    writeTime(col, v.toTime());
    break;
  default:
    writeText(col, v.toString());
    break;
  }
}

bool WorkbookWriter::endRow() {
  if (!ws_)
    return false;
  // A row past the sheet's last one could not be written.
  if (row_ >= LXW_ROW_MAX) {
    error_ = QStringLiteral("A planilha comporta no máximo %1 linhas.").arg(LXW_ROW_MAX);
    return false;
  }
  ++row_;
  ++rows_;
  if (hooks_.progress && hooks_.every > 0 && rows_ % hooks_.every == 0)
    hooks_.progress(rows_);
  if (hooks_.cancelRequested && hooks_.cancelRequested()) {
    cancelled_ = true;
    return false;
  }
  return true;
}

bool WorkbookWriter::close(QString *error) {
  auto fail = [&](const QString &why) {
    error_ = why;
    if (error)
      *error = error_;
    return false;
  };
  if (!wb_)
    return fail(error_.isEmpty() ? QStringLiteral("Planilha não iniciada") : error_);
  for (int c = 0; c < widths_.size(); ++c)
    if (widths_[c] > 0)
      worksheet_set_column(ws_, lxw_col_t(c), lxw_col_t(c), widths_[c], nullptr);
  const lxw_error rc = workbook_close(wb_);
  wb_ = nullptr;
  ws_ = nullptr;
  if (rc != LXW_NO_ERROR)
    return fail(QStringLiteral("Erro ao gravar a planilha: %1").arg(QString::fromUtf8(lxw_strerror(rc))));
  if (out_) {
    QFile f(tmpFile_);
    if (!f.open(QIODevice::ReadOnly))
      return fail(f.errorString());
    char buf[1 << 16];
    qint64 n;
    while ((n = f.read(buf, sizeof buf)) > 0)
      if (out_->write(buf, n) != n)
        return fail(out_->errorString());
  } else if (std::rename(QFile::encodeName(tmpFile_).constData(), QFile::encodeName(target_).constData()) != 0) {
    return fail(QStringLiteral("Não foi possível gravar o arquivo %1").arg(target_));
  }
  tmp_.reset();
  // The file holds what could be written; a cell that could not be (a full
  // sheet) still makes the export a failure for the caller to report.
  if (!error_.isEmpty()) {
    if (error)
      *error = error_;
    return false;
  }
  return true;
}
