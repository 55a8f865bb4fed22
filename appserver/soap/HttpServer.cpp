#include "soap/HttpServer.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <http_parser.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int kReadChunk = 64 * 1024;
// Headers, request line included, larger than this are refused (http-parser
// counts them); a SOAP request's headers are a few hundred bytes.
constexpr uint32_t kMaxHeaderBytes = 32 * 1024;
// After refusing a request the server stops sending but reads on for a while,
// so that the peer reads the refusal instead of a reset.
constexpr int kDrainMs = 2000;

const char *reason(int status) {
  switch (status) {
  case 100:
    return "Continue";
  case 200:
    return "OK";
  case 304:
    return "Not Modified";
  case 400:
    return "Bad Request";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 408:
    return "Request Timeout";
  case 413:
    return "Payload Too Large";
  case 500:
    return "Internal Server Error";
  case 503:
    return "Service Unavailable";
  default:
    return "Unknown";
  }
}

QHostAddress peerOf(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
    return QHostAddress();
  QHostAddress a(reinterpret_cast<const sockaddr *>(&ss));
  // An IPv4 peer on a dual-stack socket is the same peer as over IPv4.
  bool ok = false;
  const quint32 v4 = a.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : a;
}

} // namespace

class HttpServer::Connection : public QObject {
 public:
  enum State { Idle, Headers, Body, Busy, Writing, Draining, Closed };

  Connection(HttpServer *server, quint64 id, int fd, const QHostAddress &peer)
      : server_(server), id_(id), fd_(fd), peer_(peer), read_(fd, QSocketNotifier::Read),
        write_(fd, QSocketNotifier::Write) {
    http_parser_init(&parser_, HTTP_REQUEST);
    parser_.data = this;
    write_.setEnabled(false);
    QObject::connect(&read_, &QSocketNotifier::activated, this, [this] { readable(); });
    QObject::connect(&write_, &QSocketNotifier::activated, this, [this] { flush(); });
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { timedOut(); });
    timer_.start(server_->limits_.idleTimeoutMs);
  }
  ~Connection() override { closeSocket(); }

  quint64 id() const { return id_; }
  const QHostAddress &peer() const { return peer_; }
  // Busy or answering: dropping it would lose an answer a client waits for.
  bool working() const { return state_ == Busy || state_ == Writing; }

  void close() {
    if (state_ == Closed)
      return;
    state_ = Closed;
    timer_.stop();
    closeSocket();
    server_->finished(this);
  }

  void answer(HttpResponse r) {
    if (streaming_ && state_ == Writing)
      return more(r);
    if (state_ != Busy)
      return;
    send(r, !keepAlive_ || readClosed_);
  }

 private:
  static const http_parser_settings &settings() {
    static const http_parser_settings s = [] {
      http_parser_settings st;
      http_parser_settings_init(&st);
      st.on_message_begin = [](http_parser *p) { return self(p)->messageBegin(); };
      st.on_url = [](http_parser *p, const char *at, size_t len) { return self(p)->url(at, len); };
      st.on_header_field = [](http_parser *p, const char *at, size_t len) { return self(p)->field(at, len); };
      st.on_header_value = [](http_parser *p, const char *at, size_t len) { return self(p)->value(at, len); };
      st.on_headers_complete = [](http_parser *p) { return self(p)->headersComplete(); };
      st.on_body = [](http_parser *p, const char *at, size_t len) { return self(p)->body(at, len); };
      st.on_message_complete = [](http_parser *p) { return self(p)->messageComplete(); };
      return st;
    }();
    return s;
  }
  static Connection *self(http_parser *p) { return static_cast<Connection *>(p->data); }

  int messageBegin() {
    state_ = Headers;
    request_ = HttpRequest();
    request_.peer = peer_;
    inValue_ = false;
    // The whole head must arrive in time, however slowly it trickles in.
    timer_.start(server_->limits_.headerTimeoutMs);
    return 0;
  }
  int url(const char *at, size_t len) {
    request_.path.append(at, qsizetype(len));
    return 0;
  }
  // A name or value may come in pieces (across reads); the head's size is
  // bounded by the parser.
  int field(const char *at, size_t len) {
    if (inValue_ || request_.headers.isEmpty())
      request_.headers.append({QByteArray(), QByteArray()});
    inValue_ = false;
    request_.headers.last().first.append(at, qsizetype(len));
    return 0;
  }
  int value(const char *at, size_t len) {
    inValue_ = true;
    request_.headers.last().second.append(at, qsizetype(len));
    return 0;
  }
  int headersComplete() {
    state_ = Body;
    timer_.start(server_->limits_.idleTimeoutMs);
    request_.method = http_method_str(http_method(parser_.method));
    const qsizetype q = request_.path.indexOf('?');
    if (q >= 0)
      request_.path.truncate(q);
    // Refused from the declared length, before a byte of the body is kept.
    if (parser_.content_length != ULLONG_MAX && parser_.content_length > quint64(server_->limits_.maxBodyBytes)) {
      tooLarge_ = true;
      return -1;
    }
    if (request_.header("Expect").trimmed().compare("100-continue", Qt::CaseInsensitive) == 0)
      rawSend(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
    return 0;
  }
  int body(const char *at, size_t len) {
    // A chunked body has no length to check in advance: it is cut off here.
    if (request_.body.size() + qint64(len) > server_->limits_.maxBodyBytes) {
      tooLarge_ = true;
      return -1;
    }
    request_.body.append(at, qsizetype(len));
    return 0;
  }
  int messageComplete() {
    keepAlive_ = http_should_keep_alive(&parser_) != 0;
    state_ = Busy;
    http_parser_pause(&parser_, 1);
    return 0;
  }

  void readable() {
    if (state_ == Busy || state_ == Writing || state_ == Closed) {
      read_.setEnabled(false);
      return;
    }
    char buf[kReadChunk];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        close();
      return;
    }
    if (n == 0) { // the peer sends no more; what it asked is still answered
      readClosed_ = true;
      read_.setEnabled(false);
      if (state_ != Busy && state_ != Writing)
        close();
      return;
    }
    if (state_ == Draining)
      return;
    if (state_ == Body)
      timer_.start(server_->limits_.idleTimeoutMs);
    feed(buf, n);
  }

  void feed(const char *data, qsizetype len) {
    const size_t used = http_parser_execute(&parser_, &settings(), data, size_t(len));
    const http_errno err = HTTP_PARSER_ERRNO(&parser_);
    if (err == HPE_PAUSED) {
      pending_ = QByteArray(data + used, len - qsizetype(used));
      dispatch();
      return;
    }
    if (err != HPE_OK) {
      const int status = tooLarge_ ? 413 : 400;
      if (server_->log)
        server_->log(tooLarge_ ? QStringLiteral("http %1 refused: body over %2 bytes")
                                     .arg(peer_.toString())
                                     .arg(server_->limits_.maxBodyBytes)
                               : QStringLiteral("http %1 refused: %2")
                                     .arg(peer_.toString(), QString::fromLatin1(http_errno_name(err))));
      refuse(status);
    }
  }

  void dispatch() {
    read_.setEnabled(false);
    timer_.stop();
    const quint64 id = id_;
    HttpServer *server = server_;
    Respond respond = [server, id](HttpResponse r) {
      QMetaObject::invokeMethod(
          server, [server, id, r = std::move(r)]() mutable { server->deliver(id, std::move(r)); },
          Qt::QueuedConnection);
    };
    if (server_->handler)
      server_->handler(request_, std::move(respond));
    else
      respond(HttpResponse{404, {}, {}, {}});
  }

  void refuse(int status) {
    HttpResponse r = server_->errorResponse ? server_->errorResponse(status) : HttpResponse{status, {}, {}, {}};
    r.status = status;
    request_.method = "GET";
    state_ = Busy;
    send(r, true);
  }

  void send(const HttpResponse &r, bool close) {
    closeAfter_ = close;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    if (!r.contentType.isEmpty())
      head += "Content-Type: " + r.contentType + "\r\n";
    for (const auto &h : r.headers)
      head += h.first + ": " + h.second + "\r\n";
    const bool bodyless = r.status == 304 || r.status == 204;
    const bool chunked = r.chunked && !bodyless && request_.method != "HEAD";
    qint64 length = r.body.size();
    for (const QByteArray &part : r.more)
      length += part.size();
    if (chunked)
      head += "Transfer-Encoding: chunked\r\n";
    else if (!bodyless)
      head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    // The head and the body's parts go out as they are: a large answer is not copied.
    out_ = {head};
    if (chunked) {
      streaming_ = true;
      addChunks(r);
    } else if (request_.method != "HEAD" && !bodyless) {
      out_ << r.body;
      out_ << r.more;
    }
    outPart_ = 0;
    outPos_ = 0;
    state_ = Writing;
    timer_.start(server_->limits_.idleTimeoutMs);
    flush();
  }

  // Each part as a chunk of its own (size line, bytes, line end), and the
  // end of the body after the last.
  void addChunks(const HttpResponse &r) {
    static const QByteArray kLineEnd = QByteArrayLiteral("\r\n"), kEnd = QByteArrayLiteral("0\r\n\r\n");
    auto add = [&](const QByteArray &part) {
      if (part.isEmpty())
        return; // an empty chunk would end the body
      out_ << QByteArray::number(part.size(), 16) + "\r\n" << part << kLineEnd;
    };
    add(r.body);
    for (const QByteArray &part : r.more)
      add(part);
    if (r.last) {
      out_ << kEnd;
      streaming_ = false;
    }
  }

  // More of a chunked body.
  void more(const HttpResponse &r) {
    if (r.broken) {
      close();
      return;
    }
    const bool idle = outPart_ >= out_.size();
    addChunks(r);
    if (idle) {
      timer_.start(server_->limits_.idleTimeoutMs);
      flush();
    }
  }

  void rawSend(const QByteArray &bytes) {
    // A few bytes on a socket that has room: no need to wait for it.
    [[maybe_unused]] const ssize_t n = ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
  }

  void flush() {
    if (state_ != Writing)
      return;
    while (outPart_ < out_.size()) {
      iovec parts[48];
      int count = 0;
      for (qsizetype i = outPart_; i < out_.size() && count < 48; ++i) {
        const qsizetype skip = i == outPart_ ? outPos_ : 0;
        if (out_.at(i).size() > skip)
          parts[count++] = {const_cast<char *>(out_.at(i).constData()) + skip, size_t(out_.at(i).size() - skip)};
      }
      if (count == 0) { // only empty parts are left
        outPart_ = out_.size();
        break;
      }
      msghdr msg = {};
      msg.msg_iov = parts;
      msg.msg_iovlen = size_t(count);
      const ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
          write_.setEnabled(true);
          timer_.start(server_->limits_.idleTimeoutMs); // a reader that stalls is dropped in time
          return;
        }
        close();
        return;
      }
      // Past what was sent, part by part.
      qsizetype sent = n;
      while (outPart_ < out_.size() && sent >= out_.at(outPart_).size() - outPos_) {
        sent -= out_.at(outPart_).size() - outPos_;
        ++outPart_;
        outPos_ = 0;
      }
      outPos_ += sent;
    }
    write_.setEnabled(false);
    out_.clear();
    outPart_ = 0;
    outPos_ = 0;
    if (streaming_) { // the rest of the body is still being made
      timer_.stop();
      return;
    }
    if (closeAfter_) {
      drain();
      return;
    }
    // Ready for the next request on this connection.
    state_ = Idle;
    http_parser_pause(&parser_, 0);
    timer_.start(server_->limits_.idleTimeoutMs);
    if (!pending_.isEmpty()) {
      const QByteArray next = std::move(pending_);
      pending_.clear();
      feed(next.constData(), next.size());
      if (state_ != Idle && state_ != Headers && state_ != Body)
        return;
    }
    if (readClosed_) {
      close();
      return;
    }
    read_.setEnabled(true);
  }

  void drain() {
    if (readClosed_) {
      close();
      return;
    }
    ::shutdown(fd_, SHUT_WR);
    state_ = Draining;
    pending_.clear();
    read_.setEnabled(true);
    timer_.start(kDrainMs);
  }

  void timedOut() {
    switch (state_) {
    case Headers:
    case Body:
      if (server_->log)
        server_->log(QStringLiteral("http %1 timed out %2")
                         .arg(peer_.toString(), state_ == Headers ? QStringLiteral("before the end of the headers")
                                                                  : QStringLiteral("in the body")));
      refuse(408);
      return;
    case Busy:
      return;
    default:
      close();
    }
  }

  void closeSocket() {
    read_.setEnabled(false);
    write_.setEnabled(false);
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }

  HttpServer *server_;
  quint64 id_;
  int fd_;
  QHostAddress peer_;
  QSocketNotifier read_, write_;
  QTimer timer_;
  http_parser parser_;
  State state_ = Idle;
  HttpRequest request_;
  bool inValue_ = false, tooLarge_ = false;
  bool keepAlive_ = true, readClosed_ = false, closeAfter_ = false;
  bool streaming_ = false; // a chunked body whose end has not been given yet
  QByteArray pending_;     // bytes after a complete request, kept while it is answered
  QList<QByteArray> out_;  // the head, then the body's parts
  qsizetype outPart_ = 0, outPos_ = 0;
};

QByteArray HttpRequest::header(const char *name) const {
  for (const auto &h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0)
      return h.second;
  return QByteArray();
}

HttpServer::HttpServer(const HttpLimits &limits, QObject *parent) : QTcpServer(parent), limits_(limits) {
  http_parser_set_max_header_size(kMaxHeaderBytes);
}

HttpServer::~HttpServer() {
  close();
  const auto all = connections_;
  for (Connection *c : all)
    delete c;
  connections_.clear();
  byPeer_.clear();
}

void HttpServer::incomingConnection(qintptr handle) {
  const int fd = int(handle);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const QHostAddress peer = peerOf(fd);
  std::list<Connection *> &mine = byPeer_[peer];
  if (int(mine.size()) >= limits_.maxConnectionsPerPeer) {
    // The peer's oldest connection with nothing in progress makes room; when
    // every one is working, the new one waits for nothing: it is refused.
    Connection *victim = nullptr;
    for (Connection *c : mine)
      if (!c->working()) {
        victim = c;
        break;
      }
    if (!victim) {
      ::close(fd);
      if (log)
        log(QStringLiteral("http %1 refused: %2 connections at work").arg(peer.toString()).arg(mine.size()));
      return;
    }
    victim->close();
  }
  auto *c = new Connection(this, nextId_++, fd, peer);
  connections_.insert(c->id(), c);
  byPeer_[peer].push_back(c);
}

void HttpServer::finished(Connection *c) {
  connections_.remove(c->id());
  auto it = byPeer_.find(c->peer());
  if (it != byPeer_.end()) {
    it->remove(c);
    if (it->empty())
      byPeer_.erase(it);
  }
  c->deleteLater();
}

void HttpServer::deliver(quint64 id, HttpResponse response) {
  if (Connection *c = connections_.value(id))
    c->answer(std::move(response));
}
