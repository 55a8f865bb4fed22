// The remote road: round trips over loopback HTTP, and a large query from its
// text to an open client dataset compared with the same rows read straight
// off SQLite, stage by stage. The server runs as its own process, as it does
// for a user, so the client's memory is measured alone.
#include "Bench.h"
#include "RoadServer.h"
#include "common/PacketCodec.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "soap/SoapServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {
const char kTable[] = "SELECT * FROM VAZORO.TBBENCH";

// A folder with the three databases; production holds 100,000 x 20 rows of
// numbers and texts.
struct BenchData : ServerDataDir {
  void fill() {
    Engine e;
    e.open(database(Ambiente::Producao));
    QString cols;
    for (int c = 0; c < 20; ++c)
      cols += QStringLiteral("%1C%2 %3")
                  .arg(c ? QStringLiteral(", ") : QString())
                  .arg(c)
                  .arg(c % 3 == 0   ? QStringLiteral("NUMBER(10)")
                       : c % 3 == 1 ? QStringLiteral("VARCHAR2(20)")
                                    : QStringLiteral("NUMBER(15,2)"));
    e.execute(QStringLiteral("CREATE TABLE VAZORO.TBBENCH (") + cols + u')');
    sqlite3_exec(e.handle(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    QString q = QStringLiteral("INSERT INTO VAZORO.TBBENCH VALUES (");
    for (int c = 0; c < 20; ++c)
      q += c ? QStringLiteral(",?") : QStringLiteral("?");
    q += u')';
    sqlite3_prepare_v2(e.handle(), q.toUtf8().constData(), -1, &ins, nullptr);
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
    sqlite3_exec(e.handle(), "COMMIT", nullptr, nullptr, nullptr);
  }
};

// Reads every row and column straight off SQLite, as the server must at least.
double rawRead(const QString &dbPath) {
  // The table lives in the engine's VAZORO schema: open it as the engine does.
  Engine e;
  e.open(dbPath);
  QElapsedTimer t;
  t.start();
  sqlite3_stmt *sel = nullptr;
  sqlite3_prepare_v2(e.handle(), kTable, -1, &sel, nullptr);
  qint64 sink = 0;
  while (sqlite3_step(sel) == SQLITE_ROW)
    for (int c = 0; c < 20; ++c)
      sink += c % 3 == 1 ? sqlite3_column_bytes(sel, c) : sqlite3_column_int64(sel, c);
  sqlite3_finalize(sel);
  const double secs = t.nsecsElapsed() / 1e9;
  return sink > 0 ? secs : -1;
}

// Best of a few runs: the machines are shared and noisy.
template <class Fn>
double best(int runs, Fn fn) {
  double b = 1e9;
  for (int i = 0; i < runs; ++i)
    b = qMin(b, fn());
  return b;
}

qint64 statusKb(const char *key) { return procStatusKb(QStringLiteral("self"), key); }

// What the loaded rows take: a QVariant per cell plus each text's own block.
double datasetBytes(ClientDataSet &ds) {
  double bytes = 0;
  const int nf = ds.FieldCount();
  for (int r = 0; r < ds.RecordCount(); ++r)
    for (int f = 0; f < nf; ++f) {
      const QVariant v = ds.ValueAt(r, f);
      bytes += sizeof(QVariant);
      if (v.typeId() == QMetaType::QString)
        bytes += 16 + ((v.toString().size() + 1) * 2 + 15) / 16 * 16;
    }
  return bytes;
}
} // namespace

VOKE_BENCH(road_roundtrips) {
  BenchData data;
  ServerProcess server(data.dir());
  ServerConnection conn;
  conn.setURL(server.url());
  const int n = 3000;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) {
    conn.Open();
    conn.GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT SYSDATE AS DATASERVIDOR FROM DUAL"));
    conn.Close();
  }
  const double perSec = n / (t.nsecsElapsed() / 1e9);
  benchReport("open + one-row query + close over loopback HTTP", perSec, "per s", ">= 1500", perSec >= 1500);
}

VOKE_BENCH(road_large_query) {
  BenchData data;
  data.fill();
  const QString dbPath = data.database(Ambiente::Producao);
  const double raw = best(3, [&] { return rawRead(dbPath); });
  benchReport("100,000 x 20 straight on SQLite", raw, "s", "-", raw > 0);

  // Stages, in this process.
  Engine e;
  e.open(dbPath);
  RowSet rows;
  const double engine = best(3, [&] {
    rows = RowSet(); // as on the server, the previous answer is gone once sent
    QElapsedTimer t;
    t.start();
    rows = e.queryRows(QString::fromLatin1(kTable));
    return t.nsecsElapsed() / 1e9;
  });
  benchReport("engine query (answer built)", engine, "s", "-", rows.rowCount() == 100000);
  benchReport("ratio engine / SQLite", engine / raw, "x", "<= 1.5", engine / raw <= 1.5);
  SoapResponse resp;
  resp.answer = std::move(rows);
  // As the server writes it: large answers in parts, side by side.
  QList<QByteArray> parts;
  const double encode = best(3, [&] {
    parts.clear();
    QElapsedTimer t;
    t.start();
    parts = encodeResponseParts(SoapOperation::GetRecords, resp);
    return t.nsecsElapsed() / 1e9;
  });
  QByteArray xml = parts.join();
  parts.clear();
  benchReport("encode", encode, "s", "-", !xml.isEmpty());
  printf("  answer of %.1f MB\n", xml.size() / 1e6);
  SoapResponse back;
  const double decode = best(3, [&] {
    QString err;
    back = SoapResponse();
    QElapsedTimer t;
    t.start();
    decodeResponse(xml, SoapOperation::GetRecords, &back, &err);
    return t.nsecsElapsed() / 1e9;
  });
  benchReport("decode into a packet", decode, "s", "-", back.packet.rows.size() == 100000);
  {
    ClientDataSet ds;
    QElapsedTimer t;
    t.start();
    ds.LoadFromPacket(std::move(back.packet));
    benchReport("packet adopted by the dataset", t.nsecsElapsed() / 1e9, "s", "-", ds.RecordCount() == 100000);
  }
  xml.clear();
  xml.squeeze();
  resp = SoapResponse();

  // The whole road: query text to an open dataset, over loopback HTTP.
  ServerProcess server(data.dir());
  ServerConnection conn;
  conn.setURL(server.url());
  conn.Open();
  conn.GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT 1 AS N FROM DUAL")); // warm connection
  double whole = 1e9;
  double grownMb = 0, datasetMb = 0;
  for (int run = 0; run < 3; ++run) {
    ClientDataSet ds;
    ds.setRemoteServer(&conn);
    ds.ProviderName = QStringLiteral("dspConsulta");
    ds.CommandText = QString::fromLatin1(kTable);
    const qint64 before = statusKb("VmRSS:");
    restartPeak();
    QElapsedTimer t;
    t.start();
    ds.Open();
    whole = qMin(whole, t.nsecsElapsed() / 1e9);
    if (run == 0) {
      grownMb = (statusKb("VmHWM:") - before) / 1024.0;
      datasetMb = datasetBytes(ds) / 1048576.0;
      if (ds.RecordCount() != 100000)
        whole = 1e9;
    }
  }
  benchReport("100,000 x 20 from the query text to an open dataset", whole, "s", "-", whole < 1e9);
  benchReport("ratio dataset over HTTP / SQLite", whole / raw, "x", "<= 2", whole / raw <= 2);
  benchReport("size of the loaded dataset", datasetMb, "MB", "-", true);
  benchReport("client's peak growth while loading / dataset", grownMb / datasetMb, "x", "<= 3",
              grownMb / datasetMb <= 3);
}
