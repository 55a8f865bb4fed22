#pragma once
// The application server's operations on one database: what the SOAP endpoint
// and the in-process transport both call.
#include "common/Soap.h"
#include "engine/Engine.h"

#include <functional>

// Text from a request made fit for one log line: control characters become
// blanks and anything past max characters is cut.
QString logSafe(const QString &text, int max);
constexpr int kMaxLogDetail = 400;

class AppService {
 public:
  explicit AppService(Engine *engine) : engine_(engine) {}
  // Never throws: database errors become faults with the ORA- text.
  SoapResponse call(const SoapRequest &req);
  // The same; a query's rows may leave early in batches of at least
  // batchCells cells (see Engine::queryRows): the answer then holds only the
  // rows after the last batch.
  SoapResponse call(const SoapRequest &req, qsizetype batchCells, const Engine::RowBatch &batch);

  // One line per request; never a value: neither parameters nor the
  // statement's literals.
  std::function<void(const QString &)> log;
  QString label; // environment name in the log

 private:
  Engine *engine_;
};
