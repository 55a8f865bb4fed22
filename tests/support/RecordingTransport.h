#pragma once
// A transport that passes every request on to another one and keeps the
// statements it carried, so a form test can read what reached the server.
#include "platform/remote/Transport.h"

#include <QStringList>
#include <functional>
#include <memory>

class ServerConnection;
class TestDb;

class RecordingTransport : public Transport {
 public:
  explicit RecordingTransport(std::unique_ptr<Transport> inner) : inner_(std::move(inner)) {}
  void setUrl(const QString &url) override { inner_->setUrl(url); }
  SoapResponse call(const SoapRequest &req) override;

  // Command texts of GetRecords and Execute requests, in order.
  QStringList statements;
  // Every request carried, updates included.
  int requests = 0;
  // Those that contain `text`.
  QStringList containing(const QString &text) const;
  // A statement for which this answers true is refused as the server refuses
  // one (a fault with an Oracle code) and never reaches the database.
  std::function<bool(const QString &)> recusa;
  // The fault's text of a refused statement.
  QString textoDaRecusa = QStringLiteral("ORA-20001: operação recusada pelo servidor");
  // A statement for which this answers true is carried out by the database,
  // then the connection drops before the answer comes back.
  std::function<bool(const QString &)> quedaDepois;

 private:
  std::unique_ptr<Transport> inner_;
};

// A connection to the test database on the in-process road whose requests
// `recorder` (owned by the connection) keeps.
std::unique_ptr<ServerConnection> RecordingConnection(TestDb &db, RecordingTransport *&recorder);
