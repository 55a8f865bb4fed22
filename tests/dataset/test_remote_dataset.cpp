// The dataset on the remote road: open inside the connection bracket,
// repeated result names, statements with parameters, and apply updates with
// per-row reconcile errors.
#include "Helpers.h"
#include "support/TestDb.h"

#include "platform/remote/ServerConnection.h"

#include <gtest/gtest.h>

namespace {

class RemoteDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    db.engine().execute(
        QStringLiteral("CREATE TABLE VAZORO.TBX (ID NUMBER(10) NOT NULL, NM VARCHAR2(30), VL NUMBER(15,2), DT DATE, "
                       "PRIMARY KEY (ID))"));
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBX VALUES (1, 'um', 1.5, TO_DATE('01/02/2020','dd/mm/yyyy'))"));
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBX VALUES (2, 'dois', 2.5, NULL)"));
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBX VALUES (3, 'tres', NULL, NULL)"));
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBX VALUES (4, 'quatro', 4, NULL)"));
    conn = db.connection(true);
    ds.setRemoteServer(conn.get());
    ds.ProviderName = QStringLiteral("dspConsulta");
    // The data module's bracket: connect just before, disconnect just after.
    ds.BeforeOpen = [this](ClientDataSet &) { conn->Open(); };
    ds.AfterOpen = [this](ClientDataSet &) { conn->Close(); };
  }
  QStringList serverRows() {
    QStringList out;
    const DataPacket p = db.engine().query(QStringLiteral("SELECT ID, NM, VL FROM VAZORO.TBX ORDER BY ID"));
    for (const auto &r : p.rows)
      out << QStringLiteral("%1:%2:%3").arg(r[0].toString(), r[1].toString(), r[2].toString());
    return out;
  }
  TestDb db{false};
  std::unique_ptr<ServerConnection> conn;
  ClientDataSet ds{nullptr, QStringLiteral("cdsTempo1")};
};

TEST_F(RemoteDataSet, OpenInsideTheConnectionBracket) {
  ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBX WHERE ID >= :ID ORDER BY ID");
  ds.setParam(QStringLiteral("ID"), FieldType::Integer, 2);
  ds.Open();
  EXPECT_FALSE(conn->Connected());
  EXPECT_EQ(conn->openCount(), 1);
  EXPECT_EQ(column(ds, QStringLiteral("NM")), (QStringList{"dois", "tres", "quatro"}));
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("VL"))->IsNull() == false);
  ds.Close();
  // "where 1=2" brings the structure only.
  ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBX where 1=2");
  ds.clearParams();
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.FieldNames(), (QStringList{"ID", "NM", "VL", "DT"}));
}

TEST_F(RemoteDataSet, RepeatedNamesGetASuffix) {
  ds.CommandText = QStringLiteral("SELECT A.ID, B.ID, A.NM, C.ID, B.NM FROM VAZORO.TBX A, VAZORO.TBX B, VAZORO.TBX C "
                                  "WHERE B.ID = A.ID + 1 AND C.ID = A.ID + 2 ORDER BY A.ID");
  ds.Open();
  EXPECT_EQ(ds.FieldNames(), (QStringList{"ID", "ID_1", "NM", "ID_2", "NM_1"}));
  ds.First();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID_2"))->AsInteger(), 3);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_1"))->AsString(), QStringLiteral("dois"));
}

// Names repeat regardless of case, non-ASCII letters and signs that fold to a
// letter included; a suffix already taken is passed over. One dataset loading
// the packets in turn, each twice, names them as a fresh one does.
TEST(RepeatedNames, AreFoundRegardlessOfCase) {
  const struct {
    QStringList given, expected;
  } cases[] = {
      {{"A", "B", "AB", "BA"}, {"A", "B", "AB", "BA"}},
      {{"id", "ID", "Id"}, {"id", "ID_1", "Id_2"}},
      {{"AÇÃO", "ação", "acao"}, {"AÇÃO", "ação_1", "acao"}},
      {{QString(QChar(0x212A)), "k", "K"}, {QString(QChar(0x212A)), "k_1", "K_2"}}, // KELVIN SIGN folds to k
      {{"ID_1", "ID", "id"}, {"ID_1", "ID", "id_2"}},
      {{"C1", "C10", "C2", "c1"}, {"C1", "C10", "C2", "c1_1"}},
  };
  ClientDataSet same;
  for (const auto &c : cases) {
    DataPacket p;
    for (const QString &n : c.given)
      p.fields.append(FieldDef{n, FieldType::Integer, 0, 0, 0, false});
    ClientDataSet ds;
    ds.LoadFromPacket(p);
    EXPECT_EQ(ds.FieldNames(), c.expected) << c.given.join(u',').toStdString();
    for (int again = 0; again < 2; ++again) {
      same.LoadFromPacket(p);
      EXPECT_EQ(same.FieldNames(), c.expected) << c.given.join(u',').toStdString();
      same.Close();
    }
  }
}

TEST_F(RemoteDataSet, ServerErrorLeavesTheDataSetClosed) {
  ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.NAO_EXISTE");
  try {
    ds.Open();
    FAIL();
  } catch (const ServerError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-00942")));
  }
  EXPECT_FALSE(ds.Active());
}

TEST_F(RemoteDataSet, ExecuteWithBoundValues) {
  ds.CommandText = QStringLiteral("UPDATE VAZORO.TBX SET NM = :NM WHERE ID = :ID");
  ds.setParam(QStringLiteral(":NM"), FieldType::String, QStringLiteral("d'Ávila"));
  ds.setParam(QStringLiteral("ID"), FieldType::Integer, 2);
  int events = 0;
  ds.BeforeOpen = [&](ClientDataSet &) { ++events; };
  conn->Open(); // the caller brackets statements
  EXPECT_EQ(ds.Execute(), 1);
  conn->Close();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(serverRows()[1], QStringLiteral("2:d'Ávila:2.5"));
}

TEST_F(RemoteDataSet, ApplyUpdatesReachesTheServerTable) {
  ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBX ORDER BY ID");
  ds.Open();
  ds.setRecNo(1);
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM"))->setAsString(QStringLiteral("UM"));
  ds.Post();
  ds.setRecNo(2);
  ds.Edit();
  ds.FieldByName(QStringLiteral("VL"))->setAsString(QStringLiteral("1.234,56"));
  ds.Post();
  ds.setRecNo(3);
  ds.Delete();
  EXPECT_EQ(ds.ChangeCount(), 3);
  conn->Open();
  EXPECT_EQ(ds.ApplyUpdates(-1), 0);
  conn->Close();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(serverRows(), (QStringList{"1:UM:1.5", "2:dois:1234.56", "4:quatro:4"}));
}

TEST_F(RemoteDataSet, KeyViolationComesBackAsReconcileError) {
  ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBX ORDER BY ID");
  ds.Open();
  appendRow(ds, {2, "repetido", 9.0, QVariant()}); // breaks the key
  ds.Locate(QStringLiteral("ID"), {4});
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM"))->setAsString(QStringLiteral("QUATRO"));
  ds.Post();
  appendRow(ds, {5, "cinco", QVariant(), QVariant()});
  QStringList messages;
  QList<UpdateKind> kinds;
  ds.OnReconcileError = [&](ClientDataSet &, const QString &message, UpdateKind kind, ReconcileAction &action) {
    messages << message;
    kinds << kind;
    action = ReconcileAction::Skip;
  };
  conn->Open();
  EXPECT_EQ(ds.ApplyUpdates(-1), 1);
  conn->Close();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("ORA-00001"))) << messages[0].toStdString();
  EXPECT_EQ(kinds[0], UpdateKind::Insert);
  EXPECT_EQ(serverRows(), (QStringList{"1:um:1.5", "2:dois:2.5", "3:tres:", "4:QUATRO:4", "5:cinco:"}));
  EXPECT_EQ(ds.ChangeCount(), 1); // the refused row waits in the log
  // Cancelling in the handler drops the refused change.
  ds.OnReconcileError = [&](ClientDataSet &, const QString &, UpdateKind, ReconcileAction &action) {
    action = ReconcileAction::Cancel;
  };
  conn->Open();
  EXPECT_EQ(ds.ApplyUpdates(-1), 1);
  conn->Close();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(RemoteDataSet, ZeroMaxErrorsKeepsNothing) {
  ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBX ORDER BY ID");
  ds.Open();
  appendRow(ds, {6, "seis", QVariant(), QVariant()});
  appendRow(ds, {1, "repetido", QVariant(), QVariant()});
  conn->Open();
  EXPECT_EQ(ds.ApplyUpdates(0), 1);
  conn->Close();
  EXPECT_EQ(ds.ChangeCount(), 2);
  EXPECT_EQ(serverRows().size(), 4);
}

TEST_F(RemoteDataSet, ApplyWithoutConnectionIsAnError) {
  ds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBX ORDER BY ID");
  ds.Open();
  appendRow(ds, {7, "sete", QVariant(), QVariant()});
  EXPECT_THROW(ds.ApplyUpdates(-1), ServerError);
  EXPECT_EQ(ds.ChangeCount(), 1);
}

// A transport whose answers to changes get lost: the change is made (or not)
// and the client hears only that the connection went. Reads may fail too.
struct LosingAnswers : Transport {
  Transport *server;
  bool changeMade = true; // the server did it before the answer was lost
  bool readsFail = false;
  int changesSent = 0;
  explicit LosingAnswers(Transport *s) : server(s) {}
  void setUrl(const QString &url) override { server->setUrl(url); }
  SoapResponse call(const SoapRequest &req) override {
    if (req.operation == SoapOperation::GetRecords) {
      if (readsFail)
        throw ServerError(QStringLiteral("Servidor fora do ar"));
      return server->call(req);
    }
    ++changesSent;
    if (changeMade)
      server->call(req);
    throw ServerError(outcomeUnknownMessage(), true);
  }
};

TEST_F(RemoteDataSet, AChangeWithoutAnAnswerIsReadAgainNeverSentAgain) {
  struct Case {
    const char *what;
    bool changeMade, readsFail;
    QStringList shown; // the dataset's names after the failure
    int changes;       // pending in the dataset after it
  };
  const Case cases[] = {
      {"made, read again", true, false, {"um", "dois", "tres", "quatro", "cinco"}, 0},
      {"not made, read again", false, false, {"um", "dois", "tres", "quatro"}, 0},
      {"made, server out of reach", true, true, {"um", "dois", "tres", "quatro", "cinco"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBX WHERE ID >= 5"));
    auto base = db.connection(true);
    auto *losing = new LosingAnswers(base->transport());
    ServerConnection flaky{std::unique_ptr<Transport>(losing)};
    flaky.setURL(base->URL());
    ClientDataSet cds;
    cds.setRemoteServer(&flaky);
    cds.ProviderName = QStringLiteral("dspConsulta");
    cds.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBX ORDER BY ID");
    flaky.Open();
    cds.Open();
    appendRow(cds, {5, "cinco", QVariant(), QVariant()});
    losing->changeMade = c.changeMade;
    losing->readsFail = c.readsFail;
    try {
      cds.ApplyUpdates(-1);
      ADD_FAILURE() << "no error";
    } catch (const ServerError &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("pode ter sido gravada ou não"))) << e.message().toStdString();
    }
    EXPECT_EQ(column(cds, QStringLiteral("NM")), c.shown);
    EXPECT_EQ(cds.ChangeCount(), c.changes);
    EXPECT_EQ(serverRows().size(), c.changeMade ? 5 : 4);
    // Trying again sends nothing until the rows are read anew.
    if (c.changes > 0) {
      EXPECT_THROW(cds.ApplyUpdates(-1), ServerError);
      EXPECT_EQ(losing->changesSent, 1);
      losing->readsFail = false;
      cds.Close();
      cds.Open();
      EXPECT_EQ(column(cds, QStringLiteral("NM")), c.shown);
      EXPECT_EQ(cds.ChangeCount(), 0);
    }
    // Once read, a new change goes out.
    losing->changeMade = true;
    appendRow(cds, {6, "seis", QVariant(), QVariant()});
    EXPECT_THROW(cds.ApplyUpdates(-1), ServerError);
    EXPECT_EQ(losing->changesSent, 2);
  }
}

} // namespace
