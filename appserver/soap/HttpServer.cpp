#include "soap/HttpServer.h"

#include <QPointer>
#include <QThread>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <http_parser.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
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
// How often a connection whose client sent its last byte is checked for a
// reset while its request is worked on.
constexpr int kProbeMs = 200;
// A connection used this recently is not closed to make room for another: its
// client is likely to send again at once.
constexpr qint64 kRecentMs = 5000;
// Descriptors kept for the databases, files and the listening socket when the
// connection cap follows the descriptor limit.
constexpr int kSpareDescriptors = 128;
// A chunked answer that cannot be finished ends with its error here.
constexpr char kFaultTrailer[] = "X-Soap-Fault";
// The end of a chunked body that could not be finished: the last chunk's line
// end when it is owed, the last chunk, and the error as a trailer.
QByteArray faultEnd(const QByteArray &error, bool owedLineEnd) {
  return (owedLineEnd ? QByteArrayLiteral("\r\n0\r\n") : QByteArrayLiteral("0\r\n")) + kFaultTrailer + ": " +
         error.toPercentEncoding(" :,.()") + "\r\n\r\n";
}
// A reader is judged at its answer's deadline by what it took over the idle
// timeout's window before it, or since its answer filled the sockets'
// buffers when that was later, but over this long at least: what it holds
// goes then, not idle windows later.
constexpr int kLeastLookMs = 2000;
// The window begins this long after the answer first filled what the socket
// takes, so that the part of it still on its way into the reader's buffers
// then is not counted as read.
constexpr int kSettleMs = 200;
// What a connection holds of the memory budget for its unsent bytes is given
// back in steps of at least this.
constexpr qint64 kHeldStep = 1 << 20;
// A body's first share of the memory budget, taken at the end of its headers
// whatever length it claims: a connection that sends nothing holds no more.
constexpr qint64 kFirstShare = 64 << 10;
// As the body's bytes arrive its share stays ahead of them by at most this
// (doubling below it), so it holds what it has received and a little more.
constexpr qint64 kShareAhead = 1 << 20;
// A delta's packet in a body: what comes before it is text (see
// MemoryBudget::estimate).
constexpr char kPacketMark[] = "<DATAPACKET";
constexpr qsizetype kPacketMarkSize = sizeof kPacketMark - 1;

// The next share of a body that has reached `upTo` bytes.
qint64 nextShare(qint64 share, qint64 upTo, qint64 most) {
  return qMin(most, qMax(upTo, qMin(2 * share, upTo + kShareAhead)));
}
// How often a body waiting for room in the memory budget looks again.
constexpr int kRoomPollMs = 10;

const char *reason(int status) {
  switch (status) {
  case 100:
    return "Continue";
  case 102:
    return "Processing";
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

// RFC 9110's tchar.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  switch (c) {
  case '!':
  case '#':
  case '$':
  case '%':
  case '&':
  case '\'':
  case '*':
  case '+':
  case '-':
  case '.':
  case '^':
  case '_':
  case '`':
  case '|':
  case '~':
    return true;
  default:
    return false;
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

// What the accepting thread knows of a connection living in an I/O thread:
// enough to count it and to choose one that may be closed to make room.
struct HttpServer::Slot {
  Slot(quint64 i, const QHostAddress &p, Loop *l) : id(i), peer(p), loop(l) {}
  const quint64 id;
  const QHostAddress peer;
  Loop *const loop;
  std::atomic<int> state{Idle};
  std::atomic<bool> used{false}; // a request came on it
  std::atomic<qint64> lastActive{0};
  // An answer that could not be handed over (memory ran out on its way):
  // the connection closes, its client told by the socket's end.
  std::atomic<bool> abandoned{false};
  std::mutex fdLock;
  int fd = -1; // the socket while it is open, under fdLock
  // From any thread, without allocating: the socket is shut down, which
  // wakes its connection to close.
  void abandon() {
    abandoned.store(true);
    std::lock_guard g(fdLock);
    if (fd >= 0)
      ::shutdown(fd, SHUT_RDWR);
  }
  // Whether it may be closed to make room: it carries nothing (no request
  // arriving, being answered or written) and was not used in the last few
  // seconds; a connection never used is idle since it was opened.
  bool mayGo(qint64 now) const {
    return state.load(std::memory_order_relaxed) == Idle &&
           (!used.load(std::memory_order_relaxed) || now - lastActive.load(std::memory_order_relaxed) >= kRecentMs);
  }
  // Whether bytes of a request wait unread on its socket.
  bool requestWaiting() {
    char b;
    if (const int waiting = waitingFd.load(); waiting >= 0)
      return ::recv(waiting, &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    std::lock_guard g(fdLock);
    return fd >= 0 && ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }
  // What follows is under the server's mutex_.
  std::list<std::shared_ptr<Slot>>::iterator inPeer; // its place in its peer's list
  // Not counted against the limits: refused (its refusal going out), or
  // chosen to make room (see countGoing).
  bool countedGoing = false;
  // Chosen to make room for this newcomer, which waits until it has closed.
  bool chosen = false;
  std::weak_ptr<Slot> roomFor;
  // A newcomer is let in (its connection made in its thread) only once the
  // connections chosen to make room for it have closed; meanwhile its
  // socket waits here, unread, and it may not be chosen itself.
  bool admitted = false;
  std::vector<std::shared_ptr<Slot>> roomFrom;
  bool shed = false; // refused and draining, closed early (see shedLocked)
  // The socket until its connection takes it (or the server stops and closes it).
  std::atomic<int> waitingFd{-1};
};

// An I/O thread: its connections, read, answered and written there. A
// request's handler runs there too; an answer given while it runs goes out
// when it returns, without crossing threads.
struct HttpServer::Loop {
  QThread thread;
  QObject context; // lives in the thread
  QHash<quint64, Connection *> conns;
  quint64 dispatching = 0; // the connection whose handler runs now
  std::vector<HttpResponse> answered;
  std::vector<std::function<void()>> after; // see afterAnswers
};

thread_local HttpServer::Loop *HttpServer::tDispatching = nullptr;

class HttpServer::Connection : public QObject {
 public:
  Connection(HttpServer *server, Loop *loop, std::shared_ptr<Slot> slot, int fd)
      : server_(server), loop_(loop), slot_(std::move(slot)), id_(slot_->id), fd_(fd), peer_(slot_->peer),
        read_(fd, QSocketNotifier::Read), write_(fd, QSocketNotifier::Write) {
    {
      std::lock_guard g(slot_->fdLock);
      slot_->fd = fd;
    }
    http_parser_init(&parser_, HTTP_REQUEST);
    parser_.data = this;
    write_.setEnabled(false);
    QObject::connect(&read_, &QSocketNotifier::activated, this, [this] { guarded([this] { readable(); }); });
    QObject::connect(&write_, &QSocketNotifier::activated, this, [this] { guarded([this] { flush(); }); });
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { guarded([this] { timedOut(); }); });
    QObject::connect(&probe_, &QTimer::timeout, this, [this] { guarded([this] { checkPeer(); }); });
    QObject::connect(&roomTimer_, &QTimer::timeout, this, [this] { guarded([this] { lookForRoom(); }); });
    answerEnd_.setSingleShot(true);
    answerEnd_.setTimerType(Qt::PreciseTimer); // a coarse one may fire a twentieth early
    QObject::connect(&answerEnd_, &QTimer::timeout, this, [this] { guarded([this] { answerDue(); }); });
    timer_.start(server_->limits_.idleTimeoutMs);
  }
  // However it ends, its request is gone, and a streamed answer's producer
  // is told so.
  ~Connection() override {
    if (request_.gone)
      request_.gone->store(true, std::memory_order_relaxed);
    closeSocket();
    if (const auto output = std::exchange(output_, nullptr))
      output->wake();
  }

  quint64 id() const { return id_; }
  const Slot &slot() const { return *slot_; }
  static qint64 now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  // Refuses at once: the server is full.
  void refuseBusy() { refuse(503); }
  // Whether it may be closed now to make room for a newcomer: idle long
  // enough (Slot::mayGo) and no byte of a next request waiting unread.
  bool mayGoForRoom() const {
    if (!slot_->mayGo(now()) || !pending_.isEmpty())
      return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }
  bool draining() const { return state_ == Draining; }

  void close() {
    if (state_ == Closed)
      return;
    if (request_.gone)
      request_.gone->store(true, std::memory_order_relaxed);
    setState(Closed);
    probe_.stop();
    timer_.stop();
    answerEnd_.stop();
    closeSocket();
    // What it had unsent goes back to the budget.
    held_.reset();
    if (const auto output = std::exchange(output_, nullptr)) // its producer stops
      output->wake();
    server_->finished(this);
  }

  void answer(HttpResponse r) {
    if (streaming_ && state_ == Writing)
      return more(r);
    if (state_ != Busy)
      return;
    send(r, !keepAlive_ || readClosed_);
  }

  // Runs one of the connection's turns: memory that runs out there fails
  // this connection's request alone (refused as busy, or closed when even
  // that cannot be made), never the server.
  template <class Fn>
  void guarded(Fn fn) {
    try {
      fn();
    } catch (const std::bad_alloc &) {
      outOfMemory();
    }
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

  void setState(State st) {
    state_ = st;
    slot_->state.store(st, std::memory_order_relaxed);
  }
  void touch() {
    slot_->lastActive.store(now(), std::memory_order_relaxed);
  }

  int messageBegin() {
    setState(Headers);
    request_ = HttpRequest();
    request_.peer = peer_;
    request_.gone = std::make_shared<std::atomic<bool>>(false);
    inValue_ = false;
    noRoom_ = noRoomEver_ = midBody_ = false;
    declared_ = -1;
    textSeen_ = 0;
    packetSeen_ = false;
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
    // A name is a token: with a blank before its colon ("Content-Length :")
    // one reader would frame the body by it and another not (RFC 9112 5.1).
    for (size_t i = 0; i < len; ++i)
      if (!isTokenChar(at[i]))
        return -1;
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
    setState(Body);
    request_.method = http_method_str(http_method(parser_.method));
    const qsizetype q = request_.path.indexOf('?');
    if (q >= 0)
      request_.path.truncate(q);
    // Refused from the declared length, before a byte of the body is kept.
    const bool declared = parser_.content_length != ULLONG_MAX;
    declared_ = declared ? qint64(qMin<quint64>(parser_.content_length, quint64(LLONG_MAX))) : -1;
    if (declared && parser_.content_length > quint64(server_->limits_.maxBodyBytes)) {
      tooLarge_ = true;
      return -1;
    }
    // One that could never be taken is told so at once.
    if (declared && server_->fits && !server_->fits(declared_, 0)) {
      noRoom_ = noRoomEver_ = true;
      return -1;
    }
    // The body's first share of the memory budget before a byte of it is
    // read; it grows as the body arrives (grow).
    const bool chunked = (parser_.flags & F_CHUNKED) != 0;
    if (server_->reserve && server_->budget && ((declared && parser_.content_length > 0) || chunked)) {
      request_.share = std::make_shared<MemoryBudget::Share>(server_->budget);
      shareFor_ = declared ? qMin(declared_, kFirstShare) : kFirstShare;
      switch (server_->reserve(*request_.share, shareFor_, declared_)) {
      case Reserved:
        break;
      case NoRoomYet: // the body waits, unread, for others to give theirs back
        waitingRoom_ = true;
        roomUntil_ = now() + server_->budgetWaitMs;
        timer_.stop();
        http_parser_pause(&parser_, 1);
        return 0;
      default:
        noRoom_ = noRoomEver_ = true;
        return -1;
      }
    }
    bodyStarts();
    return 0;
  }
  // The body is let in: room for it, the client told to send it, and its
  // rate watched from now.
  void bodyStarts() {
    // With its share of the budget taken, a declared body gets its room at
    // once (its pages are touched only as its bytes arrive); without a
    // budget only a small one does, so that a length announced and never
    // sent holds nothing.
    if (parser_.content_length != ULLONG_MAX && request_.share)
      request_.body.reserve(qsizetype(qMin(shareFor_, qint64(parser_.content_length))));
    else if (parser_.content_length <= quint64(kReadChunk))
      request_.body.reserve(qsizetype(parser_.content_length));
    if (request_.header("Expect").trimmed().compare("100-continue", Qt::CaseInsensitive) == 0)
      rawSend(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
    startBodyWindow();
  }
  int body(const char *at, size_t len) {
    // A chunked body has no length to check in advance: it is cut off here.
    if (request_.body.size() + qint64(len) > server_->limits_.maxBodyBytes) {
      tooLarge_ = true;
      return -1;
    }
    // A chunked body takes more of the budget as it grows, or is refused
    // (a declared one grew before its bytes were given: grow).
    if (request_.share && request_.body.size() + qint64(len) > shareFor_) {
      const qint64 upTo = request_.body.size() + qint64(len);
      if (neverFits(upTo)) {
        noRoom_ = noRoomEver_ = true;
        return -1;
      }
      shareFor_ = nextShare(shareFor_, upTo, server_->limits_.maxBodyBytes);
      const Room room = server_->reserve(*request_.share, shareFor_, declared_);
      if (room != Reserved) {
        noRoom_ = true;
        noRoomEver_ = room == NoRoom;
        return -1;
      }
    }
    request_.body.append(at, qsizetype(len));
    seeText();
    return 0;
  }
  int messageComplete() {
    keepAlive_ = http_should_keep_alive(&parser_) != 0;
    setState(Busy);
    http_parser_pause(&parser_, 1);
    return 0;
  }

  void readable() {
    if (slot_->abandoned.load()) {
      close();
      return;
    }
    if (state_ == Busy || state_ == Writing) {
      watchPeer();
      return;
    }
    if (state_ == Closed) {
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
    slot_->used.store(true, std::memory_order_relaxed);
    touch();
    if (state_ == Body) { // its rate is checked at the end of each window (timedOut)
      bodyWindowBytes_ += n;
      if (!grow(buf, n))
        return;
    }
    feed(buf, n);
  }

  // How much of the body is known to be text (before a delta's packet, if
  // any): what reading it takes grows with it (MemoryBudget::estimate).
  void seeText() {
    if (packetSeen_)
      return;
    const qsizetype from = qMax<qsizetype>(0, textSeen_);
    const qsizetype at = request_.body.indexOf(QByteArrayView(kPacketMark, kPacketMarkSize), from);
    packetSeen_ = at >= 0;
    textSeen_ = at >= 0 ? at : qMax<qsizetype>(0, request_.body.size() - kPacketMarkSize + 1);
  }
  // Whether a body of `bodyBytes` whose known text is already what it is
  // could never be taken, however long it waited: refused at once (413).
  bool neverFits(qint64 bodyBytes) const {
    return server_->fits && !server_->fits(bodyBytes, textSeen_);
  }

  // A declared body's share of the budget follows what it has sent: before
  // these bytes are given, the share grows to cover them (doubling, up to
  // the declared length). When there is no room yet they wait, unread
  // further, for others to give theirs back; false then (or refused).
  bool grow(const char *buf, qsizetype n) {
    if (!request_.share || declared_ <= 0)
      return true;
    const qint64 upTo = qMin(declared_, request_.body.size() + n);
    if (upTo <= shareFor_)
      return true;
    if (neverFits(declared_)) {
      noRoomEver_ = true;
      refuseForRoom();
      return false;
    }
    shareFor_ = nextShare(shareFor_, upTo, declared_);
    switch (server_->reserve(*request_.share, shareFor_, declared_)) {
    case Reserved:
      request_.body.reserve(qsizetype(shareFor_));
      return true;
    case NoRoomYet:
      pending_ = QByteArray(buf, n);
      waitingRoom_ = midBody_ = true;
      roomUntil_ = now() + server_->budgetWaitMs;
      read_.setEnabled(false);
      roomTimer_.start(kRoomPollMs);
      return false;
    default:
      noRoomEver_ = true;
      refuseForRoom();
      return false;
    }
  }

  void feed(const char *data, qsizetype len) {
    const size_t used = http_parser_execute(&parser_, &settings(), data, size_t(len));
    const http_errno err = HTTP_PARSER_ERRNO(&parser_);
    if (err == HPE_PAUSED) {
      pending_ = QByteArray(data + used, len - qsizetype(used));
      if (waitingRoom_) { // nothing more is read until there is room
        read_.setEnabled(false);
        roomTimer_.start(kRoomPollMs);
        return;
      }
      dispatch();
      return;
    }
    if (err != HPE_OK) {
      if (noRoom_) {
        refuseForRoom();
        return;
      }
      const int status = tooLarge_ ? 413 : 400;
      const qint64 bytes = tooLarge_ && declared_ > 0 ? declared_ : 0;
      server_->report(tooLarge_ ? QStringLiteral("http %1 refused: body over %2 bytes")
                                     .arg(peer_.toString())
                                     .arg(server_->limits_.maxBodyBytes)
                               : QStringLiteral("http %1 refused: %2")
                                     .arg(peer_.toString(), QString::fromLatin1(http_errno_name(err))));
      refuse(status, bytes);
    }
  }

  // A body waiting for room in the memory budget: let in once there is, or
  // refused as busy when the wait is over.
  void lookForRoom() {
    if (state_ != Body || !waitingRoom_) {
      roomTimer_.stop();
      return;
    }
    if (server_->reserve(*request_.share, shareFor_, declared_) != Reserved) {
      if (now() >= roomUntil_) {
        roomTimer_.stop();
        waitingRoom_ = false;
        refuseForRoom();
      }
      return;
    }
    roomTimer_.stop();
    waitingRoom_ = false;
    if (midBody_) { // its rate is watched again from now
      midBody_ = false;
      request_.body.reserve(qsizetype(shareFor_));
      startBodyWindow();
    } else {
      bodyStarts();
    }
    http_parser_pause(&parser_, 0);
    const QByteArray rest = std::move(pending_);
    pending_.clear();
    if (!rest.isEmpty())
      feed(rest.constData(), rest.size());
    if ((state_ == Body || state_ == Busy) && !readClosed_)
      read_.setEnabled(true);
  }

  // Refused as busy, or with 413 when the body could never be taken.
  void refuseForRoom() {
    const qint64 bytes = declared_ > 0 ? declared_ : qMax(shareFor_, qint64(request_.body.size()));
    textRefused_ = textSeen_;
    server_->report(QStringLiteral("http %1 refused: %2 in the memory budget for a body of %3 bytes")
                        .arg(peer_.toString(), noRoomEver_ ? QStringLiteral("never room") : QStringLiteral("no room"))
                        .arg(bytes));
    refuse(noRoomEver_ ? 413 : 503, bytes);
  }

  // Memory ran out in one of this connection's turns.
  void outOfMemory() {
    if (state_ == Closed)
      return;
    try {
      server_->report(QStringLiteral("http %1 out of memory: request refused").arg(peer_.toString()));
      if (state_ == Headers || state_ == Body || state_ == Busy) {
        refuse(503);
        return;
      }
    } catch (const std::bad_alloc &) {
    }
    close();
  }

  // While its request is worked on or its answer written, the connection
  // reads nothing, but it sees its client go: a reset, or the end of what it
  // sends. The end alone may be a client that still waits for its answer (it
  // shut its sending side only), so some bytes go out, which a client that is
  // gone answers with a reset (TCP's own probes carry none, and a closed
  // socket lingering in the client's system answers them as a live one):
  // before the answer an interim one (102, which a client skips); inside a
  // streamed answer, whose next part may be long in coming, the line end its
  // last chunk still owes; otherwise what is still to be written does.
  void watchPeer() {
    if (slot_->abandoned.load()) {
      close();
      return;
    }
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) { // the next request: read once this one is answered
      read_.setEnabled(false);
      return;
    }
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        close();
      return;
    }
    readClosed_ = true;
    read_.setEnabled(false);
    if (state_ == Busy) {
      rawSend(QByteArrayLiteral("HTTP/1.1 102 Processing\r\n\r\n"));
    } else if (owedLineEnd_ && outPart_ >= out_.size()) {
      put(QByteArrayLiteral("\r\n"));
      owedLineEnd_ = false;
      flush();
    }
    probe_.start(kProbeMs);
  }
  void checkPeer() {
    if (slot_->abandoned.load()) {
      close();
      return;
    }
    if (state_ != Busy && state_ != Writing) {
      probe_.stop();
      return;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err != 0)
      close();
  }

  void dispatch() {
    // Whatever holds its answer up, the request is answered (503) or its
    // connection closed in time.
    askedAt_ = now();
    if (server_->limits_.answerTimeoutMs > 0)
      timer_.start(server_->limits_.answerTimeoutMs);
    else
      timer_.stop();
    const quint64 id = id_;
    Loop *loop = loop_;
    // Given in this thread while the handler runs, the answer waits for it to
    // return; from elsewhere it is posted to this thread. An answer that
    // cannot be handed over (no memory for it on its way) closes the
    // connection instead of leaving its client waiting.
    Respond respond = [loop, id, slot = slot_](HttpResponse r) {
      try {
        if (QThread::currentThread() == &loop->thread && loop->dispatching == id) {
          loop->answered.push_back(std::move(r));
          return;
        }
        QMetaObject::invokeMethod(
            &loop->context,
            [loop, id, r = std::move(r)]() mutable {
              if (Connection *c = loop->conns.value(id))
                c->guarded([&] { c->answer(std::move(r)); });
            },
            Qt::QueuedConnection);
      } catch (const std::bad_alloc &) {
        slot->abandon();
      }
    };
    const quint64 outer = std::exchange(loop->dispatching, id);
    Loop *const outerLoop = std::exchange(tDispatching, loop);
    if (server_->handler)
      server_->handler(request_, std::move(respond));
    else
      respond(HttpResponse{404, {}, {}, {}});
    // The handler keeps what it needs of the body and its share: the
    // connection holds neither while it waits for its next request.
    request_.body = QByteArray();
    request_.share.reset();
    loop->dispatching = outer;
    tDispatching = outerLoop;
    std::vector<HttpResponse> now = std::move(loop->answered);
    loop->answered.clear();
    std::vector<std::function<void()>> then = std::move(loop->after);
    loop->after.clear();
    ++nesting_;
    for (HttpResponse &r : now)
      answer(std::move(r));
    --nesting_;
    for (const auto &f : then)
      f();
  }

  void refuse(int status, qint64 bodyBytes = 0) {
    // What came of the body goes at once, and its share of the budget.
    roomTimer_.stop();
    waitingRoom_ = midBody_ = false;
    request_.body = QByteArray();
    request_.share.reset();
    HttpResponse r =
        server_->errorResponse ? server_->errorResponse(status, bodyBytes, std::exchange(textRefused_, 0))
                               : HttpResponse{status, {}, {}, {}};
    r.status = status;
    request_.method = "GET";
    setState(Busy);
    send(r, true);
  }

  void send(const HttpResponse &r, bool close) {
    closeAfter_ = close;
    // The head in one buffer sized once.
    qsizetype size = 160 + r.contentType.size();
    for (const auto &h : r.headers)
      size += h.first.size() + h.second.size() + 4;
    QByteArray head;
    head.reserve(size);
    auto number = [&head](qint64 n) {
      char digits[24];
      head.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    };
    head.append("HTTP/1.1 ");
    number(r.status);
    head.append(' ').append(reason(r.status)).append("\r\n");
    if (!r.contentType.isEmpty())
      head.append("Content-Type: ").append(r.contentType).append("\r\n");
    for (const auto &h : r.headers)
      head.append(h.first).append(": ").append(h.second).append("\r\n");
    const bool bodyless = r.status == 304 || r.status == 204;
    const bool chunked = r.chunked && !bodyless && request_.method != "HEAD";
    qint64 length = r.body.size();
    for (const QByteArray &part : r.more)
      length += part.size();
    if (chunked) {
      head.append("Transfer-Encoding: chunked\r\nTrailer: ").append(kFaultTrailer).append("\r\n");
    } else if (!bodyless) {
      head.append("Content-Length: ");
      number(length);
      head.append("\r\n");
    }
    head.append(close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n");
    // The head and the body's parts go out as they are: a large answer is not copied.
    out_.clear();
    payload_.clear();
    keeps_.clear();
    owedBefore_ = false;
    cut_ = false;
    put(std::move(head));
    if (chunked) {
      streaming_ = true;
      owedLineEnd_ = false;
      addChunks(r);
    } else if (request_.method != "HEAD" && !bodyless) {
      put(r.body, false, r.keep);
      for (const QByteArray &part : r.more)
        put(part);
    }
    outPart_ = 0;
    outPos_ = 0;
    setState(Writing);
    held_ = r.hold;
    watched_ = marked_ = false;
    lookAt_ = 0;
    if (chunked)
      output_ = r.output;
    // A body still being made when its request's time is over is cut short:
    // a producer waiting for a reader that takes nothing is woken by nothing
    // else, and holds its statement and share meanwhile.
    if (streaming_)
      watchDeadline();
    startWindow();
    flush();
  }

  void put(QByteArray bytes, bool payload = false, std::shared_ptr<const void> keep = {}) {
    out_.append(std::move(bytes));
    payload_.append(payload);
    keeps_.append(std::move(keep));
  }

  // The answer's deadline is watched: first, a window of the idle timeout
  // before it (and a moment after the answer filled the sockets' buffers at
  // the earliest), what its reader has taken so far is marked (answerDue).
  void watchDeadline() {
    if (server_->limits_.answerTimeoutMs <= 0 || watched_)
      return;
    watched_ = true;
    marked_ = false;
    const qint64 from = askedAt_ + server_->limits_.answerTimeoutMs - server_->limits_.idleTimeoutMs;
    answerEnd_.start(int(qMax<qint64>(kSettleMs, from - now())));
  }
  // What the reader has taken of what was sent on the connection: what left
  // the socket's queue (the system holds the rest, unsent or not yet
  // acknowledged). What the socket accepts comes in bursts of a third of
  // its buffer, seconds apart for a reader that takes its answer steadily at
  // a few tens of KB a second; what leaves it follows the reader.
  qint64 taken() const {
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &queued) != 0)
      queued = 0;
    return sentTotal_ - queued;
  }
  // The answer fills what the socket takes: its reader is judged from then
  // on (see answerDue).
  void backedUp() {
    if (marked_ && lookAt_ == 0) {
      lookAt_ = now();
      lookTaken_ = taken();
    }
  }
  // At its deadline a body still being made is cut short, and a reader that
  // has taken less than the minimum rate over the window before it (see
  // watchDeadline) is dropped: either holds its share of the budget, the
  // first its statement too, for nothing. One that reads goes on at its
  // pace, judged by the idle windows from then on.
  void answerDue() {
    if (state_ != Writing)
      return;
    const qint64 t = now(), due = askedAt_ + server_->limits_.answerTimeoutMs;
    if (!marked_) {
      marked_ = true;
      if (outPart_ < out_.size() && write_.isEnabled()) { // its buffers full already
        lookAt_ = t;
        lookTaken_ = taken();
      }
      answerEnd_.start(int(qMax<qint64>(0, due - t)));
      return;
    }
    if (streaming_) {
      server_->report(QStringLiteral("http %1 dropped: its answer still being made %2 ms after its request")
                          .arg(peer_.toString())
                          .arg(t - askedAt_));
      cutShort();
      return;
    }
    if (outPart_ >= out_.size() || cut_ || lookAt_ == 0)
      return;
    if (t < lookAt_ + kLeastLookMs) {
      answerEnd_.start(int(lookAt_ + kLeastLookMs - t));
      return;
    }
    const qint64 took = taken() - lookTaken_;
    if (took * 1000 >= server_->limits_.minSendRate * (t - lookAt_))
      return;
    server_->report(
        QStringLiteral("http %1 dropped: its reader took %2 bytes in the %3 ms before its answer's deadline, %4 ms "
                       "after its request")
            .arg(peer_.toString())
            .arg(took)
            .arg(t - lookAt_)
            .arg(t - askedAt_));
    close();
  }

  // A streamed body cut short: what was making it stops, nothing more of it
  // goes out but the rest of the chunk being sent, and the body ends there
  // with its fault, so that its reader, however far it got, is told; a
  // reader that does not take that end within a moment is closed on.
  void cutShort() {
    if (request_.gone)
      request_.gone->store(true, std::memory_order_relaxed);
    if (const auto output = std::exchange(output_, nullptr)) // its producer stops
      output->wake();
    streaming_ = false;
    if (server_->overdueFault.isEmpty()) {
      close();
      return;
    }
    cut_ = true;
    qsizetype at = qMin(out_.size(), outPart_ + (outPos_ > 0 ? 1 : 0));
    while (at < out_.size() && payload_.at(at)) // the chunk begun goes whole
      ++at;
    const bool owed = at == 0 ? owedBefore_ : payload_.at(at - 1);
    out_.resize(at);
    payload_.resize(at);
    keeps_.resize(at);
    put(faultEnd(server_->overdueFault, owed));
    owedLineEnd_ = false;
    closeAfter_ = true;
    probe_.stop();
    timer_.start(kDrainMs);
    flush();
  }

  // A body must arrive at the minimum body rate, over each window of the
  // idle timeout from the end of the headers: bytes trickled in, each in
  // time for the idle timeout, do not hold the connection (and its share of
  // the budget) open.
  void startBodyWindow() {
    bodyWindowStart_ = now();
    bodyWindowBytes_ = 0;
    timer_.start(server_->limits_.idleTimeoutMs);
  }

  // A reader must take at least the minimum rate of what waits for it, over
  // each window of the idle timeout (what left the socket's queue: see
  // taken); the time the answer waits for its next batch does not count.
  void startWindow() {
    windowStart_ = now();
    windowTaken_ = taken();
    timer_.start(server_->limits_.idleTimeoutMs);
  }
  // What waits in the output, for the producer of a streamed answer; woken
  // when some went out.
  qint64 unsentBytes() const {
    qint64 n = 0;
    for (qsizetype i = outPart_; i < out_.size(); ++i)
      n += out_.at(i).size();
    return n - outPos_;
  }
  void publishUnsent(bool sent) {
    if (!output_)
      return;
    output_->unsent.store(unsentBytes(), std::memory_order_relaxed);
    if (sent) {
      const auto keep = output_; // the wake may end the answer
      keep->wake();
    }
  }

  // Each part as a chunk of its own (size line, bytes, line end), and the
  // end of the body after the last. A chunk's line end goes out with what
  // follows it: until then it is a byte the connection may still send
  // without adding to the body, which makes a client that is gone answer
  // with a reset (see watchPeer).
  void addChunks(const HttpResponse &r) {
    auto add = [&](const QByteArray &part, const std::shared_ptr<const void> &keep) {
      if (part.isEmpty())
        return; // an empty chunk would end the body
      put((owedLineEnd_ ? QByteArrayLiteral("\r\n") : QByteArray()) + QByteArray::number(part.size(), 16) + "\r\n");
      put(part, true, keep);
      owedLineEnd_ = true;
    };
    add(r.body, r.keep);
    for (const QByteArray &part : r.more)
      add(part, nullptr);
    if (r.last) {
      put(std::exchange(owedLineEnd_, false) ? QByteArrayLiteral("\r\n0\r\n\r\n") : QByteArrayLiteral("0\r\n\r\n"));
      streaming_ = false;
    }
  }

  // More of a chunked body.
  void more(const HttpResponse &r) {
    if (r.hold)
      held_ = r.hold;
    if (r.broken) {
      if (r.body.isEmpty()) {
        close();
        return;
      }
      // The body ends where it stands, with the error as a trailer; the
      // connection closes after it, as the body is not a whole answer.
      const bool idle = outPart_ >= out_.size();
      put(faultEnd(r.body, std::exchange(owedLineEnd_, false)));
      streaming_ = false;
      closeAfter_ = true;
      if (idle) {
        startWindow();
        flush();
      } else {
        giveBackSent();
      }
      return;
    }
    const bool idle = outPart_ >= out_.size();
    addChunks(r);
    if (idle) {
      startWindow();
      flush();
    } else {
      // The answer's last piece behind others its reader has not taken:
      // from now on the share holds what waits unsent, not the room its
      // batches were read and written in (no write may come to give it back
      // before the reader takes something, or the connection goes).
      giveBackSent();
      publishUnsent(false);
    }
  }

  // What the connection holds for its reader past its unsent bytes goes
  // back to the budget.
  void giveBackSent() {
    if (held_ && held_->bytes() - unsentBytes() >= kHeldStep)
      held_->shrinkTo(unsentBytes());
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
          giveBackSent();
          if (!cut_) // a reader that takes nothing goes at the deadline
            watchDeadline();
          backedUp();
          publishUnsent(true);
          if (!timer_.isActive()) // a reader that stalls is dropped in time; see timedOut
            startWindow();
          return;
        }
        close();
        return;
      }
      sentTotal_ += n;
      touch();
      // Past what was sent, part by part.
      qsizetype sent = n;
      while (outPart_ < out_.size() && sent >= out_.at(outPart_).size() - outPos_) {
        sent -= out_.at(outPart_).size() - outPos_;
        // A part sent is let go at once: a streamed answer's queue may never
        // empty while its reader keeps up, and must not hold what went out.
        out_[outPart_] = QByteArray();
        keeps_[outPart_].reset();
        ++outPart_;
        outPos_ = 0;
      }
      outPos_ += sent;
    }
    write_.setEnabled(false);
    out_.clear();
    payload_.clear();
    keeps_.clear();
    owedBefore_ = owedLineEnd_;
    outPart_ = 0;
    outPos_ = 0;
    held_.reset(); // all of it sent
    touch();
    publishUnsent(true);
    if (!streaming_)
      output_.reset();
    if (streaming_) { // the rest of the body is still being made
      timer_.stop();
      return;
    }
    if (closeAfter_) {
      drain();
      return;
    }
    // Ready for the next request on this connection.
    if (answerEnd_.isActive())
      answerEnd_.stop();
    setState(Idle);
    http_parser_pause(&parser_, 0);
    timer_.start(server_->limits_.idleTimeoutMs);
    resume();
  }

  // The bytes after the last request, then the socket again. A request
  // answered at once would bring the next one here from within its own
  // answer: past a few such turns the rest waits for the event loop.
  void resume() {
    if (!pending_.isEmpty() && nesting_ > 4) {
      QMetaObject::invokeMethod(this, [this] { resume(); }, Qt::QueuedConnection);
      return;
    }
    if (state_ != Idle)
      return;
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
    setState(Draining);
    server_->countGoing(*slot_, true);
    pending_.clear();
    read_.setEnabled(true);
    timer_.start(kDrainMs);
  }

  void timedOut() {
    if (cut_ && state_ == Writing) { // its end was not taken in time
      close();
      return;
    }
    if (state_ == Writing && outPart_ < out_.size()) {
      const qint64 elapsed = qMax<qint64>(1, now() - windowStart_), took = taken() - windowTaken_;
      if (took * 1000 >= server_->limits_.minSendRate * elapsed) {
        startWindow();
        return;
      }
      server_->report(QStringLiteral("http %1 dropped: read %2 bytes in %3 ms of its answer")
                         .arg(peer_.toString())
                         .arg(took)
                         .arg(elapsed));
      close();
      return;
    }
    if (state_ == Body) {
      if (waitingRoom_)
        return;
      const qint64 elapsed = qMax<qint64>(1, now() - bodyWindowStart_);
      if (bodyWindowBytes_ > 0 && bodyWindowBytes_ * 1000 >= server_->limits_.minBodyRate * elapsed) {
        startBodyWindow();
        return;
      }
      server_->report(QStringLiteral("http %1 timed out in the body: %2 bytes in %3 ms")
                          .arg(peer_.toString())
                          .arg(bodyWindowBytes_)
                          .arg(elapsed));
      refuse(408);
      return;
    }
    switch (state_) {
    case Headers:
      server_->report(QStringLiteral("http %1 timed out before the end of the headers").arg(peer_.toString()));
      refuse(408);
      return;
    case Busy: // its answer is overdue: the work for it stops, the client is told
      if (request_.gone)
        request_.gone->store(true, std::memory_order_relaxed);
      server_->report(QStringLiteral("http %1 refused: no answer %2 ms after its request")
                          .arg(peer_.toString())
                          .arg(server_->limits_.answerTimeoutMs));
      refuse(503);
      return;
    default:
      close();
    }
  }

  void closeSocket() {
    read_.setEnabled(false);
    write_.setEnabled(false);
    std::lock_guard g(slot_->fdLock);
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
    slot_->fd = -1;
  }

  HttpServer *server_;
  Loop *loop_;
  std::shared_ptr<Slot> slot_;
  quint64 id_;
  int fd_;
  QHostAddress peer_;
  QSocketNotifier read_, write_;
  QTimer timer_;
  QTimer probe_; // a client that sent its last byte: is it still there?
  QTimer roomTimer_; // a body waiting for room in the memory budget
  QTimer answerEnd_; // a streamed body's last moment (see answerOverdue)
  qint64 askedAt_ = 0; // when the request in hand went to the handler
  http_parser parser_;
  State state_ = Idle;
  HttpRequest request_;
  bool inValue_ = false, tooLarge_ = false;
  bool noRoom_ = false;      // no room in the memory budget for the body
  bool noRoomEver_ = false;  // nor would there be on an idle server
  bool waitingRoom_ = false; // the body waits, unread, for room in the budget
  bool midBody_ = false;     // that wait began after some of the body was read
  qint64 declared_ = -1;     // the body's Content-Length, or -1
  qint64 roomUntil_ = 0;     // then it is refused
  qint64 shareFor_ = 0;      // the body's bytes its share of the budget covers
  qsizetype textSeen_ = 0;   // the body's first bytes, known to be text (seeText)
  bool packetSeen_ = false;  // a delta's packet found after them
  qint64 textRefused_ = 0;   // the text of a body refused for room, for its refusal's words
  qint64 bodyWindowStart_ = 0, bodyWindowBytes_ = 0; // the body's rate, see startBodyWindow
  bool keepAlive_ = true, readClosed_ = false, closeAfter_ = false;
  bool streaming_ = false; // a chunked body whose end has not been given yet
  bool owedLineEnd_ = false; // the last chunk's line end, not given yet (see addChunks)
  int nesting_ = 0;        // answers given from within a handler, one inside another
  qint64 windowStart_ = 0, windowTaken_ = 0;    // the reader's rate, see startWindow
  std::shared_ptr<StreamOutput> output_;        // a streamed answer's producer watches it
  QByteArray pending_;                          // bytes after a complete request, kept while it is answered
  QList<QByteArray> out_;                       // the head, then the body's parts
  QList<bool> payload_;                         // for each part of out_: a chunk's bytes, after its size line
  QList<std::shared_ptr<const void>> keeps_;    // for each part of out_: what holds its bytes (HttpResponse::keep)
  bool owedBefore_ = false;                     // a line end owed before out_'s first part (see cutShort)
  qsizetype outPart_ = 0, outPos_ = 0;
  qint64 sentTotal_ = 0;                      // bytes sent on the connection
  std::shared_ptr<MemoryBudget::Share> held_; // what it has unsent, in the budget (HttpResponse::hold)
  bool watched_ = false;                      // the answer's deadline watched (watchDeadline)
  bool marked_ = false;                       // its window's start reached (answerDue)
  qint64 lookAt_ = 0, lookTaken_ = 0;         // the window: since then, what its reader took (0: not begun)
  bool cut_ = false;                          // a streamed body cut short, ending with its fault
};

QByteArray HttpRequest::header(const char *name) const {
  for (const auto &h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0)
      return h.second;
  return QByteArray();
}

HttpServer::HttpServer(const HttpLimits &limits, QObject *parent) : QTcpServer(parent), limits_(limits) {
  http_parser_set_max_header_size(kMaxHeaderBytes);
  const int loops = limits_.ioThreads > 0 ? limits_.ioThreads : qBound(1, QThread::idealThreadCount(), 16);
  for (int i = 0; i < loops; ++i) {
    auto loop = std::make_unique<Loop>();
    loop->thread.setObjectName(QStringLiteral("http-%1").arg(i));
    loop->context.moveToThread(&loop->thread);
    loop->thread.start();
    loops_.push_back(std::move(loop));
  }
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::stop() {
  close();
  for (auto &loop : loops_) {
    if (!loop->thread.isRunning())
      continue;
    QMetaObject::invokeMethod(
        &loop->context,
        [l = loop.get()] {
          const auto all = l->conns;
          l->conns.clear();
          for (Connection *c : all)
            delete c;
        },
        Qt::BlockingQueuedConnection);
    loop->thread.quit();
    loop->thread.wait();
  }
  // Newcomers never let in close here.
  std::lock_guard g(mutex_);
  for (const auto &c : std::as_const(connections_)) {
    const int fd = c->waitingFd.exchange(-1);
    if (fd >= 0)
      ::close(fd);
    c->roomFrom.clear();
  }
  connections_.clear();
  byPeer_.clear();
  live_ = 0;
}

void HttpServer::afterAnswers(std::function<void()> then) {
  if (tDispatching)
    tDispatching->after.push_back(std::move(then));
  else
    then();
}

int HttpServer::openConnections() const {
  std::lock_guard g(mutex_);
  return int(connections_.size());
}

void HttpServer::report(const QString &line) {
  QMetaObject::invokeMethod(
      this,
      [this, line] {
        if (log)
          log(line);
      },
      Qt::QueuedConnection);
}

int HttpServer::connectionCap() const {
  if (limits_.maxConnections > 0)
    return limits_.maxConnections;
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
    return 1 << 20;
  return int(qMax<rlim_t>(16, qMin<rlim_t>(files.rlim_cur, 1 << 20) - kSpareDescriptors));
}

void HttpServer::countGoing(Slot &slot, bool going) {
  std::lock_guard g(mutex_);
  countGoingLocked(slot, going);
}

void HttpServer::countGoingLocked(Slot &slot, bool going) {
  if (slot.countedGoing == going)
    return;
  slot.countedGoing = going;
  const qsizetype step = going ? -1 : 1;
  live_ += step;
  const auto peer = byPeer_.find(slot.peer);
  if (peer != byPeer_.end())
    peer->live += step;
}

std::shared_ptr<HttpServer::Slot> HttpServer::idlest(const std::list<std::shared_ptr<Slot>> *among,
                                                    const Slot &newcomer) const {
  const qint64 now = Connection::now();
  std::vector<const Slot *> begun;
  for (;;) {
    std::shared_ptr<Slot> victim;
    // Idle the longest: the least recently active, and of those active in
    // the same millisecond the one accepted first.
    const auto before = [](const Slot &a, const Slot &b) {
      const qint64 x = a.lastActive.load(std::memory_order_relaxed), y = b.lastActive.load(std::memory_order_relaxed);
      return x < y || (x == y && a.id < b.id);
    };
    auto consider = [&](const std::shared_ptr<Slot> &c) {
      if (c.get() != &newcomer && !c->countedGoing && c->mayGo(now) && (!victim || before(*c, *victim)) &&
          std::find(begun.begin(), begun.end(), c.get()) == begun.end())
        victim = c;
    };
    if (among) {
      for (const auto &c : *among)
        consider(c);
    } else {
      for (const auto &c : std::as_const(connections_))
        consider(c);
    }
    // One whose client has begun a request stays (its thread may not have
    // read it yet).
    if (!victim || !victim->requestWaiting())
      return victim;
    begun.push_back(victim.get());
  }
}

bool HttpServer::makeRoomLocked(const std::shared_ptr<Slot> &newcomer, std::vector<std::shared_ptr<Slot>> &chosen) {
  const int cap = connectionCap();
  Peer &mine = byPeer_[newcomer->peer];
  while (live_ > cap || mine.live > limits_.maxConnectionsPerPeer) {
    // One of its own peer's makes room under both limits at once.
    const auto v = idlest(mine.live > limits_.maxConnectionsPerPeer ? &mine.all : nullptr, *newcomer);
    if (!v) {
      // None may go: the newcomer is refused, and those chosen for it stay.
      for (const auto &back : std::exchange(newcomer->roomFrom, {})) {
        back->chosen = false;
        back->roomFor.reset();
        countGoingLocked(*back, back->state.load(std::memory_order_relaxed) == Draining);
      }
      countGoingLocked(*newcomer, true);
      return false;
    }
    if (!v->admitted) {
      // A newcomer still waiting for room, never used: it is refused, and
      // this one waits in its place for the room being made for it.
      for (const auto &r : std::exchange(v->roomFrom, {})) {
        r->roomFor = newcomer;
        newcomer->roomFrom.push_back(r);
      }
      countGoingLocked(*v, true);
      admitLocked(v, true);
      report(QStringLiteral("http %1 refused: %2 connections open, none idle")
                 .arg(v->peer.toString())
                 .arg(connections_.size()));
      shedLocked();
      continue;
    }
    v->chosen = true;
    v->roomFor = newcomer;
    countGoingLocked(*v, true);
    newcomer->roomFrom.push_back(v);
    chosen.push_back(v);
  }
  return true;
}

void HttpServer::admitLocked(const std::shared_ptr<Slot> &slot, bool refused) {
  // Posted under the mutex, so that its connection is made before anything
  // posted for it once it may be chosen.
  slot->admitted = true;
  QMetaObject::invokeMethod(&slot->loop->context, [this, slot, refused] {
    const int fd = slot->waitingFd.exchange(-1);
    if (fd < 0) // the server stopped
      return;
    Connection *c = nullptr;
    try {
      c = new Connection(this, slot->loop, slot, fd);
      slot->loop->conns.insert(slot->id, c);
    } catch (const std::bad_alloc &) { // no memory for one more: it goes at once
      if (c)
        c->close();
      else
        dropSlot(slot, fd);
      return;
    }
    if (refused)
      c->guarded([c] { c->refuseBusy(); });
  }, Qt::QueuedConnection);
}

void HttpServer::shedLocked() {
  if (connections_.size() <= qsizetype(connectionCap()) + kSpareDescriptors / 2)
    return;
  std::shared_ptr<Slot> oldest;
  for (const auto &c : std::as_const(connections_))
    if (c->state.load(std::memory_order_relaxed) == Draining && !c->shed &&
        (!oldest || c->lastActive.load(std::memory_order_relaxed) < oldest->lastActive.load(std::memory_order_relaxed)))
      oldest = c;
  if (!oldest)
    return;
  oldest->shed = true;
  QMetaObject::invokeMethod(&oldest->loop->context, [oldest] {
    if (Connection *c = oldest->loop->conns.value(oldest->id); c && c->draining())
      c->close();
  }, Qt::QueuedConnection);
}

void HttpServer::makeRoom(const std::shared_ptr<Slot> &v) {
  Connection *c = v->loop->conns.value(v->id);
  std::vector<std::shared_ptr<Slot>> more;
  bool stays = false;
  {
    std::lock_guard g(mutex_);
    const auto newcomer = v->roomFor.lock();
    if (!v->chosen || !newcomer) // the newcomer was refused meanwhile: counted back already
      return;
    // Gone already, or refused and going (its refusal goes out whole), the
    // room is made; one that took a request meanwhile stays.
    stays = c && !c->draining() && !c->mayGoForRoom();
    if (stays) {
      v->chosen = false;
      v->roomFor.reset();
      countGoingLocked(*v, false);
      std::erase(newcomer->roomFrom, v);
      if (!makeRoomLocked(newcomer, more)) {
        admitLocked(newcomer, true);
        report(QStringLiteral("http %1 refused: %2 connections open, none idle")
                   .arg(newcomer->peer.toString())
                   .arg(connections_.size()));
        shedLocked();
      } else if (newcomer->roomFrom.empty()) { // room made meanwhile by one that closed
        admitLocked(newcomer, false);
      }
    }
  }
  for (const auto &m : more)
    QMetaObject::invokeMethod(&m->loop->context, [this, m] { makeRoom(m); }, Qt::QueuedConnection);
  if (stays)
    return;
  if (c && !c->draining())
    c->close();
  std::lock_guard g(mutex_);
  const auto newcomer = std::exchange(v->roomFor, {}).lock();
  v->chosen = false;
  if (!newcomer || newcomer->admitted)
    return;
  std::erase(newcomer->roomFrom, v);
  if (newcomer->roomFrom.empty())
    admitLocked(newcomer, false);
}

void HttpServer::incomingConnection(qintptr handle) {
  const int fd = int(handle);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const QHostAddress peer = peerOf(fd);
  // Counted at once, the newcomer is let in when it leaves its peer and the
  // server within their limits, or once the longest idle connections that
  // may go have closed to make room (each in its own thread, where it is
  // seen to carry nothing; one that took a request meanwhile stays, and
  // another is looked for). When none may go, it is told at once, and
  // nobody else is cut off.
  std::vector<std::shared_ptr<Slot>> chosen;
  bool refused = false;
  qsizetype open = 0;
  {
    std::lock_guard g(mutex_);
    Loop *loop = loops_[nextLoop_++ % loops_.size()].get();
    const auto slot = std::make_shared<Slot>(nextId_++, peer, loop);
    slot->lastActive = Connection::now();
    slot->waitingFd = fd;
    connections_.insert(slot->id, slot);
    Peer &mine = byPeer_[peer];
    mine.all.push_back(slot);
    slot->inPeer = std::prev(mine.all.end());
    ++mine.live;
    ++live_;
    refused = !makeRoomLocked(slot, chosen);
    if (refused || slot->roomFrom.empty())
      admitLocked(slot, refused);
    if (refused)
      shedLocked();
    open = connections_.size();
  }
  for (const auto &v : chosen)
    QMetaObject::invokeMethod(&v->loop->context, [this, v] { makeRoom(v); }, Qt::QueuedConnection);
  if (refused && log)
    log(QStringLiteral("http %1 refused: %2 connections open, none idle").arg(peer.toString()).arg(open));
}

void HttpServer::forget(const Slot &slot) {
  std::lock_guard g(mutex_);
  if (!connections_.remove(slot.id)) // gone already (the server stopped)
    return;
  if (!slot.countedGoing)
    --live_;
  auto it = byPeer_.find(slot.peer);
  if (it != byPeer_.end()) {
    if (!slot.countedGoing)
      --it->live;
    it->all.erase(slot.inPeer);
    if (it->all.empty())
      byPeer_.erase(it);
  }
}

void HttpServer::dropSlot(const std::shared_ptr<Slot> &slot, int fd) {
  ::close(fd);
  forget(*slot);
}

void HttpServer::finished(Connection *c) {
  forget(c->slot());
  c->slot().loop->conns.remove(c->id());
  c->deleteLater();
}
