#include "SemicolonWriter.h"

#include <QIODevice>

namespace {
constexpr qsizetype kChunk = 1 << 20;
}

SemicolonWriter::SemicolonWriter(QIODevice *out) : out_(out) { buf_.reserve(kChunk + 4096); }

SemicolonWriter::~SemicolonWriter() { flush(); }

void SemicolonWriter::addField(QStringView text) {
  const qsizetype at = buf_.size();
  buf_.resize(at + utf8_.requiredSpace(text.size()) + 1);
  char *end = utf8_.appendToBuffer(buf_.data() + at, text);
  *end++ = ';';
  buf_.resize(end - buf_.constData());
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

QString SemicolonWriter::csvField(const QString &displayText, bool textField, int fieldSize) {
  QString s = displayText;
  s.replace(u';', u'!');
  if (textField && fieldSize > 12 && !s.isEmpty() && s.at(0).isDigit() && s.at(0).unicode() < 128)
    s.prepend(u'\'');
  return s;
}

QString SemicolonWriter::quoted(const QString &text) {
  QString s = text;
  s.replace(u'\'', QStringLiteral("''"));
  return u'\'' + s + u'\'';
}
