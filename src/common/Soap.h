#pragma once
// The SOAP 1.1 envelope of the application server's three operations and the
// XML form of data packets and deltas. Both the server and the client use
// these, so the two ends cannot drift apart. docs/protocol.md describes it.
#include "common/PackedDelta.h"
#include "common/RowSet.h"

#include <QByteArray>
#include <QString>
#include <QVector>

struct Param {
  QString name; // without the leading ':'
  FieldType type = FieldType::String;
  QVariant value; // null QVariant = null
};

// One changed row of a client dataset. Modify carries the original values
// (to find the row by its key) and the new ones.
struct DeltaRow {
  enum Kind { Insert, Modify, Delete };
  Kind kind = Insert;
  QVector<QVariant> oldValues; // Modify, Delete
  QVector<QVariant> newValues; // Insert, Modify
  // Set by the server's reading of a row it could not take (its values are
  // then all null): applying the row is this error.
  QString error = {};
};

struct Delta {
  QVector<FieldDef> fields;
  QVector<DeltaRow> rows;
};

struct ApplyError {
  int row = 0; // index into Delta::rows
  QString message;
};

struct ApplyResult {
  int errorCount = 0;
  QVector<ApplyError> errors;
};

enum class SoapOperation { GetRecords, Execute, ApplyUpdates };

struct SoapRequest {
  SoapOperation operation = SoapOperation::GetRecords;
  QString provider;
  QString commandText; // GetRecords, Execute
  QVector<Param> params;
  QString tableName; // ApplyUpdates
  Delta delta;       // as the client sends it
  PackedDelta packed; // as decodeRequest reads it (delta is then left empty)
  int maxErrors = -1;
};

struct SoapResponse {
  bool fault = false;
  QString faultString; // "ORA-nnnnn: text" for database errors
  DataPacket packet;   // GetRecords, as the client reads it
  RowSet answer;       // GetRecords on the server: written to the wire as it is
  qint64 rowsAffected = 0;
  ApplyResult apply;
};

QString soapOperationName(SoapOperation op);
// Whether a statement text only reads: it starts (after blanks and comments)
// with SELECT, WITH or a parenthesis.
bool sqlOnlyReads(const QString &sql);
// Whether a request changes nothing on the server, so that sending it again
// after a lost answer is harmless: a query that only reads.
bool changesNothing(const SoapRequest &req);

QByteArray encodeRequest(const SoapRequest &req);
bool decodeRequest(const QByteArray &xml, SoapRequest *req, QString *error);

QByteArray encodeResponse(SoapOperation op, const SoapResponse &resp);
// The same bytes as consecutive parts: a large answer's rows are written by
// several threads at once, each into its own part (sent one after another,
// never joined).
QList<QByteArray> encodeResponseParts(SoapOperation op, const SoapResponse &resp);
// A GetRecords answer written while its rows are still being read, in pieces
// that join into the bytes encodeResponse writes: the opening (the envelope,
// the packet's fields and <ROWDATA>), the rows of one batch after another, and
// the closing with the count of all the rows.
QByteArray encodeAnswerOpening(const RowSet &fields);
void appendAnswerRows(QByteArray &out, const RowSet &rows, qsizetype first, qsizetype last);
QByteArray encodeAnswerClosing(qint64 rows);
// With a pre-reader that was given this body as it arrived, the rows it has
// read already are taken over (see RowPrereader).
class RowPrereader;
bool decodeResponse(const QByteArray &xml, SoapOperation op, SoapResponse *resp, QString *error,
                    RowPrereader *pre = nullptr);

QByteArray encodeFault(const QString &faultString, const QString &faultCode = QStringLiteral("SOAP-ENV:Server"));

// Data packets on their own (also the body of the client's local files in XML form).
QByteArray writeDataPacketXml(const DataPacket &p);
bool readDataPacketXml(const QByteArray &xml, DataPacket *p, QString *error);
