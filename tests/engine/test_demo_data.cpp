// The demo data as scripts/demo.sh loads it: every file, in name order, into
// one database. Files written for different forms share tables (taxpayers,
// authorizations, certificates); a key taken twice stops the demo halfway.
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
void CarregaDemo(TestDb &db) {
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
} // namespace

TEST(DemoData, EveryFileLoadsIntoOneDatabase) {
  TestDb db;
  CarregaDemo(db);
}

// A new seal order starts one after the company's greatest final seal, and
// none is made while one is pending: the demo's orders must look so.
TEST(DemoData, SealOrdersOfACompanyAreConsecutiveWithOnePendingAtMost) {
  TestDb db;
  CarregaDemo(db);
  const DataPacket p = db.engine().query(QStringLiteral(
      "SELECT CD_TCR_INTERVENTORA, NM_LACRE_INICIAL, NM_LACRE_FINAL, QT_LACRE, DS_SITUACAO FROM "
      "VAZORO.TBLAC_EXT_INTERVENTORA ORDER BY CD_TCR_INTERVENTORA, NM_LACRE_INICIAL"));
  ASSERT_GE(p.rows.size(), 5);
  QString empresa;
  qint64 proximo = 1;
  int pendentes = 0;
  for (const auto &r : p.rows) {
    const QString tcr = r[0].toString();
    if (tcr != empresa) {
      empresa = tcr;
      proximo = 1;
      pendentes = 0;
    }
    EXPECT_EQ(r[1].toLongLong(), proximo) << tcr.toStdString();
    EXPECT_EQ(r[2].toLongLong(), r[1].toLongLong() + r[3].toLongLong() - 1) << tcr.toStdString();
    proximo = r[2].toLongLong() + 1;
    pendentes += r[4].toString() == QLatin1String("PENDENTE");
    EXPECT_LE(pendentes, 1) << tcr.toStdString();
  }
}
