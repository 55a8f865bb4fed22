#include "platform/net/ConnectionState.h"
#include "platform/net/HttpClient.h"
#include "soap/SoapServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeAll(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// The application server's files folder, on a free port.
class FilesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(served.filePath(QStringLiteral("data")));
    QDir().mkpath(served.filePath(QStringLiteral("files")));
    SoapServerConfig cfg;
    cfg.dataDir = served.filePath(QStringLiteral("data"));
    cfg.filesDir = served.filePath(QStringLiteral("files"));
    server = std::make_unique<SoapServer>(cfg);
    port = server->listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
  }
  QUrl url(const QString &name) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/empresas/sistemas/ecf/files/%2").arg(port).arg(name));
  }
  void publish(const QString &name, const QByteArray &data) {
    writeAll(served.filePath(QStringLiteral("files/") + name), data);
  }
  QTemporaryDir served, local;
  std::unique_ptr<SoapServer> server;
  quint16 port = 0;
};
} // namespace

TEST_F(FilesFolder, GetIntoMemory) {
  publish(QStringLiteral("treinamento_vok.txt"), "11144477735\r\n12345674\r\n");
  HttpClient http;
  const HttpResult r = http.get(url(QStringLiteral("treinamento_vok.txt")));
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, QByteArray("11144477735\r\n12345674\r\n"));

  const HttpResult missing = http.get(url(QStringLiteral("nada.txt")));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.reason, QStringLiteral("Not Found"));
  EXPECT_EQ(missing.error, QStringLiteral("HTTP/1.1 404 Not Found"));
}

TEST_F(FilesFolder, NotFoundLeavesTheOldFileAndOkReplacesIt) {
  const QString target = local.filePath(QStringLiteral("Formulario_060757.bmp"));
  const QByteArray old("conteúdo antigo\0com zero", 25);
  writeAll(target, old);
  HttpClient http;

  const HttpResult notFound = http.download(url(QStringLiteral("Formulario_060757.bmp")), target);
  EXPECT_FALSE(notFound.ok);
  EXPECT_EQ(notFound.status, 404);
  EXPECT_TRUE(notFound.error.contains(QStringLiteral("404")));
  EXPECT_TRUE(notFound.error.contains(QStringLiteral("Not Found")));
  EXPECT_EQ(readAll(target), old);
  EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Formulario_060757.bmp")});

  QByteArray image(300000, 'x');
  image[0] = 'B';
  image[1] = 'M';
  publish(QStringLiteral("Formulario_060757.bmp"), image);
  qint64 lastReceived = 0, lastTotal = 0;
  http.setProgress([&](qint64 received, qint64 total) {
    lastReceived = received;
    lastTotal = total;
  });
  const HttpResult ok = http.download(url(QStringLiteral("Formulario_060757.bmp")), target);
  EXPECT_TRUE(ok.ok) << ok.error.toStdString();
  EXPECT_EQ(readAll(target), image);
  EXPECT_EQ(lastReceived, image.size());
  EXPECT_EQ(lastTotal, image.size());

  // A missing file is not made empty either.
  const QString fresh = local.filePath(QStringLiteral("novo.txt"));
  EXPECT_FALSE(http.download(url(QStringLiteral("novo.txt")), fresh).ok);
  EXPECT_FALSE(QFile::exists(fresh));
}

namespace {
// A server that answers every request with the same raw bytes, then either
// closes the connection or keeps it open without a word. It keeps the last
// request it read.
class RawServer {
 public:
  RawServer(QByteArray answer, bool close) {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this, answer, close] {
      QTcpSocket *s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, answer, close] {
        request += s->readAll();
        if (!request.contains("\r\n\r\n"))
          return;
        s->write(answer);
        s->flush();
        if (close)
          s->disconnectFromHost();
      });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x.bin").arg(server.serverPort())); }
  QTcpServer server;
  QByteArray request;
};
} // namespace

// The program's request headers go out as set, and a redirect is followed
// to the file.
TEST_F(FilesFolder, HeadersSentAndRedirectFollowed) {
  publish(QStringLiteral("Tabela_CNIEE.bin"), "tabela");
  RawServer moved("HTTP/1.1 302 Found\r\nLocation: " + url(QStringLiteral("Tabela_CNIEE.bin")).toEncoded() +
                      "\r\nContent-Length: 0\r\n\r\n",
                  true);
  HttpClient http;
  http.setHeader("Accept", "text/html, */*");
  http.setHeader("User-Agent", "Mozilla/3.0 (compatible; IndyLibrary)");
  const HttpResult r = http.get(moved.url());
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.body, QByteArray("tabela"));
  EXPECT_TRUE(moved.request.contains("User-Agent: Mozilla/3.0 (compatible; IndyLibrary)\r\n"))
      << moved.request.toStdString();
  EXPECT_TRUE(moved.request.contains("Accept: text/html, */*\r\n"));
}

TEST(HttpClient, BrokenTransferAndSilenceLeaveTheOldFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("Tabela_CNIEE.bin"));
  writeAll(target, "tabela anterior");
  struct Case {
    const char *name;
    QByteArray answer;
    bool close;
    const char *mentions;
  } cases[] = {
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nsomente isto", true, ""},
      {"no answer at all", QByteArray(), false, "Tempo esgotado"},
      {"headers then silence", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nparte", false, "Tempo esgotado"},
      {"server error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\nfail", true,
       "HTTP/1.1 500 Internal Server Error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(c.answer, c.close);
    HttpClient http;
    http.setTimeout(300);
    QElapsedTimer t;
    t.start();
    const HttpResult r = http.download(server.url(), target);
    // At its own timeout, not the default 30 s: a bound far past any stall.
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.mentions))) << r.error.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("tabela anterior"));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tabela_CNIEE.bin")});
}

TEST(HttpClient, NothingListeningIsAnError) {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  HttpClient http;
  const HttpResult r = http.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.isEmpty());
}

TEST(ConnectionState, UnknownCountsAsConnected) {
  FixedConnectionState s(ConnectionState::Unknown);
  ConnectionState::setInstance(&s);
  EXPECT_TRUE(ConnectionState::instance().isConnected());
  s.set(ConnectionState::Disconnected);
  EXPECT_FALSE(ConnectionState::instance().isConnected());
  s.set(ConnectionState::Connected);
  EXPECT_TRUE(ConnectionState::instance().isConnected());
  ConnectionState::setInstance(nullptr);
}
