#pragma once
// The program's one connection to the application server (the login window
// owns it). It is opened just before a request and closed just after; a
// request on a closed connection is an error. Work that runs while a request
// waits for its answer (a window's activation, a timer) may open and close
// it too: that close is the waiting work's to make, and is left to it.
#include "platform/remote/Transport.h"

#include <memory>
#include <utility>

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
  // Closes, unless a request of this connection is waiting for its answer
  // (this is work run meanwhile, and the waiting work closes it itself).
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
  friend class ScopedConnection;
  SoapResponse send(const SoapRequest &req);
  // Brackets nest: only the outermost one's end closes the connection.
  void enterBracket(bool open);
  void leaveBracket();
  std::unique_ptr<Transport> transport_;
  QString url_;
  bool connected_ = false;
  int brackets_ = 0;
  int waiting_ = 0; // requests waiting for their answers
  int openCount_ = 0;
  int requestCount_ = 0;
};

// The open/close bracket of a piece of remote work: opens the connection on
// entry and closes it on every way out, an exception included. A null
// connection (no data module yet) makes it do nothing. Brackets count their
// depth: an inner bracket's end (one in a routine the work calls, or in work
// run while its request waits) leaves the connection open for the outer one.
class ScopedConnection {
 public:
  explicit ScopedConnection(ServerConnection *c) : c_(c) {
    if (c_)
      c_->enterBracket(true);
  }
  explicit ScopedConnection(ServerConnection &c) : ScopedConnection(&c) {}
  ScopedConnection(ScopedConnection &&o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
  ScopedConnection(const ScopedConnection &) = delete;
  ScopedConnection &operator=(const ScopedConnection &) = delete;
  ScopedConnection &operator=(ScopedConnection &&) = delete;
  ~ScopedConnection() {
    if (c_)
      c_->leaveBracket();
  }

  // Only the closing half: for a sequence whose steps open the connection
  // themselves and which must leave it closed however it ends.
  static ScopedConnection closingOnly(ServerConnection &c) { return ScopedConnection(&c, 0); }

 private:
  ScopedConnection(ServerConnection *c, int) : c_(c) { c_->enterBracket(false); }
  ServerConnection *c_;
};

// Open, run, close in one line: withConnection(spc, [&] { ds->Open(); }).
template <class F>
decltype(auto) withConnection(ServerConnection *c, F &&f) {
  ScopedConnection aberta(c);
  return std::forward<F>(f)();
}
template <class F>
decltype(auto) withConnection(ServerConnection &c, F &&f) {
  return withConnection(&c, std::forward<F>(f));
}
