#pragma once
// The program's ";" text and CSV files: every field followed by ";", lines
// ended by carriage return and line feed, UTF-8, written through a buffer to
// any QIODevice.
#include "ExportProgress.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

class QIODevice;

class SemicolonWriter {
 public:
  explicit SemicolonWriter(QIODevice *out);
  ~SemicolonWriter();

  void setProgress(const ExportProgress &p) { hooks_ = p; }
  void addField(QStringView text);
  // The field as a CSV cell (csvField's rules), without a copy of the text.
  void addCsvField(QStringView displayText, bool textField, int fieldSize);
  // Ends the line; false when the user asked to stop (the line is kept).
  bool endLine();
  // Writes what is buffered; false on a write error.
  bool flush();
  qint64 lines() const { return lines_; }
  bool cancelled() const { return cancelled_; }
  QString errorString() const { return error_; }

  // A CSV cell: ";" inside the text becomes "!", and a text field longer
  // than 12 characters whose text starts with a digit gets an apostrophe in
  // front, so that spreadsheets keep long numbers as text.
  static QString csvField(const QString &displayText, bool textField, int fieldSize);
  // A value between single quotes, inner quotes doubled.
  static QString quoted(const QString &text);

 private:
  static bool keepsAsText(QStringView text, bool textField, int fieldSize);
  qsizetype append(QStringView text, bool apostrophe);
  QIODevice *out_;
  QByteArray buf_;
  QStringEncoder utf8_{QStringEncoder::Utf8};
  qint64 lines_ = 0;
  bool cancelled_ = false;
  bool failed_ = false;
  QString error_;
  ExportProgress hooks_;
};
