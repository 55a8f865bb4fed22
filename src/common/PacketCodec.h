#pragma once
// Writer and reader of the DATAPACKET XML: a large answer is millions of
// cells, so both work on UTF-8 bytes in one pass (no general XML stream, no
// UTF-16 detour). The output is plain XML that any parser reads (see
// docs/protocol.md); the reader is strict: anything but a well-formed packet
// of correctly typed values is refused, and it never allocates more than the
// bytes it was given can justify.
#include "common/RowSet.h"
#include "common/Soap.h"

#include <QByteArray>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

void appendPacketXml(QByteArray &out, const DataPacket &p);
void appendRowSetXml(QByteArray &out, const RowSet &rs);
// The same in pieces, so that ranges of rows can be written side by side:
// the head (up to <ROWDATA>), the rows [first, last), the tail.
void appendRowSetHead(QByteArray &out, const RowSet &rs);
void appendRowSetRows(QByteArray &out, const RowSet &rs, qsizetype first, qsizetype last);
// The same rows written into `room` bytes at `out` (RowSet::encodedBytes
// for all of them is enough): the bytes written. Throws std::bad_alloc,
// having written nothing past the room, when they would not fit.
qsizetype writeRowSetRows(char *out, qsizetype room, const RowSet &rs, qsizetype first, qsizetype last);
void appendRowSetTail(QByteArray &out);
void appendDeltaXml(QByteArray &out, const Delta &d);

// Reads the rows of a large answer while the rest of it is still arriving.
// Once the packet's fields are in, each further 2 MB of rows (cut before a
// '<') is read where it lies, on a thread of its own, by the same strict
// rules, into cells and an arena of its own; each run, once it and those
// before it are read, is appended to the rows read so far, on that thread too:
// the thread receiving the answer only finds where each run ends. The packet
// reader takes the rows over only when they begin exactly where it finds the
// rows, with the same fields; it reads anything after them (or else
// everything) itself.
class RowPrereader {
 public:
  RowPrereader();
  ~RowPrereader();
  RowPrereader(const RowPrereader &) = delete;
  RowPrereader &operator=(const RowPrereader &) = delete;
  // The message's first `size` bytes so far. The message grows from the same
  // start and never moves, and its bytes stay as they are until the
  // pre-reader is gone: the runs read them in place.
  void advance(const char *message, qsizetype size);
  // Waits for the runs being read.
  void finish();
  // Rows read ahead and not yet taken over.
  qsizetype rowsRead() const;

 private:
  friend struct PrereadTaker;
  struct Run;
  void startRun(qsizetype end);
  void read(Run *r);
  void readRun(Run *r);
  void stitch();
  void releaseBuffers();
  enum Stage { Looking, Reading, Stopped };
  Stage stage_ = Looking;
  const char *message_ = nullptr;
  qsizetype searched_ = 0, next_ = 0;
  static constexpr qint64 kTrimAfterBytes = qint64(64) << 20;
  QVector<FieldDef> fields_;
  std::vector<FieldType> types_;
  std::vector<std::unique_ptr<Run>> runs_; // touched by the receiving thread only
  std::atomic<int> reading_{0};
  std::atomic<bool> refused_{false}; // a run was not read: no more are started
  std::atomic<bool> cancel_{false};
  // The rows stitched so far, guarded by stitchLock_.
  mutable std::mutex stitchLock_;
  Run *first_ = nullptr;
  Run *lastStitched_ = nullptr;
  PackedRows rows_;
  qint64 rowCount_ = 0;
  // The buffers of runs already stitched, for the next runs: a large answer
  // reuses a few runs' memory instead of touching fresh pages for each, and
  // gives it back when read.
  std::vector<PlainBuffer<RowSet::Cell>> freeCells_;
  std::vector<PlainBuffer<char>> freeArenas_;
};
// The size of the pre-reader's runs (tests); 0 restores the default.
void setPrereadRunBytes(qsizetype bytes);

// Reads one DATAPACKET element starting at or after begin. On success *stop
// is just past its end tag. False with a Portuguese (or ORA-) error text on
// anything else; *p is then left empty. With a pre-reader, `message` is the
// start of the message it was given.
bool parsePacketXml(const char *begin, const char *end, DataPacket *p, QString *error, const char **stop = nullptr,
                    RowPrereader *pre = nullptr, const char *message = nullptr);
// The same for a delta: rows carry a RowState. It is held packed (see
// PackedDelta): in memory, a small multiple of its bytes.
bool parseDeltaXml(const char *begin, const char *end, PackedDelta *d, QString *error, const char **stop = nullptr);

// A large packet's rows are read by several threads (up to four, from 2 MB
// of rows). Tests set other values to compare the two readings; 0 restores
// the defaults.
void setPacketReaderSplit(int threads, qsizetype minBytes);

// Cells a decoder may create for an input of this many bytes: a row that
// declares its fields by leaving them out must not make a few bytes cost
// gigabytes. Past a floor of 4M cells either way:
//  - a delta keeps nothing for a null, so what bounds it is the time its
//    rows take, field by field: two cells a byte (packetCellBudget);
//  - a packet read into cells (an answer) keeps every one, null or not, at
//    16 bytes: one cell for every byte, so that its cells take at most 16
//    times the bytes they come from (answerCellBudget); a table with most of
//    its columns empty writes a row of 40 fields in 76 bytes.
qint64 packetCellBudget(qint64 inputBytes);
qint64 answerCellBudget(qint64 inputBytes);

// Deepest element nesting any decoder accepts.
constexpr int kMaxXmlDepth = 64;
