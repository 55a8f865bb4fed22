#include "soap/AppService.h"

#include "common/Endpoints.h"

#include <QElapsedTimer>

SoapResponse AppService::call(const SoapRequest &req) {
  QElapsedTimer timer;
  timer.start();
  SoapResponse resp;
  QString errorCode;
  qint64 rows = 0;
  try {
    if (!isKnownProvider(req.provider))
      throw OraError(QStringLiteral("ORA-06550"), QStringLiteral("provider desconhecido: ") + req.provider);
    switch (req.operation) {
    case SoapOperation::GetRecords:
      resp.packet = engine_->query(req.commandText, req.params);
      rows = resp.packet.rows.size();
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
    if (log && !e.detail.isEmpty())
      log(QStringLiteral("  detail: ") + e.detail);
  } catch (const std::exception &e) {
    resp = SoapResponse();
    resp.fault = true;
    resp.faultString =
        QStringLiteral("ORA-00600: internal error code, arguments: [") + QString::fromUtf8(e.what()) + u']';
    errorCode = QStringLiteral("ORA-00600");
  }
  if (log)
    log(QStringLiteral("%1 %2 %3 %4ms rows=%5%6")
            .arg(label, soapOperationName(req.operation), req.provider)
            .arg(timer.elapsed())
            .arg(rows)
            .arg(errorCode.isEmpty() ? QString() : QStringLiteral(" error=") + errorCode));
  return resp;
}
