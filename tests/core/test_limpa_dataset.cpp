// The reset of a shared dataset before it takes a new SQL text.
#include "core/uFunString.h"

#include "platform/dataset/ClientDataSet.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

// Sets up every kind of leftover state the reset must clear (open data, parameters, index, filter,
// read-only), then checks each one separately.
TEST(LimpaClientDataSet, DeixaODataSetProntoParaOutraConsulta) {
  TestDb db;
  auto conn = db.connection();
  conn->Open();
  ClientDataSet ds(nullptr, QStringLiteral("cdsTempo1"));
  ds.setRemoteServer(conn.get());
  ds.ProviderName = QStringLiteral("dspConsulta");
  ds.CommandText =
      QStringLiteral("SELECT DS_VERSAO, FL_ENVIAR_OBS FROM VAZORO.TBVOK_MONITOR WHERE DS_VERSAO = :VERSAO");
  ds.setParam(QStringLiteral("VERSAO"), FieldType::String, QStringLiteral("3.0.1.0"));
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), 1);
  ds.AddIndex(QStringLiteral("idxVersao"), QStringLiteral("DS_VERSAO"), int(IndexOption::Descending));
  ds.setIndexName(QStringLiteral("idxVersao"));
  // With the index and filter active, the one matching row fails FL_ENVIAR_OBS = 'N', so the count
  // drops from 1 to 0; this shows the filter really applies before the reset.
  ds.setFilter(QStringLiteral("FL_ENVIAR_OBS = 'N'"));
  ds.setFiltered(true);
  // ReadOnly is set only so that its return to false can be checked after the reset.
  ds.ReadOnly = true;
  ASSERT_EQ(ds.RecordCount(), 0);

  LimpaClientDataSet(&ds);
  EXPECT_FALSE(ds.Active());
  EXPECT_FALSE(ds.ReadOnly);
  EXPECT_TRUE(ds.IndexDefs().isEmpty());
  EXPECT_TRUE(ds.Params().isEmpty());
  EXPECT_TRUE(ds.IndexName().isEmpty());
  EXPECT_TRUE(ds.IndexFieldNames().isEmpty());
  EXPECT_FALSE(ds.Filtered());
  EXPECT_TRUE(ds.Filter().isEmpty());
  EXPECT_TRUE(ds.CommandText.isEmpty());
  EXPECT_EQ(ds.RemoteServer(), conn.get()); // the connection and provider stay
  EXPECT_EQ(ds.ProviderName, QStringLiteral("dspConsulta"));

  // A query without the old columns opens, unfiltered.
  ds.CommandText = QStringLiteral("SELECT CD_MODO_OPERACAO FROM VAZORO.TBVOK_MONITOR");
  // An index on DS_VERSAO or a filter on FL_ENVIAR_OBS that survived the reset would name fields
  // this query lacks.
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CD_MODO_OPERACAO"))->AsInteger(), 1);
}
