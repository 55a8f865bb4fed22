/*
 * Runs each SOAP request against the engine and writes one log line for it: a row query, a
 * statement, or a set of updates to apply. Anything thrown on the way becomes a fault response
 * through faultOf, never an exception to the caller. Reading serves a row query in pieces: it
 * opens a reader, fills row sets through repeated next calls and ends with finish. It records the
 * first failure, together with its log line, and returns that failure from finish.
 */
#include "soap/AppService.h"

#include "common/Endpoints.h"
#include "engine/SqlParser.h"

#include <QElapsedTimer>
#include <chrono>

// The log line is written on both paths, after the try; rows keeps the count reached before any
// throw, so a fault usually logs rows=0.
SoapResponse AppService::call(const SoapRequest &req) {
  QElapsedTimer timer;
  timer.start();
  SoapResponse resp;
  QString errorCode, detail;
  qint64 rows = 0;
  try {
    if (!isKnownProvider(req.provider))
      throw OraError(QStringLiteral("ORA-06550"), QStringLiteral("provider desconhecido: ") + req.provider);
    switch (req.operation) {
    case SoapOperation::GetRecords:
      resp.answer = engine_->queryRows(req.commandText, req.params);
      rows = resp.answer.rowCount();
      break;
    case SoapOperation::Execute:
      resp.rowsAffected = engine_->execute(req.commandText, req.params);
      rows = resp.rowsAffected;
      break;
    case SoapOperation::ApplyUpdates: {
      // Decoded from the wire, or a client's own in the same process.
      const bool decoded = !req.packed.fields.isEmpty() || !req.packed.isEmpty();
      resp.apply = decoded ? engine_->applyUpdates(req.tableName, req.packed, req.maxErrors)
                           : engine_->applyUpdates(req.tableName, req.delta, req.maxErrors);
      // Applied rows only: 10 rows sent with 2 errors logs rows=8.
      rows = (decoded ? req.packed.size() : req.delta.rows.size()) - resp.apply.errorCount;
      break;
    }
    }
  } catch (...) {
    resp = faultOf(std::current_exception(), &errorCode, &detail);
  }
  writeLog(req.operation, req.provider, timer.elapsed(), rows, errorCode, detail);
  return resp;
}

// Rethrows to sort the error by type; clauses are tried in order, so the general std::exception
// one must stay last. The detail loses its literals unless the error marks it as its own.
SoapResponse AppService::faultOf(std::exception_ptr thrown, QString *code, QString *detail) {
  SoapResponse resp;
  resp.fault = true;
  try {
    std::rethrow_exception(thrown);
  } catch (const OraError &e) {
    resp.faultString = e.message();
    *code = e.code;
    *detail = e.detailIsOwn ? e.detail : withoutLiterals(e.detail);
  } catch (const std::bad_alloc &) { // out of memory: the request fails, the server goes on
    resp.faultString = QStringLiteral("servidor ocupado, tente novamente");
    *code = QStringLiteral("memória");
  } catch (const Engine::NoRoom &e) { // a row heavier than the memory budget had room for
    resp.faultString = QStringLiteral("servidor ocupado, tente novamente");
    *code = QStringLiteral("busy");
    *detail = QString::fromUtf8(e.what());
  } catch (const std::exception &e) {
    resp.faultString =
        QStringLiteral("ORA-00600: internal error code, arguments: [") + QString::fromUtf8(e.what()) + u']';
    *code = QStringLiteral("ORA-00600");
  }
  return resp;
}

void AppService::writeLog(SoapOperation op, const QString &provider, qint64 ms, qint64 rows, const QString &code,
                          const QString &detail) {
  if (!log)
    return;
  QString line;
  // 41 covers logSafe's 40 characters plus the ellipsis it may add.
  line.reserve(80 + label.size() + qMin(provider.size(), qsizetype(41)));
  line.append(label)
      .append(u' ')
      .append(soapOperationName(op))
      .append(u' ')
      .append(logSafe(provider, 40))
      .append(u' ')
      .append(QString::number(ms))
      .append(u"ms rows=")
      .append(QString::number(rows));
  if (!code.isEmpty())
    line += QStringLiteral(" error=") + code;
  if (!detail.isEmpty()) // SQLite's words and the statement, never its values
    line += QStringLiteral(" detail: ") + logSafe(detail, kMaxLogDetail);
  log(line);
}

namespace {
qint64 nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
} // namespace

// A failure while opening is recorded rather than thrown, so the caller always receives a Reading;
// next then returns false and finish returns the fault.
AppService::Reading::Reading(AppService &s, const SoapRequest &req)
    : s_(s), op_(req.operation), provider_(req.provider), started_(nowMs()) {
  try {
    if (!isKnownProvider(req.provider))
      throw OraError(QStringLiteral("ORA-06550"), QStringLiteral("provider desconhecido: ") + req.provider);
    reader_ = s.engine_->openRows(req.commandText, req.params);
  } catch (...) {
    fail(std::current_exception());
  }
}

AppService::Reading::~Reading() = default;

// Releases the reader and logs the rows delivered before the failure.
void AppService::Reading::fail(std::exception_ptr e) {
  QString code, detail;
  failed_ = faultOf(e, &code, &detail);
  reader_.reset();
  s_.writeLog(op_, provider_, nowMs() - started_, rows_, code, detail);
}

// Only the first failure counts, so a stopped reading gets a single fault and a single log line.
void AppService::Reading::stop(const OraError &why) {
  if (!failed_.fault)
    fail(std::make_exception_ptr(why));
}

// Rows are counted by the growth of the set, so rows it already held are not counted again: 100
// before and 150 after adds 50.
bool AppService::Reading::next(RowSet *rows, qsizetype cells, qint64 bytes) {
  if (failed_.fault || !reader_)
    return false;
  const qsizetype before = rows->rowCount();
  try {
    const bool more = reader_->next(rows, cells, bytes);
    rows_ += rows->rowCount() - before;
    return more;
  } catch (...) {
    fail(std::current_exception());
    return false;
  }
}

SoapResponse AppService::Reading::finish(RowSet &&rows) {
  if (failed_.fault)
    return failed_;
  reader_.reset();
  SoapResponse resp;
  resp.answer = std::move(rows);
  s_.writeLog(op_, provider_, nowMs() - started_, rows_, QString(), QString());
  return resp;
}

std::unique_ptr<AppService::Reading> AppService::read(const SoapRequest &req) {
  return std::unique_ptr<Reading>(new Reading(*this, req));
}

// Keeps at most max characters and adds '…' when more remain; with max 40, a 50-character text
// becomes 40 characters plus the ellipsis.
QString logSafe(const QString &text, int max) {
  QString out;
  out.reserve(qMin(text.size(), qsizetype(max)) + 1);
  for (const QChar c : text) {
    if (out.size() >= max) {
      out += u'…';
      break;
    }
    // One request, one line: control characters would start new ones.
    out += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(u' ') : c;
  }
  return out;
}
