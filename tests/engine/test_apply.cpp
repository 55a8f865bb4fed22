// AS_ApplyUpdates: rows found by the primary key, one transaction, per-row
// Oracle errors, and the MaxErrors rule.
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
// Each test starts from a fresh TestDb in which TBPAI holds ID 1 'um' and ID 2 'dois'; delta's
// fields follow the order of the values that insert, modify and remove fill.
class ApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key constraint is named, so a duplicate key's error carries VAZORO.PK_TBPAI, the text
    // MaxErrorsDecidesWhatIsKept looks for.
    e().execute(QStringLiteral("CREATE TABLE VAZORO.TBPAI (ID NUMBER(10) NOT NULL, NOME VARCHAR2(10) NOT NULL, "
                               "DT DATE, VL NUMBER(15,2), CONSTRAINT PK_TBPAI PRIMARY KEY (ID))"));
    e().execute(QStringLiteral("INSERT INTO VAZORO.TBPAI (ID, NOME) VALUES (1, 'um')"));
    e().execute(QStringLiteral("INSERT INTO VAZORO.TBPAI (ID, NOME) VALUES (2, 'dois')"));
    // Every helper fills SITUACAO, yet InsertModifyDeleteByPrimaryKey expects no error, so
    // applyUpdates must leave a field with no column out of its statements.
    delta.fields = {{QStringLiteral("ID"), FieldType::Integer},
                    {QStringLiteral("NOME"), FieldType::String, 10},
                    {QStringLiteral("DT"), FieldType::DateTime},
                    {QStringLiteral("VL"), FieldType::Decimal, 0, 15, 2},
                    {QStringLiteral("SITUACAO"), FieldType::String, 10}}; // computed in the query, not a column
  }
  Engine &e() { return db.engine(); }
  DeltaRow insert(qlonglong id, const QVariant &nome) {
    DeltaRow r;
    r.kind = DeltaRow::Insert;
    r.newValues = {id, nome, makeDateTime(QDate(2025, 3, 14), QTime(9, 30)), 12.5, QStringLiteral("Ativo")};
    return r;
  }
  // Old and new values share the key; DT and VL are null in both.
  DeltaRow modify(qlonglong id, const QString &oldNome, const QVariant &newNome) {
    DeltaRow r;
    r.kind = DeltaRow::Modify;
    r.oldValues = {id, oldNome, QVariant(), QVariant(), QStringLiteral("Ativo")};
    r.newValues = {id, newNome, QVariant(), QVariant(), QStringLiteral("Ativo")};
    return r;
  }
  // The old NOME is x rather than the stored name, and the delete of ID 2 still succeeds: rows are
  // found by the primary key alone.
  DeltaRow remove(qlonglong id) {
    DeltaRow r;
    r.kind = DeltaRow::Delete;
    r.oldValues = {id, QStringLiteral("x"), QVariant(), QVariant(), QStringLiteral("Ativo")};
    return r;
  }
  QStringList names() {
    QStringList out;
    for (const auto &row : e().query(QStringLiteral("SELECT NOME FROM VAZORO.TBPAI ORDER BY ID")).rows)
      out << row[0].toString();
    return out;
  }
  TestDb db{false};
  Delta delta;
};
} // namespace

// Worked result: ID 1 is renamed UM, ID 2 is removed and ID 3 is added, so names() ordered by ID
// gives UM, tres; the new row's DT and VL come back with their types and values.
TEST_F(ApplyTest, InsertModifyDeleteByPrimaryKey) {
  delta.rows = {insert(3, QStringLiteral("tres")), modify(1, QStringLiteral("um"), QStringLiteral("UM")), remove(2)};
  const ApplyResult r = e().applyUpdates(QStringLiteral("VAZORO.TBPAI"), delta, 0);
  EXPECT_EQ(r.errorCount, 0);
  EXPECT_EQ(names(), (QStringList{QStringLiteral("UM"), QStringLiteral("tres")}));
  const DataPacket p = e().query(QStringLiteral("SELECT DT, VL FROM VAZORO.TBPAI WHERE ID = 3"));
  EXPECT_EQ(p.fields[0].type, FieldType::DateTime);
  EXPECT_EQ(p.rows[0][0].toDateTime(), makeDateTime(QDate(2025, 3, 14), QTime(9, 30)));
  EXPECT_DOUBLE_EQ(p.rows[0][1].toDouble(), 12.5);
}

// Rows 0 and 3 are good; row 1 repeats key 1; row 2's name has 17 characters against a
// VARCHAR2(10). The apply stops once errorCount passes maxErrors and then keeps nothing: with 0 it
// stops at row 1 with one error, and with 1 it stops at row 2 with two. A limit of 2 is never
// passed, so both good rows stay, and -1 sets no limit.
TEST_F(ApplyTest, MaxErrorsDecidesWhatIsKept) {
  struct Case {
    int maxErrors;
    int errorCount;
    QStringList after;
  };
  // Row 1 violates the key, row 2 is too long for NOME, rows 0 and 3 are good.
  const Case cases[] = {
      {-1, 2, {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("tres"), QStringLiteral("quatro")}},
      {0, 1, {QStringLiteral("um"), QStringLiteral("dois")}},
      {1, 2, {QStringLiteral("um"), QStringLiteral("dois")}},
      {2, 2, {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("tres"), QStringLiteral("quatro")}},
  };
  // The client's delta as it is, and packed as the server decodes it.
  for (const bool packed : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(packed ? "packed" : "as sent");
      // Rows kept by an earlier case would make this case's inserts of 3 and 4 fail on the key.
      e().execute(QStringLiteral("DELETE FROM VAZORO.TBPAI WHERE ID > 2"));
      delta.rows = {insert(3, QStringLiteral("tres")), insert(1, QStringLiteral("repetido")),
                    insert(5, QStringLiteral("nome longo demais")), insert(4, QStringLiteral("quatro"))};
      // The same rows, packed; append must accept each of them, or the packed run would test fewer
      // rows.
      PackedDelta pk;
      pk.fields = delta.fields;
      for (const DeltaRow &row : delta.rows)
        ASSERT_TRUE(pk.append(row));
      // The bare table name must reach the VAZORO table, as the qualified name does in the first
      // test.
      const ApplyResult r = packed ? e().applyUpdates(QStringLiteral("TBPAI"), pk, c.maxErrors)
                                   : e().applyUpdates(QStringLiteral("TBPAI"), delta, c.maxErrors);
      EXPECT_EQ(r.errorCount, c.errorCount) << c.maxErrors;
      EXPECT_EQ(names(), c.after) << c.maxErrors;
      ASSERT_GE(r.errors.size(), 1);
      // Error rows are positions in the delta, counted from 0, not key values.
      EXPECT_EQ(r.errors[0].row, 1);
      EXPECT_TRUE(
          r.errors[0].message.startsWith(QStringLiteral("ORA-00001: unique constraint (VAZORO.PK_TBPAI) violated")))
          << r.errors[0].message.toStdString();
      if (r.errors.size() > 1) {
        EXPECT_EQ(r.errors[1].row, 2);
        EXPECT_TRUE(r.errors[1].message.startsWith(QStringLiteral("ORA-12899"))) << r.errors[1].message.toStdString();
      }
    }
}

// A maxErrors of -1 collects all three errors: a null NOME on insert, a key no row has, and an
// empty QString taken as NULL on update. names() stays unchanged, so none of them left a trace.
TEST_F(ApplyTest, RowErrorsCarryOracleTexts) {
  delta.rows = {insert(7, QVariant()),                                       // NOME NOT NULL
                modify(99, QStringLiteral("nada"), QStringLiteral("outro")), // no such row
                modify(2, QStringLiteral("dois"), QString())};               // '' is NULL
  const ApplyResult r = e().applyUpdates(QStringLiteral("TBPAI"), delta, -1);
  ASSERT_EQ(r.errorCount, 3);
  EXPECT_EQ(r.errors[0].message, QStringLiteral("ORA-01400: cannot insert NULL into (\"VAZORO\".\"TBPAI\".\"NOME\")"));
  EXPECT_TRUE(r.errors[1].message.contains(QStringLiteral("Record not found or changed by another user")));
  EXPECT_EQ(r.errors[2].message, QStringLiteral("ORA-01407: cannot update (\"VAZORO\".\"TBPAI\".\"NOME\") to NULL"));
  EXPECT_EQ(names(), (QStringList{QStringLiteral("um"), QStringLiteral("dois")}));
}

// A table that does not exist fails the whole call with an OraError instead of an entry in errors.
TEST_F(ApplyTest, UnknownTableIsAnError) {
  delta.rows = {insert(3, QStringLiteral("tres"))};
  try {
    e().applyUpdates(QStringLiteral("VAZORO.TBNADA"), delta, -1);
    ADD_FAILURE() << "no error";
  } catch (const OraError &err) {
    EXPECT_EQ(err.code, QStringLiteral("ORA-00942"));
  }
}

// CHAR(4) holds AB padded with two blanks, and the client sends that padded value back as the key;
// the modify must still match the stored row.
TEST_F(ApplyTest, PaddedCharKeysFindTheirRows) {
  e().execute(QStringLiteral(
      "CREATE TABLE VAZORO.TBCHAVE (CD CHAR(4) NOT NULL, NOME VARCHAR2(10), CONSTRAINT PK_TBCHAVE PRIMARY KEY (CD))"));
  e().execute(QStringLiteral("INSERT INTO VAZORO.TBCHAVE (CD, NOME) VALUES ('AB', 'antes')"));
  const DataPacket p = e().query(QStringLiteral("SELECT CD, NOME FROM VAZORO.TBCHAVE"));
  ASSERT_EQ(p.rows[0][0].toString(), QStringLiteral("AB  ")); // as the client holds it
  Delta d;
  d.fields = p.fields;
  DeltaRow r;
  r.kind = DeltaRow::Modify;
  r.oldValues = p.rows[0];
  r.newValues = {p.rows[0][0], QStringLiteral("depois")};
  d.rows = {r};
  EXPECT_EQ(e().applyUpdates(QStringLiteral("TBCHAVE"), d, 0).errorCount, 0);
  EXPECT_EQ(e().query(QStringLiteral("SELECT NOME FROM VAZORO.TBCHAVE WHERE CD = 'AB'")).rows[0][0].toString(),
            QStringLiteral("depois"));
}

// NaN and both infinities are tried in the key (field 0), in VL (field 3) and as a bound parameter
// of each number type. Each must throw ORA-01722 for the whole call rather than be stored or
// listed as a row error; names() afterwards shows that no row 3 or 4 was kept.
TEST_F(ApplyTest, NaNAndInfinitiesAreRefusedAsInvalidNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // A number field of a delta (key or not) and a bound parameter, with each
  // value no number column can hold.
  for (const double bad : {nan, inf, -inf}) {
    for (const int field : {0, 3}) {
      DeltaRow row = insert(3, QStringLiteral("tres"));
      row.newValues[field] = bad;
      delta.rows = {row};
      try {
        const ApplyResult r = e().applyUpdates(QStringLiteral("TBPAI"), delta, -1);
        ADD_FAILURE() << "applied " << bad << " in field " << field << " with " << r.errorCount << " errors";
      } catch (const OraError &err) {
        EXPECT_EQ(err.code, QStringLiteral("ORA-01722")) << bad << " in field " << field;
      }
    }
    for (const FieldType type : {FieldType::Float, FieldType::Decimal, FieldType::Integer}) {
      try {
        e().execute(QStringLiteral("INSERT INTO VAZORO.TBPAI (ID, NOME, VL) VALUES (4, 'quatro', :VL)"),
                    {Param{QStringLiteral("VL"), type, bad}});
        ADD_FAILURE() << "stored " << bad << " of type " << int(type);
      } catch (const OraError &err) {
        EXPECT_EQ(err.code, QStringLiteral("ORA-01722")) << bad << " of type " << int(type);
      }
    }
  }
  EXPECT_EQ(names(), (QStringList{QStringLiteral("um"), QStringLiteral("dois")}));
}
