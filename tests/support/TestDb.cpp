#include "support/TestDb.h"

#include "platform/remote/HttpTransport.h"
#include "platform/remote/inprocess/InProcessTransport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

// The service behind a bare HTTP/1.1 listener on loopback: requests travel
// as the program's own (QNetworkAccessManager) over a real socket.
class LoopbackSoap : public QObject {
 public:
  explicit LoopbackSoap(AppService *service) : service_(service) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *s = server_.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/soap").arg(server_.serverPort()); }

 private:
  void serve(QTcpSocket *s) {
    QByteArray &buf = pending_[s];
    buf += s->readAll();
    for (;;) {
      const qsizetype headEnd = buf.indexOf("\r\n\r\n");
      if (headEnd < 0)
        return;
      qsizetype length = 0;
      for (const QByteArray &line : buf.left(headEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
          length = line.mid(15).trimmed().toLongLong();
      if (buf.size() < headEnd + 4 + length)
        return;
      const QByteArray body = buf.mid(headEnd + 4, length);
      buf.remove(0, headEnd + 4 + length);
      SoapRequest req;
      QString error;
      QByteArray answer;
      bool fault = true;
      if (!decodeRequest(body, &req, &error)) {
        answer = encodeFault(error, QStringLiteral("SOAP-ENV:Client"));
      } else {
        const SoapResponse resp = service_->call(req);
        fault = resp.fault;
        answer = encodeResponse(req.operation, resp);
      }
      s->write(QByteArray(fault ? "HTTP/1.1 500 Internal Server Error" : "HTTP/1.1 200 OK") +
               "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(answer.size()) +
               "\r\n\r\n" + answer);
    }
  }
  AppService *service_;
  QTcpServer server_;
  QHash<QTcpSocket *, QByteArray> pending_;
};

// HTTP to the loopback listener whatever address the code under test sets:
// the addresses in the program's settings are never contacted from a test.
class PinnedHttpTransport : public HttpTransport {
 public:
  explicit PinnedHttpTransport(const QString &url) { HttpTransport::setUrl(url); }
  void setUrl(const QString &) override {}
};

QString sourcePath(const QString &relative) { return QDir(QStringLiteral(VOKE_SOURCE_DIR)).filePath(relative); }

TestDb::TestDb(bool withSchema, const QString &clock) {
  if (!tmp_.isValid())
    throw std::runtime_error("no temporary folder");
  if (withSchema)
    Engine::createDatabase(dbPath(), sourcePath(QStringLiteral("appserver/schema")));
  engine_.open(dbPath());
  EngineClock c;
  EngineClock::parse(clock, &c);
  engine_.setClock(c);
  service_ = std::make_unique<AppService>(&engine_);
}

TestDb::~TestDb() = default;

QString TestDb::httpUrl() {
  if (!http_)
    http_ = std::make_unique<LoopbackSoap>(service_.get());
  return http_->url();
}

std::unique_ptr<ServerConnection> TestDb::connection(bool roundTrip) {
  const QByteArray road = qgetenv("VOKE_TEST_TRANSPORT");
  if (road == "http") {
    auto conn = std::make_unique<ServerConnection>(std::make_unique<PinnedHttpTransport>(httpUrl()));
    conn->setURL(httpUrl());
    return conn;
  }
  auto conn = std::make_unique<ServerConnection>(
      std::make_unique<InProcessTransport>(service_.get(), roundTrip || road == "wire"));
  conn->setURL(QStringLiteral("inprocess://test"));
  return conn;
}

void CarregaDadosDaDemo(TestDb &db) {
  QDir dir(sourcePath(QStringLiteral("appserver/demo")));
  const auto files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  for (const QString &name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    try {
      db.engine().runScript(QString::fromUtf8(f.readAll()));
    } catch (const OraError &e) {
      ADD_FAILURE() << name.toStdString() << ": " << e.message().toStdString() << " " << e.detail.toStdString();
    }
  }
}
