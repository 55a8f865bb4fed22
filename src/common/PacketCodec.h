#pragma once
// Fast writer and reader of the DATAPACKET XML for rows: a large query is
// millions of cells, which a general XML stream handles several times slower.
// The output is plain XML that any parser reads (see docs/protocol.md).
#include "common/DataPacket.h"

#include <QByteArray>

void appendPacketXml(QByteArray &out, const DataPacket &p);
// Parses one DATAPACKET element from [begin, end). False with error on bad input.
bool parsePacketXml(const char *begin, const char *end, DataPacket *p, QString *error);
