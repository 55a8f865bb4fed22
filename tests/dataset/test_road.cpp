// Values from the server's tables to an open client dataset, on the direct
// road and through the wire; damaged answers and values of the wrong type.
#include "Helpers.h"
#include "support/TestDb.h"

#include "common/Soap.h"
#include "platform/remote/ServerConnection.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.TBV (ID NUMBER(10) NOT NULL, TX VARCHAR2(4000), "
                                       "BIG NUMBER(19), VL NUMBER(15,2), DT DATE, ARQ BLOB, PRIMARY KEY (ID))"));
  }
  // Rows stored through the engine as a client's Execute stores them.
  void store(int id, const QVector<Param> &values) {
    QStringList cols{QStringLiteral("ID")}, binds{QString::number(id)};
    for (const Param &p : values) {
      cols << p.name;
      binds << u':' + p.name;
    }
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBV (%1) VALUES (%2)").arg(cols.join(u','), binds.join(u',')), values);
  }
  // The table as a client dataset sees it, over the given road.
  void open(ClientDataSet &ds, bool wire, const QString &sql = QStringLiteral("SELECT * FROM VAZORO.TBV ORDER BY ID")) {
    conns.push_back(db.connection(wire));
    conns.back()->Open();
    ds.setRemoteServer(conns.back().get());
    ds.ProviderName = QStringLiteral("dspConsulta");
    ds.CommandText = sql;
    ds.Open();
  }
  TestDb db{false};
  std::vector<std::unique_ptr<ServerConnection>> conns;
};

TEST_F(Road, ValuesReachTheClientDatasetExactlyOnEveryRoad) {
  QByteArray everyByte;
  for (int b = 0; b < 256; ++b)
    everyByte.append(char(b));
  const QString outsideBmp = QString::fromUcs4(U"\U0001F600 \U0001D11E");
  struct Case {
    const char *what;
    const char *column;
    FieldType type;
    QVariant stored;       // as bound by a client
    bool seenNull = false; // the client sees a null instead
  } cases[] = {
      {"accents", "TX", FieldType::String, QStringLiteral("Ação São Paulo çãõéü")},
      {"markup and quotes", "TX", FieldType::String, QStringLiteral("<>&\"' </DATAPACKET> &amp;")},
      {"tabs and line breaks", "TX", FieldType::String, QStringLiteral("a\tb\nc\r\nd\r")},
      {"outside the BMP", "TX", FieldType::String, outsideBmp},
      {"4,000 characters", "TX", FieldType::String, QString(4000, u'ç')},
      {"empty text is null on an Oracle server", "TX", FieldType::String, QString(""), true},
      {"2^53", "BIG", FieldType::LargeInt, qlonglong(1) << 53},
      {"2^53 + 1", "BIG", FieldType::LargeInt, (qlonglong(1) << 53) + 1},
      {"-(2^53) - 1", "BIG", FieldType::LargeInt, -(qlonglong(1) << 53) - 1},
      {"largest 64-bit", "BIG", FieldType::LargeInt, std::numeric_limits<qlonglong>::max()},
      {"0.1 + 0.2", "VL", FieldType::Decimal, 0.1 + 0.2},
      {"a cent", "VL", FieldType::Decimal, 0.01},
      {"01/01/0001", "DT", FieldType::DateTime, makeDateTime(QDate(1, 1, 1))},
      {"31/12/9999 23:59:59", "DT", FieldType::DateTime, makeDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))},
      {"every byte value", "ARQ", FieldType::Blob, everyByte},
  };
  int id = 0;
  for (const Case &c : cases)
    store(++id, {{QString::fromLatin1(c.column), c.type, c.stored}});

  // What the engine holds, read straight off SQLite: the road must not change it.
  sqlite3_stmt *st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.engine().handle(), "SELECT VL FROM VAZORO.TBV WHERE ID = 11", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const double storedMoney = sqlite3_column_double(st, 0);
  sqlite3_finalize(st);

  for (const bool wire : {false, true}) {
    ClientDataSet ds;
    open(ds, wire);
    ASSERT_EQ(ds.RecordCount(), id);
    for (int r = 0; r < id; ++r) {
      const Case &c = cases[r];
      const int f = ds.FieldNames().indexOf(QString::fromLatin1(c.column));
      const QVariant want = c.seenNull ? QVariant() : c.stored;
      const QVariant got = ds.ValueAt(r, f);
      EXPECT_EQ(got.isNull(), want.isNull()) << c.what << (wire ? " (wire)" : "");
      if (QString::fromLatin1(c.what) == u"0.1 + 0.2")
        EXPECT_EQ(got.toDouble(), storedMoney) << "as the engine stores it" << (wire ? " (wire)" : "");
      else
        EXPECT_EQ(got, want) << c.what << (wire ? " (wire)" : "");
    }
  }
}

TEST_F(Road, RepeatedNamesAndNegativeZeroSurviveTheWire) {
  store(1, {{QStringLiteral("TX"), FieldType::String, QStringLiteral("x")}});
  for (const bool wire : {false, true}) {
    ClientDataSet ds;
    open(ds, wire, QStringLiteral("SELECT ID, TX, ID, -0.0 AS Z FROM VAZORO.TBV"));
    EXPECT_EQ(ds.FieldNames(), (QStringList{"ID", "TX", "ID_1", "Z"}));
    EXPECT_EQ(ds.ValueAt(0, 2).toLongLong(), 1);
    EXPECT_EQ(ds.ValueAt(0, 1).toString(), QStringLiteral("x"));
    EXPECT_EQ(ds.ValueAt(0, 3).toDouble(), 0.0);
  }
}

// A transport whose answers arrive damaged: what the client does with bytes
// it cannot trust.
class DamagingTransport : public Transport {
 public:
  DamagingTransport(AppService *service, std::function<QByteArray(QByteArray)> damage)
      : service_(service), damage_(std::move(damage)) {}
  void setUrl(const QString &) override {}
  SoapResponse call(const SoapRequest &req) override {
    const QByteArray body = damage_(encodeResponse(req.operation, service_->call(req)));
    SoapResponse resp;
    QString error;
    if (!decodeResponse(body, req.operation, &resp, &error))
      throw ServerError(QStringLiteral("Resposta inválida do servidor: ") + error);
    return resp;
  }

 private:
  AppService *service_;
  std::function<QByteArray(QByteArray)> damage_;
};

TEST_F(Road, DamagedOrTruncatedAnswersNeverOpenAHalfFilledDataset) {
  QVector<Param> values;
  for (int i = 1; i <= 300; ++i)
    store(i, {{QStringLiteral("TX"), FieldType::String, QStringLiteral("linha <%1> & ção").arg(i)},
              {QStringLiteral("BIG"), FieldType::LargeInt, qlonglong(i) * 1000003},
              {QStringLiteral("VL"), FieldType::Decimal, i * 0.25},
              {QStringLiteral("DT"), FieldType::DateTime, makeDateTime(QDate(2025, 1, 1).addDays(i))},
              {QStringLiteral("ARQ"), FieldType::Blob, QByteArray::number(i).repeated(3)}});
  SoapRequest req;
  req.operation = SoapOperation::GetRecords;
  req.provider = QStringLiteral("dspConsulta");
  req.commandText = QStringLiteral("SELECT * FROM VAZORO.TBV ORDER BY ID");
  const QByteArray answer = encodeResponse(req.operation, db.service().call(req));
  ASSERT_GT(answer.size(), 20000);

  auto openWith = [&](std::function<QByteArray(QByteArray)> damage, QString *error) {
    ServerConnection conn(std::make_unique<DamagingTransport>(&db.service(), std::move(damage)));
    conn.setURL(QStringLiteral("inprocess://test"));
    conn.Open();
    ClientDataSet ds;
    ds.setRemoteServer(&conn);
    ds.ProviderName = req.provider;
    ds.CommandText = req.commandText;
    try {
      ds.Open();
    } catch (const ServerError &e) {
      *error = e.message();
    }
    return std::make_pair(ds.Active(), ds.Active() ? ds.RecordCount() : -1);
  };

  // Cut short anywhere: refused, never a shorter dataset.
  for (qsizetype cut = 0; cut < answer.size(); cut += 1000) {
    QString error;
    const auto [active, rows] = openWith([cut](const QByteArray &a) { return a.left(cut); }, &error);
    EXPECT_FALSE(active) << "cut at " << cut << " opened with " << rows << " rows";
    EXPECT_FALSE(error.isEmpty()) << "cut at " << cut;
  }
  // Mutated bytes: refused, or (where the damage still reads as a packet,
  // e.g. a changed letter in a text) a complete dataset of all its rows.
  QRandomGenerator rng(20251214);
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    const int edits = 1 + int(rng.bounded(3));
    QVector<std::pair<int, int>> at;
    for (int k = 0; k < edits; ++k)
      at.append({int(rng.bounded(int(answer.size()))), int(rng.bounded(256))});
    const int mode = int(rng.bounded(3));
    QString error;
    const auto [active, rows] = openWith(
        [&](QByteArray a) {
          for (const auto &[pos, byte] : at) {
            if (mode == 0)
              a[pos] = char(byte);
            else if (mode == 1)
              a.remove(pos, 1 + byte % 40);
            else
              a.insert(pos, char(byte));
          }
          return a;
        },
        &error);
    if (active)
      EXPECT_EQ(rows, 300) << "mutation " << i << " opened a dataset of " << rows << " rows";
    else {
      EXPECT_FALSE(error.isEmpty()) << "mutation " << i;
      ++refused;
    }
  }
  EXPECT_GT(refused, 1000); // most damage is seen
}

TEST_F(Road, ValuesOfTheWrongTypeAreRefusedAndNothingIsStored) {
  struct Case {
    const char *what;
    const char *column;
    FieldType type;
    QVariant value;
    const char *error;
  } cases[] = {
      {"i4 abc", "ID", FieldType::Integer, QStringLiteral("abc"), "ORA-01722"},
      {"fixed abc", "VL", FieldType::Decimal, QStringLiteral("abc"), "ORA-01722"},
      {"datetime 2025-13-45", "DT", FieldType::DateTime, QStringLiteral("2025-13-45"), "ORA-01843"},
      {"datetime of words", "DT", FieldType::DateTime, QStringLiteral("amanhã"), "ORA-018"},
  };
  for (const bool wire : {false, true})
    for (const Case &c : cases) {
      auto conn = db.connection(wire);
      conn->Open();
      Delta d;
      d.fields = {{QStringLiteral("ID"), FieldType::Integer}, {QString::fromLatin1(c.column), c.type}};
      d.rows = {{DeltaRow::Insert, {}, {qlonglong(7), QStringLiteral("x")}},
                {DeltaRow::Insert, {}, {qlonglong(8), c.value}}};
      if (QByteArray(c.column) == "ID")
        d.rows[1].newValues = {c.value, QVariant()};
      d.rows[0].newValues[1] = QVariant(); // a good row alongside: it is not stored either
      QString error;
      try {
        conn->ApplyUpdates(QStringLiteral("dspConsulta"), QStringLiteral("TBV"), d, -1);
      } catch (const ServerError &e) {
        error = e.message();
      }
      EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.error))) << c.what << ": " << error.toStdString();
      EXPECT_TRUE(db.engine().query(QStringLiteral("SELECT ID FROM VAZORO.TBV")).rows.isEmpty()) << c.what;
    }

  // A parameter of the wrong type is refused, not bound as 0.
  store(0, {});
  for (const bool wire : {false, true}) {
    auto conn = db.connection(wire);
    conn->Open();
    QString error;
    try {
      conn->GetRecords(QStringLiteral("dspConsulta"), QStringLiteral("SELECT ID FROM VAZORO.TBV WHERE ID = :N"),
                       {{QStringLiteral("N"), FieldType::Integer, QStringLiteral("12abc")}});
    } catch (const ServerError &e) {
      error = e.message();
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01722"))) << error.toStdString();
  }
}

} // namespace
