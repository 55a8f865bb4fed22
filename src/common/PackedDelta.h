#pragma once
// A delta as the server decodes it. Each row keeps only the values it holds,
// one after another in one block of bytes: a null costs nothing, a number or
// a moment a few bytes, a text its UTF-8. However many fields a row leaves
// out, the delta takes a small multiple of its own bytes on the wire (a
// DeltaRow of QVariants takes 32 bytes per field, nulls included: a row of
// 38 absent fields, 19 bytes on the wire, would take 1.3 KB). Rows are
// unpacked one at a time, in order, as they are applied.
#include "common/DataPacket.h"

#include <QByteArray>
#include <QVector>
#include <functional>

struct DeltaRow;
struct Delta;

class PackedDelta {
 public:
  QVector<FieldDef> fields;

  qsizetype size() const { return rows_; }
  bool isEmpty() const { return rows_ == 0; }
  // Appends a row: `oldValues` for a modify or a delete, `newValues` for an
  // insert or a modify, each fields.size() long (nullptr: none). False for a
  // value of a type no wire value is read into (nothing is appended then).
  bool append(int kind, const QVariant *oldValues, const QVariant *newValues);
  bool append(const DeltaRow &row);
  // Appends a row the reader refused because its text of field `field` holds
  // a character XML forbids: it comes with no values and that as its error
  // (DeltaRow::error), which applying it reports as the row's.
  bool appendRefused(int kind, int field);
  // Calls fn with each row in order, every field's value in place (null where
  // absent), until it returns false. The row is reused from one call to the
  // next.
  void forEach(const std::function<bool(const DeltaRow &)> &fn) const;
  // The rows as a client's delta (tests, tools).
  Delta toDelta() const;
  // Gives back the room kept for growth once decoding is done.
  void squeeze() { data_.squeeze(); }
  // What the decoded delta holds in memory, in bytes.
  qint64 bytesHeld() const;

 private:
  QByteArray data_;
  qsizetype rows_ = 0;
};
