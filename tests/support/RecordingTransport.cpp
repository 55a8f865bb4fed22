#include "support/RecordingTransport.h"

#include "platform/remote/ServerConnection.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "support/TestDb.h"

SoapResponse RecordingTransport::call(const SoapRequest &req) {
  ++requests;
  if (req.operation != SoapOperation::ApplyUpdates) {
    statements << req.commandText;
    if (recusa && recusa(req.commandText))
      throw ServerError(textoDaRecusa);
    if (quedaDepois && quedaDepois(req.commandText)) {
      inner_->call(req);
      throw ServerError(QStringLiteral("A conexão foi encerrada pelo servidor"), true);
    }
  }
  return inner_->call(req);
}

QStringList RecordingTransport::containing(const QString &text) const {
  QStringList r;
  for (const QString &s : statements)
    if (s.contains(text))
      r << s;
  return r;
}

std::unique_ptr<ServerConnection> RecordingConnection(TestDb &db, RecordingTransport *&recorder) {
  auto t = std::make_unique<RecordingTransport>(std::make_unique<InProcessTransport>(&db.service()));
  recorder = t.get();
  auto conn = std::make_unique<ServerConnection>(std::move(t));
  conn->setURL(QStringLiteral("inprocess://test"));
  return conn;
}
