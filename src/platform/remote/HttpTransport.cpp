#include "platform/remote/HttpTransport.h"

#include "common/LargeMemory.h"
#include "common/PacketCodec.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <functional>
#include <http_parser.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace {
// What an announced length may make us set aside before its bytes arrive.
constexpr quint64 kMaxReserve = 64ull * 1024 * 1024;
// Answers shorter than this hold no run of rows worth a thread.
constexpr quint64 kPrereadFrom = 1024 * 1024;
// How long a request sent on a kept connection waits for its answer on the
// socket itself before the event loop takes over: a lookup's answer comes
// back well within it, and the window is not held long enough to be seen.
constexpr int kDirectWaitMs = 5;
// The trailer by which a server tells the error of an answer it could not
// finish (its rows were already on their way).
constexpr char kFaultTrailer[] = "X-Soap-Fault";

// An answer that could not be received or read here: memory, or a thread to
// read its rows, ran out. The call fails with it; the program goes on.
QString noRoomForAnswer() {
  return QStringLiteral("Erro de comunicação com o servidor: memória insuficiente para ler a resposta");
}

// A large answer's body, in address space set aside for the most it may
// hold: it never moves as it grows (the pre-reader's runs read it in place)
// and takes memory only as its bytes arrive.
struct ReservedBody {
  char *data = nullptr;
  qsizetype size = 0, room = 0;
  ReservedBody() = default;
  ReservedBody(const ReservedBody &) = delete;
  ReservedBody &operator=(const ReservedBody &) = delete;
  ~ReservedBody() { mapped::unmap(data, size_t(room)); }
};

struct Exchange {
  http_parser parser;
  QByteArray body;                    // unless the answer is in `reserved`
  ReservedBody reserved;              // outlives the runs reading it (declared before them)
  bool query = false;                 // an AS_GetRecords answer is awaited
  std::unique_ptr<RowPrereader> rows; // a large answer's rows are read as they arrive
  qint64 maxBody = 0;
  int status = 0;
  bool headersDone = false; // what follows them in the header callbacks is a trailer
  bool complete = false;
  bool keepAlive = false;
  bool anyByte = false;
  bool tooLarge = false;
  bool extra = false; // bytes after the answer: the connection is not in step
  QByteArray trailerName, fault;
  bool inTrailerValue = false;

  qsizetype bodySize() const { return reserved.data ? reserved.size : body.size(); }
  // The whole body, without a copy (valid while this lives).
  QByteArray bodyBytes() const {
    return reserved.data ? QByteArray::fromRawData(reserved.data, reserved.size) : body;
  }
};

const http_parser_settings &responseSettings() {
  static const http_parser_settings settings = [] {
    http_parser_settings s;
    http_parser_settings_init(&s);
    s.on_header_field = [](http_parser *p, const char *at, size_t n) {
      auto *x = static_cast<Exchange *>(p->data);
      if (!x->headersDone)
        return 0;
      if (x->inTrailerValue)
        x->trailerName.clear();
      x->inTrailerValue = false;
      x->trailerName.append(at, qsizetype(qMin<size_t>(n, 64)));
      return 0;
    };
    s.on_header_value = [](http_parser *p, const char *at, size_t n) {
      auto *x = static_cast<Exchange *>(p->data);
      x->inTrailerValue = true;
      if (x->headersDone && x->trailerName.compare(kFaultTrailer, Qt::CaseInsensitive) == 0)
        x->fault.append(at, qsizetype(n));
      return 0;
    };
    s.on_headers_complete = [](http_parser *p) {
      auto *x = static_cast<Exchange *>(p->data);
      x->status = int(p->status_code);
      if (x->status >= 100 && x->status < 200 && x->status != 101)
        return 0; // an interim answer (100 Continue): the real one follows
      x->headersDone = true;
      if (p->content_length != ULLONG_MAX && p->content_length > quint64(x->maxBody)) {
        x->tooLarge = true;
        return -1;
      }
      // Rows are read ahead only where there can be runs of them to read: a
      // small answer is read at once, in this thread, when it is in. They are
      // read where the body lies, so only into a body that does not move.
      if (x->query && (p->content_length == ULLONG_MAX || p->content_length >= kPrereadFrom)) {
        const qint64 most = p->content_length != ULLONG_MAX ? qint64(p->content_length) : x->maxBody;
        x->reserved.data = static_cast<char *>(mapped::reserve(size_t(most)));
        if (x->reserved.data) {
          x->reserved.room = most;
          x->rows = std::make_unique<RowPrereader>();
          return 0;
        }
      }
      if (p->content_length != ULLONG_MAX) {
        x->body.reserve(qsizetype(qMin<quint64>(p->content_length, kMaxReserve)));
        adviseHugePages(x->body.data(), size_t(x->body.capacity()));
      }
      return 0;
    };
    s.on_body = [](http_parser *p, const char *at, size_t n) {
      auto *x = static_cast<Exchange *>(p->data);
      if (x->bodySize() + qint64(n) > x->maxBody) {
        x->tooLarge = true;
        return -1;
      }
      if (ReservedBody &r = x->reserved; r.data) {
        if (r.size + qint64(n) > r.room) // more than its length announced
          return -1;
        std::memcpy(r.data + r.size, at, n);
        r.size += qsizetype(n);
        if (x->rows)
          x->rows->advance(r.data, r.size);
        return 0;
      }
      if (x->body.capacity() - x->body.size() < qsizetype(n)) {
        // Doubling, so that a long answer is moved a few times only.
        x->body.reserve(
            qsizetype(qMin<qint64>(qMax(x->body.size() + qsizetype(n), x->body.capacity() * 2), x->maxBody)));
        adviseHugePages(x->body.data(), size_t(x->body.capacity()));
      }
      x->body.append(at, qsizetype(n));
      return 0;
    };
    s.on_message_complete = [](http_parser *p) {
      auto *x = static_cast<Exchange *>(p->data);
      if (!x->headersDone) { // the end of an interim answer
        x->status = 0;
        return 0;
      }
      x->complete = true;
      x->keepAlive = http_should_keep_alive(p) != 0;
      http_parser_pause(p, 1); // whatever follows is no answer to this request
      return 0;
    };
    return s;
  }();
  return settings;
}

enum class Outcome { Done, Retry, Failed, TimedOut };

// Sends one request on the socket (connecting it first when needed) and reads
// its answer, in a local event loop: the window keeps painting meanwhile.
// `over` runs once, the moment the exchange ends (the answer read, or not to
// be had), even while a call made inside the loop still runs.
Outcome exchange(QTcpSocket *s, const QUrl &url, const QByteArray &request, bool reused, int timeoutMs, Exchange *x,
                 QString *error, const std::function<void()> &over) {
  // Checked as bytes arrive too: a steady stream keeps the loop too busy for
  // the timer to be seen in time.
  const QDeadlineTimer deadline(timeoutMs);
  http_parser_init(&x->parser, HTTP_RESPONSE);
  x->parser.data = x;
  // Made only when the answer is not read on the socket at once: even a
  // quit of a loop that never ran wakes the thread's event dispatcher.
  std::optional<QEventLoop> loop;
  Outcome outcome = Outcome::Done;
  bool ended = false;
  auto finish = [&](Outcome o) {
    if (ended)
      return;
    ended = true;
    outcome = o;
    if (loop)
      loop->quit();
    over();
  };
  auto feed = [&](const char *data, size_t n) {
    size_t used = 0;
    try {
      used = http_parser_execute(&x->parser, &responseSettings(), data, n);
    } catch (const std::exception &) { // the body's room, or its rows' reading
      *error = noRoomForAnswer();
      return finish(Outcome::Failed);
    }
    const auto err = HTTP_PARSER_ERRNO(&x->parser);
    if (x->complete) {
      x->extra = used < n;
      return finish(Outcome::Done);
    }
    if (x->tooLarge) {
      *error = QStringLiteral("A resposta do servidor excede o limite de %1 MB").arg(x->maxBody >> 20);
      finish(Outcome::Failed);
    } else if (err != HPE_OK || used != n) {
      *error = QStringLiteral("Resposta HTTP inválida: ") + QString::fromLatin1(http_errno_description(err));
      finish(Outcome::Failed);
    }
  };
  char buf[256 * 1024];
  auto readSome = [&] {
    while (!ended) {
      if (deadline.hasExpired())
        return finish(Outcome::TimedOut);
      const qint64 n = s->read(buf, sizeof buf);
      if (n <= 0)
        break;
      x->anyByte = true;
      feed(buf, size_t(n));
    }
  };
  auto closed = [&] {
    if (ended)
      return;
    readSome();
    if (ended)
      return;
    if (!x->anyByte && reused)
      return finish(Outcome::Retry); // the server had closed the kept connection meanwhile
    if (x->anyByte) {
      feed(nullptr, 0); // an answer without a length ends with the connection
      if (ended)
        return;
    }
    *error = s->errorString();
    finish(Outcome::Failed);
  };
  // On a connection already open the request goes straight to the socket,
  // and a quick answer is read there too: no event loop, timer or notifier
  // for a small request. Whatever is not over within a moment (a slow query,
  // a large answer, a closed connection) goes on in the event loop below,
  // from where this left it.
  qsizetype written = 0;
  if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() == 0 && s->bytesAvailable() == 0) {
    const int fd = int(s->socketDescriptor());
    const ssize_t n = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    written = n > 0 ? qsizetype(n) : 0;
    const QDeadlineTimer direct(qMin<qint64>(kDirectWaitMs, deadline.remainingTime()));
    while (written == request.size() && !ended && !direct.hasExpired()) {
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, int(direct.remainingTime()));
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready <= 0)
        break;
      const ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        continue;
      if (got <= 0) // the end or an error stays on the socket for the loop to see
        break;
      x->anyByte = true;
      feed(buf, size_t(got));
    }
    if (ended)
      return outcome;
  }
  loop.emplace();
  QObject scope; // every connection below ends with it
  QObject::connect(s, &QTcpSocket::readyRead, &scope, readSome);
  QObject::connect(s, &QTcpSocket::disconnected, &scope, closed);
  QObject::connect(s, &QAbstractSocket::errorOccurred, &scope, [&](QAbstractSocket::SocketError e) {
    if (e == QAbstractSocket::RemoteHostClosedError)
      return closed();
    if (!x->anyByte && reused && s->state() != QAbstractSocket::ConnectedState)
      return finish(Outcome::Retry);
    *error = s->errorString();
    finish(Outcome::Failed);
  });
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &scope, [&] { finish(Outcome::TimedOut); });
  timer.start(int(qMax<qint64>(0, deadline.remainingTime())));
  if (s->state() == QAbstractSocket::ConnectedState) {
    if (written < request.size())
      s->write(request.constData() + written, request.size() - written);
  } else {
    QObject::connect(s, &QTcpSocket::connected, &scope, [&] { s->write(request); });
    if (s->state() == QAbstractSocket::UnconnectedState) {
      const int port = url.port(80);
      s->connectToHost(url.host(), quint16(port));
    }
  }
  if (!ended)
    loop->exec(QEventLoop::ExcludeUserInputEvents);
  return outcome;
}
} // namespace

class HttpTransport::Turn {
 public:
  explicit Turn(HttpTransport *t) : t_(t) {
    t_->waitForTurn();
    t_->sending_ = true;
  }
  ~Turn() { release(); }
  Turn(const Turn &) = delete;
  Turn &operator=(const Turn &) = delete;
  void release() {
    if (t_)
      std::exchange(t_, nullptr)->giveTurnBack();
  }

 private:
  HttpTransport *t_;
};

void HttpTransport::waitForTurn() {
  // Events other than the user's go on meanwhile: the request under way
  // reads its answer here, in this loop.
  while (sending_) {
    QEventLoop loop;
    waiting_.append(&loop);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiting_.removeOne(&loop);
  }
}

void HttpTransport::giveTurnBack() {
  sending_ = false;
  // The innermost waiter goes first; the others look again when they resume.
  for (QEventLoop *l : std::as_const(waiting_))
    l->quit();
}

HttpTransport::HttpTransport(int timeoutMs) : timeoutMs_(timeoutMs) {}
HttpTransport::~HttpTransport() = default;

void HttpTransport::setUrl(const QString &url) {
  const QUrl next(url);
  if (next.host() != url_.host() || next.port(80) != url_.port(80) || next.scheme() != url_.scheme())
    kept_.reset(); // another server: the kept connection is not its
  url_ = next;

  // What every request's head starts with, up to the operation's name.
  QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':'))
    host = '[' + host + ']';
  if (url_.port() > 0)
    host += ':' + QByteArray::number(url_.port());
  QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty())
    target = "/";
  if (url_.hasQuery())
    target += '?' + url_.query(QUrl::FullyEncoded).toLatin1();
  head_ = "POST " + target + " HTTP/1.1\r\nHost: " + host +
          "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"urn:Midas-IAppServer#";
}

SoapResponse HttpTransport::call(const SoapRequest &req) {
  const QByteArray body = encodeRequest(req);
  if (url_.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
    return viaQt(req, body);

  char length[24];
  const auto digits = std::to_chars(length, length + sizeof length, body.size()).ptr;
  QByteArray request;
  request.reserve(head_.size() + 96 + body.size());
  request.append(head_)
      .append(soapOperationName(req.operation).toLatin1())
      .append("\"\r\nConnection: keep-alive\r\nContent-Length: ")
      .append(length, digits - length)
      .append("\r\n\r\n")
      .append(body);

  const bool resendable = changesNothing(req);
  for (int attempt = 0;; ++attempt) {
    Turn turn(this);
    // The kept connection is this request's alone until its answer is read:
    // a request asked for meanwhile waits for its turn and takes another.
    std::unique_ptr<QTcpSocket> socket = std::move(kept_);
    // A request that changes something is never sent twice: when a kept
    // connection drops after sending it, the server may have done it. So it
    // goes only on a connection just used and still open, else on a new one.
    if (!resendable && socket && (lastUse_.hasExpired() || !stillOpen(*socket)))
      socket.reset();
    const bool reused = socket && socket->state() == QAbstractSocket::ConnectedState;
    if (!reused) {
      socket = std::make_unique<QTcpSocket>();
      socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    Exchange x;
    x.query = req.operation == SoapOperation::GetRecords;
    x.maxBody = maxAnswerBytes_;
    QString error;
    Outcome o;
    try {
      o = exchange(socket.get(), url_, request, reused, timeoutMs_, &x, &error, [&turn] { turn.release(); });
    } catch (const std::exception &) {
      // Memory, or a thread, ran out while the answer arrived: the
      // connection is out of step, and a change sent may have been made.
      socket->abort();
      throw ServerError(noRoomForAnswer() + QStringLiteral(" (") + url_.toString() + u')', !resendable);
    }
    turn.release();
    // Only a connection whose answer was read whole, and nothing past it, is
    // in step for the next request.
    if (o != Outcome::Done || !x.keepAlive || x.extra || !x.fault.isEmpty() || socket->bytesAvailable() > 0) {
      socket->abort();
    } else {
      kept_ = std::move(socket);
      lastUse_ = QDeadlineTimer(kFreshMs);
    }
    switch (o) {
    case Outcome::Retry:
      if (attempt == 0 && resendable)
        continue;
      if (!resendable)
        throw ServerError(outcomeUnknownMessage() + QStringLiteral(" (") + url_.toString() + u')', true);
      throw ServerError(error + QStringLiteral(" (") + url_.toString() + u')');
    case Outcome::TimedOut:
      // A change sent and not answered may have been made all the same.
      throw ServerError(QStringLiteral("Tempo esgotado aguardando resposta do servidor ") + url_.toString(),
                        !resendable);
    case Outcome::Failed:
      return answer(req, x.complete ? x.bodyBytes() : QByteArray(), x.status, error);
    case Outcome::Done:
      if (!x.fault.isEmpty()) { // the server's error after the rows began
        SoapResponse resp;
        resp.fault = true;
        resp.faultString = QString::fromUtf8(QByteArray::fromPercentEncoding(x.fault.trimmed()));
        return resp;
      }
      return answer(req, x.bodyBytes(), x.status, QString(), x.rows.get());
    }
  }
}

bool HttpTransport::stillOpen(QTcpSocket &s) {
  if (s.state() != QAbstractSocket::ConnectedState || s.bytesAvailable() > 0)
    return false;
  // The server's close may have arrived without the event loop seeing it.
  char c;
  const ssize_t n = ::recv(int(s.socketDescriptor()), &c, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

SoapResponse HttpTransport::answer(const SoapRequest &req, const QByteArray &body, int status, const QString &netError,
                                   RowPrereader *rows) const {
  SoapResponse resp;
  QString decodeError;
  // A SOAP fault comes with status 500 and a body: it is an answer.
  bool decoded = false;
  try {
    decoded = !body.isEmpty() && decodeResponse(body, req.operation, &resp, &decodeError, rows);
  } catch (const std::exception &) { // memory ran out reading it, here or on a thread reading its rows
    throw ServerError(noRoomForAnswer() + QStringLiteral(" (") + url_.toString() + u')');
  }
  if (decoded)
    return resp;
  if (!netError.isEmpty())
    throw ServerError(netError + QStringLiteral(" (") + url_.toString() + u')');
  throw ServerError(QStringLiteral("Resposta inválida do servidor (HTTP %1): %2").arg(status).arg(decodeError));
}

SoapResponse HttpTransport::viaQt(const SoapRequest &req, const QByteArray &body) {
  Turn turn(this);
  if (!nam_)
    nam_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest nr(url_);
  nr.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
  nr.setRawHeader("SOAPAction", "\"urn:Midas-IAppServer#" + soapOperationName(req.operation).toLatin1() + "\"");
  QNetworkReply *reply = nam_->post(nr, body);

  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
    turn.release();
    loop.quit();
  });
  timer.start(timeoutMs_);
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  timer.stop();
  turn.release();

  const QByteArray answerBody = reply->readAll();
  const auto netError = reply->error();
  const QString errorText = reply->errorString();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();

  if (timedOut)
    throw ServerError(QStringLiteral("Tempo esgotado aguardando resposta do servidor ") + url_.toString(),
                      !changesNothing(req));
  return answer(req, answerBody, status, netError != QNetworkReply::NoError ? errorText : QString());
}
