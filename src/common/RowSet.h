#pragma once
// A query's answer as the server builds it: one small tagged cell per value,
// texts and blobs as UTF-8 bytes in one arena. It is written to the wire as a
// DATAPACKET without ever becoming a QVariant or a UTF-16 string.
#include "common/Cells.h"
#include "common/DataPacket.h"

// What writing UTF-8 text as an attribute value adds to its bytes: the
// escapes of markup, quotes and line breaks (see the packet writer).
qint64 escapedGrowth(const char *p, size_t n);

struct RowSet : CellKinds {
  QVector<FieldDef> fields;
  PlainBuffer<Cell> cells; // row-major, fields.size() per row
  PlainBuffer<char> bytes;

  int width() const { return int(fields.size()); }
  qsizetype rowCount() const { return fields.isEmpty() ? rows_ : qsizetype(cells.size()) / fields.size(); }
  const Cell *row(qsizetype r) const { return cells.data() + r * fields.size(); }
  // Rows of a packet without fields still count.
  void addEmptyRow() { ++rows_; }

  static Cell moment(const QDate &d, const QTime &t) {
    return Cell{{d.toJulianDay() * 86400000 + t.msecsSinceStartOfDay()}, 0, Moment};
  }
  Cell text(const char *p, size_t n, Kind kind = Text) {
    Cell c{{0}, quint32(n), kind};
    c.off = bytes.size();
    bytes.append(p, n);
    grown_ += kind == Bytes ? qint64((n + 2) / 3 * 4 - n) : escapedGrowth(p, n);
    return c;
  }
  // What the rows take once written as a packet's rows, at most: each row's
  // tag, each cell's attribute and a value of any other kind at its longest,
  // and the texts as they are written (a '"' takes six bytes, a blob a third
  // more). Counted as each text comes in, so that a batch or an answer is
  // weighed as it will be sent whatever its texts hold.
  static constexpr qint64 kRowMarkup = 6;   // <ROW/>
  static constexpr qint64 kCellMarkup = 40; // ' c99999="' and '"', and a number or moment of 24
  qint64 encodedBytes() const {
    return qint64(rowCount()) * kRowMarkup + qint64(cells.size()) * kCellMarkup + qint64(bytes.size()) + grown_;
  }
  // What the rows hold and what they take written, together: what a batch
  // holds while it is written.
  qint64 weight() const { return qint64(cells.size() * sizeof(Cell)) + qint64(bytes.size()) + encodedBytes(); }
  QByteArrayView view(const Cell &c) const { return QByteArrayView(bytes.data() + c.off, qsizetype(c.len)); }

  // The cell as a packet value of the field's type (the in-process road,
  // tests).
  QVariant value(const Cell &c, FieldType t) const { return valueOf(c, t, bytes.data()); }
  // The same for a cell whose texts lie in `arena`.
  static QVariant valueOf(const Cell &c, FieldType t, const char *arena);
  DataPacket toPacket() const;

 private:
  qsizetype rows_ = 0;
  qint64 grown_ = 0; // what writing the texts adds to their bytes
};

// The length of UTF-8 text in UTF-16 units (what a field's width counts).
qsizetype utf16Length(QByteArrayView utf8);
