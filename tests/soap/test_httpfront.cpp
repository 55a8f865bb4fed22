// The server's HTTP front against broken and hostile peers, spoken to over
// plain sockets: the server runs in a thread of its own, as in production it
// runs apart from its clients.
#include "soap/SoapServer.h"
#include "support/HttpAnswer.h"
#include "support/TestDb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <latch>
#include <thread>
#include <unistd.h>

namespace {

// A blocking client socket with a receive timeout, so that a test that goes
// wrong fails instead of hanging.
class Client {
 public:
  explicit Client(quint16 port, int timeoutSecs = 10) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{timeoutSecs, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  bool send(const QByteArray &b) {
    qsizetype done = 0;
    while (done < b.size()) {
      const ssize_t n = ::send(fd_, b.constData() + done, size_t(b.size() - done), MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      done += n;
    }
    return true;
  }
  void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
  // Whether something (data or the end) can be read within ms.
  bool readable(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  // One answer read to its end by its framing (Content-Length or chunks);
  // interim answers (1xx) are skipped, as a client must.
  struct Response {
    int status = 0;
    QByteArray headers, body, trailer;
    bool whole = false;
  };
  Response response() {
    HttpAnswer a;
    reader_.next(&a, headOnly);
    chunkSizes += a.chunkSizes;
    lastTrailer = a.trailer;
    return Response{a.status, a.head, a.body, a.trailer, a.whole};
  }
  // True when the server closed the connection (within the receive timeout).
  bool closedByServer() { return reader_.toTheEnd(); }
  // Reads what has arrived; false when nothing came or the connection ended.
  bool drain() { return reader_.fill(); }
  bool headOnly = false;
  unsigned long pauseUs = 0; // before each read
  QByteArray leftover() { return reader_.pending(); }
  QList<qint64> chunkSizes; // of the chunked bodies read, in order
  QByteArray lastTrailer;   // of the last chunked body read
  // A chunked answer's body, joined (empty when it did not end).
  QByteArray chunkedBody() {
    const Response r = response();
    return r.whole && r.status != 0 ? r.body : QByteArray();
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  HttpAnswerReader reader_{[this](char *p, qint64 n) {
    if (pauseUs > 0) // a reader slower than the server: each read finds its buffer full
      QThread::usleep(pauseUs);
    return HttpAnswerReader::fromSocket(fd_)(p, n);
  }};
};

// Waits until `done` holds, looked at every few milliseconds. The guard only
// keeps a broken server from hanging the test: it is far past any stall of
// a loaded machine, and what is waited for never takes long on a sound one.
template <class Done> bool eventually(Done done, int guardMs = 120000) {
  QElapsedTimer guard;
  guard.start();
  while (!done()) {
    if (guard.elapsed() > guardMs)
      return done();
    QThread::msleep(5);
  }
  return true;
}

QByteArray post(const QString &path, const QByteArray &body, const QByteArray &extra = {}) {
  return "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n" + extra +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
QByteArray getRecords(const QString &sql) {
  SoapRequest q;
  q.provider = QStringLiteral("dspConsulta");
  q.commandText = sql;
  return encodeRequest(q);
}
QByteArray execute(const QString &sql) {
  SoapRequest q;
  q.operation = SoapOperation::Execute;
  q.provider = QStringLiteral("dspConsulta");
  q.commandText = sql;
  return encodeRequest(q);
}

// A request's head claiming a body of `length` bytes, the body still to come.
QByteArray claimHead(const QString &path, qint64 length) {
  return "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(length) +
         "\r\n\r\n";
}
// A lookup of `value` whose envelope is padded to make its body larger.
QByteArray padded(const char *value, qsizetype pad) {
  return getRecords(QStringLiteral("SELECT '%1' AS M FROM DUAL").arg(QLatin1String(value)))
      .replace("<SOAP-ENV:Body>", "<SOAP-ENV:Body>" + QByteArray(pad, ' '));
}

class HttpFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    files = QDir(tmp.path()).filePath(QStringLiteral("files"));
    QDir(tmp.path()).mkpath(QStringLiteral("files"));
    for (int i = 0; i < 3; ++i)
      Engine::createDatabase(QDir(tmp.path()).filePath(SoapServer::databaseFileName(Ambiente(i))),
                             sourcePath(QStringLiteral("appserver/schema")));
    writeFile(QDir(files).filePath(QStringLiteral("ok.txt")), "dentro\n");
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("segredo.txt")), "fora\n");
    cfg.dataDir = tmp.path();
    cfg.filesDir = files;
    cfg.maxBodyBytes = 64 * 1024;
    cfg.headerTimeoutMs = 400;
    cfg.idleTimeoutMs = 400;
    cfg.maxConnectionsPerPeer = 4;
  }
  void start() {
    thread.start();
    context.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &context,
        [this] {
          server = new SoapServer(cfg);
          server->log = [this](const QString &l) {
            QMutexLocker lock(&logMutex);
            logLines << l;
          };
          port = server->listen(QHostAddress::LocalHost, 0);
        },
        Qt::BlockingQueuedConnection);
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    if (thread.isRunning()) {
      QMetaObject::invokeMethod(
          &context, [this] { delete server; }, Qt::BlockingQueuedConnection);
      thread.quit();
      thread.wait();
    }
  }
  static void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QString log() {
    QMutexLocker lock(&logMutex);
    return logLines.join(u'\n');
  }
  QString soapPath() const { return endpointPath(Ambiente::Producao); }
  // A normal query, answered.
  bool serving() {
    Client c(port, 120);
    c.send(post(soapPath(), getRecords(QStringLiteral("SELECT SYSDATE AS D FROM DUAL"))));
    return c.response().status == 200;
  }

  QTemporaryDir tmp;
  QString files;
  SoapServerConfig cfg;
  QThread thread;
  QObject context;
  SoapServer *server = nullptr;
  quint16 port = 0;
  QMutex logMutex;
  QStringList logLines;
};

} // namespace

TEST_F(HttpFrontTest, HostileRequestsAreRefusedAndTheServerGoesOn) {
  start();
  const QByteArray path = soapPath().toUtf8();
  const QByteArray chunk = "8000\r\n" + QByteArray(0x8000, 'x') + "\r\n";
  const struct {
    const char *what;
    QByteArray bytes;
    int status;
  } cases[] = {
      // Refused from the header alone: the gigabyte is never sent.
      {"a gigabyte announced", "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n", 413},
      {"a length past 64 bits", "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n",
       400},
      {"a chunked body past the limit",
       "POST " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk.repeated(3), 413},
      {"a bad chunk size", "POST " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"headers of 40 KB", "GET /x HTTP/1.1\r\nHost: x\r\nX-A: " + QByteArray(40000, 'a') + "\r\n\r\n", 400},
      {"not HTTP", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 400},
      {"a request line of garbage", "GET\x01 / HTTP/1.1\r\n\r\n", 400},
      {"a wrong method on an endpoint", "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"an unknown path", "POST /nada HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 404},
      // Framing two readers could take two ways: a request could hide in a body.
      {"a blank before the colon of Content-Length",
       "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length : 5\r\n\r\nxxxxx", 400},
      {"a blank before the colon of Transfer-Encoding",
       "POST " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding : chunked\r\n\r\n0\r\n\r\n", 400},
      {"a tab before the colon", "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length\t: 5\r\n\r\nxxxxx", 400},
      {"a blank inside a name", "GET /x HTTP/1.1\r\nHost: x\r\nX Y: 1\r\n\r\n", 400},
      {"a field name with a control character", "GET /x HTTP/1.1\r\nHost: x\r\nX\x01Y: 1\r\n\r\n", 400},
      {"both Content-Length and Transfer-Encoding",
       "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       400},
      {"two lengths", "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nxxxxxx",
       400},
      {"a signed length", "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: +5\r\n\r\nxxxxx", 400},
      {"a negative length", "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", 400},
      {"a hex length", "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0x5\r\n\r\nxxxxx", 400},
      {"a chunk size past 64 bits",
       "POST " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000001\r\nx\r\n", 400},
      {"a coding after chunked",
       "POST " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n", 400},
      {"a folded Content-Length", "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n 6\r\n\r\nxxxxxxxxxxx",
       400},
  };
  for (const auto &c : cases) {
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send(c.bytes);
    const Client::Response r = client.response();
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.status == 413) {
      SoapResponse resp;
      QString err;
      EXPECT_TRUE(decodeResponse(r.body, SoapOperation::GetRecords, &resp, &err) && resp.fault) << c.what;
    }
    if (c.status == 413 || c.status == 400) {
      EXPECT_TRUE(client.closedByServer()) << c.what;
    }
  }
  EXPECT_TRUE(serving());
  EXPECT_TRUE(log().contains(QStringLiteral("over 65536 bytes"))) << log().toStdString();
}

TEST_F(HttpFrontTest, SilentAndTricklingConnectionsAreClosedInTime) {
  start();
  Client silent(port);
  Client trickle(port);
  ASSERT_TRUE(silent.connected() && trickle.connected());
  // Headers a byte at a time: each byte in time, the whole head not.
  const QByteArray head = "POST " + soapPath().toUtf8() + " HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(200, 'p');
  bool cut = false;
  for (const char ch : head) {
    if (!trickle.send(QByteArray(1, ch)) || trickle.readable(0)) {
      cut = true;
      break;
    }
    QThread::msleep(10);
  }
  EXPECT_TRUE(cut) << "the trickle went on for " << head.size() * 10 << " ms";
  EXPECT_EQ(trickle.response().status, 408);
  EXPECT_TRUE(trickle.closedByServer());
  EXPECT_TRUE(silent.closedByServer());

  // A kept-alive connection is answered, then closed once idle.
  Client keep(port);
  keep.send(post(soapPath(), getRecords(QStringLiteral("SELECT 1 AS N FROM DUAL"))));
  EXPECT_EQ(keep.response().status, 200);
  EXPECT_TRUE(keep.closedByServer());
  EXPECT_TRUE(serving());
}

TEST_F(HttpFrontTest, OnePeersIdleConnectionsNeverLockOthersOut) {
  start();
  // Many more idle connections than a peer may hold: the oldest make room,
  // and a real request still gets in and is answered.
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(idle.back()->connected());
  }
  EXPECT_TRUE(serving());
  // Each connection making room is closed by the thread that serves it,
  // before the newcomer that takes its place is let in; a newcomer that
  // came while none could go yet is refused, and its refusal waits up to
  // 2 s for its client to read it.
  int closed = 0;
  for (auto &c : idle)
    closed += c->readable(closed < 40 - cfg.maxConnectionsPerPeer ? 2000 : 0) ? 1 : 0;
  EXPECT_GE(closed, 40 - cfg.maxConnectionsPerPeer);
  int open = 0;
  for (int i = 0; i < 3000; ++i, QThread::msleep(10)) {
    QMetaObject::invokeMethod(
        &context, [&] { open = server->openConnections(); }, Qt::BlockingQueuedConnection);
    if (open <= cfg.maxConnectionsPerPeer)
      break;
  }
  EXPECT_LE(open, cfg.maxConnectionsPerPeer);
}

TEST_F(HttpFrontTest, ConnectionsAtWorkOrJustUsedAreNeverClosedToMakeRoom) {
  cfg.maxConnections = 8; // and 4 per peer
  // None of the four goes for its idleness while the newcomers knock, however
  // slowly they come on a loaded machine: only the cap could close one.
  cfg.idleTimeoutMs = 20000;
  start();
  const QByteArray body = getRecords(QStringLiteral("SELECT 'carga' AS M FROM DUAL"));
  // An upload under way: its headers and half its body are in.
  Client upload(port);
  ASSERT_TRUE(upload.send(post(soapPath(), body).chopped(body.size() / 2)));
  // Clients that have just been answered and keep their connections.
  std::vector<std::unique_ptr<Client>> kept;
  for (int i = 0; i < 3; ++i) {
    kept.push_back(std::make_unique<Client>(port));
    kept.back()->send(post(soapPath(), getRecords(QStringLiteral("SELECT 1 AS N FROM DUAL"))));
    ASSERT_EQ(kept.back()->response().status, 200);
  }
  // The peer holds its four: every newcomer is refused at once, with a
  // fault, and none of the four is cut.
  for (int i = 0; i < 3; ++i) {
    Client extra(port);
    ASSERT_TRUE(extra.connected());
    extra.send(post(soapPath(), getRecords(QStringLiteral("SELECT 2 AS N FROM DUAL"))));
    const Client::Response r = extra.response();
    EXPECT_EQ(r.status, 503);
    EXPECT_TRUE(r.body.contains("servidor ocupado, tente novamente")) << r.body.toStdString();
  }
  ASSERT_TRUE(upload.send(body.right(body.size() - body.size() / 2)));
  const Client::Response up = upload.response();
  EXPECT_EQ(up.status, 200);
  EXPECT_TRUE(up.body.contains("carga"));
  for (auto &c : kept) {
    c->send(post(soapPath(), getRecords(QStringLiteral("SELECT 3 AS N FROM DUAL"))));
    EXPECT_EQ(c->response().status, 200);
  }
}

TEST_F(HttpFrontTest, PastTheServersCapTheLongestIdleConnectionGoesFirst) {
  cfg.maxConnections = 6;
  cfg.maxConnectionsPerPeer = 100;
  // Only the cap closes a connection here: the idle ones must outlast a
  // loaded machine's slowest steps.
  cfg.headerTimeoutMs = cfg.idleTimeoutMs = 120000;
  start();
  auto open = [&] {
    int n = 0;
    QMetaObject::invokeMethod(
        &context, [&] { n = server->openConnections(); }, Qt::BlockingQueuedConnection);
    return n;
  };
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < cfg.maxConnections; ++i) {
    idle.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(eventually([&] { return open() > i; })); // an order the server sees
  }
  EXPECT_TRUE(serving());
  EXPECT_TRUE(idle.front()->closedByServer());
  for (size_t i = 1; i < idle.size(); ++i)
    EXPECT_FALSE(idle[i]->readable(0)) << i;
  // All in use: a newcomer is refused, nobody is cut off.
  for (auto &c : idle) {
    // Its place is free once the server has seen it close, not before.
    c.reset();
    ASSERT_TRUE(eventually([&] { return open() < cfg.maxConnections; }));
    c = std::make_unique<Client>(port);
    c->send(post(soapPath(), getRecords(QStringLiteral("SELECT 1 AS N FROM DUAL"))));
    ASSERT_EQ(c->response().status, 200);
  }
  Client late(port);
  late.send(post(soapPath(), getRecords(QStringLiteral("SELECT 2 AS N FROM DUAL"))));
  EXPECT_EQ(late.response().status, 503);
  for (auto &c : idle) {
    c->send(post(soapPath(), getRecords(QStringLiteral("SELECT 3 AS N FROM DUAL"))));
    EXPECT_EQ(c->response().status, 200);
  }
}

namespace {

// What a connection of one address's crowd came to, as its client sees it.
struct Member {
  enum Ending { Open, Refused, Closed, Reset };
  std::unique_ptr<Client> client;
  QByteArray got;
  Ending end = Open;
  // Reads what has arrived without waiting; once the connection has ended,
  // its socket is closed as a client would.
  void look() {
    if (end != Open || !client)
      return;
    char b[4096];
    for (;;) {
      const ssize_t n = ::recv(client->fd(), b, sizeof b, MSG_DONTWAIT);
      if (n > 0) {
        got.append(b, n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
      // The refusal counts when it came, whatever followed it.
      end = got.startsWith("HTTP/1.1 503") ? Refused : n < 0 ? Reset : Closed;
      client.reset();
      return;
    }
  }
  bool open() const { return client && end == Open; }
};

// The per-address limit, or the server's own, met by one address's
// connections: the server keeps no more than the limit at any turn, a
// connection that carries a request is never closed for a newcomer, and
// every newcomer it cannot keep is told so with a 503, never cut off.
class ConnectionLimitTest : public HttpFrontTest, public ::testing::WithParamInterface<bool /* the server's */> {};

} // namespace

TEST_P(ConnectionLimitTest, NoMoreConnectionsAreKeptThanTheLimit) {
  constexpr int kLimit = 10;
  if (GetParam()) {
    cfg.maxConnections = kLimit;
    cfg.maxConnectionsPerPeer = 1000;
  } else {
    cfg.maxConnectionsPerPeer = kLimit;
  }
  // Nothing goes for its slowness while the crowds come, however slowly on a
  // loaded machine.
  cfg.headerTimeoutMs = cfg.idleTimeoutMs = 120000;
  start();
  auto open = [&] {
    int n = 0;
    QMetaObject::invokeMethod(
        &context, [&] { n = server->openConnections(); }, Qt::BlockingQueuedConnection);
    return n;
  };
  const QByteArray request = post(soapPath(), getRecords(QStringLiteral("SELECT 'dentro' AS M FROM DUAL")));
  const qsizetype headBegun = request.indexOf("\r\n") + 2; // the request line only
  // The first ten: their requests' heads begun; never used, sending their
  // whole requests as the newcomers come; or never used at all, the first to
  // make room.
  enum First { HeadsBegun, RequestsAsTheyCome, NeverUsed };
  struct Case {
    const char *name;
    First first;
    int newcomers;
    // Each newcomer's client gives up on the one before as it comes.
    bool churn;
  };
  const Case cases[] = {
      {"five more", HeadsBegun, 5, false},
      {"a burst of 100", HeadsBegun, 100, false},
      {"a churn of 60", HeadsBegun, 60, true},
      {"ten idle taking requests as ten come", RequestsAsTheyCome, 10, false},
      {"ten never used, then 60 that never send", NeverUsed, 60, false},
  };
  QSemaphore holding, go;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<Member> first(kLimit), newcomers(size_t(k.newcomers));
    for (Member &m : first) {
      m.client = std::make_unique<Client>(port);
      ASSERT_TRUE(m.client->connected());
      if (k.first == HeadsBegun) {
        ASSERT_TRUE(m.client->send(request.left(headBegun)));
      }
    }
    // The ten are all in before anyone else comes.
    QElapsedTimer t;
    for (t.start(); open() < kLimit && t.elapsed() < 30000;)
      QThread::msleep(5);
    ASSERT_EQ(open(), kLimit);
    if (k.first == RequestsAsTheyCome) {
      for (Member &m : first)
        ASSERT_TRUE(m.client->send(request));
    }
    // The server's accepting thread is held while the first newcomers
    // connect (no more than its listening queue takes), so that they come
    // together, as a burst does to a busy server.
    const size_t together = qMin<size_t>(newcomers.size(), 40);
    QMetaObject::invokeMethod(
        &context,
        [&] {
          holding.release();
          go.acquire();
        },
        Qt::QueuedConnection);
    holding.acquire();
    {
      const std::unique_ptr<QSemaphore, void (*)(QSemaphore *)> letGo(&go, [](QSemaphore *s) { s->release(); });
      for (size_t i = 0; i < together; ++i) {
        newcomers[i].client = std::make_unique<Client>(port);
        ASSERT_TRUE(newcomers[i].client->connected());
        if (k.churn && i > 0)
          newcomers[i - 1].client.reset();
      }
    }
    for (size_t i = together; i < newcomers.size(); ++i) {
      newcomers[i].client = std::make_unique<Client>(port);
      ASSERT_TRUE(newcomers[i].client->connected());
      if (k.churn && i > 0)
        newcomers[i - 1].client.reset();
    }
    // Everyone the server could not keep learns it; the server holds the
    // connections that stay, and no others.
    auto stays = [](const std::vector<Member> &crowd) {
      return int(std::count_if(crowd.begin(), crowd.end(), [](const Member &m) { return m.open(); }));
    };
    int kept = 0, held = 0;
    t.restart();
    do {
      QThread::msleep(5);
      for (Member &m : newcomers)
        m.look();
      for (Member &m : first) {
        if (k.first != RequestsAsTheyCome) // their answers are read below
          m.look();
      }
      kept = stays(first) + stays(newcomers);
      held = open();
    } while ((kept > kLimit || held != kept) && t.elapsed() < 30000);
    // How each crowd came out: kept, refused, closed, reset.
    auto tally = [](const std::vector<Member> &crowd) {
      int n[4] = {};
      for (const Member &m : crowd)
        if (m.client || m.end != Member::Open)
          ++n[m.end];
      return QStringLiteral("%1 kept, %2 refused, %3 closed, %4 reset").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
    };
    const QString seen = QStringLiteral("the ten: %1; the newcomers: %2; the server holds %3")
                             .arg(tally(first), tally(newcomers))
                             .arg(held);
    EXPECT_LE(kept, kLimit) << seen.toStdString();
    EXPECT_EQ(held, kept) << seen.toStdString();
    if (k.first == NeverUsed) {
      // Each newcomer was let in as the longest idle made room for it (or
      // refused while none could go yet): the last ten stay, nobody is
      // reset.
      EXPECT_EQ(kept, kLimit) << seen.toStdString();
      for (const std::vector<Member> *crowd : {&first, &newcomers})
        for (const Member &m : *crowd)
          EXPECT_NE(m.end, Member::Reset) << seen.toStdString();
    } else {
      // The ten carried a request: none was closed for a newcomer, and each
      // is answered; every newcomer that came to a full house was refused,
      // none cut off.
      for (Member &m : first) {
        EXPECT_TRUE(m.open()) << seen.toStdString();
        if (!m.open())
          continue;
        if (k.first == HeadsBegun) {
          ASSERT_TRUE(m.client->send(request.mid(headBegun)));
        }
        const Client::Response r = m.client->response();
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.body.contains("dentro"));
      }
      const auto told = std::count_if(newcomers.begin(), newcomers.end(), [&](const Member &m) {
        return m.end == Member::Refused || (k.churn && !m.client && m.end == Member::Open); // given up on
      });
      EXPECT_EQ(told, k.newcomers) << seen.toStdString();
    }
    // All gone, the server holds nothing of them.
    first.clear();
    newcomers.clear();
    for (t.restart(); open() > 0 && t.elapsed() < 30000;)
      QThread::msleep(5);
    ASSERT_EQ(open(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(PerAddressAndInAll, ConnectionLimitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) {
                           return p.param ? std::string("TheServers") : std::string("AnAddresss");
                         });

TEST_F(HttpFrontTest, AQueryWhoseClientWentAwayIsStoppedAndOthersGoOn) {
  cfg.idleTimeoutMs = 30000;
  start();
  const QString endless =
      QStringLiteral("SELECT COUNT(*) AS N FROM ALL_TAB_COLUMNS A, ALL_TAB_COLUMNS B, ALL_TAB_COLUMNS C");
  {
    Client gone(port);
    gone.send(post(soapPath(), getRecords(endless)));
    // The query under way: its request holds its share of the memory
    // budget from the moment it is read until it ends.
    ASSERT_TRUE(eventually([&] { return server->memoryInUse() > 0; }));
    EXPECT_TRUE(serving()); // while it runs: not behind it
  }                         // the client is killed: its socket closes
  EXPECT_TRUE(eventually([&] { return log().contains(QStringLiteral("error=ORA-01013")); })) << log().toStdString();
  EXPECT_TRUE(serving());
}

TEST_F(HttpFrontTest, ReadersThatStallAreDroppedAndTheirQueriesStopped) {
  cfg.streamCells = 2000;
  start();
  // Some 20 MB of answer, read by nobody.
  const QString large = QStringLiteral("SELECT A.TABLE_NAME, A.COLUMN_NAME, B.COLUMN_NAME AS C2 "
                                       "FROM ALL_TAB_COLUMNS A, ALL_TAB_COLUMNS B");
  std::vector<std::unique_ptr<Client>> stalled;
  for (int i = 0; i < 4; ++i) {
    stalled.push_back(std::make_unique<Client>(port));
    stalled.back()->send(post(soapPath(), getRecords(large)));
  }
  // Each is dropped once a window (the idle timeout) passes without the
  // minimum rate, and its query stops where it stands (on a loaded machine,
  // under the sanitizers, the last one can take well over ten seconds).
  EXPECT_TRUE(eventually([&] { return log().count(QStringLiteral("error=ORA-01013")) >= 4; }));
  for (auto &c : stalled)
    EXPECT_TRUE(c->closedByServer());
  EXPECT_EQ(log().count(QStringLiteral("error=ORA-01013")), 4) << log().toStdString();
  EXPECT_EQ(log().count(QStringLiteral("dropped: read")), 4) << log().toStdString();
  EXPECT_TRUE(serving());
}

// Readers that stop taking a large answer hold no thread while they wait:
// with more of them than the database pool has threads, small queries are
// still answered, a reader that takes its answer gets all of it, and the
// stalled ones' queries stop once they go.
TEST_F(HttpFrontTest, StalledReadersHoldNoThreadAndOthersAreAnswered) {
  cfg.streamCells = 2000;
  cfg.idleTimeoutMs = 60000; // no reader is dropped for its pace here
  cfg.maxConnectionsPerPeer = 200;
  start();
  const QString large = QStringLiteral("SELECT A.TABLE_NAME, A.COLUMN_NAME, B.COLUMN_NAME AS C2 "
                                       "FROM ALL_TAB_COLUMNS A, ALL_TAB_COLUMNS B");
  Client count(port);
  count.send(post(soapPath(), getRecords(QStringLiteral("SELECT COUNT(*) AS N FROM ALL_TAB_COLUMNS"))));
  const QByteArray counted = count.response().body;
  const qsizetype at = counted.indexOf("c0=\"") + 4;
  const qint64 columns = counted.mid(at, counted.indexOf('"', at) - at).toLongLong();
  ASSERT_GT(columns, 100);

  const int stalledCount = 2 * QThread::idealThreadCount() + 2;
  std::vector<std::unique_ptr<Client>> stalled;
  for (int i = 0; i < stalledCount; ++i) {
    stalled.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(stalled.back()->send(post(soapPath(), getRecords(large))));
  }
  for (auto &c : stalled) // each answer begun
    ASSERT_TRUE(c->readable(120000));
  for (int i = 0; i < 3; ++i) {
    Client small(port, 120);
    small.send(post(soapPath(), getRecords(QStringLiteral("SELECT %1 AS N FROM DUAL").arg(i))));
    const Client::Response r = small.response();
    EXPECT_EQ(r.status, 200) << i;
    EXPECT_TRUE(r.body.contains(QStringLiteral("c0=\"%1\"").arg(i).toUtf8())) << r.body.toStdString();
  }
  {
    // One that reads: the whole answer, every row, while the others wait.
    Client reader(port);
    reader.send(post(soapPath(), getRecords(large)));
    const QByteArray all = reader.chunkedBody();
    EXPECT_TRUE(all.contains("<RecsOut>" + QByteArray::number(columns * columns) + "</RecsOut>"))
        << all.right(300).toStdString();
    EXPECT_EQ(all.count("<ROW "), columns * columns);
  }
  EXPECT_EQ(log().count(QStringLiteral("error=ORA-01013")), 0) << log().toStdString();
  stalled.clear(); // they go: their queries stop
  EXPECT_TRUE(eventually([&] { return log().count(QStringLiteral("error=ORA-01013")) >= stalledCount; }));
  EXPECT_EQ(log().count(QStringLiteral("error=ORA-01013")), stalledCount) << log().toStdString();
  EXPECT_TRUE(serving());
}

// A large answer waiting for a reader that takes nothing holds in the memory
// budget what it has unsent, not the share it read its batches with: with
// more such readers than the budget has room for whole shares, every one of
// them is answered, and so are the lookups beside them.
TEST_F(HttpFrontTest, AnswersWaitingForTheirReadersHoldWhatTheyHaveUnsent) {
  cfg.memoryBudgetBytes = 64 << 20; // two whole answers' shares
  cfg.streamCells = 2000;
  cfg.idleTimeoutMs = 60000; // no reader is dropped for its pace here
  cfg.maxConnectionsPerPeer = 64;
  start();
  const QString large = QStringLiteral("SELECT A.TABLE_NAME, A.COLUMN_NAME, B.COLUMN_NAME AS C2 "
                                       "FROM ALL_TAB_COLUMNS A, ALL_TAB_COLUMNS B");
  std::vector<std::unique_ptr<Client>> stalled;
  for (int i = 0; i < 5; ++i) {
    stalled.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(stalled.back()->send(post(soapPath(), getRecords(large))));
    // Each answer begun, and its whole share given back down to what it
    // has unsent, before the next: a read holds its whole share while it is
    // made, and its batches are made on lowered threads, which a loaded
    // machine (or the sanitizers) may hold back for seconds, so no fixed
    // pause tells. One that never gives it back fails here, far past any
    // stall.
    ASSERT_TRUE(stalled.back()->readable(120000));
    ASSERT_TRUE(eventually([&] {
      return server->memoryInUse() + (24 << 20) <= cfg.memoryBudgetBytes - cfg.memoryBudgetBytes / 8;
    })) << i << ": " << (server->memoryInUse() >> 20) << " MB in use";
  }
  for (auto &c : stalled) { // each answer begun: none refused
    ASSERT_TRUE(c->readable(120000));
    char head[12] = {};
    ASSERT_EQ(::recv(c->fd(), head, sizeof head, MSG_PEEK), qsizetype(sizeof head));
    EXPECT_EQ(QByteArray(head, sizeof head), "HTTP/1.1 200");
  }
  // The answers wait for their readers, which take nothing: no room comes
  // back while the lookups are asked, so one that had to wait for room would
  // be refused busy, whatever the machine's pace.
  for (int i = 0; i < 5; ++i) {
    Client small(port, 120);
    small.send(post(soapPath(), getRecords(QStringLiteral("SELECT %1 AS N FROM DUAL").arg(i))));
    const Client::Response r = small.response();
    EXPECT_EQ(r.status, 200) << i << r.body.left(200).toStdString();
  }
  EXPECT_FALSE(log().contains(QStringLiteral("busy"))) << log().toStdString();
}

// The memory a large answer was written in may be kept for the next ones,
// counted in the budget meanwhile, but it never keeps a request out: one
// that needs nearly the whole budget, sent as soon as such an answer has
// been read, is answered; and once the server is idle, nothing stays held.
TEST_F(HttpFrontTest, MemoryKeptFromAnsweredReadsGivesWayAndGoes) {
  cfg.memoryBudgetBytes = 64 << 20;
  cfg.maxBodyBytes = 4 << 20;
  cfg.idleTimeoutMs = 20000;
  {
    // Batches of several megabytes written (each `<` four bytes once sent).
    Engine e;
    e.open(QDir(tmp.path()).filePath(QStringLiteral("producao.db")));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBSINAIS (ID NUMBER(10), T VARCHAR2(1000))"));
    ASSERT_EQ(sqlite3_exec(e.handle(),
                           "INSERT INTO VAZORO.TBSINAIS WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x < 7999) SELECT x, replace(hex(zeroblob(500)), '0', '<') FROM c",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  start();
  const QString large = QStringLiteral("SELECT ID, T FROM VAZORO.TBSINAIS");
  for (int i = 0; i < 2; ++i) {
    Client reader(port, 60);
    ASSERT_TRUE(reader.send(post(soapPath(), getRecords(large))));
    ASSERT_TRUE(reader.chunkedBody().contains("</RecsOut>")) << i;
    // Its decoding and its answer's share take about 56 of the 60 MB a
    // large body may have.
    Client big(port, 60);
    ASSERT_TRUE(big.send(post(soapPath(), padded("inteiro", 2300 << 10))));
    const Client::Response r = big.response();
    EXPECT_EQ(r.status, 200) << i << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains("inteiro")) << i;
  }
  EXPECT_FALSE(log().contains(QStringLiteral("busy"))) << log().toStdString();
  // Read once more, then left alone: what it was written in goes.
  Client reader(port, 60);
  ASSERT_TRUE(reader.send(post(soapPath(), getRecords(large))));
  ASSERT_TRUE(reader.chunkedBody().contains("</RecsOut>"));
  QElapsedTimer idle;
  idle.start();
  while (server->memoryInUse() > 0 && idle.elapsed() < 60000)
    QThread::msleep(20);
  EXPECT_EQ(server->memoryInUse(), 0);
}

// Large answers asked for all at once by small requests, more than the
// budget holds whole shares for: each takes its answer's whole share only
// once it shows large, leaving the quick reads their part, so the lookups
// sent at the same moment are answered at once; the large ones beyond the
// room wait their turn, or are refused busy.
TEST_F(HttpFrontTest, LargeAnswersArrivingTogetherLeaveRoomForLookups) {
  cfg.memoryBudgetBytes = 64 << 20; // two whole answers' shares
  cfg.streamCells = 2000;
  cfg.idleTimeoutMs = 60000; // no reader is dropped for its pace here
  cfg.maxConnectionsPerPeer = 64;
  {
    Engine e;
    e.open(QDir(tmp.path()).filePath(QStringLiteral("producao.db")));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBLONGA (ID NUMBER(10))"));
    ASSERT_EQ(sqlite3_exec(e.handle(),
                           "INSERT INTO VAZORO.TBLONGA WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x < 1999) SELECT x FROM c",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  start();
  // Its first 2,000 rows at once, then a next batch that takes minutes to
  // read, its whole share held meanwhile.
  const QByteArray large =
      post(soapPath(),
           getRecords(QStringLiteral("SELECT ID FROM VAZORO.TBLONGA UNION ALL SELECT A.ID FROM VAZORO.TBLONGA A, "
                                     "VAZORO.TBLONGA B, VAZORO.TBLONGA C WHERE A.ID + B.ID < -C.ID")));
  std::vector<std::unique_ptr<Client>> stalled;
  for (int i = 0; i < 8; ++i) {
    stalled.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(stalled.back()->send(large));
  }
  const auto lookups = [&](const char *when) {
    for (int i = 0; i < 5; ++i) {
      Client small(port, 120);
      small.send(post(soapPath(), getRecords(QStringLiteral("SELECT %1 AS N FROM DUAL").arg(i))));
      const Client::Response r = small.response();
      EXPECT_EQ(r.status, 200) << when << " " << i << r.body.left(200).toStdString();
    }
  };
  lookups("with the large ones");
  for (auto &c : stalled) { // each answered, or refused busy
    ASSERT_TRUE(c->readable(120000));
    char head[12] = {};
    ASSERT_EQ(::recv(c->fd(), head, sizeof head, MSG_PEEK), qsizetype(sizeof head));
    EXPECT_TRUE(QByteArray(head, sizeof head) == "HTTP/1.1 200" || QByteArray(head, sizeof head) == "HTTP/1.1 503")
        << head;
  }
  // The large ones answered hold their whole shares for minutes and the
  // others are gone: no room comes back now, so a lookup that had to wait
  // for room would be refused busy, whatever the machine's pace.
  lookups("beside the large ones answered");
}

namespace {
// Rows that widen after the first batch: a table whose first 10,000 rows hold
// 8 characters and whose next `wide` rows hold 4,000 of `c`.
void widening(const QString &dir, const char *table, char c, int wide) {
  Engine e;
  e.open(QDir(dir).filePath(QStringLiteral("producao.db")));
  e.execute(QStringLiteral("CREATE TABLE VAZORO.%1 (ID NUMBER(10), T VARCHAR2(4000))").arg(QLatin1String(table)));
  ASSERT_EQ(sqlite3_exec(e.handle(),
                         "INSERT INTO VAZORO." + QByteArray(table) +
                             " WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                             QByteArray::number(10000 + wide - 1) +
                             ") SELECT x, CASE WHEN x < 10000 THEN '12345678' ELSE replace(hex(zeroblob(2000)), '0', "
                             "'" +
                             QByteArray(1, c) + "') END FROM c",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
}
// 32 MB of plain rows, and 8 MB of rows of quotes that take 48 MB written.
void wideningTables(const QString &dir) {
  widening(dir, "TBLARGA", 'y', 8000);
  widening(dir, "TBASPAS", '"', 2000);
}
} // namespace

// A streamed answer's batches are bounded by their bytes as they are sent,
// not only their cells: rows that widen after the first batch come in chunks
// of a batch's weight at most (5 MB of rows and their encoding, so that a
// stream's two batches and two pieces fit in its share of the memory budget),
// not in one batch of as many cells as the first (32 MB of rows, and their
// encoding), nor in one of 5 MB of rows that are 30 MB written (quotes, six
// bytes each).
TEST_F(HttpFrontTest, RowsThatWidenAfterTheFirstBatchComeInBatchesOfBoundedBytes) {
  cfg.streamCells = 20000; // the first batch: the 10,000 narrow rows
  cfg.idleTimeoutMs = 20000;
  wideningTables(tmp.path());
  start();
  const struct {
    const char *table;
    int rows;
    QByteArray last; // the last row's text, written
  } cases[] = {
      {"TBLARGA", 18000, QByteArray(4000, 'y')},
      {"TBASPAS", 12000, QByteArray("&quot;").repeated(4000)},
  };
  for (const auto &k : cases) {
    Client c(port, 30);
    ASSERT_TRUE(c.send(
        post(soapPath(), getRecords(QStringLiteral("SELECT ID, T FROM VAZORO.%1").arg(QLatin1String(k.table))))));
    const QByteArray body = c.chunkedBody();
    ASSERT_FALSE(body.isEmpty()) << k.table;
    EXPECT_TRUE(body.contains("<RecsOut>" + QByteArray::number(k.rows) + "</RecsOut>"))
        << body.right(300).toStdString();
    EXPECT_EQ(body.count("<ROW "), k.rows) << k.table;
    EXPECT_GT(body.size(), (k.rows - 10000) * k.last.size()) << k.table;
    EXPECT_TRUE(body.contains(k.last + "\"/></ROWDATA>")) << body.right(200).toStdString(); // the last row whole
    EXPECT_GT(c.chunkSizes.size(), 3) << k.table;
    for (const qint64 size : std::as_const(c.chunkSizes))
      EXPECT_LE(size, (5 << 20) + (64 << 10)) << k.table; // and the row that reached it
  }
  EXPECT_TRUE(serving());
}

// An answer made whole (a column typed by its values) whose rows grow past
// its share takes from the budget, as they grow, the bytes they will take
// sent: one larger than the room left is refused busy instead of holding more
// memory than the budget unnoticed (8 MB of rows of quotes are 48 MB
// written); a smaller one is answered, and so are the lookups.
TEST_F(HttpFrontTest, AnAnswerMadeWholeTakesItsRowsBytesFromTheBudget) {
  cfg.memoryBudgetBytes = 64 << 20;
  cfg.idleTimeoutMs = 20000;
  wideningTables(tmp.path());
  start();
  const struct {
    const char *what;
    QString sql;
    int status;
    int rows; // answered
  } cases[] = {
      {"32 MB of rows", QStringLiteral("SELECT ID, T, NULL AS N FROM VAZORO.TBLARGA"), 503, 0},
      {"8 MB of rows", QStringLiteral("SELECT ID, T, NULL AS N FROM VAZORO.TBLARGA WHERE ID < 12000"), 200, 12000},
      {"8 MB of rows of quotes", QStringLiteral("SELECT ID, T, NULL AS N FROM VAZORO.TBASPAS"), 503, 0},
      {"1.2 MB of rows of quotes", QStringLiteral("SELECT ID, T, NULL AS N FROM VAZORO.TBASPAS WHERE ID < 10300"), 200,
       10300},
  };
  for (const auto &c : cases) {
    Client client(port, 30);
    ASSERT_TRUE(client.send(post(soapPath(), getRecords(c.sql))));
    const Client::Response r = client.response();
    EXPECT_EQ(r.status, c.status) << c.what << " " << r.headers.toStdString();
    if (c.status == 200) {
      EXPECT_TRUE(r.headers.toLower().contains("content-length")) << c.what; // made whole
      EXPECT_EQ(r.body.count("<ROW "), c.rows) << c.what;
    } else {
      EXPECT_TRUE(r.body.contains("servidor ocupado, tente novamente")) << c.what;
    }
    EXPECT_TRUE(serving()) << c.what;
  }
}

TEST_F(HttpFrontTest, RequestsBeyondTheMemoryBudgetWaitOrAreRefusedAndTheServerLives) {
  cfg.memoryBudgetBytes = 64 << 20; // two requests at a time, with their answers' share
  cfg.maxBodyBytes = 16 << 20;
  cfg.maxConnectionsPerPeer = 16;
  // The large bodies are sent by a thread that a loaded machine may hold
  // back longer than the fixture's short windows: no body is refused for
  // its pace here.
  cfg.headerTimeoutMs = 20000;
  cfg.idleTimeoutMs = 20000;
  start();
  // A table whose one column may stay empty.
  server->engine(Ambiente::Producao)->execute(QStringLiteral("CREATE TABLE VAZORO.TBLIVRE (X VARCHAR2(10))"));
  // A delta of rows that leave every one of 38 fields out: a few bytes each,
  // but its answer may hold an error for every row.
  SoapRequest d;
  d.operation = SoapOperation::ApplyUpdates;
  d.provider = QStringLiteral("dspConsulta");
  d.tableName = QStringLiteral("TBLIVRE");
  for (int f = 0; f < 38; ++f)
    d.delta.fields.append(FieldDef{QStringLiteral("C%1").arg(f), FieldType::String, 10});
  d.delta.rows.resize(300000);
  const QByteArray huge = encodeRequest(d);
  ASSERT_LT(huge.size(), cfg.maxBodyBytes);
  {
    Client c(port, 60); // read and judged whole: slow under the sanitizers on a loaded machine
    c.send(post(soapPath(), huge));
    const Client::Response r = c.response();
    // Larger than the whole budget could hold: told so, with the size a
    // delta like it may have, not to try again.
    EXPECT_EQ(r.status, 413);
    SoapResponse resp;
    QString err;
    ASSERT_TRUE(decodeResponse(r.body, SoapOperation::ApplyUpdates, &resp, &err)) << err.toStdString();
    EXPECT_TRUE(resp.faultString.startsWith(QStringLiteral("Requisição grande demais para a memória do servidor")))
        << resp.faultString.toStdString();
    EXPECT_TRUE(resp.faultString.contains(QStringLiteral("pode ter até"))) << resp.faultString.toStdString();
  }
  // A third as many such rows fit: decoded into about their own bytes (not a
  // value per field), applied, and answered.
  d.delta.rows.resize(100000);
  {
    Client c(port, 60); // applied row by row: slow under the sanitizers on a loaded machine
    c.send(post(soapPath(), encodeRequest(d)));
    const Client::Response r = c.response();
    EXPECT_EQ(r.status, 200) << r.body.left(300).toStdString();
    SoapResponse resp;
    QString err;
    ASSERT_TRUE(decodeResponse(r.body, SoapOperation::ApplyUpdates, &resp, &err)) << err.toStdString();
    EXPECT_EQ(resp.apply.errorCount, 0);
    EXPECT_EQ(server->engine(Ambiente::Producao)
                  ->query(QStringLiteral("SELECT COUNT(*) AS N FROM VAZORO.TBLIVRE"))
                  .rows[0][0]
                  .toLongLong(),
              100000);
  }
  // Requests that fit wait their turn: all are answered.
  std::vector<std::unique_ptr<Client>> many;
  for (int i = 0; i < 8; ++i) {
    many.push_back(std::make_unique<Client>(port));
    many.back()->send(post(soapPath(), getRecords(QStringLiteral("SELECT %1 AS N FROM DUAL").arg(i))));
  }
  for (int i = 0; i < 8; ++i) {
    const Client::Response r = many[size_t(i)]->response();
    EXPECT_EQ(r.status, 200) << i << r.body.toStdString();
  }
  EXPECT_TRUE(serving());
}

TEST_F(HttpFrontTest, HalfClosedPipelinedAndHeadRequestsAreAnswered) {
  start();
  {
    // Sends, shuts its sending side, then waits for the answer.
    Client c(port);
    c.send(post(soapPath(), getRecords(QStringLiteral("SELECT 'meio' AS M FROM DUAL"))));
    c.shutdownWrite();
    const Client::Response r = c.response();
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.contains("meio"));
    EXPECT_TRUE(c.closedByServer());
  }
  {
    // Three requests in one write come back in order.
    Client c(port);
    c.send(post(soapPath(), getRecords(QStringLiteral("SELECT 'um' AS M FROM DUAL"))) +
           post(soapPath(), getRecords(QStringLiteral("SELECT * FROM NADA"))) +
           post(soapPath(), getRecords(QStringLiteral("SELECT 'tres' AS M FROM DUAL"))));
    const Client::Response a = c.response(), b = c.response(), d = c.response();
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(a.body.contains("um"));
    EXPECT_EQ(b.status, 500);
    EXPECT_TRUE(b.body.contains("ORA-00942"));
    EXPECT_EQ(d.status, 200);
    EXPECT_TRUE(d.body.contains("tres"));
  }
  {
    // HEAD: the length of the file, no body; the next answer follows at once.
    Client c(port);
    const QByteArray file = filesFolderPath().toUtf8() + "ok.txt";
    c.send("HEAD " + file + " HTTP/1.1\r\nHost: x\r\n\r\nGET " + file + " HTTP/1.1\r\nHost: x\r\n\r\n");
    c.headOnly = true;
    const Client::Response h = c.response();
    c.headOnly = false;
    EXPECT_EQ(h.status, 200);
    EXPECT_TRUE(h.headers.contains("Content-Length: 7")) << h.headers.toStdString();
    const Client::Response g = c.response();
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(g.body, QByteArray("dentro\n"));
  }
}

TEST_F(HttpFrontTest, FilesOutsideTheFolderOrWithOddNamesAreNotServed) {
  ASSERT_EQ(::symlink(QDir(tmp.path()).filePath(QStringLiteral("segredo.txt")).toLocal8Bit().constData(),
                      QDir(files).filePath(QStringLiteral("atalho.txt")).toLocal8Bit().constData()),
            0);
  ASSERT_EQ(::symlink(tmp.path().toLocal8Bit().constData(),
                      QDir(files).filePath(QStringLiteral("acima")).toLocal8Bit().constData()),
            0);
  ASSERT_EQ(::symlink(QDir(files).filePath(QStringLiteral("ok.txt")).toLocal8Bit().constData(),
                      QDir(files).filePath(QStringLiteral("mesmo.txt")).toLocal8Bit().constData()),
            0);
  start();
  const struct {
    const char *name;
    int status;
  } cases[] = {
      {"ok.txt", 200},           {"mesmo.txt", 200}, // a link that stays inside
      {"atalho.txt", 404},       {"acima", 404},          {"acima%2Fsegredo.txt", 404},
      {"ok.txt%00.bmp", 404},    {"ok.txt%0a", 404},      {"%2E%2E%2Fsegredo.txt", 404},
      {"..%5Csegredo.txt", 404}, {"nao_existe.txt", 404},
  };
  for (const auto &c : cases) {
    Client client(port);
    client.send("GET " + filesFolderPath().toUtf8() + c.name + " HTTP/1.1\r\nHost: x\r\n\r\n");
    const Client::Response r = client.response();
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_FALSE(r.body.contains("fora")) << c.name;
  }
}

TEST_F(HttpFrontTest, ReadsGoOnWhileAWriteWaitsForTheLock) {
  start();
  // Another process holds the write lock of the production database.
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(tmp.path()).filePath(QStringLiteral("producao.db")).toUtf8().constData(), &other),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  Client writer(port);
  writer.send(post(soapPath(), execute(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET DS_VERSAO = '7.7.7.7'"))));
  // A read sent after the write is answered while the write still waits, and
  // so is a write to another database.
  Client reader(port);
  reader.send(post(soapPath(), getRecords(QStringLiteral("SELECT DS_VERSAO FROM VAZORO.TBVOK_MONITOR"))));
  EXPECT_EQ(reader.response().status, 200);
  Client elsewhere(port);
  elsewhere.send(post(endpointPath(Ambiente::Treinamento),
                      execute(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET DS_VERSAO = '8.8.8.8'"))));
  EXPECT_EQ(elsewhere.response().status, 200);
  EXPECT_FALSE(writer.readable(0));

  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  const Client::Response w = writer.response();
  EXPECT_EQ(w.status, 200) << w.body.toStdString();
  Client check(port);
  check.send(post(soapPath(), getRecords(QStringLiteral("SELECT DS_VERSAO FROM VAZORO.TBVOK_MONITOR"))));
  EXPECT_TRUE(check.response().body.contains("7.7.7.7"));
}

TEST_F(HttpFrontTest, TheReadingConnectionSeesAChangedSchemaAtOnce) {
  start();
  // Reads go out on four connections at once, so that several reading
  // connections hold the statement compiled before the change.
  const struct {
    const char *sql;
    bool write;
    const char *has;    // in every answer
    const char *hasNot; // in none
  } steps[] = {
      {"CREATE TABLE VAZORO.TBNOVA (ID NUMBER(5))", true, nullptr, nullptr},
      {"SELECT * FROM VAZORO.TBNOVA", false, "attrname=\"ID\"", "attrname=\"NM\""},
      {"SELECT * FROM VAZORO.TBNOVA", false, "attrname=\"ID\"", "attrname=\"NM\""},
      {"ALTER TABLE VAZORO.TBNOVA ADD (NM VARCHAR2(5))", true, nullptr, nullptr},
      {"INSERT INTO VAZORO.TBNOVA (ID, NM) VALUES (1, 'um')", true, nullptr, nullptr},
      {"SELECT * FROM VAZORO.TBNOVA", false, "c1=\"um\"", nullptr},
      {"SELECT ID, NM FROM VAZORO.TBNOVA", false, "c1=\"um\"", nullptr},
      {"DROP TABLE VAZORO.TBNOVA", true, nullptr, nullptr},
      {"CREATE TABLE VAZORO.TBNOVA (ID NUMBER(5), DT DATE)", true, nullptr, nullptr},
      {"SELECT * FROM VAZORO.TBNOVA", false, "attrname=\"DT\"", "attrname=\"NM\""},
  };
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 4; ++i)
    clients.push_back(std::make_unique<Client>(port));
  for (const auto &st : steps) {
    const QString sql = QString::fromLatin1(st.sql);
    const int n = st.write ? 1 : 4;
    for (int i = 0; i < n; ++i)
      clients[i]->send(post(soapPath(), st.write ? execute(sql) : getRecords(sql)));
    for (int i = 0; i < n; ++i) {
      const Client::Response r = clients[i]->response();
      EXPECT_EQ(r.status, 200) << st.sql << ": " << r.body.toStdString();
      if (st.has) {
        EXPECT_TRUE(r.body.contains(st.has)) << st.sql << ": " << r.body.toStdString();
      }
      if (st.hasNot) {
        EXPECT_FALSE(r.body.contains(st.hasNot)) << st.sql << ": " << r.body.toStdString();
      }
    }
  }
}

// A body's share of the memory budget follows what it has sent: lengths
// claimed and not sent keep no one out. One that could never be taken, even
// by an idle server, is refused with 413 and the size a request like it may
// have; one that does not fit yet waits a moment, unread, then is refused as
// busy; small requests go on meanwhile.
TEST_F(HttpFrontTest, BodiesTakeTheirShareOfTheBudgetAsTheyArrive) {
  cfg.memoryBudgetBytes = 128 << 20; // a large body leaves 8 MB to small ones
  cfg.maxBodyBytes = 64 << 20;
  cfg.idleTimeoutMs = 20000;
  start();
  auto busy = [](const Client::Response &r) {
    return r.status == 503 && r.body.contains("servidor ocupado, tente novamente");
  };
  auto never = [](const Client::Response &r) { return r.status == 413 && r.body.contains("pode ter at"); };
  auto head = [&](qint64 length) { return claimHead(soapPath(), length); };
  {
    // More than the whole budget could hold for it: refused from its headers.
    Client c(port, 5);
    ASSERT_TRUE(c.send(head(40 << 20)));
    const Client::Response r = c.response();
    EXPECT_TRUE(never(r)) << r.status << r.body.toStdString();
    EXPECT_TRUE(c.closedByServer());
  }
  {
    // A text of 8 MB, whole: what reading it takes could never fit either.
    Client c(port, 60);
    ASSERT_TRUE(c.send(post(soapPath(), padded("texto", 8 << 20))));
    const Client::Response r = c.response();
    EXPECT_TRUE(never(r)) << r.status << r.body.left(400).toStdString();
  }
  {
    // A chunked body is refused once it outgrows what the budget could hold.
    Client c(port, 5);
    ASSERT_TRUE(c.send("POST " + soapPath().toUtf8() + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const QByteArray chunk = "100000\r\n" + QByteArray(1 << 20, ' ') + "\r\n";
    int sent = 0;
    while (sent < 60 && c.send(chunk) && !c.readable(0))
      ++sent;
    EXPECT_LT(sent, 60);
    const Client::Response r = c.response();
    EXPECT_TRUE(never(r) || busy(r)) << r.status << r.body.toStdString();
  }
  // Two deltas that claim 30 MB each (114 MB of the budget each, were claims
  // held) and send 100 KB: a request of 1 MB goes on beside them.
  Client claim(port, 20), other(port, 20);
  ASSERT_TRUE(claim.send(head(30 << 20) + "<DATAPACKET" + QByteArray(100 << 10, ' ')));
  ASSERT_TRUE(other.send(head(30 << 20) + "<DATAPACKET" + QByteArray(100 << 10, ' ')));
  QThread::msleep(100);
  {
    Client c(port, 20);
    ASSERT_TRUE(c.send(post(soapPath(), padded("ao lado", 1 << 20))));
    const Client::Response r = c.response();
    EXPECT_EQ(r.status, 200) << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains("ao lado"));
  }
  EXPECT_TRUE(serving());
  // One of them sends 20 MB more (its share now about 63 MB); the other,
  // sending as much, waits once its share cannot grow, its bytes unread, and
  // is refused as busy; a small request meanwhile is answered.
  ASSERT_TRUE(other.send(QByteArray(20 << 20, ' ')));
  // Its bytes taken into its share (three times what it sent) before the
  // other sends: which one waits is not left to the machine's pace.
  ASSERT_TRUE(eventually([&] { return server->memoryInUse() >= (60 << 20); }))
      << (server->memoryInUse() >> 20) << " MB in use";
  QElapsedTimer waited;
  waited.start();
  std::thread sending([&] { claim.send(QByteArray(20 << 20, ' ')); });
  EXPECT_TRUE(serving());
  const Client::Response r = claim.response();
  sending.join();
  EXPECT_TRUE(busy(r)) << r.status << r.body.left(300).toStdString();
  EXPECT_GE(waited.elapsed(), 1500);
  EXPECT_TRUE(eventually([&] { return log().contains(QStringLiteral(" no room in the memory budget")); }))
      << log().toStdString();
  EXPECT_TRUE(log().contains(QStringLiteral("never room in the memory budget"))) << log().toStdString();
}

// Bodies arriving together, each taking its share a step at a time as its
// bytes come, in turns: however their steps fall, they never all stop short
// of their ends with the budget full. Each step that would leave no room for
// the nearest of them to its end waits; the others go on, each one in gives
// its share back, and every body gets in. Without it, even steps fill the
// budget with every body short of its end and all of them wait for ever.
TEST(BodiesArrivingTogether, NeverAllWaitShortOfTheirEnds) {
  struct Case {
    const char *what;
    int bodies;
    qint64 most, step, keep;
  };
  const Case cases[] = {
      {"six of 60 MB in 240, 1 MB steps", 6, 60 << 20, 1 << 20, 16 << 20},
      {"six of 60 MB, steps of 7 MB", 6, 60 << 20, 7 << 20, 16 << 20},
      {"forty of 30 MB, 512 KB steps", 40, 30 << 20, 512 << 10, 16 << 20},
      {"three of the whole room", 3, 240 << 20, 3 << 20, 16 << 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MemoryBudget budget(256 << 20);
    std::vector<std::unique_ptr<MemoryBudget::Share>> shares;
    std::vector<qint64> at(size_t(c.bodies), 0);
    for (int i = 0; i < c.bodies; ++i)
      shares.push_back(std::make_unique<MemoryBudget::Share>(&budget));
    int in = 0, turns = 0;
    while (in < c.bodies && turns < 100000) {
      ++turns;
      bool moved = false;
      for (int i = 0; i < c.bodies; ++i) {
        auto &share = shares[size_t(i)];
        if (!share)
          continue;
        const qint64 next = qMin(c.most, at[size_t(i)] + c.step);
        if (!share->stepTo(next, c.most, c.keep))
          continue;
        moved = true;
        at[size_t(i)] = next;
        if (next == c.most) { // in: answered, and its share given back
          share.reset();
          ++in;
        }
      }
      ASSERT_TRUE(moved) << in << " in, the rest all waiting with " << (budget.inUse() >> 20) << " MB in use";
      EXPECT_LE(budget.inUse(), budget.total() - c.keep);
    }
    EXPECT_EQ(in, c.bodies);
    EXPECT_EQ(budget.inUse(), 0);
  }
}

// Connections that claim bodies and send nothing, or trickle, hold what they
// sent and a little more, never an answer's share: beside 200 of them
// lookups are answered and none refused, and so are a 100 KB and a 5 MB
// request. Bodies that can never fit get 413 whatever runs beside them, as
// soon as their bytes tell.
TEST_F(HttpFrontTest, ClaimsThatSendNothingHoldNoAnswersShare) {
  cfg.memoryBudgetBytes = 256 << 20;
  // The texts below wait for room while the others' bytes arrive and tell:
  // however slowly a loaded machine lets them arrive, none is refused busy
  // for the time it took.
  cfg.budgetWaitMs = 600000;
  cfg.maxBodyBytes = 200 << 20;
  cfg.idleTimeoutMs = 20000;
  cfg.maxConnectionsPerPeer = 512;
  start();
  auto head = [&](qint64 length) { return claimHead(soapPath(), length); };
  std::vector<std::unique_ptr<Client>> claims;
  for (int i = 0; i < 200; ++i) {
    claims.push_back(std::make_unique<Client>(port, 20));
    ASSERT_TRUE(claims.back()->connected()) << i;
    // Half claim 64 KB, half 150 MB and send the start of an envelope.
    ASSERT_TRUE(claims.back()->send(i % 2 ? head(64 << 10) : head(150 << 20) + "<SOAP-ENV:Envelope"));
  }
  QThread::msleep(200);
  for (int i = 0; i < 20; ++i) {
    Client c(port, 10);
    ASSERT_TRUE(c.send(post(soapPath(), getRecords(QStringLiteral("SELECT %1 AS N FROM DUAL").arg(i)))));
    const Client::Response r = c.response();
    EXPECT_EQ(r.status, 200) << i << r.body.left(300).toStdString();
  }
  for (const qsizetype size : {qsizetype(100) << 10, qsizetype(5) << 20}) {
    Client c(port, 20);
    ASSERT_TRUE(c.send(post(soapPath(), padded("ao lado", size))));
    const Client::Response r = c.response();
    EXPECT_EQ(r.status, 200) << size << r.body.left(300).toStdString();
    EXPECT_TRUE(r.body.contains("ao lado"));
  }
  claims.clear();
  // The claims seen gone and their shares given back, however slowly a
  // loaded machine lets the server see them close.
  ASSERT_TRUE(eventually([&] { return server->memoryInUse() == 0; })) << (server->memoryInUse() >> 10) << " KB";
  // Six texts of 20 MB at once, each more than reading it could ever take:
  // 413 for every one, in words, not busy for those that met the others.
  std::vector<std::thread> sending;
  std::vector<Client::Response> answers(6);
  for (int i = 0; i < 6; ++i)
    sending.emplace_back([&, i] {
      Client c(port, 30);
      c.send(post(soapPath(), padded("grande", 20 << 20)));
      answers[size_t(i)] = c.response();
    });
  for (auto &t : sending)
    t.join();
  for (const auto &r : answers) {
    EXPECT_EQ(r.status, 413) << r.body.left(300).toStdString() << log().toStdString();
    EXPECT_TRUE(r.body.contains("Requisição grande demais para a memória do servidor: esta tem 20 MB"))
        << r.body.left(300).toStdString();
  }
  EXPECT_TRUE(serving());
}

// A flood of new texts slow to make: those past the bounded queue of the
// threads that make them are refused busy at once, in words; the others are
// answered, and lookups beside them too. So are long texts, however flat:
// they never hold the database pool's threads, unbounded.
TEST_F(HttpFrontTest, AFloodOfNewTextsSlowToMakeIsBoundedAndLookupsGoOn) {
  cfg.idleTimeoutMs = 20000;
  cfg.maxConnectionsPerPeer = 256;
  start();
  struct Flood {
    const char *what;
    std::function<QString(int)> text;
    std::function<QByteArray(int)> answer; // the answer's first cell
  };
  const Flood floods[] = {
      // Each a new text of few marks whose compile takes a while: it leaves
      // the thread that read it (see the engine's compile watch).
      {"nests",
       [](int n) {
         QString q = QStringLiteral("SELECT 'n%1' AS C FROM DUAL").arg(n);
         for (int i = 0; i < 6; ++i)
           q = QStringLiteral("SELECT C || C || C || C AS C FROM (%1)").arg(q);
         return QStringLiteral("SELECT LENGTH(C) AS N FROM (%1)").arg(q);
       },
       [](int n) { return QByteArray::number(QByteArray("n" + QByteArray::number(n)).size() * 4096); }},
      // A CASE of flat branches: no marks at all, but long.
      {"long flat texts",
       [](int n) {
         QString q = QStringLiteral("SELECT CASE");
         for (int i = 0; i < 1800; ++i)
           q += QStringLiteral(" WHEN %1 = %2 THEN %1").arg(i).arg(n + 100000);
         return q + QStringLiteral(" ELSE %1 END AS N FROM DUAL").arg(n);
       },
       [](int n) { return QByteArray::number(n); }},
  };
  for (const Flood &f : floods) {
    const int flood = 96;
    std::vector<Client::Response> answers(flood);
    std::vector<std::thread> sending;
    const qsizetype logged = log().count(QStringLiteral("new texts waiting to be made"));
    const qsizetype waitedForRoom = log().count(QStringLiteral(" MB asked"));
    // Every request written and connected first, then all sent at once: the
    // flood arrives together however slowly the machine starts its threads.
    std::latch ready(flood);
    for (int i = 0; i < flood; ++i)
      sending.emplace_back([&, i] {
        const QByteArray request = post(soapPath(), getRecords(f.text(i)));
        Client c(port, 120);
        ready.arrive_and_wait();
        c.send(request);
        answers[size_t(i)] = c.response();
      });
    int lookups = 0;
    for (int i = 0; i < 20; ++i)
      lookups += serving() ? 1 : 0;
    for (auto &t : sending)
      t.join();
    EXPECT_EQ(lookups, 20) << f.what;
    int answered = 0, refused = 0;
    for (int i = 0; i < flood; ++i) {
      const Client::Response &r = answers[size_t(i)];
      if (r.status == 200) {
        ++answered;
        EXPECT_TRUE(r.body.contains("c0=\"" + f.answer(i) + "\"")) << f.what << r.body.right(300).toStdString();
      } else {
        ++refused;
        EXPECT_EQ(r.status, 503) << f.what << r.body.left(300).toStdString();
        EXPECT_TRUE(r.body.contains("servidor ocupado, tente novamente")) << f.what << r.body.left(300).toStdString();
      }
    }
    EXPECT_GT(answered, 0) << f.what;
    EXPECT_GT(refused, 0) << f.what << ": " << answered;
    // Every refusal is the queue's, none a wait for room in the budget.
    eventually([&] { return log().count(QStringLiteral("new texts waiting to be made")) - logged >= refused; });
    EXPECT_EQ(log().count(QStringLiteral("new texts waiting to be made")) - logged, refused) << f.what;
    EXPECT_EQ(log().count(QStringLiteral(" MB asked")) - waitedForRoom, 0) << f.what << log().toStdString();
  }
}

// Once its headers are in, a body must keep arriving at the minimum rate
// over each idle timeout's window: bytes trickled in, each within the idle
// timeout, do not hold the connection open; a steady upload over a poor link
// (8 KB/s) goes through at the default rate, across several windows.
TEST_F(HttpFrontTest, BodiesSlowerThanTheMinimumRateAreRefused) {
  cfg.idleTimeoutMs = 1500; // the rate's window
  start();
  const QByteArray body = getRecords(QStringLiteral("SELECT 'devagar' AS M FROM DUAL"))
                              .replace("<SOAP-ENV:Body>", "<SOAP-ENV:Body>" + QByteArray(32 << 10, ' '));
  const QByteArray request = post(soapPath(), body);
  const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
  const struct {
    const char *what;
    qsizetype piece; // bytes sent every 50 ms
    bool cut;
  } cases[] = {
      {"a byte every 50 ms", 1, true},
      {"400 bytes every 50 ms (8 KB/s)", 400, false},
  };
  for (const auto &c : cases) {
    Client client(port, 30);
    ASSERT_TRUE(client.send(request.left(headEnd)));
    bool cut = false;
    QElapsedTimer t;
    t.start();
    for (qsizetype at = headEnd; at < request.size() && !cut; at += c.piece) {
      QThread::msleep(50);
      // An answer before the body is whole is the refusal; the answer to the
      // whole body may come at once after its last piece.
      cut = client.readable(0) || !client.send(request.mid(at, c.piece));
    }
    const qint64 took = t.elapsed();
    const Client::Response r = client.response();
    if (c.cut) {
      EXPECT_TRUE(cut) << c.what;
      EXPECT_EQ(r.status, 408) << c.what;
      EXPECT_LT(took, 3 * cfg.idleTimeoutMs) << c.what;
      EXPECT_TRUE(client.closedByServer()) << c.what;
    } else {
      EXPECT_FALSE(cut) << c.what;
      EXPECT_GT(took, cfg.idleTimeoutMs) << c.what; // past one window at least
      EXPECT_EQ(r.status, 200) << c.what;
      EXPECT_TRUE(r.body.contains("devagar")) << c.what;
    }
  }
  EXPECT_TRUE(log().contains(QStringLiteral("timed out in the body"))) << log().toStdString();
  EXPECT_TRUE(serving());
}

// A client killed in the middle of a long read is seen to go whatever the
// connection is doing: waiting for the read's answer after a streamed one,
// or between two batches of its own streamed answer, the client having read
// every byte sent (its end arrives) or not (a reset arrives). Each shape many
// times over, so that a path that misses the client's departure one time in
// eight does not pass.
TEST_F(HttpFrontTest, AReadStopsWhenItsClientIsKilledWhateverTheConnectionIsDoing) {
  cfg.streamCells = 500;
  cfg.idleTimeoutMs = 30000;
  cfg.maxConnectionsPerPeer = 64;
  cfg.queryTimeoutMs = 600000; // a read whose client is missed ends at this, long after the test's guard
  {
    Engine e;
    e.open(QDir(tmp.path()).filePath(QStringLiteral("producao.db")));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBLONGA (ID NUMBER(10), NM VARCHAR2(20))"));
    ASSERT_EQ(sqlite3_exec(e.handle(),
                           "INSERT INTO VAZORO.TBLONGA WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x < 1999) SELECT x, 'nome ' || x FROM c",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  start();
  const auto stopped = [this] { return log().count(QStringLiteral("error=ORA-01013")); };
  // Waits for the log to tell `count` reads stopped (a guard far past any
  // stall, short of a missed read's deadline).
  const auto awaitStopped = [&](qsizetype count) { return eventually([&] { return stopped() >= count; }); };
  QStringList missed;

  // One after another: a read of the pool's holds its thread to the end.
  const QString streamed = QStringLiteral("SELECT ID, NM FROM VAZORO.TBLONGA");
  const QString endless = // minutes, unless stopped: eight billion rows
      QStringLiteral("SELECT COUNT(*) AS N FROM VAZORO.TBLONGA A, VAZORO.TBLONGA B, VAZORO.TBLONGA C");
  for (int i = 0; i < 10; ++i) {
    {
      Client c(port);
      ASSERT_TRUE(c.send(post(soapPath(), getRecords(streamed))));
      ASSERT_TRUE(c.chunkedBody().contains("<RecsOut>2000</RecsOut>")) << i;
      // The streamed answer's share given back, then the endless read's taken:
      // the read is under way before its client goes.
      ASSERT_TRUE(eventually([&] { return server->memoryInUse() == 0; })) << i;
      ASSERT_TRUE(c.send(post(soapPath(), getRecords(endless))));
      ASSERT_TRUE(eventually([&] { return server->memoryInUse() > 0; })) << i;
    } // killed: its socket closes
    if (!awaitStopped(i + 1))
      missed << QStringLiteral("after a streamed answer, kill %1").arg(i);
  }

  // All at once: a streamed answer waiting for its next batch holds no
  // thread of the pool. Its first 2,000 rows at once, then nothing for
  // minutes.
  const QString stalling = QStringLiteral("SELECT ID FROM VAZORO.TBLONGA UNION ALL SELECT A.ID FROM VAZORO.TBLONGA A, "
                                          "VAZORO.TBLONGA B, VAZORO.TBLONGA C WHERE A.ID + B.ID < -C.ID");
  const qsizetype before = stopped();
  const int each = 12;
  std::vector<std::unique_ptr<Client>> readAll, unread;
  for (int i = 0; i < 2 * each; ++i) {
    auto c = std::make_unique<Client>(port);
    ASSERT_TRUE(c->send(post(soapPath(), getRecords(stalling))));
    (i % 2 ? unread : readAll).push_back(std::move(c));
  }
  for (auto *group : {&readAll, &unread})
    for (auto &c : *group)
      ASSERT_TRUE(c->readable(120000));
  QThread::msleep(300); // past their rows
  for (auto &c : readAll)
    while (c->readable(0) && c->drain()) {
    }
  readAll.clear();
  unread.clear();
  // The end of a streamed answer's client is told by TCP's probe a second
  // after it comes; a read missed runs on until its deadline.
  if (!awaitStopped(before + 2 * each))
    missed << QStringLiteral("between batches: %1 of %2 stopped").arg(stopped() - before).arg(2 * each);
  EXPECT_TRUE(missed.isEmpty()) << missed.join(u'\n').toStdString() << "\n" << log().toStdString();
  EXPECT_TRUE(serving());
}

// A request whose answer never comes (its handler held up, or its answer
// lost where memory ran out) is answered busy, 503, once its deadline has
// passed, and its connection closes; an answer that comes later goes nowhere,
// and the server goes on.
namespace {
// An HTTP front of its own in a thread of its own, as the server runs it; the
// handler is set by `configura` in that thread. Gone with the object.
class FrenteNumaLinha {
 public:
  FrenteNumaLinha() {
    thread_.start();
    context_.moveToThread(&thread_);
  }
  ~FrenteNumaLinha() {
    QMetaObject::invokeMethod(
        &context_, [this] { delete http_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  FrenteNumaLinha(const FrenteNumaLinha &) = delete;
  FrenteNumaLinha &operator=(const FrenteNumaLinha &) = delete;
  // The port it listens on, 0 when it could not.
  quint16 sobe(const HttpLimits &limits, const std::function<void(HttpServer *)> &configura) {
    quint16 port = 0;
    QMetaObject::invokeMethod(
        &context_,
        [&] {
          http_ = new HttpServer(limits);
          configura(http_);
          port = http_->listen(QHostAddress::LocalHost, 0) ? http_->serverPort() : 0;
        },
        Qt::BlockingQueuedConnection);
    return port;
  }

 private:
  QThread thread_;
  QObject context_;
  HttpServer *http_ = nullptr;
};
} // namespace

TEST(HttpFrontAnswers, ARequestWithoutItsAnswerIsRefusedAtItsDeadline) {
  HttpLimits limits;
  limits.answerTimeoutMs = 300;
  limits.ioThreads = 2;
  std::mutex lock;
  std::vector<HttpServer::Respond> held; // never answered, or only late
  FrenteNumaLinha frente;
  const quint16 port = frente.sobe(limits, [&](HttpServer *http) {
    http->errorResponse = [](int status, qint64, qint64) { return HttpResponse{status, "text/plain", "ocupado", {}}; };
    http->handler = [&](const HttpRequest &req, HttpServer::Respond respond) {
      if (req.path == "/now")
        return respond(HttpResponse{200, "text/plain", "agora", {}});
      std::lock_guard g(lock);
      held.push_back(std::move(respond));
    };
  });
  ASSERT_NE(port, 0);
  const auto get = [](const char *path) { return QByteArray("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; };
  {
    Client c(port, 5);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(c.send(get("/never")));
    const Client::Response r = c.response();
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body, "ocupado");
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_TRUE(c.closedByServer());
  }
  // The held answer given now, after the refusal: nothing breaks.
  {
    std::lock_guard g(lock);
    ASSERT_EQ(held.size(), 1u);
    held.front()(HttpResponse{200, "text/plain", "tarde", {}});
  }
  Client c(port, 5);
  ASSERT_TRUE(c.send(get("/now")));
  EXPECT_EQ(c.response().body, "agora");
}

// A streamed answer whose body is still being made when its request's time is
// over (its producer waits for a reader that takes nothing) is cut short: the
// connection closes and the producer is told, at that deadline, not a send
// window later. A body given whole in time still goes out after it, at its
// reader's pace.
TEST(HttpFrontAnswers, AStreamStillBeingMadeAtItsDeadlineIsCutShort) {
  HttpLimits limits;
  limits.answerTimeoutMs = 300;
  limits.idleTimeoutMs = 600000;
  limits.ioThreads = 2;
  std::mutex lock;
  std::vector<HttpServer::Respond> held;
  auto output = std::make_shared<StreamOutput>();
  std::atomic<bool> woken{false}; // the producer told its reader is gone
  std::atomic<qint64> answeredAt{0}; // when /whole was answered, ns of the monotonic clock
  FrenteNumaLinha frente;
  const quint16 port = frente.sobe(limits, [&](HttpServer *http) {
    http->handler = [&](const HttpRequest &req, HttpServer::Respond respond) {
      HttpResponse r{200, "text/plain", QByteArray(8 << 20, 'x'), {}};
      r.chunked = true;
      if (req.path == "/whole") { // given whole at once, sent slowly
        respond(std::move(r));
        answeredAt = QDeadlineTimer::current().deadlineNSecs();
        return;
      }
      r.last = false;
      r.output = output;
      output->setWake([&woken, gone = req.gone] {
        if (gone && gone->load())
          woken = true;
      });
      respond(std::move(r));
      std::lock_guard g(lock);
      held.push_back(std::move(respond));
    };
  });
  ASSERT_NE(port, 0);
  const auto get = [](const char *path) { return QByteArray("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; };
  {
    // Reads nothing until its producer is told: at the deadline, not a send
    // window later (the guard far past the one, far short of the other).
    Client c(port, 120);
    ASSERT_TRUE(c.send(get("/stream")));
    EXPECT_TRUE(eventually([&] { return woken.load(); }));
    EXPECT_TRUE(c.closedByServer());
  }
  {
    Client c(port, 120);
    ASSERT_TRUE(c.send(get("/whole")));
    // Past its deadline, by the server's clock from the moment it answered,
    // before it reads.
    ASSERT_TRUE(eventually([&] { return answeredAt.load() != 0; }));
    while (QDeadlineTimer::current().deadlineNSecs() < answeredAt.load() + qint64(limits.answerTimeoutMs) * 2000000)
      QThread::msleep(10);
    EXPECT_EQ(c.chunkedBody().size(), 8 << 20);
  }
}

// What a connection holds for a reader stays in the memory budget until it is
// sent, or the connection goes: an answer whose reader takes nothing holds
// its share until it is dropped at its deadline, not idle windows later; one
// read whole gives its share back as it goes.
TEST(HttpFrontAnswers, BytesHeldForAReaderStayInTheBudgetUntilSentOrDropped) {
  HttpLimits limits;
  limits.answerTimeoutMs = 5000; // what is held is looked at before it, on a loaded machine too
  limits.idleTimeoutMs = 600000; // no reader is dropped for its pace before its deadline
  limits.ioThreads = 2;
  MemoryBudget budget(1 << 30);
  const qint64 size = 32 << 20; // more than the sockets' buffers take
  const auto configura = [&](HttpServer *http) {
    http->handler = [&](const HttpRequest &req, HttpServer::Respond respond) {
      auto share = std::make_shared<MemoryBudget::Share>(&budget);
      EXPECT_TRUE(share->growTo(size, 0));
      HttpResponse r{200, "text/plain", QByteArray(size, 'x'), {}};
      r.chunked = req.path == "/chunked";
      r.hold = share;
      respond(std::move(r));
    };
  };
  FrenteNumaLinha frente;
  const quint16 port = frente.sobe(limits, configura);
  ASSERT_NE(port, 0);
  // The reader that takes it all, on a front whose deadline a loaded
  // machine cannot reach before the answer is sent.
  HttpLimits semPrazo = limits;
  semPrazo.answerTimeoutMs = 60000;
  FrenteNumaLinha outra;
  const quint16 leitor = outra.sobe(semPrazo, configura);
  ASSERT_NE(leitor, 0);
  const auto get = [](const char *path) { return QByteArray("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; };
  for (const char *path : {"/whole", "/chunked"}) {
    {
      Client c(port, 120);
      QElapsedTimer t;
      t.start();
      ASSERT_TRUE(c.send(get(path)));
      ASSERT_TRUE(c.readable(120000)) << path;
      // The part not taken by the sockets is held.
      EXPECT_GT(budget.inUse(), 8 << 20) << path;
      EXPECT_LE(budget.inUse(), size) << path;
      // Until the connection is dropped at its deadline (nothing read here),
      // not a window without reads later (the guard, far past the deadline,
      // is still short of that window).
      EXPECT_TRUE(eventually([&] { return budget.inUse() == 0; }, limits.idleTimeoutMs / 2)) << path;
      EXPECT_GE(t.elapsed(), limits.answerTimeoutMs) << path;
    }
    {
      // A reader slower than the server too: every read a full buffer, the
      // head's bytes and the body's together reach the body's size before
      // its end. Each reads to the end by the answer's framing.
      for (const unsigned long pauseUs : {0ul, 2000ul}) {
        Client c(leitor, 10);
        c.pauseUs = pauseUs;
        ASSERT_TRUE(c.send(get(path)));
        const Client::Response r = c.response();
        EXPECT_TRUE(r.whole) << path << " " << pauseUs;
        EXPECT_EQ(r.body.size(), size) << path << " " << pauseUs;
        EXPECT_EQ(r.body.count('x'), size) << path << " " << pauseUs;
      }
      EXPECT_TRUE(eventually([&] { return budget.inUse() == 0; })) << path;
    }
  }
}

// A streamed answer made whole while its reader takes nothing holds in the
// budget what it has written and not sent, not the room its rows were read
// and written in: its last piece comes behind others the reader has not
// taken, and no write comes to give that room back until the reader reads.
TEST(HttpFrontAnswers, AStreamMadeWholeForAReaderThatTakesNothingHoldsWhatItWrote) {
  HttpLimits limits;
  limits.answerTimeoutMs = 60000;
  limits.idleTimeoutMs = 60000; // no reader is dropped for its pace here
  limits.ioThreads = 2;
  MemoryBudget budget(1 << 30);
  const qint64 first = 16 << 20; // more than the sockets' buffers take
  const qint64 room = 40 << 20;  // what the answer held while it was made
  std::mutex lock;
  HttpServer::Respond later;
  auto output = std::make_shared<StreamOutput>();
  FrenteNumaLinha frente;
  const quint16 port = frente.sobe(limits, [&](HttpServer *http) {
    http->handler = [&](const HttpRequest &, HttpServer::Respond respond) {
      HttpResponse r{200, "text/plain", QByteArray(first, 'a'), {}};
      r.chunked = true;
      r.last = false;
      r.output = output;
      respond(std::move(r));
      std::lock_guard g(lock);
      later = std::move(respond);
    };
  });
  ASSERT_NE(port, 0);
  auto share = std::make_shared<MemoryBudget::Share>(&budget);
  ASSERT_TRUE(share->growTo(room, 0));
  Client c(port, 30);
  ASSERT_TRUE(c.send("GET /stream HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_TRUE(c.readable(120000));
  // The first piece filled the sockets and waits: the last one comes behind it.
  ASSERT_TRUE(eventually([&] { return output->unsent.load() > 0; }));
  {
    std::lock_guard g(lock);
    ASSERT_TRUE(later);
    HttpResponse last{0, {}, QByteArray(1 << 10, 'z'), {}};
    last.chunked = true;
    last.last = true;
    last.hold = std::exchange(share, nullptr);
    later(std::move(last));
  }
  ASSERT_TRUE(eventually([&] { return budget.inUse() < room; }));
  const qint64 held = budget.inUse(), unsent = output->unsent.load();
  // What waits unsent, a part of what was written; not the room it was made in.
  EXPECT_GT(held, 0);
  EXPECT_LE(held, first + (1 << 10)) << (held >> 10) << " KB held, " << (unsent >> 10) << " KB unsent";
  const QByteArray body = c.chunkedBody();
  EXPECT_EQ(body.size(), first + (1 << 10));
  EXPECT_TRUE(eventually([&] { return budget.inUse() == 0; }));
}

// A streamed answer cut short at its deadline ends with its fault whatever
// its reader had begun to read: the chunk being sent goes whole, the rest is
// left out, and the body ends with the fault's trailer before the
// connection closes.
TEST(HttpFrontAnswers, AStreamCutAtItsDeadlineEndsWithItsFault) {
  HttpLimits limits;
  limits.answerTimeoutMs = 1000;
  limits.idleTimeoutMs = 20000;
  limits.ioThreads = 2;
  std::mutex lock;
  std::vector<HttpServer::Respond> held;
  auto output = std::make_shared<StreamOutput>();
  FrenteNumaLinha frente;
  const quint16 port = frente.sobe(limits, [&](HttpServer *http) {
    http->overdueFault = "ORA-01013: user requested cancel of current operation";
    http->handler = [&](const HttpRequest &, HttpServer::Respond respond) {
      HttpResponse r{200, "text/plain", QByteArray(1 << 20, 'a'), {}};
      r.chunked = true;
      r.last = false;
      r.output = output;
      respond(std::move(r));
      for (int i = 0; i < 7; ++i) { // more than the sockets take, still being made
        HttpResponse more{0, {}, QByteArray(1 << 20, char('b' + i)), {}};
        more.chunked = true;
        more.last = false;
        respond(std::move(more));
      }
      std::lock_guard g(lock);
      held.push_back(std::move(respond));
    };
  });
  ASSERT_NE(port, 0);
  for (const int startsAt : {0, 900}) { // reading from the start, or just before the cut
    Client c(port, 5);
    ASSERT_TRUE(c.send("GET /stream HTTP/1.1\r\nHost: x\r\n\r\n"));
    QThread::msleep(startsAt);
    const QByteArray body = c.chunkedBody(); // to the last chunk and its trailer: every chunk whole
    EXPECT_FALSE(body.isEmpty()) << startsAt;
    EXPECT_EQ(body.size() % (1 << 20), 0) << startsAt;
    EXPECT_EQ(c.lastTrailer, "X-Soap-Fault: ORA-01013: user requested cancel of current operation\r\n")
        << startsAt << " " << c.lastTrailer.left(200).toStdString();
    EXPECT_TRUE(c.closedByServer()) << startsAt;
    EXPECT_TRUE(c.leftover().isEmpty()) << startsAt;
  }
}

// A reader is judged by what it takes off the server's socket, not by what the
// socket accepted: with the buffers of both ends full, a socket accepts more
// only once a third of its buffer has gone, seconds apart for a reader that
// takes its answer steadily at a few times the minimum rate. Such a reader
// keeps its answer past the deadline and gets all of it; one slower than the
// minimum is dropped there. Whole and chunked answers alike.
TEST(HttpFrontAnswers, ReadersAreJudgedAtTheDeadlineByWhatTheyTook) {
  HttpLimits limits;
  limits.answerTimeoutMs = 2500;
  limits.minSendRate = 150 << 10;
  limits.ioThreads = 2;
  const qint64 size = 6 << 20; // more than the sockets' buffers take
  std::mutex lock;
  QStringList lines;
  FrenteNumaLinha frente;
  const quint16 port = frente.sobe(limits, [&](HttpServer *http) {
    http->log = [&](const QString &l) {
      std::lock_guard g(lock);
      lines << l;
    };
    http->handler = [&](const HttpRequest &req, HttpServer::Respond respond) {
      HttpResponse r{200, "text/plain", QByteArray(size, 'x'), {}};
      r.chunked = req.path == "/chunked";
      respond(std::move(r));
    };
  });
  ASSERT_NE(port, 0);
  struct Case {
    const char *path;
    qint64 rate; // bytes a second, until well past the deadline
    bool keeps;
  };
  const Case cases[] = {{"/whole", 300 << 10, true},
                        {"/chunked", 300 << 10, true},
                        {"/whole", 40 << 10, false},
                        {"/chunked", 40 << 10, false}};
  struct Got {
    qint64 bytes = 0;
    bool whole = false;
  };
  std::vector<Got> got(std::size(cases));
  std::vector<std::thread> readers;
  for (size_t i = 0; i < std::size(cases); ++i)
    readers.emplace_back([&, i] {
      const Case &c = cases[i];
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      // A small receive buffer: what the reader takes shows at once.
      const int rcv = 8 << 10;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
      timeval tv{10, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const QByteArray ask = QByteArray("GET ") + c.path + " HTTP/1.1\r\nHost: x\r\n\r\n";
      if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
          ::send(fd, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL) != ask.size()) {
        ::close(fd);
        return;
      }
      QElapsedTimer t;
      t.start();
      // At its pace until 5 s after its request, then as fast as it can.
      HttpAnswerReader reader([&](char *p, qint64 n) -> qint64 {
        const bool paced = t.elapsed() < 5000;
        if (paced)
          QThread::usleep(qMax<qint64>(0, got[i].bytes * 1000000 / c.rate - t.nsecsElapsed() / 1000));
        const qint64 r = HttpAnswerReader::fromSocket(fd)(p, paced ? qMin<qint64>(n, 4 << 10) : n);
        got[i].bytes += qMax<qint64>(0, r);
        return r;
      });
      HttpAnswer answer;
      got[i].whole = reader.next(&answer) && answer.whole && answer.body.size() == size;
      ::close(fd);
    });
  for (auto &th : readers)
    th.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got[i].whole, cases[i].keeps) << cases[i].path << " at " << cases[i].rate << ": " << got[i].bytes;
    if (!cases[i].keeps) {
      EXPECT_LT(got[i].bytes, size) << cases[i].path;
    }
  }
  std::lock_guard g(lock);
  EXPECT_EQ(lines.filter(QStringLiteral("before its answer's deadline")).size(), 2) << lines.join(u'\n').toStdString();
}
