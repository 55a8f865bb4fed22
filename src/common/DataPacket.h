#pragma once
// The data packet: what travels between the client datasets and the
// application server. Field definitions (METADATA) plus rows (ROWDATA).
// A null value is a null QVariant; an empty text is an empty, non-null QString.
#include "common/LargeMemory.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <initializer_list>
#include <vector>

enum class FieldType {
  String,     // QString, size = declared width
  WideString, // QString
  Integer,    // qlonglong (32-bit range)
  LargeInt,   // qlonglong
  Float,      // double
  Decimal,    // double; precision and scale describe NUMBER(p,s)
  Date,       // QDate
  Time,       // QTime
  DateTime,   // QDateTime (wall clock carried as UTC: no daylight-saving gaps)
  Timestamp,  // QDateTime with milliseconds
  Boolean,    // bool
  Memo,       // QString, no size
  Blob        // QByteArray
};

QString fieldTypeName(FieldType t);
bool fieldTypeFromName(const QString &name, FieldType *t);

struct FieldDef {
  QString name;
  FieldType type = FieldType::String;
  int size = 0;
  int precision = 0;
  int scale = 0;
  bool required = false;
  bool operator==(const FieldDef &) const = default;
};

// The rows of a packet, all values in one flat vector (row r at
// [r * width, r * width + width)): a large answer is millions of cells, and
// the client dataset takes this vector over as its own storage.
class PacketRows {
 public:
  // One row seen through the flat vector.
  template <class V>
  class RowRef {
   public:
    RowRef(V *p, int n) : p_(p), n_(n) {}
    V &operator[](int i) const { return p_[i]; }
    int size() const { return n_; }
    bool isEmpty() const { return n_ == 0; }
    QVariant value(int i) const { return i >= 0 && i < n_ ? p_[i] : QVariant(); }
    V &first() const { return p_[0]; }
    V &last() const { return p_[n_ - 1]; }
    V &at(int i) const { return p_[i]; }
    V *begin() const { return p_; }
    V *end() const { return p_ + n_; }
    operator QVector<QVariant>() const { return QVector<QVariant>(p_, p_ + n_); }

   private:
    V *p_;
    int n_;
  };
  template <class V>
  class Iter {
   public:
    Iter(V *p, int n) : p_(p), n_(n) {}
    RowRef<V> operator*() const { return RowRef<V>(p_, n_); }
    Iter &operator++() {
      p_ += n_;
      ++done_;
      return *this;
    }
    bool operator!=(const Iter &o) const { return done_ != o.done_; }
    Iter &at(qsizetype i) {
      done_ = i;
      return *this;
    }

   private:
    V *p_;
    int n_;
    qsizetype done_ = 0;
  };

  PacketRows() = default;
  PacketRows(std::initializer_list<QVector<QVariant>> rows) {
    for (const auto &r : rows)
      append(r);
  }

  qsizetype size() const { return count_; }
  qsizetype count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  int width() const { return width_; }
  RowRef<QVariant> operator[](qsizetype r) { return RowRef<QVariant>(cells_.data() + r * width_, width_); }
  RowRef<const QVariant> operator[](qsizetype r) const {
    return RowRef<const QVariant>(cells_.data() + r * width_, width_);
  }
  RowRef<const QVariant> at(qsizetype r) const { return (*this)[r]; }
  RowRef<const QVariant> first() const { return (*this)[0]; }
  RowRef<const QVariant> last() const { return (*this)[count_ - 1]; }
  Iter<QVariant> begin() { return Iter<QVariant>(cells_.data(), width_); }
  Iter<QVariant> end() { return Iter<QVariant>(nullptr, width_).at(count_); }
  Iter<const QVariant> begin() const { return Iter<const QVariant>(cells_.data(), width_); }
  Iter<const QVariant> end() const { return Iter<const QVariant>(nullptr, width_).at(count_); }

  // Empties and fixes the width (the packet's field count).
  void reset(int width) {
    cells_.clear();
    width_ = width;
    count_ = 0;
  }
  void reserve(qsizetype rows) {
    const size_t want = size_t(rows) * size_t(width_);
    if (want <= cells_.capacity())
      return;
    cells_.reserve(want);
    adviseHugePages(cells_.data(), cells_.capacity() * sizeof(QVariant));
  }
  // A row of another width than the first is cut or padded with nulls.
  void append(const QVector<QVariant> &row) {
    if (count_ == 0 && cells_.empty() && width_ == 0)
      width_ = int(row.size());
    for (int i = 0; i < width_; ++i)
      cells_.push_back(i < row.size() ? row[i] : QVariant());
    ++count_;
  }
  // A new row of nulls, returned to be filled in place.
  RowRef<QVariant> appendNull() {
    cells_.resize(cells_.size() + size_t(width_));
    ++count_;
    return (*this)[count_ - 1];
  }
  // n new rows of nulls at once (filled in place afterwards).
  void appendNulls(qsizetype n) {
    cells_.resize(cells_.size() + size_t(n) * size_t(width_));
    count_ += n;
  }
  void removeLast() {
    cells_.resize(cells_.size() - size_t(width_));
    --count_;
  }
  void clear() { reset(width_); }

  std::vector<QVariant> &cells() { return cells_; }
  const std::vector<QVariant> &cells() const { return cells_; }
  // Hands the storage over (the client dataset adopts it) and leaves this empty.
  std::vector<QVariant> takeCells() {
    count_ = 0;
    return std::move(cells_);
  }

 private:
  std::vector<QVariant> cells_;
  int width_ = 0;
  qsizetype count_ = 0;
};

struct DataPacket {
  QVector<FieldDef> fields;
  PacketRows rows;
  int indexOf(const QString &fieldName) const; // case-insensitive, -1 when absent
};

// Values in their canonical C++ type for a field type (text from the wire,
// numbers from the engine, ...). Returns a null QVariant for null.
QVariant normalizeValue(FieldType t, const QVariant &v);
// True when v already is what normalizeValue would make of it.
bool hasValueType(FieldType t, const QVariant &v);
// The type id of the values of a field type when that id alone says they are
// of it (-1 for date-times, which must also be wall-clock).
int plainTypeId(FieldType t);

// The value as it is written on the wire (attribute text), and back.
QString valueToWire(FieldType t, const QVariant &v);
QVariant valueFromWire(FieldType t, QStringView text);
// The strict reading of one unescaped UTF-8 wire value: text that is not a
// value of the type is refused with the error a database gives for it
// ("ORA-01722: invalid number", "ORA-01843: not a valid month", ...).
bool parseWireValue(FieldType t, const char *b, const char *e, QVariant *out, QString *error);

// Wall-clock date-time helpers used everywhere values carry dates.
QDateTime makeDateTime(const QDate &d, const QTime &t = QTime(0, 0));
