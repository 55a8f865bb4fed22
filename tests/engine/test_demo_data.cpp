// The demo data as scripts/demo.sh loads it: every file, in name order, into
// one database. Files written for different forms share tables (taxpayers,
// authorizations, certificates); a key taken twice stops the demo halfway.
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(DemoData, EveryFileLoadsIntoOneDatabase) {
  TestDb db;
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
