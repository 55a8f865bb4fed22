#pragma once
// The program's one connection to the application server (the login window
// owns it). It is opened just before a request and closed just after; a
// request on a closed connection is an error.
#include "platform/remote/Transport.h"

#include <memory>

class ServerConnection {
 public:
  ServerConnection();
  explicit ServerConnection(std::unique_ptr<Transport> transport);
  ~ServerConnection();

  void setTransport(std::unique_ptr<Transport> transport);
  Transport *transport() const { return transport_.get(); }

  QString URL() const { return url_; }
  void setURL(const QString &url);

  void Open();
  void Close();
  bool Connected() const { return connected_; }
  void setConnected(bool on) { on ? Open() : Close(); }

  // The server's operations. Faults and transport failures throw ServerError.
  DataPacket GetRecords(const QString &provider, const QString &commandText, const QVector<Param> &params = {});
  qint64 Execute(const QString &provider, const QString &commandText, const QVector<Param> &params = {});
  ApplyResult ApplyUpdates(const QString &provider, const QString &table, const Delta &delta, int maxErrors);

  // Counters for tests and the status of a session.
  int openCount() const { return openCount_; }
  int requestCount() const { return requestCount_; }

 private:
  SoapResponse send(const SoapRequest &req);
  std::unique_ptr<Transport> transport_;
  QString url_;
  bool connected_ = false;
  int openCount_ = 0;
  int requestCount_ = 0;
};
