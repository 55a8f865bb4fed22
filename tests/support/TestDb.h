#pragma once
// A fresh database built from appserver/schema in a temporary folder, with
// the service and an open-able connection on the in-process road.
#include "engine/Engine.h"
#include "platform/remote/ServerConnection.h"
#include "soap/AppService.h"

#include <QTemporaryDir>
#include <memory>

class LoopbackSoap;

class TestDb {
 public:
  // withSchema false: an empty database (engine tests make their own tables).
  explicit TestDb(bool withSchema = true, const QString &clock = QStringLiteral("2025-03-14 10:15:00"));
  ~TestDb();
  Engine &engine() { return engine_; }
  AppService &service() { return *service_; }
  // A connection on the in-process transport; roundTrip encodes every
  // request and response as on the wire. VOKE_TEST_TRANSPORT=wire makes every
  // connection a round trip, =http sends every request over loopback HTTP,
  // so the whole suite runs on each road.
  std::unique_ptr<ServerConnection> connection(bool roundTrip = false);
  // The address of a bare HTTP/1.1 listener on loopback serving this
  // database (made at the first call), for tests of the real road.
  QString httpUrl();
  QString dir() const { return tmp_.path(); }
  QString dbPath() const { return tmp_.filePath(QStringLiteral("test.db")); }

 private:
  QTemporaryDir tmp_;
  Engine engine_;
  std::unique_ptr<AppService> service_;
  std::unique_ptr<LoopbackSoap> http_;
};

QString sourcePath(const QString &relative);

// The demo data as scripts/demo.sh loads it: every file of appserver/demo,
// in name order, into `db`. A file the engine refuses is a failure of the
// test, named with the engine's message; the files after it still load.
void CarregaDadosDaDemo(TestDb &db);
