#pragma once
// The application server's operations on one database: what the SOAP endpoint
// and the in-process transport both call.
#include "common/Soap.h"
#include "engine/Engine.h"

#include <exception>
#include <functional>
#include <limits>
#include <memory>

// Text from a request made fit for one log line: control characters become
// blanks and anything past max characters is cut.
QString logSafe(const QString &text, int max);
constexpr int kMaxLogDetail = 400;

class AppService {
 public:
  explicit AppService(Engine *engine) : engine_(engine) {}
  // Never throws: database errors become faults with the ORA- text.
  SoapResponse call(const SoapRequest &req);

  // A query answered a batch at a time (see Engine::openRows): next() reads
  // on, from any thread, one call at a time; finish() ends it, gives the
  // fault or the rows left, and writes the request's log line. Never throws.
  class Reading {
   public:
    ~Reading();
    // Appends rows to *rows until it holds `cells` cells or `bytes` bytes
    // or the rows end; false once they ended or the query failed (finish()
    // tells). See Engine::Reader::next.
    bool next(RowSet *rows, qsizetype cells, qint64 bytes = std::numeric_limits<qint64>::max());
    // Whether the rows read so far may be sent before the rest.
    bool batches() const { return reader_ && reader_->batches(); }
    // See Engine::Reader::rowHeld.
    qint64 rowHeld() const { return reader_ ? reader_->rowHeld() : 0; }
    // Stops the query where it stands with this error (its client went away).
    void stop(const OraError &why);
    // The rows left after the last batch (`rows`), or the fault.
    SoapResponse finish(RowSet &&rows);

   private:
    friend class AppService;
    Reading(AppService &s, const SoapRequest &req);
    void fail(std::exception_ptr e);
    AppService &s_;
    SoapOperation op_;
    QString provider_;
    qint64 started_;
    qint64 rows_ = 0;
    std::unique_ptr<Engine::Reader> reader_;
    SoapResponse failed_; // fault set once it failed
  };
  // Starts an AS_GetRecords.
  std::unique_ptr<Reading> read(const SoapRequest &req);

  // One line per request; never a value: neither parameters nor the
  // statement's literals.
  std::function<void(const QString &)> log;
  QString label; // environment name in the log

 private:
  Engine *engine_;
  // The fault of the exception being handled, with its code and detail for
  // the log (the client's values taken out).
  static SoapResponse faultOf(std::exception_ptr e, QString *code, QString *detail);
  void writeLog(SoapOperation op, const QString &provider, qint64 ms, qint64 rows, const QString &code,
                const QString &detail);
};
