#include "SemicolonWriter.h"

#include <QIODevice>
#include <cstring>

namespace {
constexpr qsizetype kChunk = 1 << 20;
}

SemicolonWriter::SemicolonWriter(QIODevice *out) : out_(out) { buf_.reserve(kChunk + 4096); }

SemicolonWriter::~SemicolonWriter() { flush(); }

// Writes the text's UTF-8 and the ";" after it; returns where the text began.
qsizetype SemicolonWriter::append(QStringView text, bool apostrophe) {
  const qsizetype at = buf_.size();
  buf_.resize(at + utf8_.requiredSpace(text.size()) + 2);
  char *p = buf_.data() + at;
  if (apostrophe)
    *p++ = '\'';
  char *end = utf8_.appendToBuffer(p, text);
  *end = ';';
  const qsizetype begin = p - buf_.constData();
  buf_.resize(end + 1 - buf_.constData());
  return begin;
}

void SemicolonWriter::addField(QStringView text) { append(text, false); }

void SemicolonWriter::addCsvField(QStringView displayText, bool textField, int fieldSize) {
  const qsizetype begin = append(displayText, keepsAsText(displayText, textField, fieldSize));
  // ";" is one byte in UTF-8 and no other character's bytes contain it.
  char *p = buf_.data() + begin;
  char *const end = buf_.data() + buf_.size() - 1;
  while ((p = static_cast<char *>(std::memchr(p, ';', end - p))))
    *p++ = '!';
}

bool SemicolonWriter::endLine() {
  buf_.append("\r\n", 2);
  ++lines_;
  if (buf_.size() >= kChunk)
    flush();
  if (hooks_.progress && hooks_.every > 0 && lines_ % hooks_.every == 0)
    hooks_.progress(lines_);
  if (hooks_.cancelRequested && hooks_.cancelRequested()) {
    cancelled_ = true;
    return false;
  }
  return !failed_;
}

bool SemicolonWriter::flush() {
  if (buf_.isEmpty() || failed_)
    return !failed_;
  if (out_->write(buf_) != buf_.size()) {
    failed_ = true;
    error_ = out_->errorString();
  }
  buf_.resize(0); // keeps the capacity for the next chunk
  return !failed_;
}

bool SemicolonWriter::keepsAsText(QStringView text, bool textField, int fieldSize) {
  return textField && fieldSize > 12 && !text.isEmpty() && text.front().isDigit();
}

QString SemicolonWriter::csvField(const QString &displayText, bool textField, int fieldSize) {
  QString s = displayText;
  s.replace(u';', u'!');
  if (keepsAsText(displayText, textField, fieldSize))
    s.prepend(u'\'');
  return s;
}

QString SemicolonWriter::quoted(const QString &text) {
  QString s = text;
  s.replace(u'\'', QStringLiteral("''"));
  return u'\'' + s + u'\'';
}
