// A copy of some fields of a record, edited apart by a dialog: the record
// changes only when the copy is applied, and only in what differs.
#include "platform/dataset/RecordCopy.h"

#include <gtest/gtest.h>

namespace {

class RecordCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto &fd = ds.FieldDefs();
    fd.append(FieldDef{QStringLiteral("ID"), FieldType::Integer, 0, 0, 0, true});
    fd.append(FieldDef{QStringLiteral("LACRE"), FieldType::WideString, 20, 0, 0, true});
    fd.append(FieldDef{QStringLiteral("TIPO"), FieldType::String, 10, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("OUTRO"), FieldType::String, 10, 0, 0, false});
    ds.CreateDataSet();
    ds.FieldByName(QStringLiteral("LACRE"))->DisplayLabel = QStringLiteral("Lacre aplicado");
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->setAsInteger(1);
    ds.FieldByName(QStringLiteral("LACRE"))->setAsString(QStringLiteral("111"));
    ds.Post();
  }
  QString noRegistro(const char *campo) { return ds.FieldByName(QString::fromLatin1(campo))->AsString(); }
  ClientDataSet ds;
};

TEST_F(RecordCopyTest, DroppedLeavesTheRecordAloneAndAppliedWritesOnlyWhatDiffers) {
  RecordCopy copia(&ds, {QStringLiteral("LACRE"), QStringLiteral("TIPO")});
  ClientDataSet *c = copia.dataSet();
  ASSERT_TRUE(c->Active());
  EXPECT_EQ(c->FieldCount(), 2);
  EXPECT_EQ(c->FieldByName(QStringLiteral("LACRE"))->AsString(), QStringLiteral("111"));
  EXPECT_EQ(c->FieldByName(QStringLiteral("LACRE"))->DisplayName(), QStringLiteral("Lacre aplicado"));

  // Dropped: the record neither in edit nor written.
  copia.Begin();
  c->FieldByName(QStringLiteral("LACRE"))->setAsString(QStringLiteral("999"));
  EXPECT_TRUE(copia.Differs());
  copia.Reload();
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(noRegistro("LACRE"), QStringLiteral("111"));
  EXPECT_EQ(c->FieldByName(QStringLiteral("LACRE"))->AsString(), QStringLiteral("111"));

  // Nothing differs (an empty text is no value): applying leaves it alone.
  copia.Begin();
  c->FieldByName(QStringLiteral("TIPO"))->setAsString(QString());
  EXPECT_FALSE(copia.Apply());
  EXPECT_EQ(ds.State(), DataSetState::Browse);

  // Applied: the field that differs, the record in edit for it.
  copia.Begin();
  c->FieldByName(QStringLiteral("TIPO"))->setAsString(QStringLiteral("PAF"));
  EXPECT_TRUE(copia.Apply());
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  EXPECT_EQ(noRegistro("TIPO"), QStringLiteral("PAF"));
  EXPECT_EQ(noRegistro("LACRE"), QStringLiteral("111"));
  ds.Post();
}

TEST_F(RecordCopyTest, FollowsTheRecordWhileNotEditedAndKeepsItsRules) {
  RecordCopy copia(&ds, {QStringLiteral("LACRE")});
  int validacoes = 0;
  copia.setRule(QStringLiteral("LACRE"), [&validacoes](Field &f) {
    ++validacoes;
    if (f.AsString() == QStringLiteral("X"))
      throw EDatabaseError(QStringLiteral("recusado"));
  });
  ClientDataSet *c = copia.dataSet();

  // What is stored comes in unjudged, also a value the rule would refuse.
  ds.Edit();
  ds.FieldByName(QStringLiteral("LACRE"))->setAsString(QStringLiteral("X"));
  ds.Post();
  EXPECT_EQ(c->FieldByName(QStringLiteral("LACRE"))->AsString(), QStringLiteral("X"));
  EXPECT_EQ(validacoes, 0);

  // Edited apart: the record's changes wait until the copy is reloaded.
  copia.Begin();
  EXPECT_THROW(c->FieldByName(QStringLiteral("LACRE"))->setAsString(QStringLiteral("X")), EDatabaseError);
  c->FieldByName(QStringLiteral("LACRE"))->setAsString(QStringLiteral("222"));
  ds.Edit();
  ds.FieldByName(QStringLiteral("LACRE"))->setAsString(QStringLiteral("333"));
  ds.Post();
  EXPECT_EQ(c->FieldByName(QStringLiteral("LACRE"))->AsString(), QStringLiteral("222"));
  copia.Reload();
  EXPECT_EQ(c->FieldByName(QStringLiteral("LACRE"))->AsString(), QStringLiteral("333"));

  // The dataset closed: the copy holds nothing, no field to read or handle,
  // and its rule runs on nothing.
  int mudancas = 0;
  copia.setRule(
      QStringLiteral("LACRE"), [&validacoes](Field &) { ++validacoes; }, [&mudancas](Field &) { ++mudancas; });
  validacoes = 0;
  ds.Close();
  EXPECT_FALSE(c->Active());
  EXPECT_EQ(c->FindField(QStringLiteral("LACRE")), nullptr);
  EXPECT_EQ(validacoes, 0);
  EXPECT_EQ(mudancas, 0);
  copia.setRule(QStringLiteral("LACRE"), [&validacoes](Field &f) {
    ++validacoes;
    if (f.AsString() == QStringLiteral("X"))
      throw EDatabaseError(QStringLiteral("recusado"));
  });

  // A dataset made anew: the copy too, its rule kept.
  ds.CreateDataSet();
  EXPECT_TRUE(c->FieldByName(QStringLiteral("LACRE"))->IsNull());
  copia.Begin();
  EXPECT_THROW(c->FieldByName(QStringLiteral("LACRE"))->setAsString(QStringLiteral("X")), EDatabaseError);
}

} // namespace
