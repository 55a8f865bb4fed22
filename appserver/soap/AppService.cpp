#include "soap/AppService.h"

#include "common/Endpoints.h"
#include "engine/SqlParser.h"

#include <QElapsedTimer>

SoapResponse AppService::call(const SoapRequest &req) { return call(req, 0, {}); }

SoapResponse AppService::call(const SoapRequest &req, qsizetype batchCells, const Engine::RowBatch &batch) {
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
      if (batch) {
        resp.answer = engine_->queryRows(req.commandText, req.params, batchCells, [&](RowSet &&b) {
          rows += b.rowCount();
          batch(std::move(b));
        });
      } else {
        resp.answer = engine_->queryRows(req.commandText, req.params);
      }
      rows += resp.answer.rowCount();
      break;
    case SoapOperation::Execute:
      resp.rowsAffected = engine_->execute(req.commandText, req.params);
      rows = resp.rowsAffected;
      break;
    case SoapOperation::ApplyUpdates:
      resp.apply = engine_->applyUpdates(req.tableName, req.delta, req.maxErrors);
      rows = req.delta.rows.size() - resp.apply.errorCount;
      break;
    }
  } catch (const OraError &e) {
    resp = SoapResponse();
    resp.fault = true;
    resp.faultString = e.message();
    errorCode = e.code;
    detail = e.detail;
  } catch (const std::bad_alloc &) { // out of memory: the request fails, the server goes on
    resp = SoapResponse();
    resp.fault = true;
    resp.faultString = QStringLiteral("servidor ocupado, tente novamente");
    errorCode = QStringLiteral("memória");
  } catch (const std::exception &e) {
    resp = SoapResponse();
    resp.fault = true;
    resp.faultString =
        QStringLiteral("ORA-00600: internal error code, arguments: [") + QString::fromUtf8(e.what()) + u']';
    errorCode = QStringLiteral("ORA-00600");
  }
  if (log) {
    QString line = QStringLiteral("%1 %2 %3 %4ms rows=%5")
                       .arg(label, soapOperationName(req.operation), logSafe(req.provider, 40))
                       .arg(timer.elapsed())
                       .arg(rows);
    if (!errorCode.isEmpty())
      line += QStringLiteral(" error=") + errorCode;
    if (!detail.isEmpty()) // SQLite's words and the statement, never its values
      line += QStringLiteral(" detail: ") + logSafe(withoutLiterals(detail), kMaxLogDetail);
    log(line);
  }
  return resp;
}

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
