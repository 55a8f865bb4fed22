// The remote road: round trips over loopback HTTP, and a large query through
// SOAP compared with the same query straight on SQLite.
#include "Bench.h"
#include "platform/remote/ServerConnection.h"
#include "soap/SoapServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {
struct LiveServer {
  QTemporaryDir tmp;
  std::unique_ptr<SoapServer> server;
  quint16 port = 0;
  LiveServer() {
    QDir(tmp.path()).mkpath(QStringLiteral("files"));
    for (int i = 0; i < 3; ++i)
      Engine::createDatabase(QDir(tmp.path()).filePath(SoapServer::databaseFileName(Ambiente(i))),
                             QStringLiteral(VOKE_SOURCE_DIR "/appserver/schema"));
    SoapServerConfig cfg;
    cfg.dataDir = tmp.path();
    cfg.filesDir = QDir(tmp.path()).filePath(QStringLiteral("files"));
    server = std::make_unique<SoapServer>(cfg);
    port = server->listen(QHostAddress::LocalHost, 0);
  }
  QString url() const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(endpointPath(Ambiente::Producao));
  }
};
} // namespace

VOKE_BENCH(road_roundtrips) {
  LiveServer live;
  ServerConnection conn;
  conn.setURL(live.url());
  const int n = 3000;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) {
    conn.Open();
    conn.GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT SYSDATE AS DATASERVIDOR FROM DUAL"));
    conn.Close();
  }
  const double perSec = n / (t.nsecsElapsed() / 1e9);
  benchReport("open + one-row query + close over loopback HTTP", perSec, "per s", ">= 1000", perSec >= 1000);
}

VOKE_BENCH(road_large_query) {
  LiveServer live;
  Engine *e = live.server->engine(Ambiente::Producao);
  QString cols;
  for (int c = 0; c < 20; ++c)
    cols += QStringLiteral("%1C%2 %3")
                .arg(c ? QStringLiteral(", ") : QString())
                .arg(c)
                .arg(c % 3 == 0   ? QStringLiteral("NUMBER(10)")
                     : c % 3 == 1 ? QStringLiteral("VARCHAR2(20)")
                                  : QStringLiteral("NUMBER(15,2)"));
  e->execute(QStringLiteral("CREATE TABLE VAZORO.TBBENCH (") + cols + u')');
  sqlite3_exec(e->handle(), "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *ins = nullptr;
  QString q = QStringLiteral("INSERT INTO VAZORO.TBBENCH VALUES (");
  for (int c = 0; c < 20; ++c)
    q += c ? QStringLiteral(",?") : QStringLiteral("?");
  q += u')';
  sqlite3_prepare_v2(e->handle(), q.toUtf8().constData(), -1, &ins, nullptr);
  for (int r = 0; r < 100000; ++r) {
    for (int c = 0; c < 20; ++c) {
      if (c % 3 == 0)
        sqlite3_bind_int64(ins, c + 1, r * 20 + c);
      else if (c % 3 == 1) {
        const QByteArray s = QByteArray("texto ") + QByteArray::number(r);
        sqlite3_bind_text(ins, c + 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
      } else
        sqlite3_bind_double(ins, c + 1, r * 1.25);
    }
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(e->handle(), "COMMIT", nullptr, nullptr, nullptr);

  // Straight on SQLite: step every row and read every column.
  QElapsedTimer t;
  t.start();
  sqlite3_stmt *sel = nullptr;
  sqlite3_prepare_v2(e->handle(), "SELECT * FROM VAZORO.TBBENCH", -1, &sel, nullptr);
  qint64 sink = 0;
  while (sqlite3_step(sel) == SQLITE_ROW)
    for (int c = 0; c < 20; ++c)
      sink += c % 3 == 1 ? sqlite3_column_bytes(sel, c) : sqlite3_column_int64(sel, c);
  sqlite3_finalize(sel);
  const double raw = t.nsecsElapsed() / 1e9;

  ServerConnection conn;
  conn.setURL(live.url());
  t.restart();
  conn.Open();
  const DataPacket p = conn.GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT * FROM VAZORO.TBBENCH"));
  conn.Close();
  const double soap = t.nsecsElapsed() / 1e9;
  benchReport("100,000 x 20 straight on SQLite", raw, "s", "-", sink > 0);
  benchReport("100,000 x 20 through SOAP into a packet", soap, "s", "-", p.rows.size() == 100000);
  benchReport("ratio SOAP / SQLite", soap / raw, "x", "<= 4", soap / raw <= 4);
}

VOKE_BENCH(road_breakdown) {
  LiveServer live;
  Engine *e = live.server->engine(Ambiente::Producao);
  e->execute(QStringLiteral("CREATE TABLE VAZORO.TBB2 (A NUMBER(10), B VARCHAR2(20), C NUMBER(15,2))"));
  sqlite3_exec(e->handle(), "BEGIN", nullptr, nullptr, nullptr);
  for (int r = 0; r < 100000; ++r) {
    const QByteArray s = "INSERT INTO VAZORO.TBB2 VALUES (" + QByteArray::number(r) + ",'texto " +
                         QByteArray::number(r) + "'," + QByteArray::number(r * 1.25) + ")";
    sqlite3_exec(e->handle(), s.constData(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(e->handle(), "COMMIT", nullptr, nullptr, nullptr);
  QString sel = QStringLiteral("SELECT A,B,C,A,B,C,A,B,C,A,B,C,A,B,C,A,B,C,A,B FROM VAZORO.TBB2");
  QElapsedTimer t;
  t.start();
  SoapResponse r;
  r.packet = e->query(sel);
  benchReport("engine query", t.nsecsElapsed() / 1e9, "s", "-", true);
  t.restart();
  const QByteArray xml = encodeResponse(SoapOperation::GetRecords, r);
  benchReport("encode", t.nsecsElapsed() / 1e9, "s", "-", true);
  printf("  bytes %lld\n", (long long)xml.size());
  t.restart();
  SoapResponse back;
  QString err;
  decodeResponse(xml, SoapOperation::GetRecords, &back, &err);
  benchReport("decode", t.nsecsElapsed() / 1e9, "s", "-", back.packet.rows.size() == 100000);
}
