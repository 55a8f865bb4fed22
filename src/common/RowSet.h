#pragma once
// A query's answer as the server builds it: one small tagged cell per value,
// texts and blobs as UTF-8 bytes in one arena. It is written to the wire as a
// DATAPACKET without ever becoming a QVariant or a UTF-16 string.
#include "common/Cells.h"
#include "common/DataPacket.h"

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
    return c;
  }
  QByteArrayView view(const Cell &c) const { return QByteArrayView(bytes.data() + c.off, qsizetype(c.len)); }

  // The cell as a packet value of the field's type (the in-process road,
  // tests).
  QVariant value(const Cell &c, FieldType t) const { return valueOf(c, t, bytes.data()); }
  // The same for a cell whose texts lie in `arena`.
  static QVariant valueOf(const Cell &c, FieldType t, const char *arena);
  DataPacket toPacket() const;

 private:
  qsizetype rows_ = 0;
};

// The length of UTF-8 text in UTF-16 units (what a field's width counts).
qsizetype utf16Length(QByteArrayView utf8);
