// The demo data as scripts/demo.sh loads it. Files written for different forms share tables (taxpayers,
// authorizations, certificates); a key taken twice stops the demo halfway.
#include "support/TestDb.h"

#include <gtest/gtest.h>

TEST(DemoData, EveryFileLoadsIntoOneDatabase) {
  TestDb db;
  CarregaDadosDaDemo(db);
}

// A new seal order starts one after the company's greatest final seal, and
// none is made while one is pending: the demo's orders must look so.
TEST(DemoData, SealOrdersOfACompanyAreConsecutiveWithOnePendingAtMost) {
  TestDb db;
  CarregaDadosDaDemo(db);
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
