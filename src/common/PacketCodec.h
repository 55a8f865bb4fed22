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

void appendPacketXml(QByteArray &out, const DataPacket &p);
void appendRowSetXml(QByteArray &out, const RowSet &rs);
// The same in pieces, so that ranges of rows can be written side by side:
// the head (up to <ROWDATA>), the rows [first, last), the tail.
void appendRowSetHead(QByteArray &out, const RowSet &rs);
void appendRowSetRows(QByteArray &out, const RowSet &rs, qsizetype first, qsizetype last);
void appendRowSetTail(QByteArray &out);
void appendDeltaXml(QByteArray &out, const Delta &d);

// Reads one DATAPACKET element starting at or after begin. On success *stop
// is just past its end tag. False with a Portuguese (or ORA-) error text on
// anything else; *p is then left empty.
bool parsePacketXml(const char *begin, const char *end, DataPacket *p, QString *error, const char **stop = nullptr);
// The same for a delta: rows carry a RowState.
bool parseDeltaXml(const char *begin, const char *end, Delta *d, QString *error, const char **stop = nullptr);

// A large packet's rows are read by several threads (up to four, from 2 MB
// of rows). Tests set other values to compare the two readings; 0 restores
// the defaults.
void setPacketReaderSplit(int threads, qsizetype minBytes);

// Cells a decoder may create for an input of this many bytes: a row that
// declares its fields by leaving them out must not make a few bytes cost
// gigabytes.
qint64 packetCellBudget(qint64 inputBytes);

// Deepest element nesting any decoder accepts.
constexpr int kMaxXmlDepth = 64;
