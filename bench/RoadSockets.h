#pragma once
// Plain blocking sockets for the road's benchmarks: a client that sends a
// request and reads its answer without the program's own transport, so what
// is measured is the server.
#include "common/Endpoints.h"
#include "common/Soap.h"
#include "support/HttpAnswer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// One HTTP message off a blocking socket, read to its end by its framing
// (a length or chunks): its head and body. False when the peer closed or
// stopped answering before it ended.
inline bool readMessage(int fd, QByteArray &pending, QByteArray *message) {
  HttpAnswerReader reader(HttpAnswerReader::fromSocket(fd));
  reader.pending() = std::move(pending);
  HttpAnswer a;
  const bool whole = reader.next(&a) && a.whole;
  pending = std::move(reader.pending());
  if (whole)
    *message = a.head + "\r\n\r\n" + a.body;
  return whole;
}

inline int connectTo(quint16 port, int timeoutSecs = 10) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval tv{timeoutSecs, 0}; // a server that stops answering ends the run, not the bench
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool sendAll(int fd, const QByteArray &bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += n;
  }
  return true;
}

// A keep-alive client of its own socket: one request, its answer (true when
// 200). A server that stops answering for `timeoutSecs` ends the exchange.
struct RawClient {
  quint16 port;
  int timeoutSecs;
  int fd = -1;
  QByteArray pending;
  explicit RawClient(quint16 p, int timeout = 10) : port(p), timeoutSecs(timeout) {}
  ~RawClient() {
    if (fd >= 0)
      ::close(fd);
  }
  bool exchange(const QByteArray &request, QByteArray *answer) {
    answer->clear();
    if (fd < 0)
      fd = connectTo(port, timeoutSecs);
    if (fd >= 0 && sendAll(fd, request) && readMessage(fd, pending, answer) && answer->startsWith("HTTP/1.1 200"))
      return true;
    if (fd >= 0)
      ::close(fd);
    fd = -1;
    pending.clear();
    return false;
  }
};

// The HTTP request that reads a query's text.
inline QByteArray readRequest(quint16 port, const QString &sql) {
  SoapRequest req;
  req.operation = SoapOperation::GetRecords;
  req.provider = QStringLiteral("dspConsulta");
  req.commandText = sql;
  const QByteArray body = encodeRequest(req);
  return "POST " + endpointPath(Ambiente::Producao).toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
         QByteArray::number(port) +
         "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: keep-alive\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The HTTP request that reads a query's text, with the fewest headers.
inline QByteArray queryRequest(const QString &sql) {
  SoapRequest req;
  req.provider = QStringLiteral("dspConsulta");
  req.commandText = sql;
  const QByteArray body = encodeRequest(req);
  return "POST " + endpointPath(Ambiente::Producao).toLatin1() +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
