#include "soap/ConditionalGet.h"
#include "soap/SoapServer.h"
#include "support/HttpAnswer.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimeZone>
#include <QtCore/qtestsupport_core.h>
#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
struct Reply {
  int status = 0;
  QByteArray body;
  QByteArray etag, lastModified;
};

Reply http(const QString &method, const QUrl &url, const QByteArray &body = {},
           const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
  QNetworkAccessManager nam;
  QNetworkRequest req(url);
  req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
  for (const auto &h : headers)
    req.setRawHeader(h.first, h.second);
  QNetworkReply *r = method == u"POST" ? nam.post(req, body) : nam.get(req);
  QEventLoop loop;
  QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  Reply out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll(), r->rawHeader("ETag"),
            r->rawHeader("Last-Modified")};
  delete r;
  return out;
}

class SoapServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    QDir(tmp.path()).mkpath(QStringLiteral("files"));
    for (int i = 0; i < 3; ++i)
      Engine::createDatabase(QDir(tmp.path()).filePath(SoapServer::databaseFileName(Ambiente(i))),
                             sourcePath(QStringLiteral("appserver/schema")));
    QFile f(QDir(tmp.path()).filePath(QStringLiteral("files/treinamento_vok.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345678901\r\n");
    f.close();
    SoapServerConfig cfg;
    cfg.dataDir = tmp.path();
    cfg.filesDir = QDir(tmp.path()).filePath(QStringLiteral("files"));
    cfg.clock[0] = QStringLiteral("2025-03-14 10:15:00");
    cfg.clock[1] = QStringLiteral("2024-01-02 03:04:05");
    cfg.clock[2] = QStringLiteral("2023-06-30 23:59:59");
    cfg.maxBodyBytes = 64 * 1024;
    server = std::make_unique<SoapServer>(cfg);
    server->log = [this](const QString &l) { logLines << l; };
    port = server->listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
  }
  QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)); }
  QTemporaryDir tmp;
  QStringList logLines; // the server writes its last lines as it goes
  std::unique_ptr<SoapServer> server;
  quint16 port = 0;
};

QByteArray getRecords(const QString &sql) {
  SoapRequest q;
  q.provider = QStringLiteral("dspConsulta");
  q.commandText = sql;
  return encodeRequest(q);
}
} // namespace

TEST_F(SoapServerTest, EachEndpointAnswersFromItsOwnDatabase) {
  const QString expected[3] = {QStringLiteral("2025-03-14"), QStringLiteral("2024-01-02"),
                               QStringLiteral("2023-06-30")};
  for (int i = 0; i < 3; ++i) {
    const Reply r = http(QStringLiteral("POST"), url(endpointPath(Ambiente(i))),
                         getRecords(QStringLiteral("SELECT SYSDATE AS DATASERVIDOR FROM DUAL")));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    SoapResponse resp;
    QString err;
    ASSERT_TRUE(decodeResponse(r.body, SoapOperation::GetRecords, &resp, &err)) << err.toStdString();
    ASSERT_EQ(resp.packet.fields.size(), 1);
    EXPECT_EQ(resp.packet.fields[0].name, QStringLiteral("DATASERVIDOR"));
    EXPECT_EQ(resp.packet.fields[0].type, FieldType::DateTime);
    ASSERT_EQ(resp.packet.rows.size(), 1);
    EXPECT_EQ(resp.packet.rows[0][0].toDateTime().date().toString(Qt::ISODate), expected[i]);
  }
  // A write through one endpoint is not seen through another.
  SoapRequest ex;
  ex.operation = SoapOperation::Execute;
  ex.provider = QStringLiteral("dspConsulta");
  ex.commandText = QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET DS_VERSAO='9.9.9.9'");
  ASSERT_EQ(http(QStringLiteral("POST"), url(endpointPath(Ambiente::Treinamento)), encodeRequest(ex)).status, 200);
  EXPECT_EQ(server->engine(Ambiente::Treinamento)
                ->query(QStringLiteral("SELECT DS_VERSAO FROM VAZORO.TBVOK_MONITOR"))
                .rows[0][0]
                .toString(),
            QStringLiteral("9.9.9.9"));
  EXPECT_NE(server->engine(Ambiente::Producao)
                ->query(QStringLiteral("SELECT DS_VERSAO FROM VAZORO.TBVOK_MONITOR"))
                .rows[0][0]
                .toString(),
            QStringLiteral("9.9.9.9"));
}

TEST_F(SoapServerTest, BadInputGetsAFaultAndTheServerGoesOn) {
  struct Case {
    const char *what;
    QByteArray body;
    int status;
    QString faultContains;
  };
  SoapRequest unknownProvider;
  unknownProvider.provider = QStringLiteral("dspOutro");
  unknownProvider.commandText = QStringLiteral("SELECT 1 FROM DUAL");
  const Case cases[] = {
      {"syntax error", getRecords(QStringLiteral("SELEC * FROM DUAL")), 500, QStringLiteral("ORA-")},
      {"missing table", getRecords(QStringLiteral("SELECT * FROM VAZORO.TBNADA")), 500, QStringLiteral("ORA-00942")},
      {"garbage", QByteArray("\x01\x02 garbage <<<"), 500, QString()},
      {"unknown operation",
       QByteArray("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                  "<SOAP-ENV:Body><AS_DropEverything/></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
       500, QStringLiteral("AS_DropEverything")},
      {"unknown provider", encodeRequest(unknownProvider), 500, QStringLiteral("dspOutro")},
      {"oversized body", getRecords(QString(70 * 1024, u'x')), 413, QString()},
  };
  for (const Case &c : cases) {
    const Reply r = http(QStringLiteral("POST"), url(endpointPath(Ambiente::Producao)), c.body);
    EXPECT_EQ(r.status, c.status) << c.what;
    SoapResponse resp;
    QString err;
    ASSERT_TRUE(decodeResponse(r.body, SoapOperation::GetRecords, &resp, &err)) << c.what;
    EXPECT_TRUE(resp.fault) << c.what;
    EXPECT_TRUE(resp.faultString.contains(c.faultContains)) << c.what << ": " << resp.faultString.toStdString();
  }
  EXPECT_EQ(http(QStringLiteral("POST"), url(QStringLiteral("/nada/soap/IAppServer")), getRecords("SELECT 1 FROM DUAL"))
                .status,
            404);
  // Still serving.
  EXPECT_EQ(http(QStringLiteral("POST"), url(endpointPath(Ambiente::Producao)),
                 getRecords(QStringLiteral("SELECT SYSDATE AS D FROM DUAL")))
                .status,
            200);
}

TEST_F(SoapServerTest, FilesFolderServesFilesAnd404sTheRest) {
  Reply r = http(QStringLiteral("GET"), url(filesFolderPath() + QStringLiteral("treinamento_vok.txt")));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, QByteArray("12345678901\r\n"));
  for (const QString &name : {QStringLiteral("nao_existe.txt"), QStringLiteral("..%2Fproducao.db"),
                              QStringLiteral("../producao.db"), QStringLiteral("%2E%2E/producao.db")}) {
    r = http(QStringLiteral("GET"), url(filesFolderPath() + name));
    EXPECT_EQ(r.status, 404) << name.toStdString();
    EXPECT_FALSE(r.body.contains("SQLite")) << name.toStdString();
  }
}

TEST(ConditionalGet, CurrentCopyIsNotSentAgain) {
  FileValidators v;
  v.modified = QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0), QTimeZone::utc());
  v.lastModified = httpDate(v.modified);
  v.etag = "\"1a-2b\"";
  const QDateTime now(QDate(2025, 3, 20), QTime(0, 0, 0), QTimeZone::utc());
  struct Case {
    const char *ifNoneMatch, *ifModifiedSince;
    bool notModified;
  } cases[] = {
      {"", "", false},
      {"\"1a-2b\"", "", true},
      {"W/\"1a-2b\"", "", true},
      {"\"x\", \"1a-2b\"", "", true},
      {"*", "", true},
      {"\"1a-2c\"", "", false},
      // The tag wins over the date when both are sent.
      {"\"1a-2c\"", "Fri, 14 Mar 2025 10:15:00 GMT", false},
      {"", "Fri, 14 Mar 2025 10:15:00 GMT", true},
      {"", "Fri, 14 Mar 2025 10:14:59 GMT", false},
      {"", "Friday, 14-Mar-25 10:15:00 GMT", true},
      {"", "Fri Mar 14 10:15:00 2025", true},
      {"", "Sat, 01 Jan 2028 00:00:00 GMT", false}, // in the future: not trusted
      {"", "ontem", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(notModified(c.ifNoneMatch, c.ifModifiedSince, v, now), c.notModified)
        << c.ifNoneMatch << " | " << c.ifModifiedSince;
  EXPECT_EQ(v.lastModified, QByteArray("Fri, 14 Mar 2025 10:15:00 GMT"));
}

TEST_F(SoapServerTest, FilesFolderAnswers304ToTheCurrentCopyAnd200OnceItChanges) {
  const QUrl u = url(filesFolderPath() + QStringLiteral("treinamento_vok.txt"));
  const Reply first = http(QStringLiteral("GET"), u);
  ASSERT_EQ(first.status, 200);
  ASSERT_FALSE(first.etag.isEmpty());
  ASSERT_FALSE(first.lastModified.isEmpty());
  for (const auto &h : {qMakePair(QByteArray("If-None-Match"), first.etag),
                        qMakePair(QByteArray("If-Modified-Since"), first.lastModified)}) {
    const Reply again = http(QStringLiteral("GET"), u, {}, {h});
    EXPECT_EQ(again.status, 304) << h.first.toStdString();
    EXPECT_TRUE(again.body.isEmpty());
    EXPECT_EQ(again.etag, first.etag);
  }
  // The log's lines are written a few ms after their answers when they come quickly.
  EXPECT_TRUE(QTest::qWaitFor([&] { return logLines.contains(QStringLiteral("files GET treinamento_vok.txt 304")); },
                              120000))
      << logLines.join(u'\n').toStdString();

  // The file replaced: its tag changes and the whole file comes again.
  QFile f(QDir(tmp.path()).filePath(QStringLiteral("files/treinamento_vok.txt")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("12345678901\r\n98765432100\r\n");
  f.close();
  const Reply changed = http(QStringLiteral("GET"), u, {}, {{"If-None-Match", first.etag}});
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, QByteArray("12345678901\r\n98765432100\r\n"));
  EXPECT_NE(changed.etag, first.etag);
}

TEST_F(SoapServerTest, LogNamesOperationAndErrorButNeverParameterValues) {
  SoapRequest q;
  q.operation = SoapOperation::Execute;
  q.provider = QStringLiteral("dspConsulta");
  q.commandText = QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET OBS_USUARIO=:SEGREDO");
  q.params = {{QStringLiteral("SEGREDO"), FieldType::String, QStringLiteral("senha-muito-secreta")}};
  http(QStringLiteral("POST"), url(endpointPath(Ambiente::Producao)), encodeRequest(q));
  http(QStringLiteral("POST"), url(endpointPath(Ambiente::Producao)),
       getRecords(QStringLiteral("SELECT * FROM TBNADA")));
  // The log's turn comes after the answer has gone out.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return logLines.join(u'\n').contains(QStringLiteral("error=ORA-00942")); }, 120000));
  const QString all = logLines.join(u'\n');
  EXPECT_TRUE(all.contains(QStringLiteral("AS_Execute dspConsulta"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("error=ORA-00942"))) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("senha-muito-secreta")));
}

// A read is begun in the thread that read its request; one that takes longer
// than a moment there starts again on the database pool. Its answer is the
// whole one, and the log holds one line for it.
TEST_F(SoapServerTest, ALongReadMovedOffTheConnectionsThreadIsAnsweredWholeAndLoggedOnce) {
  Engine *e = server->engine(Ambiente::Producao);
  e->execute(QStringLiteral("CREATE TABLE VAZORO.TBLONGA (ID NUMBER(10))"));
  ASSERT_EQ(sqlite3_exec(e->handle(),
                         "INSERT INTO VAZORO.TBLONGA WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                         "WHERE x < 1999) SELECT x FROM c",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  logLines.clear();
  const Reply r = http(QStringLiteral("POST"), url(endpointPath(Ambiente::Producao)),
                       getRecords(QStringLiteral("SELECT COUNT(*) AS Q FROM VAZORO.TBLONGA A, VAZORO.TBLONGA B "
                                                 "WHERE A.ID + B.ID >= 0")));
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  SoapResponse resp;
  QString err;
  ASSERT_TRUE(decodeResponse(r.body, SoapOperation::GetRecords, &resp, &err)) << err.toStdString();
  ASSERT_EQ(resp.packet.rows.size(), 1);
  EXPECT_EQ(resp.packet.rows[0][0].toLongLong(), 4000000);
  // The log's turn, and a little more for a second line if there were one.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !logLines.filter(QStringLiteral("AS_GetRecords")).isEmpty(); }, 120000));
  QTest::qWait(20);
  EXPECT_EQ(logLines.filter(QStringLiteral("AS_GetRecords")).size(), 1) << logLines.join(u'\n').toStdString();
  EXPECT_FALSE(logLines.join(u'\n').contains(QStringLiteral("ORA-01013")));
}

// The server as its own process, as it runs for users, its log in a file.
class ServerProcess {
 public:
  ServerProcess(const QString &dataDir, const QString &filesDir, const QStringList &more = {}) {
    EXPECT_TRUE(log_.open());
    p.setStandardErrorFile(log_.fileName());
    p.start(QStringLiteral(VOKE_BINARY_DIR "/voke-appserver"),
            QStringList{QStringLiteral("--data"), dataDir, QStringLiteral("--files"), filesDir,
                        QStringLiteral("--port"), QStringLiteral("0")} +
                more);
    const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
    for (int i = 0; i < 4800 && !port && p.state() != QProcess::NotRunning; ++i) { // a guard far past any stall
      QThread::msleep(25);
      const auto found = listening.match(log());
      if (found.hasMatch())
        port = quint16(found.captured(1).toUInt());
    }
  }
  QString log() const {
    QFile f(log_.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // A request on a connection of its own, not waited for.
  std::unique_ptr<QTcpSocket> send(Ambiente a, const QByteArray &body) const {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(s->waitForConnected(120000));
    s->write(head(a, body) + body);
    while (s->bytesToWrite() > 0)
      if (!s->waitForBytesWritten(120000)) {
        ADD_FAILURE() << "request not sent";
        break;
      }
    return s;
  }
  static QByteArray head(Ambiente a, const QByteArray &body) {
    return "POST " + endpointPath(a).toLatin1() + " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n";
  }
  // A line of its /proc status, in MB.
  double statusMb(const char *key) const {
    QFile f(QStringLiteral("/proc/%1/status").arg(p.processId()));
    if (!f.open(QIODevice::ReadOnly))
      return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
      if (line.startsWith(key))
        return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
  }
  // Its peak resident size starts again from its present size.
  void restartPeak() const {
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(p.processId()));
    if (clear.open(QIODevice::WriteOnly))
      clear.write("5");
  }
  QProcess p;
  quint16 port = 0;

 private:
  QTemporaryFile log_;
};

// What the server holds besides its requests (its threads, the pages the
// allocator keeps, the database's caches of the lookups): the margin past
// its memory budget its resident size may reach. The server before these
// weighings reached 137 to 153 MB past a budget of 128 MB on the first of the
// tests below; this one, 8 at most.
constexpr double kBesidesRequestsMb = 96;
// A sanitized server's resident size holds the sanitizer's own memory (its
// shadow of every byte, the blocks it keeps back after they are freed): no
// measure of what the server holds there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentSizeTells = false;
#else
constexpr bool kResidentSizeTells = true;
#endif
#else
constexpr bool kResidentSizeTells = true;
#endif

// A client of its own socket that sends one request and reads nothing of
// its answer but, once it has come, its status line (left in the socket).
struct NonReader {
  int fd = -1;
  explicit NonReader(quint16 port, const QByteArray &request) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
      ::close(fd);
      fd = -1;
    }
  }
  ~NonReader() {
    if (fd >= 0)
      ::close(fd);
  }
  // The answer's status once it has begun, 0 before.
  int status() const {
    char head[12];
    pollfd p{fd, POLLIN, 0};
    if (fd < 0 || ::poll(&p, 1, 0) <= 0 || ::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT) != sizeof head)
      return 0;
    return QByteArray(head + 9, 3).toInt();
  }
};

// The server's threads and processor time, looked at until it is at rest:
// none of its threads runnable (a thread with work to do shows so however
// loaded the machine is) and no processor time taken, over ten looks in a
// row. The guard only keeps a server that never rests from hanging the test.
void waitUntilAtRest(qint64 pid) {
  const auto busy = [pid] {
    bool running = false;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &t : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile f(tasks + u'/' + t + QStringLiteral("/stat"));
      if (!f.open(QIODevice::ReadOnly))
        continue;
      const QByteArray stat = f.readAll();
      const qsizetype at = stat.lastIndexOf(')') + 2;
      running = running || (at < stat.size() && (stat[at] == 'R' || stat[at] == 'D'));
    }
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields =
        f.open(QIODevice::ReadOnly) ? f.readAll().split(')').last().split(' ') : QList<QByteArray>();
    return std::make_pair(running, fields.value(12).toLongLong() + fields.value(13).toLongLong());
  };
  QElapsedTimer guard;
  guard.start();
  qint64 cpu = -1;
  for (int rest = 0; rest < 10 && guard.elapsed() < 120000; QThread::msleep(20)) {
    const auto [running, now] = busy();
    rest = !running && now == cpu ? rest + 1 : 0;
    cpu = now;
  }
}

// Clients that ask for `body` at once and never read: how many were
// answered 200 and 503, and the server's peak resident size above what it
// held before, in MB. Each has its status, and the server is watched until
// it is at rest, every answer waiting for its reader.
struct Unread {
  int ok = 0, busy = 0;
  double peakMb = 0;
  std::vector<std::unique_ptr<NonReader>> clients;
};
Unread unreadAtOnce(const ServerProcess &process, const QByteArray &body, int clients) {
  Unread u;
  const double idle = process.statusMb("VmRSS:");
  process.restartPeak();
  const QByteArray request = ServerProcess::head(Ambiente::Producao, body) + body;
  for (int i = 0; i < clients; ++i)
    u.clients.push_back(std::make_unique<NonReader>(process.port, request));
  QElapsedTimer t;
  t.start();
  const auto answered = [&] {
    return std::all_of(u.clients.begin(), u.clients.end(), [](const auto &c) { return c->status() != 0; });
  };
  while (!answered() && t.elapsed() < 300000) // a guard far past any stall
    QThread::msleep(20);
  waitUntilAtRest(process.p.processId());
  for (const auto &c : u.clients) {
    u.ok += c->status() == 200 ? 1 : 0;
    u.busy += c->status() == 503 ? 1 : 0;
  }
  u.peakMb = process.statusMb("VmHWM:") - idle;
  return u;
}

// One kept connection, one request after another: their lines come quicker
// than the log writes them one by one. Each is answered ORA-00942, naming
// its table TBNADA<i>.
void askForMissingTables(quint16 port, int requests) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(s.waitForConnected(120000));
  HttpAnswerReader reader([&s](char *p, qint64 n) -> qint64 {
    if (s.bytesAvailable() == 0 && !s.waitForReadyRead(120000)) // a guard far past any stall
      return s.state() == QAbstractSocket::ConnectedState ? -1 : 0;
    return s.read(p, n);
  });
  for (int i = 0; i < requests; ++i) {
    const QByteArray body = getRecords(QStringLiteral("SELECT * FROM VAZORO.TBNADA%1").arg(i));
    s.write(ServerProcess::head(Ambiente::Producao, body) + body);
    HttpAnswer answer;
    ASSERT_TRUE(reader.next(&answer) && answer.whole) << i;
    ASSERT_TRUE(answer.body.contains("ORA-00942")) << answer.body.toStdString();
  }
}

// The tables named by the log's ORA-00942 lines, in order.
QStringList missingTablesLogged(const QString &log) {
  QStringList named;
  for (const QString &line : log.split(u'\n'))
    if (line.contains(QStringLiteral("error=ORA-00942")))
      named << QRegularExpression(QStringLiteral("TBNADA\\d+")).match(line).captured(0);
  return named;
}

QStringList tablesUpTo(int requests) {
  QStringList expected;
  for (int i = 0; i < requests; ++i)
    expected << QStringLiteral("TBNADA%1").arg(i);
  return expected;
}

// A stop signal ends the process cleanly, and every request it answered has
// its log line, in order, those answered a moment before the signal too.
TEST_F(SoapServerTest, AStopSignalEndsTheProcessWithEveryAnsweredRequestLogged) {
  ServerProcess process(tmp.path(), QDir(tmp.path()).filePath(QStringLiteral("files")));
  ASSERT_NE(process.port, 0);
  const int requests = 40;
  askForMissingTables(process.port, requests);
  process.p.terminate();
  ASSERT_TRUE(process.p.waitForFinished(120000));
  EXPECT_EQ(process.p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.p.exitCode(), 0);
  const QStringList named = missingTablesLogged(process.log());
  EXPECT_EQ(named, tablesUpTo(requests)) << named.join(u' ').toStdString();
}

// A stop signal, or two, while a long read, a long statement writing and a
// large delta run: each is stopped where it stands, the writes undone whole
// (nothing of them is kept), the process ends at once, and the log has every
// line, theirs too, to the last.
TEST_F(SoapServerTest, AStopSignalStopsWhatRunsUndoesWritesWholeAndLogsToTheLastLine) {
  Engine *prod = server->engine(Ambiente::Producao), *train = server->engine(Ambiente::Treinamento);
  prod->execute(QStringLiteral("CREATE TABLE VAZORO.TBGRANDE (N NUMBER(10))"));
  train->execute(QStringLiteral("CREATE TABLE VAZORO.TBLOTE (ID NUMBER(10) NOT NULL, NM VARCHAR2(20), "
                                "CONSTRAINT PK_TBLOTE PRIMARY KEY (ID))"));
  // Minutes each, unless stopped.
  const QString endlessRead =
      QStringLiteral("SELECT COUNT(*) AS N FROM ALL_TAB_COLUMNS A, ALL_TAB_COLUMNS B, ALL_TAB_COLUMNS C");
  SoapRequest write;
  write.operation = SoapOperation::Execute;
  write.provider = QStringLiteral("dspConsulta");
  write.commandText = QStringLiteral(
      "INSERT INTO VAZORO.TBGRANDE (N) SELECT A.COLUMN_ID FROM ALL_TAB_COLUMNS A, ALL_TAB_COLUMNS B, ALL_TAB_COLUMNS C");
  SoapRequest delta;
  delta.operation = SoapOperation::ApplyUpdates;
  delta.provider = QStringLiteral("dspConsulta");
  delta.tableName = QStringLiteral("TBLOTE");
  delta.maxErrors = -1;
  delta.delta.fields = {FieldDef{QStringLiteral("ID"), FieldType::Integer, 0},
                        FieldDef{QStringLiteral("NM"), FieldType::String, 20}};
  const int deltaRows = 200000;
  delta.delta.rows.reserve(deltaRows);
  for (int i = 0; i < deltaRows; ++i)
    delta.delta.rows.append(DeltaRow{DeltaRow::Insert, {}, {i, QStringLiteral("lote")}});
  const QByteArray deltaBody = encodeRequest(delta);

  const struct {
    const char *what;
    std::vector<int> sent; // one after another
  } cases[] = {
      {"SIGTERM", {SIGTERM}},
      {"SIGTERM twice", {SIGTERM, SIGTERM}},
      {"SIGINT, then SIGTERM", {SIGINT, SIGTERM}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ServerProcess process(tmp.path(), QDir(tmp.path()).filePath(QStringLiteral("files")));
    ASSERT_NE(process.port, 0);
    const int requests = 40;
    askForMissingTables(process.port, requests);
    const auto reading = process.send(Ambiente::Producao, getRecords(endlessRead));
    const auto writing = process.send(Ambiente::Producao, encodeRequest(write));
    const auto delivering = process.send(Ambiente::Treinamento, deltaBody);
    // Under way: the delta's rows going in hold the database's write lock.
    sqlite3 *probe = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(tmp.path())
                               .filePath(SoapServer::databaseFileName(Ambiente::Treinamento))
                               .toUtf8()
                               .constData(),
                           &probe),
              SQLITE_OK);
    bool applying = false;
    for (int i = 0; i < 12000 && !applying; ++i) { // a minute at most: slow under the sanitizers
      applying = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
      if (!applying) {
        sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
        QThread::msleep(5);
      }
    }
    sqlite3_close(probe);
    ASSERT_TRUE(applying);
    for (const int sig : c.sent) {
      ::kill(pid_t(process.p.processId()), sig);
      QThread::msleep(30);
    }
    // Not when the endless read ends (the guard far past any stall): its
    // lines below tell it was stopped, not waited for.
    ASSERT_TRUE(process.p.waitForFinished(120000));
    EXPECT_EQ(process.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.p.exitCode(), 0);
    const QString log = process.log();
    EXPECT_TRUE(log.endsWith(u'\n'));
    EXPECT_EQ(missingTablesLogged(log), tablesUpTo(requests));
    // One line each for the read, the statement and the delta, all stopped.
    EXPECT_EQ(log.count(QStringLiteral("producao AS_GetRecords dspConsulta")) - requests, 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("producao AS_Execute dspConsulta")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("treinamento AS_ApplyUpdates dspConsulta")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("error=ORA-01013")), 3) << log.toStdString();
    // Nothing of either write was kept.
    EXPECT_EQ(prod->query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBGRANDE")).rows[0][0].toInt(), 0);
    EXPECT_EQ(train->query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBLOTE")).rows[0][0].toInt(), 0);
  }
}

// The log's reader stops reading (a full pipe): serving goes on as with a log
// file (lookups on new connections answered at once), the lines it cannot
// take are dropped and counted, the count logged where they were once it
// reads again, and a stop signal ends the process in time.
TEST_F(SoapServerTest, AStopSignalEndsTheProcessWhenItsLogIsNoLongerRead) {
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  ::fcntl(err[1], F_SETPIPE_SZ, 4096); // a few lines fill it
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, err[1], STDERR_FILENO);
  const QByteArray exe = VOKE_BINARY_DIR "/voke-appserver", data = tmp.path().toLocal8Bit(),
                   files = QDir(tmp.path()).filePath(QStringLiteral("files")).toLocal8Bit();
  const char *argv[] = {exe.constData(), "--data", data.constData(), "--files", files.constData(), "--port", "0",
                        nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.constData(), &fa, nullptr, const_cast<char **>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(err[1]);
  // Its first line, read: the port; then nothing more is read.
  QByteArray first;
  char c = 0;
  while (!first.endsWith('\n') && ::read(err[0], &c, 1) == 1)
    first += c;
  const auto found = QRegularExpression(QStringLiteral("listening on [^:]+:(\\d+)")).match(QString::fromUtf8(first));
  ASSERT_TRUE(found.hasMatch()) << first.toStdString();
  const quint16 serverPort = quint16(found.captured(1).toUInt());
  // More lines than the pipe and the writer's queue hold.
  const int requests = 3000;
  askForMissingTables(serverPort, requests);
  // Lookups, each on a connection of its own (accepted by the thread that
  // hands the log over), answered: not behind the log's pipe, which nobody
  // reads (each would wait forever).
  for (int i = 0; i < 10; ++i) {
    askForMissingTables(serverPort, 1);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << i;
  }
  // Read again: the lines waiting come, then the count of those dropped,
  // then the lines after it.
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  QByteArray later;
  const QRegularExpression dropped(QStringLiteral("log: (\\d+) lines dropped, its reader was not reading\n"));
  QElapsedTimer reading;
  reading.start();
  while (!dropped.match(QString::fromUtf8(later)).hasMatch() && reading.elapsed() < 120000) {
    char buf[65536];
    ssize_t n;
    while ((n = ::read(err[0], buf, sizeof buf)) > 0)
      later.append(buf, n);
    askForMissingTables(serverPort, 1);
    QThread::msleep(20);
  }
  // The lines after it, to one asked for last: every line before it is
  // there or counted.
  {
    QTcpSocket last;
    last.connectToHost(QHostAddress::LocalHost, serverPort);
    ASSERT_TRUE(last.waitForConnected(120000));
    const QByteArray body = getRecords(QStringLiteral("SELECT * FROM VAZORO.TBULTIMA"));
    last.write(ServerProcess::head(Ambiente::Producao, body) + body);
    ASSERT_TRUE(last.waitForReadyRead(120000));
  }
  reading.restart();
  while (!later.contains("TBULTIMA") && reading.elapsed() < 120000) {
    char buf[65536];
    ssize_t n;
    while ((n = ::read(err[0], buf, sizeof buf)) > 0)
      later.append(buf, n);
    QThread::msleep(10);
  }
  ASSERT_TRUE(later.contains("TBULTIMA"));
  int lost = 0;
  for (auto m = dropped.globalMatch(QString::fromUtf8(later)); m.hasNext();)
    lost += m.next().captured(1).toInt();
  EXPECT_GT(lost, 0);
  // Every request has its line but those counted.
  EXPECT_GE(missingTablesLogged(QString::fromUtf8(later)).size() + lost, requests + 10);

  // Unread again, full, and the stop.
  askForMissingTables(serverPort, requests);
  QElapsedTimer ending;
  ending.start();
  ::kill(pid, SIGTERM);
  int status = 0;
  bool ended = false;
  while (!ended && ending.elapsed() < 120000) { // a guard far past any stall
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended)
      QThread::msleep(10);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(err[0]);
  ASSERT_TRUE(ended); // not blocked on the full pipe
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Streams whose readers never read hold what the memory budget counts for
// them: their output (every byte reserved for it, no page of room left
// unwritten), the batches being written and their reading connections'
// cache. Many at once leave the server's peak resident size within its
// budget and a margin for what it holds besides requests, and none runs
// out of memory: those the budget has no room for are refused busy.
TEST_F(SoapServerTest, StreamsNeverReadHoldWhatTheBudgetCounts) {
  Engine *e = server->engine(Ambiente::Producao);
  e->execute(QStringLiteral("CREATE TABLE VAZORO.TBLONGA (ID NUMBER(10), C1 VARCHAR2(20), C2 NUMBER(15,2), "
                            "C3 NUMBER(10), C4 VARCHAR2(20), C5 NUMBER(15,2), C6 NUMBER(10), C7 VARCHAR2(20))"));
  ASSERT_EQ(sqlite3_exec(e->handle(),
                         "INSERT INTO VAZORO.TBLONGA WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                         "WHERE x < 299999) SELECT x, 'nome ' || x, x / 7.0, x * 3, 'outro ' || x, x / 3.0, x, "
                         "'mais um ' || x FROM c",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const int budgetMb = 128;
  ServerProcess process(tmp.path(), QDir(tmp.path()).filePath(QStringLiteral("files")),
                        {QStringLiteral("--memory-budget"), QString::number(budgetMb),
                         QStringLiteral("--max-connections-per-peer"), QStringLiteral("256")});
  ASSERT_NE(process.port, 0);
  askForMissingTables(process.port, 4);
  const Unread u = unreadAtOnce(process, getRecords(QStringLiteral("SELECT * FROM VAZORO.TBLONGA")), 64);
  EXPECT_GT(u.ok, 0);
  EXPECT_EQ(u.ok + u.busy, 64);
  if (kResidentSizeTells) {
    EXPECT_LE(u.peakMb, budgetMb + kBesidesRequestsMb) << u.ok << " streams";
  }
  const QString log = process.log();
  EXPECT_FALSE(log.contains(QStringLiteral("out of memory")) || log.contains(QStringLiteral("memória")))
      << log.toStdString();
}

// A row heavier than a batch (blobs of 16 MB, each about 21 MB written as
// base64) takes its weight from the budget before it is held: its copies on
// the way (the database's, the answer's rows') and what it takes written.
// Streams of such rows that never read keep the server within its budget
// and the margin; those without room are refused busy in words, none runs
// out of memory, and a reader alone gets every row, byte for byte.
TEST_F(SoapServerTest, ARowHeavierThanABatchIsWeighedBeforeItIsHeld) {
  Engine *e = server->engine(Ambiente::Producao);
  e->execute(QStringLiteral("CREATE TABLE VAZORO.TBBLOB (ID NUMBER(10), B BLOB)"));
  // 16 MB and one or two bytes more: every end a base64 text may have.
  ASSERT_EQ(sqlite3_exec(e->handle(),
                         "INSERT INTO VAZORO.TBBLOB WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                         "WHERE x < 3) SELECT x, randomblob(16777216 + x % 3) FROM c",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const int budgetMb = 128;
  ServerProcess process(tmp.path(), QDir(tmp.path()).filePath(QStringLiteral("files")),
                        {QStringLiteral("--memory-budget"), QString::number(budgetMb),
                         QStringLiteral("--max-connections-per-peer"), QStringLiteral("256")});
  ASSERT_NE(process.port, 0);
  askForMissingTables(process.port, 4);
  const QByteArray ask = getRecords(QStringLiteral("SELECT ID, B FROM VAZORO.TBBLOB"));
  {
    Unread u = unreadAtOnce(process, ask, 12);
    EXPECT_GT(u.ok, 0);
    EXPECT_EQ(u.ok + u.busy, 12);
    if (kResidentSizeTells) {
      // Besides, each reading thread may hold the one row its database copied
      // before it could be weighed. The server before held 450 to 530 MB past
      // the budget here; this one, 50 to 65.
      const double copiasMb = 16.0 * QThread::idealThreadCount();
      EXPECT_LE(u.peakMb, budgetMb + kBesidesRequestsMb + copiasMb) << u.ok << " streams";
    }
    for (const auto &c : u.clients)
      if (c->status() == 503) { // in words
        HttpAnswerReader reader(HttpAnswerReader::fromSocket(c->fd));
        HttpAnswer refusal;
        ASSERT_TRUE(reader.next(&refusal) && refusal.whole);
        EXPECT_TRUE(refusal.body.contains("servidor ocupado, tente novamente")) << refusal.body.toStdString();
      }
  }
  const QString log = process.log();
  EXPECT_FALSE(log.contains(QStringLiteral("out of memory")) || log.contains(QStringLiteral("memória")))
      << log.toStdString();
  // Alone, a reader gets them all: the same bytes.
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, process.port);
  ASSERT_TRUE(s.waitForConnected(120000));
  s.write(ServerProcess::head(Ambiente::Producao, ask) + ask);
  HttpAnswerReader reader([&s](char *p, qint64 n) -> qint64 {
    if (s.bytesAvailable() == 0 && !s.waitForReadyRead(120000))
      return s.state() == QAbstractSocket::ConnectedState ? -1 : 0;
    return s.read(p, n);
  });
  HttpAnswer answer;
  ASSERT_TRUE(reader.next(&answer) && answer.whole);
  ASSERT_EQ(answer.status, 200) << answer.body.left(300).toStdString();
  SoapResponse resp;
  QString err;
  ASSERT_TRUE(decodeResponse(answer.body, SoapOperation::GetRecords, &resp, &err)) << err.toStdString();
  ASSERT_EQ(resp.packet.rows.size(), 4);
  for (int i = 0; i < 4; ++i) {
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(e->handle(), "SELECT B FROM VAZORO.TBBLOB WHERE ID = ?", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int(st, 1, i);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const QByteArray stored(static_cast<const char *>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    EXPECT_EQ(stored.size(), (16 << 20) + i % 3);
    EXPECT_TRUE(resp.packet.rows[i][1].toByteArray() == stored) << i;
  }
}

// A lone reader of rows each heavier than a batch (blobs of 16 MB, 37 MB
// once held and written) whose whole answer fits the budget gets all of it,
// made whole or streamed: each row is weighed once, as it is held (its copy
// in the rows and its written form, beside the database's copy of the row
// being read, which the next row's replaces), never as what the answer holds
// already plus copies of every row read before. The server before asked 163
// MB for the third row here, past the 140 MB a 160 MB budget lets one answer
// take, where the answer holds 112 MB and the database a row's 16 MB.
TEST_F(SoapServerTest, ALoneReaderOfHeavyRowsWhoseAnswerFitsTheBudgetGetsItWhole) {
  Engine *e = server->engine(Ambiente::Producao);
  e->execute(QStringLiteral("CREATE TABLE VAZORO.TBPESADA (ID NUMBER(10), B BLOB)"));
  ASSERT_EQ(sqlite3_exec(e->handle(),
                         "INSERT INTO VAZORO.TBPESADA WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                         "WHERE x < 2) SELECT x, randomblob(16777216) FROM c",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ServerProcess process(tmp.path(), QDir(tmp.path()).filePath(QStringLiteral("files")),
                        {QStringLiteral("--memory-budget"), QStringLiteral("160")});
  ASSERT_NE(process.port, 0);
  struct Shape {
    const char *what, *sql;
  };
  // A column typed by its values keeps an answer whole.
  for (const Shape &shape : {Shape{"made whole", "SELECT ID, B, NULL AS N FROM VAZORO.TBPESADA ORDER BY ID"},
                             Shape{"streamed", "SELECT ID, B FROM VAZORO.TBPESADA ORDER BY ID"}}) {
    const QByteArray ask = getRecords(QString::fromLatin1(shape.sql));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, process.port);
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write(ServerProcess::head(Ambiente::Producao, ask) + ask);
    HttpAnswerReader reader([&s](char *p, qint64 n) -> qint64 {
      if (s.bytesAvailable() == 0 && !s.waitForReadyRead(60000))
        return s.state() == QAbstractSocket::ConnectedState ? -1 : 0;
      return s.read(p, n);
    });
    HttpAnswer answer;
    ASSERT_TRUE(reader.next(&answer) && answer.whole) << shape.what;
    ASSERT_EQ(answer.status, 200) << shape.what << ": " << answer.body.left(300).toStdString();
    EXPECT_TRUE(answer.trailer.isEmpty()) << shape.what << ": " << answer.trailer.toStdString();
    SoapResponse resp;
    QString err;
    ASSERT_TRUE(decodeResponse(answer.body, SoapOperation::GetRecords, &resp, &err)) << err.toStdString();
    ASSERT_EQ(resp.packet.rows.size(), 3) << shape.what;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(resp.packet.rows[i][1].toByteArray().size(), 16777216) << shape.what << ", row " << i;
  }
  EXPECT_FALSE(process.log().contains(QStringLiteral("busy"))) << process.log().toStdString();
}
