#include "common/PacketCodec.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "soap/SoapServer.h"
#include "support/RelayLento.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>
#include <functional>
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// The same body runs on every road: in-process, in-process with the wire
// encoding, and real HTTP on 127.0.0.1.
enum class Road { InProcess, InProcessWire, Http };

class ConnectionTest : public ::testing::TestWithParam<Road> {
 protected:
  void SetUp() override {
    if (GetParam() == Road::Http) {
      QDir(db.dir()).mkpath(QStringLiteral("files"));
      for (int i = 0; i < 3; ++i)
        Engine::createDatabase(QDir(db.dir()).filePath(SoapServer::databaseFileName(Ambiente(i))),
                               sourcePath(QStringLiteral("appserver/schema")));
      SoapServerConfig cfg;
      cfg.dataDir = db.dir();
      cfg.filesDir = QDir(db.dir()).filePath(QStringLiteral("files"));
      cfg.clock[0] = QStringLiteral("2025-03-14 10:15:00");
      server = std::make_unique<SoapServer>(cfg);
      const quint16 port = server->listen(QHostAddress::LocalHost, 0);
      ASSERT_NE(port, 0);
      conn = std::make_unique<ServerConnection>();
      conn->setURL(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(endpointPath(Ambiente::Producao)));
    } else {
      conn = db.connection(GetParam() == Road::InProcessWire);
    }
  }
  TestDb db;
  std::unique_ptr<SoapServer> server;
  std::unique_ptr<ServerConnection> conn;
};
} // namespace

TEST_P(ConnectionTest, OpenQueryExecuteClose) {
  EXPECT_FALSE(conn->Connected());
  EXPECT_THROW(conn->GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT SYSDATE AS D FROM DUAL")),
               ServerError);
  conn->Open();
  ASSERT_TRUE(conn->Connected());
  const DataPacket p =
      conn->GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT SYSDATE AS DATASERVIDOR FROM DUAL"));
  ASSERT_EQ(p.rows.size(), 1);
  EXPECT_EQ(p.fields[0].type, FieldType::DateTime);
  EXPECT_EQ(p.rows[0][0].toDateTime(), makeDateTime(QDate(2025, 3, 14), QTime(10, 15)));

  EXPECT_EQ(conn->Execute(QStringLiteral("dspConsulta2"),
                          QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET OBS_USUARIO=:OBS"),
                          {{QStringLiteral("OBS"), FieldType::String, QStringLiteral("Observação")}}),
            1);
  const DataPacket m =
      conn->GetRecords(QStringLiteral("dspConsulta3"), QStringLiteral("SELECT OBS_USUARIO FROM VAZORO.TBVOK_MONITOR"));
  EXPECT_EQ(m.rows[0][0].toString(), QStringLiteral("Observação"));

  try {
    conn->GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT * FROM VAZORO.TBNADA"));
    ADD_FAILURE() << "no error";
  } catch (const ServerError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-00942"))) << e.message().toStdString();
  }
  EXPECT_TRUE(conn->Connected()); // a database error leaves the bracket to its caller
  conn->Close();
  EXPECT_FALSE(conn->Connected());
  EXPECT_THROW(conn->Execute(QStringLiteral("dspConsulta"), QStringLiteral("DELETE FROM VAZORO.TBVOK_MONITOR")),
               ServerError);
}

INSTANTIATE_TEST_SUITE_P(Roads, ConnectionTest, ::testing::Values(Road::InProcess, Road::InProcessWire, Road::Http));

// Over real HTTP, an answer of many batches goes out while the engine still
// reads it, and the client reads its rows as they arrive; the client gets the
// same rows as from a whole answer, and a query that fails after the first
// batch is its database error, never the rows sent so far.
TEST(StreamedAnswer, ArrivesWholeOrNotAtAll) {
  TestDb db;
  QDir(db.dir()).mkpath(QStringLiteral("files"));
  for (int i = 0; i < 3; ++i)
    Engine::createDatabase(QDir(db.dir()).filePath(SoapServer::databaseFileName(Ambiente(i))),
                           sourcePath(QStringLiteral("appserver/schema")));
  {
    Engine e;
    e.open(QDir(db.dir()).filePath(SoapServer::databaseFileName(Ambiente::Producao)));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBLOTE (ID NUMBER(10), NOME VARCHAR2(40), VALOR NUMBER(15,2), "
                             "CODIGO VARCHAR2(10))"));
    for (int i = 0; i < 200; ++i)
      e.execute(QStringLiteral("INSERT INTO VAZORO.TBLOTE VALUES (:ID, :NOME, :VALOR, :CODIGO)"),
                {{QStringLiteral("ID"), FieldType::LargeInt, i},
                 {QStringLiteral("NOME"), FieldType::String,
                  i % 7 ? QVariant(QStringLiteral("Ação <%1> & \"ç\"\t😀").arg(i)) : QVariant()},
                 {QStringLiteral("VALOR"), FieldType::Float, i * 0.1},
                 // The last rows' code is no number.
                 {QStringLiteral("CODIGO"), FieldType::String, i < 190 ? QString::number(i) : QStringLiteral("x")}});
  }
  const QString all = QStringLiteral("SELECT ID, NOME, VALOR FROM VAZORO.TBLOTE ORDER BY ID");
  // Read in the table's order, so the error comes at row 190, batches after the first.
  const QString failsLate = QStringLiteral("SELECT ID, TO_NUMBER(CODIGO) AS N FROM VAZORO.TBLOTE");
  auto serve = [&](qsizetype streamCells) {
    SoapServerConfig cfg;
    cfg.dataDir = db.dir();
    cfg.filesDir = QDir(db.dir()).filePath(QStringLiteral("files"));
    cfg.streamCells = streamCells;
    return std::make_unique<SoapServer>(cfg);
  };
  QStringList log; // the server writes its last lines as it goes
  auto whole = serve(0), streamed = serve(30); // batches of 30 cells
  streamed->log = [&](const QString &l) { log << l; };
  auto urlOf = [](SoapServer &s) {
    return QStringLiteral("http://127.0.0.1:%1%2")
        .arg(s.listen(QHostAddress::LocalHost, 0))
        .arg(endpointPath(Ambiente::Producao));
  };
  const QString wholeUrl = urlOf(*whole), streamedUrl = urlOf(*streamed);
  auto connect = [](const QString &url, qint64 maxAnswerBytes = HttpTransport::kDefaultMaxAnswerBytes) {
    auto transport = std::make_unique<HttpTransport>(15000);
    transport->setMaxAnswerBytes(maxAnswerBytes);
    auto c = std::make_unique<ServerConnection>(std::move(transport));
    c->setURL(url);
    c->Open();
    return c;
  };
  auto fromWhole = connect(wholeUrl), fromStream = connect(streamedUrl);
  // The client reads runs of rows while the rest arrives: small runs here.
  setPrereadRunBytes(300);
  struct Restore {
    ~Restore() { setPrereadRunBytes(0); }
  } restore;

  const DataPacket expected = fromWhole->GetRecords(QStringLiteral("dspConsulta"), all);
  ASSERT_EQ(expected.rows.size(), 200);
  for (int round = 0; round < 2; ++round) { // the kept connection serves a streamed answer again
    const DataPacket got = fromStream->GetRecords(QStringLiteral("dspConsulta"), all);
    EXPECT_EQ(got.fields, expected.fields);
    ASSERT_EQ(got.rows.size(), expected.rows.size());
    EXPECT_EQ(got.rows.cells(), expected.rows.cells());
  }
  {
    // A limit no address space can set aside: the body grows as it arrives
    // and its rows are read after its last byte.
    auto unreserved = connect(streamedUrl, qint64(1) << 62);
    const DataPacket got = unreserved->GetRecords(QStringLiteral("dspConsulta"), all);
    ASSERT_EQ(got.rows.size(), expected.rows.size());
    EXPECT_EQ(got.rows.cells(), expected.rows.cells());
  }
  EXPECT_EQ(fromStream
                ->GetRecords(QStringLiteral("dspConsulta"),
                             QStringLiteral("SELECT ID, NOME, VALOR FROM VAZORO.TBLOTE WHERE ID < 5"))
                .rows.size(),
            5); // under one batch: a whole answer

  // Failing in the first batch: the database's own error.
  try {
    fromStream->GetRecords(QStringLiteral("dspConsulta"),
                           QStringLiteral("SELECT ID, TO_NUMBER(CODIGO) AS N FROM VAZORO.TBLOTE WHERE ID >= 185"));
    ADD_FAILURE() << "no error";
  } catch (const ServerError &e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01722"))) << e.message().toStdString();
  }
  // Failing after batches went out: no rows are taken, and the database's
  // error comes after them.
  EXPECT_THROW(fromWhole->GetRecords(QStringLiteral("dspConsulta"), failsLate), ServerError);
  try {
    fromStream->GetRecords(QStringLiteral("dspConsulta"), failsLate);
    ADD_FAILURE() << "no error";
  } catch (const ServerError &e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01722: invalid number"))) << e.message().toStdString();
  }
  EXPECT_EQ(fromStream->GetRecords(QStringLiteral("dspConsulta"), all).rows.size(), 200); // and goes on
  // The log's turn (its lines may trail their answers by a few ms).
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.join(u'\n').contains(QStringLiteral("error=ORA-01722")); }, 120000))
      << log.join(u'\n').toStdString();
}

TEST(HttpTransportErrors, RefusedAndSilentServersGiveClearErrors) {
  // A port nobody listens on.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 deadPort = probe.serverPort();
  probe.close();
  ServerConnection refused;
  refused.setURL(QStringLiteral("http://127.0.0.1:%1/x").arg(deadPort));
  refused.Open();
  try {
    refused.GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT 1 FROM DUAL"));
    ADD_FAILURE() << "no error";
  } catch (const ServerError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << e.message().toStdString();
  }
  // A server that accepts and never answers.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  auto transport = std::make_unique<HttpTransport>(300);
  ServerConnection slow(std::move(transport));
  slow.setURL(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()));
  slow.Open();
  try {
    slow.GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT 1 FROM DUAL"));
    ADD_FAILURE() << "no error";
  } catch (const ServerError &e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tempo esgotado"))) << e.message().toStdString();
  }
}

namespace {
// Takes one request off the bytes a test server has read, once it is whole
// (its body of Content-Length bytes in); *text is the request.
bool takeRequest(QByteArray *buf, QByteArray *text = nullptr) {
  const qsizetype end = buf->indexOf("\r\n\r\n");
  if (end < 0)
    return false;
  const qsizetype at = buf->indexOf("Content-Length: ");
  const qsizetype length = buf->mid(at + 16, buf->indexOf('\r', at) - at - 16).toLongLong();
  if (buf->size() < end + 4 + length)
    return false;
  if (text)
    *text = *buf;
  buf->clear();
  return true;
}

// A server that answers every request with the same body in a framing of the
// test's choosing, and may close the connection after each answer.
struct ScriptedHttp {
  QTcpServer server;
  int connections = 0, requests = 0;
  std::function<QByteArray(const QByteArray &body)> frame;
  bool closeAfter = false;
  ScriptedHttp() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *s = server.nextPendingConnection()) {
        ++connections;
        auto *buf = new QByteArray;
        QObject::connect(s, &QObject::destroyed, [buf] { delete buf; });
        QObject::connect(s, &QTcpSocket::readyRead, [this, s, buf] {
          *buf += s->readAll();
          if (!takeRequest(buf))
            return;
          ++requests;
          SoapResponse r;
          r.rowsAffected = 7;
          s->write(frame(encodeResponse(SoapOperation::Execute, r)));
          if (closeAfter) {
            s->flush();
            s->disconnectFromHost();
          }
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/x").arg(server.serverPort()); }
};

QByteArray withLength(const QByteArray &body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\n\r\n" + body;
}
} // namespace

TEST(HttpTransportFraming, AnswersInEveryFramingAndKeptConnectionsThatCloseAreRedone) {
  struct Case {
    const char *name;
    std::function<QByteArray(const QByteArray &)> frame;
    bool closeAfter;
    int connections; // for three requests
  };
  const Case cases[] = {
      {"length, kept alive", withLength, false, 1},
      {"length, closed silently after each answer", withLength, true, 3},
      {"chunked",
       [](const QByteArray &b) {
         const qsizetype half = b.size() / 2;
         return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(half, 16) + "\r\n" +
                b.left(half) + "\r\n" + QByteArray::number(b.size() - half, 16) + "\r\n" + b.mid(half) +
                "\r\n0\r\n\r\n";
       },
       false, 1},
      {"no length, ended by closing",
       [](const QByteArray &b) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + b; }, true, 3},
      {"Connection: close with a length",
       [](const QByteArray &b) {
         return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(b.size()) + "\r\n\r\n" +
                b;
       },
       true, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttp http;
    http.frame = c.frame;
    http.closeAfter = c.closeAfter;
    ServerConnection conn(std::make_unique<HttpTransport>(5000));
    conn.setURL(http.url());
    conn.Open();
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && c.closeAfter) { // the close reaches the client before its next request; on the third, maybe not
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
      }
      EXPECT_EQ(conn.Execute(QStringLiteral("dspConsulta"), QStringLiteral("DELETE FROM X")), 7);
    }
    EXPECT_EQ(http.requests, 3);
    EXPECT_EQ(http.connections, c.connections);
  }
}

TEST(HttpTransportFraming, AnAnswerCutShortIsAnErrorNeverAShorterAnswer) {
  ScriptedHttp http;
  http.closeAfter = true;
  http.frame = [](const QByteArray &b) { return withLength(b).chopped(10); };
  ServerConnection conn(std::make_unique<HttpTransport>(5000));
  conn.setURL(http.url());
  conn.Open();
  EXPECT_THROW(conn.Execute(QStringLiteral("dspConsulta"), QStringLiteral("DELETE FROM X")), ServerError);
  http.frame = [](const QByteArray &) { return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: zz\r\n\r\n"); };
  try {
    conn.Execute(QStringLiteral("dspConsulta"), QStringLiteral("DELETE FROM X"));
    ADD_FAILURE() << "no error";
  } catch (const ServerError &e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Resposta HTTP inválida"))) << e.message().toStdString();
  }
}

namespace {
// A server that misbehaves as the case says, request by request: its answer
// to request n (from 1) carries n, so an answer given to the wrong call shows.
struct MisbehavingHttp {
  enum Mode { Continue100, DropSecond, HugeLength, EndlessChunks, Trickle, TrickleRows, FaultTrailer };
  QTcpServer server;
  Mode mode;
  int requests = 0;
  std::vector<QTcpSocket *> feeding; // sockets fed on a timer
  explicit MisbehavingHttp(Mode m) : mode(m) {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *s = server.nextPendingConnection()) {
        auto *buf = new QByteArray;
        QObject::connect(s, &QObject::destroyed, [buf] { delete buf; });
        QObject::connect(s, &QTcpSocket::readyRead, [this, s, buf] { read(s, buf); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  void read(QTcpSocket *s, QByteArray *buf) {
    *buf += s->readAll();
    QByteArray request;
    if (!takeRequest(buf, &request))
      return;
    const bool query = request.contains("AS_GetRecords");
    const int n = ++requests;
    SoapResponse r;
    r.rowsAffected = n;
    QByteArray body = encodeResponse(SoapOperation::Execute, r);
    if (query) {
      SoapResponse q;
      q.answer.fields = {{QStringLiteral("N"), FieldType::Integer}, {QStringLiteral("T"), FieldType::String}};
      q.answer.cells.append(1, RowSet::integer(n));
      q.answer.cells.append(1, RowSet::null());
      body = encodeResponse(SoapOperation::GetRecords, q);
    }
    const QByteArray whole =
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
        body;
    switch (mode) {
    case Continue100:
      s->write("HTTP/1.1 100 Continue\r\n\r\n" + whole);
      break;
    case DropSecond:
      if (n == 2) // read whole, then the kept connection goes
        s->abort();
      else
        s->write(whole);
      break;
    case HugeLength:
      s->write("HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n" + QByteArray(65536, ' '));
      break;
    case TrickleRows:
      if (n > 1) { // only the first query's rows trickle
        s->write(whole);
        break;
      }
      [[fallthrough]];
    case EndlessChunks:
    case Trickle:
      s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      if (mode == TrickleRows) { // a large answer's head, then rows without end
        const QByteArray head = body.left(body.indexOf("</ROWDATA>"));
        s->write(QByteArray::number(head.size(), 16) + "\r\n" + head + "\r\n");
      }
      feed(s);
      break;
    case FaultTrailer: {
      const QByteArray rows = body.left(body.indexOf("</ROWDATA>"));
      s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(rows.size(), 16) + "\r\n" +
               rows + "\r\n0\r\nX-Soap-Fault: ORA-01722%3A invalid number\r\n\r\n");
      break;
    }
    }
  }
  // Chunk after chunk until the client goes (at most a few thousand).
  void feed(QTcpSocket *s) {
    auto *timer = new QTimer(s);
    auto *sent = new int(0);
    QObject::connect(timer, &QObject::destroyed, [sent] { delete sent; });
    QObject::connect(timer, &QTimer::timeout, s, [this, s, timer, sent] {
      if (++*sent > 4000 || s->state() != QAbstractSocket::ConnectedState)
        return timer->stop();
      // Megabyte chunks pass the 4 MB limit within a few timer ticks, well
      // inside the timeout even on a slow (sanitized, loaded) build. Rows
      // come 24 KB at a time: under the limit within the timeout, each tick a
      // run for the client's pre-reader.
      QByteArray piece(1024 * 1024, ' ');
      if (mode == Trickle) {
        piece = " ";
      } else if (mode == TrickleRows) {
        piece.clear();
        for (int r = 0; r < 400; ++r)
          piece += "<ROW c0=\"" + QByteArray::number(*sent * 400 + r) + "\" c1=\"linha &amp; mais\"/>";
        piece.resize(24 * 1024, ' ');
      }
      s->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    });
    timer->start(mode == Trickle || mode == TrickleRows ? 20 : 1);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/x").arg(server.serverPort()); }
};
} // namespace

TEST(HttpTransportMisbehavingServers, ClearErrorsNoWriteTwiceNoAnswerToTheWrongCall) {
  using M = MisbehavingHttp;
  const QString write = QStringLiteral("DELETE FROM X"), read = QStringLiteral("SELECT N FROM X");
  struct Case {
    const char *name;
    M::Mode mode;
    bool query;        // GetRecords of a SELECT, else Execute
    int calls;         // made in a row on one connection
    int failsAt;       // the call (from 1) that fails, 0: none
    const char *error; // what its message holds
    int requests;      // the server saw
  };
  const Case cases[] = {
      {"100 Continue before each answer", M::Continue100, false, 3, 0, "", 3},
      {"100 Continue before each query's answer", M::Continue100, true, 3, 0, "", 3},
      {"a write on a kept connection that drops after reading it", M::DropSecond, false, 3, 2,
       "pode ter sido gravada ou não", 3},
      {"a query on a kept connection that drops is sent again", M::DropSecond, true, 3, 0, "", 4},
      {"an announced 10 GB", M::HugeLength, true, 1, 1, "excede o limite de 4 MB", 1},
      {"chunks without end", M::EndlessChunks, true, 1, 1, "excede o limite de 4 MB", 1},
      {"a byte every 20 ms", M::Trickle, true, 1, 1, "Tempo esgotado", 1},
      {"a large answer's rows trickling, then a sound answer", M::TrickleRows, true, 2, 1, "Tempo esgotado", 2},
      {"an error after the rows began", M::FaultTrailer, true, 1, 1, "ORA-01722: invalid number", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MisbehavingHttp http(c.mode);
    // Only the trickle waits for the timeout; the others fail on what arrives,
    // so their timeout is far off and a slow (sanitized, loaded) run cannot
    // turn their error into a timeout.
    const bool trickles = c.mode == M::Trickle || c.mode == M::TrickleRows;
    const int timeout = trickles ? 1500 : 15000;
    auto transport = std::make_unique<HttpTransport>(timeout);
    transport->setMaxAnswerBytes(4LL * 1024 * 1024);
    ServerConnection conn(std::move(transport));
    conn.setURL(http.url());
    conn.Open();
    // The trickled rows are read ahead in small runs as they arrive.
    setPrereadRunBytes(c.mode == M::TrickleRows ? 16 * 1024 : 0);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= c.calls; ++i) {
      try {
        const qint64 got = c.query ? conn.GetRecords(QStringLiteral("dspConsulta"), read).rows[0][0].toLongLong()
                                   : conn.Execute(QStringLiteral("dspConsulta"), write);
        EXPECT_NE(c.failsAt, i) << "call " << i << " answered " << got;
        // The answer to this call: the server's count of requests so far.
        EXPECT_EQ(got, http.requests) << "call " << i;
      } catch (const ServerError &e) {
        EXPECT_EQ(c.failsAt, i) << "call " << i << ": " << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << e.message().toStdString();
      }
    }
    setPrereadRunBytes(0);
    EXPECT_EQ(http.requests, c.requests);
    // Every failure comes in its time: the trickle's timeout (1.5 s) holds
    // while bytes arrive, and while rows are read from them.
    EXPECT_LT(clock.elapsed(), 4 * timeout);
  }
}

TEST(ScopedConnection, ClosesOnEveryWayOut) {
  TestDb db;
  std::unique_ptr<ServerConnection> conn = db.connection(false);
  const QString sql = QStringLiteral("SELECT SYSDATE AS D FROM DUAL");

  // A result comes back through the bracket, and the connection is closed after it.
  const DataPacket p = withConnection(*conn, [&] { return conn->GetRecords(QStringLiteral("dspConsulta"), sql); });
  EXPECT_EQ(p.rows.size(), 1);
  EXPECT_FALSE(conn->Connected());
  EXPECT_EQ(conn->openCount(), 1);

  // A failing request leaves the connection closed, the error to the caller.
  EXPECT_THROW(withConnection(*conn,
                              [&] {
                                conn->GetRecords(QStringLiteral("dspConsulta"),
                                                 QStringLiteral("SELECT * FROM VAZORO.TBNADA"));
                              }),
               ServerError);
  EXPECT_FALSE(conn->Connected());

  // The closing half alone opens nothing, and closes what a step opened.
  {
    const ScopedConnection fecha = ScopedConnection::closingOnly(*conn);
    EXPECT_FALSE(conn->Connected());
    conn->Open();
  }
  EXPECT_FALSE(conn->Connected());
  EXPECT_EQ(conn->openCount(), 3);

  // No connection (no data module yet): the work still runs.
  EXPECT_EQ(withConnection(static_cast<ServerConnection *>(nullptr), [] { return 7; }), 7);

  // A connection that cannot open (no address) runs nothing.
  ServerConnection semEndereco;
  bool rodou = false;
  EXPECT_THROW(withConnection(semEndereco, [&] { rodou = true; }), ServerError);
  EXPECT_FALSE(rodou);
}

namespace {
// This process's address space in use, in bytes.
qint64 addressSpace() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmSize:"))
      return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}
} // namespace

// An answer there is no memory for, on the thread that receives it or on
// those that read its rows, fails its call with the transport's error: the
// program goes on, and the next call is answered.
TEST(HttpTransportErrors, AnAnswerThereIsNoMemoryForFailsItsCallAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address space limit";
#endif
  auto answer = [](int rows) {
    QByteArray packet = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    QByteArray row = "<ROW";
    for (int f = 0; f < 12; ++f) {
      packet += "<FIELD attrname=\"C" + QByteArray::number(f) + "\" fieldtype=\"string\" WIDTH=\"9\"/>";
      row += " C" + QByteArray::number(f) + "=\"linha\"";
    }
    row += "/>";
    packet += "</FIELDS></METADATA><ROWDATA>" + row.repeated(rows) + "</ROWDATA></DATAPACKET>";
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\""
                            "http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><NS1:AS_GetRecordsResponse "
                            "xmlns:NS1=\"urn:Midas-IAppServer\"><return>" +
                            packet + "</return><RecsOut>" + QByteArray::number(rows) +
                            "</RecsOut></NS1:AS_GetRecordsResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
  };
  // Some 48 MB of rows (about 4.6 million cells once read), then one row.
  const QByteArray answers[] = {answer(400000), answer(1)};
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 2), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
  // Serves each answer to one request, allocating nothing meanwhile.
  std::thread server([&] {
    static char request[64 * 1024];
    for (const QByteArray &bytes : answers) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0)
        return;
      size_t got = 0;
      const char *end = nullptr;
      while (!end && got < sizeof request - 1) {
        const ssize_t n = ::recv(fd, request + got, sizeof request - 1 - got, 0);
        if (n <= 0)
          break;
        got += size_t(n);
        request[got] = 0;
        end = std::strstr(request, "\r\n\r\n");
      }
      const char *length = std::strstr(request, "Content-Length: ");
      const size_t want = end && length ? size_t(end + 4 - request) + size_t(std::atol(length + 16)) : 0;
      while (got < want && got < sizeof request) {
        const ssize_t n = ::recv(fd, request + got, sizeof request - got, 0);
        if (n <= 0)
          break;
        got += size_t(n);
      }
      for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
          break;
        sent += n;
      }
      ::close(fd);
    }
  });
  HttpTransport transport(60000);
  transport.setUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(ntohs(a.sin_port)));
  SoapRequest q;
  q.provider = QStringLiteral("dspConsulta");
  q.commandText = QStringLiteral("SELECT * FROM VAZORO.TBLINHAS");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
  const rlimit cap{rlim_t(addressSpace() + (64 << 20)), before.rlim_max};
  QString error;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &cap), 0);
  try {
    transport.call(q);
    error = QStringLiteral("answered");
  } catch (const ServerError &e) {
    error = e.message();
  } catch (...) {
    error = QStringLiteral("another exception");
  }
  ::setrlimit(RLIMIT_AS, &before);
  EXPECT_TRUE(error.startsWith(QStringLiteral("Erro de comunicação com o servidor"))) << error.toStdString();
  SoapResponse next;
  EXPECT_NO_THROW(next = transport.call(q));
  EXPECT_EQ(next.packet.rows.size(), 1);
  server.join();
  ::close(listener);
}

// A request asked for while another waits for its answer (a timer, a
// window's activation) waits for its turn and gets its own answer, on a link
// that holds each answer until the next request arrives: never the other's
// rows, no error, no wait for a connection to time out, and the brackets of
// the work run meanwhile leave the connection open for the work that waits.
TEST(HttpTransportTurns, ARequestAskedForDuringAnotherOnesWaitGetsItsOwnAnswer) {
  TestDb db;
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.TBTURNOS (N NUMBER(6))"));
  RelayLento relay(db.httpUrl(), 300);
  const QString provider = QStringLiteral("dspConsulta");
  auto le = [&](ServerConnection &c, const char *valor) {
    const DataPacket p = c.GetRecords(provider, QStringLiteral("SELECT '%1' AS V FROM DUAL").arg(QLatin1String(valor)));
    return p.rows.size() == 1 ? p.rows[0][0].toString() : QStringLiteral("<%1 linhas>").arg(p.rows.size());
  };
  auto conta = [&](ServerConnection &c) {
    const DataPacket p = c.GetRecords(provider, QStringLiteral("SELECT COUNT(*) AS N FROM VAZORO.TBTURNOS"));
    return p.rows.size() == 1 ? p.rows[0][0].toString() : QStringLiteral("<%1 linhas>").arg(p.rows.size());
  };
  struct Case {
    const char *name;
    bool outerWrites; // the waiting request is an insert (else a read)
    int nested;       // requests asked for, one inside the other's wait
  };
  const Case cases[] = {
      {"a read inside a read's wait", false, 1},
      {"a read inside a write's wait sees the write", true, 1},
      {"a read inside a read inside a write's wait", true, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ServerConnection conn(std::make_unique<HttpTransport>(20000));
    conn.setURL(relay.url());
    ScopedConnection aberta(conn);
    // A kept connection, just used: the late request would find it ready.
    ASSERT_EQ(le(conn, "AQUECE"), QStringLiteral("AQUECE"));
    const QString antes = conta(conn);

    QStringList dentro;
    std::function<void(int)> pede = [&](int nivel) {
      QTimer::singleShot(30, [&, nivel] {
        withConnection(conn, [&] {
          if (nivel < c.nested)
            pede(nivel + 1);
          dentro << QStringLiteral("%1:%2").arg(nivel).arg(le(conn, nivel == 1 ? "VALOR_B" : "VALOR_C"));
          if (c.outerWrites && nivel == 1)
            dentro << QStringLiteral("contagem:") + conta(conn);
        });
      });
    };
    pede(1);
    QString fora;
    if (c.outerWrites)
      fora = QString::number(conn.Execute(provider, QStringLiteral("INSERT INTO VAZORO.TBTURNOS (N) VALUES (1)")));
    else
      fora = le(conn, "VALOR_A");
    // The work asked for meanwhile ran while this one waited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dentro.size() >= c.nested; }, 120000)); // a guard far past any stall
    EXPECT_EQ(fora, c.outerWrites ? QStringLiteral("1") : QStringLiteral("VALOR_A"));
    QStringList esperado;
    if (c.nested == 2)
      esperado << QStringLiteral("2:VALOR_C");
    esperado << QStringLiteral("1:VALOR_B");
    if (c.outerWrites)
      esperado << QStringLiteral("contagem:%1").arg(antes.toInt() + 1);
    EXPECT_EQ(dentro, esperado);
    // The inner brackets left the connection open for this work.
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(le(conn, "DEPOIS"), QStringLiteral("DEPOIS"));
  }
}
