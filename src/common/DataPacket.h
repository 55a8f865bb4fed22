#pragma once
// The data packet: what travels between the client datasets and the
// application server. Field definitions (METADATA) plus rows (ROWDATA).
// A null value is a null QVariant; an empty text is an empty, non-null QString.
#include "common/Cells.h"
#include "common/LargeMemory.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <initializer_list>
#include <memory>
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
bool fieldTypeFromName(QByteArrayView name, FieldType *t); // the name's UTF-8 bytes

struct FieldDef {
  QString name;
  FieldType type = FieldType::String;
  int size = 0;
  int precision = 0;
  int scale = 0;
  bool required = false;
  bool operator==(const FieldDef &) const = default;
};

// A packet's rows as read off the wire: typed cells (row-major) and their
// texts' and blobs' UTF-8 bytes, the very form the client dataset keeps, so a
// large answer is adopted without a QVariant per value.
struct PackedRows {
  std::vector<FieldType> types; // one per field
  PlainBuffer<CellKinds::Cell> cells;
  PlainBuffer<char> bytes;
};

// The rows of a packet, all values in one flat vector (row r at
// [r * width, r * width + width)). Rows read off the wire are held packed
// (PackedRows) until they are read as values: the first such access makes the
// QVariants, once, and drops the packed form.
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
  PacketRows(const PacketRows &o) : cells_(o.cells_), width_(o.width_), count_(o.count_) {
    if (const PackedRows *p = o.packed_.load(std::memory_order_acquire))
      packed_ = new PackedRows(*p);
  }
  PacketRows(PacketRows &&o) noexcept
      : cells_(std::move(o.cells_)), packed_(o.packed_.exchange(nullptr)), width_(o.width_),
        count_(std::exchange(o.count_, 0)) {}
  PacketRows &operator=(PacketRows o) noexcept {
    std::swap(cells_, o.cells_);
    o.packed_ = packed_.exchange(o.packed_.load());
    std::swap(width_, o.width_);
    std::swap(count_, o.count_);
    return *this;
  }
  ~PacketRows() { delete packed_.load(); }

  qsizetype size() const { return count_; }
  qsizetype count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  int width() const { return width_; }
  RowRef<QVariant> operator[](qsizetype r) {
    unpack();
    return RowRef<QVariant>(cells_.data() + r * width_, width_);
  }
  RowRef<const QVariant> operator[](qsizetype r) const {
    unpack();
    return RowRef<const QVariant>(cells_.data() + r * width_, width_);
  }
  RowRef<const QVariant> at(qsizetype r) const { return (*this)[r]; }
  RowRef<const QVariant> first() const { return (*this)[0]; }
  RowRef<const QVariant> last() const { return (*this)[count_ - 1]; }
  Iter<QVariant> begin() {
    unpack();
    return Iter<QVariant>(cells_.data(), width_);
  }
  Iter<QVariant> end() { return Iter<QVariant>(nullptr, width_).at(count_); }
  Iter<const QVariant> begin() const {
    unpack();
    return Iter<const QVariant>(cells_.data(), width_);
  }
  Iter<const QVariant> end() const { return Iter<const QVariant>(nullptr, width_).at(count_); }

  // Empties and fixes the width (the packet's field count).
  void reset(int width) {
    delete packed_.exchange(nullptr);
    cells_.clear();
    width_ = width;
    count_ = 0;
  }
  void reserve(qsizetype rows) {
    unpack();
    const size_t want = size_t(rows) * size_t(width_);
    if (want <= cells_.capacity())
      return;
    cells_.reserve(want);
    adviseHugePages(cells_.data(), cells_.capacity() * sizeof(QVariant));
  }
  // A row of another width than the first is cut or padded with nulls.
  void append(const QVector<QVariant> &row) {
    unpack();
    if (count_ == 0 && cells_.empty() && width_ == 0)
      width_ = int(row.size());
    for (int i = 0; i < width_; ++i)
      cells_.push_back(i < row.size() ? row[i] : QVariant());
    ++count_;
  }
  // A new row of nulls, returned to be filled in place.
  RowRef<QVariant> appendNull() {
    unpack();
    cells_.resize(cells_.size() + size_t(width_));
    ++count_;
    return (*this)[count_ - 1];
  }
  // n new rows of nulls at once (filled in place afterwards).
  void appendNulls(qsizetype n) {
    unpack();
    cells_.resize(cells_.size() + size_t(n) * size_t(width_));
    count_ += n;
  }
  void removeLast() {
    unpack();
    cells_.resize(cells_.size() - size_t(width_));
    --count_;
  }
  void clear() { reset(width_); }

  std::vector<QVariant> &cells() {
    unpack();
    return cells_;
  }
  const std::vector<QVariant> &cells() const {
    unpack();
    return cells_;
  }
  // Hands the storage over (the client dataset adopts it) and leaves this empty.
  std::vector<QVariant> takeCells() {
    unpack();
    count_ = 0;
    return std::move(cells_);
  }

  // The packed form: rows.cells.size() / types.size() rows (or `rows` when
  // there are no fields) replace these.
  void setPacked(PackedRows &&rows, qsizetype count) {
    reset(int(rows.types.size()));
    count_ = count;
    packed_ = new PackedRows(std::move(rows));
  }
  // The rows while they are still packed (nullptr once read as values).
  const PackedRows *packed() const { return packed_.load(std::memory_order_acquire); }
  // Hands the packed rows over and leaves this empty (nullptr when not packed).
  std::unique_ptr<PackedRows> takePacked() {
    std::unique_ptr<PackedRows> p(packed_.exchange(nullptr));
    if (p)
      count_ = 0;
    return p;
  }

 private:
  // Makes the values of packed rows (safe from several threads reading one
  // packet at once).
  void unpack() const {
    if (packed_.load(std::memory_order_acquire))
      unpackNow();
  }
  void unpackNow() const;

  mutable std::vector<QVariant> cells_;
  mutable std::atomic<PackedRows *> packed_{nullptr};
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

// Whether the UTF-8 bytes at p (before e) begin with U+FFFE or U+FFFF: above
// the control characters, the only characters UTF-8 holds that XML forbids
// (the surrogates are no UTF-8).
inline bool startsNoXmlCharacter(const char *p, const char *e) {
  return e - p >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBF && (uchar(p[2]) & 0xFE) == 0xBE;
}
// How a text's bytes stand as the text of an XML document: UTF-8 of XML's
// characters only (tab, line feed and carriage return the only control
// characters), not UTF-8 at all, or UTF-8 holding a character XML forbids.
// Every reader of a wire text judges it by this one check.
enum class XmlText { Good, NotUtf8, NotXml };
XmlText checkXmlText(const char *b, const char *e);
// Whether a field of this type carries a text on the wire.
constexpr bool isTextType(FieldType t) {
  return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo;
}

// The strict reading of one unescaped UTF-8 wire value: text that is not a
// value of the type is refused with the error a database gives for it
// ("ORA-01722: invalid number", "ORA-01843: not a valid month", ...).
bool parseWireValue(FieldType t, const char *b, const char *e, QVariant *out, QString *error);
// The same reading into a typed cell, a text's or blob's bytes appended to
// `arena`: the cell the client dataset keeps for that value.
bool parseWireCell(FieldType t, const char *b, const char *e, CellKinds::Cell *out, PlainBuffer<char> &arena,
                   QString *error);

// Wall-clock date-time helpers used everywhere values carry dates.
QDateTime makeDateTime(const QDate &d, const QTime &t = QTime(0, 0));
