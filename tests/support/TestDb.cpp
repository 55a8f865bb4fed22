#include "support/TestDb.h"

#include "platform/remote/inprocess/InProcessTransport.h"

#include <QDir>
#include <stdexcept>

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

std::unique_ptr<ServerConnection> TestDb::connection(bool roundTrip) {
  auto conn = std::make_unique<ServerConnection>(std::make_unique<InProcessTransport>(service_.get(), roundTrip));
  conn->setURL(QStringLiteral("inprocess://test"));
  return conn;
}
