// The client dataset on its own: cursor, editing and its events, required
// fields, filters, indexes, locate, clones and the change log.
#include "Helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Technicians' pending records, the shape the filters of the grid tools meet.
class Pendentes : public ::testing::Test {
 protected:
  void SetUp() override {
    auto &fd = ds.FieldDefs();
    fd.append(FieldDef{QStringLiteral("ID"), FieldType::Integer, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("CD_TECNICO_CPF"), FieldType::WideString, 11, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("CD_EMITENTE_TCR"), FieldType::WideString, 6, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("NM_EMPRESA"), FieldType::WideString, 40, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("DT_X"), FieldType::Timestamp, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("VLR"), FieldType::Decimal, 0, 15, 2, false});
    ds.CreateDataSet();
    const QDateTime d1 = makeDateTime(QDate(2020, 2, 1));
    const QDateTime d2 = makeDateTime(QDate(2020, 2, 1), QTime(10, 30));
    const QDateTime d3 = makeDateTime(QDate(2020, 1, 2));
    appendRow(ds, {1, "123", "000018", "Alfa Ltda", d1, 10.5});
    appendRow(ds, {2, "123", "000026", "beta SA", d2, 20.0});
    appendRow(ds, {3, "456", "000018", "Gama", d3, QVariant()});
    appendRow(ds, {4, "123", "000018", "alfaiataria", d1, 7.25});
    appendRow(ds, {5, QVariant(), "000034", "O'Neil", QVariant(), 0.0});
  }
  QStringList ids() { return column(ds, QStringLiteral("ID")); }
  ClientDataSet ds{nullptr, QStringLiteral("cdsPendentes")};
};

TEST_F(Pendentes, CursorWalksTheRows) {
  EXPECT_EQ(ds.RecordCount(), 5);
  ds.First();
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 1);
  int seen = 0;
  while (!ds.Eof()) {
    ++seen;
    ds.Next();
  }
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(ds.RecNo(), 5);
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.MoveBy(-10), -3);
  EXPECT_TRUE(ds.Bof());
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
  ds.setRecNo(2);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("beta SA"));
  const Bookmark b = ds.GetBookmark();
  ds.First();
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(Pendentes, EditPostCancelAndInsertPosition) {
  ds.setRecNo(2);
  ds.Edit();
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("Beta Nova"));
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("beta SA"));
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("Beta Nova"));
  ds.Next(); // leaving the record posts it
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  ds.setRecNo(2);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("Beta Nova"));
  // Insert goes before the current record and stays there.
  ds.Insert();
  ds.FieldByName(QStringLiteral("ID"))->setAsInteger(9);
  ds.Post();
  EXPECT_EQ(ids(), (QStringList{"1", "9", "2", "3", "4", "5"}));
  // An untouched inserted record vanishes when the cursor moves on.
  ds.Append();
  ds.First();
  EXPECT_EQ(ds.RecordCount(), 6);
  // Writing outside edit state is refused.
  EXPECT_THROW(ds.FieldByName(QStringLiteral("ID"))->setAsInteger(1), EDatabaseError);
}

// What a cancel would lose: an edit that only wrote back what the record
// holds loses nothing; a new record always has something to lose.
TEST_F(Pendentes, DiffersFromRecordOnlyWhenAValueChanged) {
  const QDateTime d1 = makeDateTime(QDate(2020, 2, 1));
  const struct {
    const char *campo;
    QVariant valor;
    bool difere;
  } casos[] = {
      {"NM_EMPRESA", QStringLiteral("Alfa Ltda"), false},
      {"NM_EMPRESA", QStringLiteral("Alfa Ltda."), true},
      {"ID", 1, false},
      {"ID", 7, true},
      {"VLR", 10.5, false},
      {"VLR", QVariant(), true},
      {"DT_X", d1, false},
      {"DT_X", makeDateTime(QDate(2020, 2, 2)), true},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.campo);
    ds.First();
    EXPECT_FALSE(ds.DiffersFromRecord()); // browsing
    ds.Edit();
    EXPECT_FALSE(ds.DiffersFromRecord()); // nothing written yet
    ds.FieldByName(QString::fromLatin1(c.campo))->setValue(c.valor);
    EXPECT_EQ(ds.DiffersFromRecord(), c.difere);
    ds.Cancel();
  }
  // An empty text where the record has none is no change.
  ds.Last();
  ds.Edit();
  ds.FieldByName(QStringLiteral("CD_TECNICO_CPF"))->setAsString(QString());
  EXPECT_FALSE(ds.DiffersFromRecord());
  ds.FieldByName(QStringLiteral("CD_TECNICO_CPF"))->setAsString(QStringLiteral("1"));
  EXPECT_TRUE(ds.DiffersFromRecord());
  ds.Cancel();
  ds.Append();
  EXPECT_TRUE(ds.DiffersFromRecord());
  ds.Cancel();
}

// A dataset whose records only its form's save writes: every road that
// leaves the record keeps an edit (or a new record) as typed and stops,
// without posting it into the rows; one typed back to the record is left.
TEST_F(Pendentes, WithoutPostOnLeaveEveryRoadThatLeavesKeepsTheEdit) {
  ds.PostOnLeave = false;
  ds.AddIndex(QStringLiteral("NOME"), QStringLiteral("NM_EMPRESA"));
  const struct {
    const char *estrada;
    std::function<void(ClientDataSet &)> sai;
  } estradas[] = {
      {"Next", [](ClientDataSet &d) { d.Next(); }},
      {"Last", [](ClientDataSet &d) { d.Last(); }},
      {"RecNo", [](ClientDataSet &d) { d.setRecNo(3); }},
      {"Locate", [](ClientDataSet &d) { d.Locate(QStringLiteral("ID"), {4}); }},
      {"IndexName", [](ClientDataSet &d) { d.setIndexName(QStringLiteral("NOME")); }},
      {"IndexFieldNames", [](ClientDataSet &d) { d.setIndexFieldNames(QStringLiteral("ID")); }},
      {"Filter", [](ClientDataSet &d) { d.setFilter(QStringLiteral("ID=2")); }},
      {"Filtered", [](ClientDataSet &d) { d.setFiltered(true); }},
      {"Append", [](ClientDataSet &d) { d.Append(); }},
      {"Refresh", [](ClientDataSet &d) { d.Refresh(); }},
  };
  ds.setFilter(QStringLiteral("ID<>5"));
  for (const auto &e : estradas) {
    for (const bool novo : {false, true}) {
      SCOPED_TRACE(std::string(e.estrada) + (novo ? " / novo" : " / edição"));
      ds.First();
      const QStringList antes = ids();
      if (novo)
        ds.Append();
      else
        ds.Edit();
      ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("Digitada"));
      EXPECT_TRUE(ds.KeepsEdit());
      EXPECT_THROW(e.sai(ds), EAbort);
      EXPECT_EQ(ds.State(), novo ? DataSetState::Insert : DataSetState::Edit);
      EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("Digitada"));
      EXPECT_EQ(ds.IndexName(), QString());
      EXPECT_EQ(ds.IndexFieldNames(), QString());
      EXPECT_EQ(ds.Filter(), QStringLiteral("ID<>5"));
      EXPECT_FALSE(ds.Filtered());
      ds.Cancel();
      EXPECT_EQ(ids(), antes);
      EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("Alfa Ltda"));
    }
  }
  // Typed back to what is stored: nothing would be lost, the record is left.
  ds.First();
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("Alfa Ltda"));
  EXPECT_FALSE(ds.KeepsEdit());
  ds.Next();
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(ds.RecNo(), 2);
  // Only Post ends the edit by writing it.
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("Beta Gravada"));
  ds.Post();
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("Beta Gravada"));
  // The default posts on leave, as before.
  ds.PostOnLeave = true;
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("beta"));
  EXPECT_FALSE(ds.KeepsEdit());
  ds.setIndexName(QStringLiteral("NOME"));
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(ds.IndexName(), QStringLiteral("NOME"));
}

TEST_F(Pendentes, EditOnAnEmptyDataSetStartsARecord) {
  ds.EmptyDataSet();
  int afterInsert = 0;
  ds.AfterInsert = [&](ClientDataSet &d) {
    ++afterInsert;
    d.FieldByName(QStringLiteral("ID"))->setAsInteger(100);
  };
  ds.Edit();
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_EQ(afterInsert, 1);
  ds.Post();
  EXPECT_EQ(ids(), QStringList{"100"});
}

TEST_F(Pendentes, ReadOnlyDataSetRefusesChanges) {
  ds.ReadOnly = true;
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_THROW(ds.Append(), EDatabaseError);
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(Pendentes, EventsInOrder) {
  QStringList log;
  auto rec = [&](const char *name) { return [&log, name](ClientDataSet &) { log << QString::fromLatin1(name); }; };
  ds.BeforeInsert = rec("BeforeInsert");
  ds.OnNewRecord = rec("OnNewRecord");
  ds.AfterInsert = rec("AfterInsert");
  ds.BeforePost = rec("BeforePost");
  ds.AfterPost = rec("AfterPost");
  ds.BeforeDelete = rec("BeforeDelete");
  ds.AfterDelete = rec("AfterDelete");
  ds.AfterScroll = rec("AfterScroll");
  ds.BeforeCancel = rec("BeforeCancel");
  ds.AfterCancel = rec("AfterCancel");
  ds.Append();
  ds.FieldByName(QStringLiteral("ID"))->setAsInteger(6);
  ds.Post();
  ds.Delete();
  EXPECT_EQ(log, (QStringList{"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "AfterPost",
                              "BeforeDelete", "AfterDelete", "AfterScroll"}));
  // A dropped insert goes back to a record as a scroll does; a dropped edit stays on its own.
  log.clear();
  ds.Append();
  ds.Cancel();
  ds.Edit();
  ds.Cancel();
  EXPECT_EQ(log, (QStringList{"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel",
                              "AfterCancel", "AfterScroll", "BeforeCancel", "AfterCancel"}));
}

TEST_F(Pendentes, DeleteHandlerAnsweringNoKeepsTheRow) {
  bool answer = false;
  ds.BeforeDelete = [&](ClientDataSet &) {
    if (!answer)
      Abort();
  };
  ds.setRecNo(3);
  EXPECT_THROW(ds.Delete(), EAbort);
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
  answer = true;
  ds.Delete();
  EXPECT_EQ(ids(), (QStringList{"1", "2", "4", "5"}));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 4); // the next record becomes current
}

TEST_F(Pendentes, RequiredFieldRefusesThePost) {
  Field *nm = ds.FieldByName(QStringLiteral("NM_EMPRESA"));
  nm->Required = true;
  nm->DisplayLabel = QStringLiteral("Usuaria-ECF");
  for (const QVariant &empty : {QVariant(), QVariant(QString())}) {
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->setAsInteger(7);
    nm->setValue(empty);
    try {
      ds.Post();
      FAIL() << "posted without the required field";
    } catch (const EDatabaseError &e) {
      EXPECT_EQ(e.message(), QStringLiteral("Field 'Usuaria-ECF' must have a value"));
      EXPECT_TRUE(e.message().toUpper().contains(QStringLiteral("MUST HAVE A VALUE")));
    }
    EXPECT_EQ(ds.State(), DataSetState::Insert); // the record stays for the user to complete
    ds.Cancel();
  }
  EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(Pendentes, PostErrorHandlerDecides) {
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->Required = true;
  QString seen;
  DataAction answer = DataAction::Abort;
  ds.OnPostError = [&](ClientDataSet &, EDatabaseError &e, DataAction &action) {
    seen = e.message();
    action = answer;
  };
  ds.Append();
  EXPECT_THROW(ds.Post(), EAbort); // translated and ended silently
  EXPECT_EQ(seen, QStringLiteral("Field 'NM_EMPRESA' must have a value"));
  answer = DataAction::Fail;
  EXPECT_THROW(ds.Post(), EDatabaseError);
  // Retry after the handler fixed the record.
  ds.OnPostError = [&](ClientDataSet &d, EDatabaseError &, DataAction &action) {
    d.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("corrigido"));
    action = DataAction::Retry;
  };
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 6);
}

// --- filters ----------------------------------------------------------------

TEST_F(Pendentes, FilterTextsSelectTheRightRows) {
  const struct {
    const char *filter;
    bool caseInsensitive;
    const char *ids;
  } cases[] = {
      {"DT_X='01/02/2020'", false, "1,4"},
      {"DT_X='01/02/2020 10:30:00'", false, "2"},
      {"CD_TECNICO_CPF='123' and CD_EMITENTE_TCR='000018'", false, "1,4"},
      {"CD_TECNICO_CPF='123' AND CD_EMITENTE_TCR='000018'", false, "1,4"},
      {"CD_TECNICO_CPF='123' or CD_EMITENTE_TCR='000034'", false, "1,2,4,5"},
      {"not (CD_TECNICO_CPF='123')", false, "3"},
      {"CD_TECNICO_CPF is null", false, "5"},
      {"CD_TECNICO_CPF IS NOT NULL and VLR>=10", false, "1,2"},
      {"VLR=10,5", false, "1"},
      {"VLR<10", false, "4,5"},
      {"ID<>3 and (VLR>15 or NM_EMPRESA='Gama')", false, "2"},
      {"NM_EMPRESA='Alfa*'", false, "1"},
      {"NM_EMPRESA='alfa*'", true, "1,4"},
      {"NM_EMPRESA='ALFA LTDA'", true, "1"},
      {"NM_EMPRESA='ALFA LTDA'", false, ""},
      {"NM_EMPRESA='O''Neil'", false, "5"},
      {"ID=3", false, "3"},
      {"DT_X<'01/02/2020'", false, "3"},
      {"[CD_EMITENTE_TCR]='000026'", false, "2"},
      {"", false, "1,2,3,4,5"},
  };
  for (const auto &c : cases) {
    ds.FilterCaseInsensitive = c.caseInsensitive;
    ds.setFilter(QString::fromUtf8(c.filter));
    ds.setFiltered(true);
    EXPECT_EQ(ids().join(u','), QString::fromLatin1(c.ids)) << c.filter;
    ds.setFiltered(false);
  }
  EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(Pendentes, PartialCompareCanBeSwitchedOff) {
  ds.setFilter(QStringLiteral("NM_EMPRESA='Alfa*'"));
  ds.FilterNoPartialCompare = true;
  ds.setFiltered(true);
  EXPECT_EQ(ds.RecordCount(), 0);
}

TEST_F(Pendentes, BadFilterTextIsAClearError) {
  ds.setFilter(QStringLiteral("ID=1"));
  ds.setFiltered(true);
  const char *bad[] = {
      "CD_TECNICO_CPF='123",      // open quote
      "CD_TECNICO_CPF='123' and", // incomplete
      "NAO_EXISTE='1'",           // unknown field
      "DT_X='31/02/2020'",        // not a date
      "(ID=1",                    // open parenthesis
      "ID 1",                     // no operator
      "VLR='abc'",                // not a number
      "ID=1 ID=2",                // trailing garbage
  };
  for (const char *b : bad) {
    try {
      ds.setFilter(QString::fromUtf8(b));
      ADD_FAILURE() << "accepted: " << b;
    } catch (const EDatabaseError &e) {
      EXPECT_FALSE(e.message().isEmpty());
    }
    // The dataset keeps the filter it had.
    EXPECT_EQ(ds.Filter(), QStringLiteral("ID=1"));
    EXPECT_EQ(ds.RecordCount(), 1);
  }
  try {
    ds.setFilter(QStringLiteral("NAO_EXISTE='1'"));
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Field 'NAO_EXISTE' not found"));
  }
}

TEST_F(Pendentes, FiltersNestedBeyondReasonAreRefusedNotACrash) {
  const auto repeat = [](const char *piece, int times) { return QString::fromLatin1(piece).repeated(times); };
  const struct {
    const char *what;
    QString filter;
  } deep[] = {
      {"parentheses", repeat("(", 100000) + QStringLiteral("ID=1") + repeat(")", 100000)},
      {"nots", repeat("not ", 100000) + QStringLiteral("ID=1")},
      {"a chain of ors", repeat("ID=1 or ", 100000) + QStringLiteral("ID=2")},
      {"a chain of ands", repeat("ID>0 and ", 100000) + QStringLiteral("ID=2")},
      {"unclosed parentheses", repeat("(", 100000)},
  };
  ds.setFilter(QStringLiteral("ID=1"));
  ds.setFiltered(true);
  for (const auto &c : deep) {
    try {
      ds.setFilter(c.filter);
      ADD_FAILURE() << "accepted " << c.what;
    } catch (const EDatabaseError &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("aninhada"))) << c.what << ": " << e.message().toStdString();
    }
    EXPECT_EQ(ds.Filter(), QStringLiteral("ID=1")) << c.what;
  }
  // Reasonable nesting still filters.
  ds.setFilter(repeat("(", 100) + QStringLiteral("ID=2") + repeat(")", 100) + repeat(" or ID=4", 100));
  EXPECT_EQ(ids(), (QStringList{"2", "4"}));
}

TEST_F(Pendentes, OnFilterRecordReadsTheFields) {
  ds.OnFilterRecord = [](ClientDataSet &d) { return d.FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 0; };
  ds.setFiltered(true);
  EXPECT_EQ(ids(), (QStringList{"2", "4"}));
}

TEST_F(Pendentes, PostedRecordFollowsFilterAndIndex) {
  ds.setIndexFieldNames(QStringLiteral("NM_EMPRESA"));
  ds.setFilter(QStringLiteral("CD_TECNICO_CPF='123'"));
  ds.setFiltered(true);
  EXPECT_EQ(ids(), (QStringList{"1", "4", "2"}));
  ds.First();
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("zeta"));
  ds.Post();
  EXPECT_EQ(ids(), (QStringList{"4", "2", "1"}));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 1); // still the current record
  ds.Edit();
  ds.FieldByName(QStringLiteral("CD_TECNICO_CPF"))->setAsString(QStringLiteral("999"));
  ds.Post();
  EXPECT_EQ(ids(), (QStringList{"4", "2"}));
}

TEST_F(Pendentes, PostedRecordOfAnUnsortedViewStaysInPlace) {
  ds.setFilter(QStringLiteral("CD_TECNICO_CPF='123'"));
  ds.setFiltered(true);
  const QStringList antes = ids();
  ASSERT_EQ(antes.size(), 3);
  ds.setRecNo(2);
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("aaa"));
  ds.Post();
  EXPECT_EQ(ids(), antes);
  ds.setRecNo(2);
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("aaa"));
  // A record that no longer passes the filter still leaves the view.
  ds.Edit();
  ds.FieldByName(QStringLiteral("CD_TECNICO_CPF"))->setAsString(QStringLiteral("999"));
  ds.Post();
  EXPECT_EQ(ids(), (QStringList{antes[0], antes[2]}));
}

// --- indexes ----------------------------------------------------------------

TEST_F(Pendentes, SortingAColumnThreeTimesToggles) {
  // The grid tool's toggle: an index named after the field, made anew with
  // the opposite direction while it is the current one.
  auto sortBy = [&](const QString &field) {
    int options = 0;
    for (const IndexDef &d : ds.IndexDefs())
      if (d.name == field && ds.IndexName() == field) {
        options = (d.options & int(IndexOption::Descending)) ? 0 : int(IndexOption::Descending);
        ds.DeleteIndex(field);
        break;
      }
    ds.AddIndex(field, field, options);
    ds.setIndexName(field);
  };
  sortBy(QStringLiteral("VLR"));
  EXPECT_EQ(ids(), (QStringList{"3", "5", "4", "1", "2"})); // null first
  sortBy(QStringLiteral("VLR"));
  EXPECT_EQ(ids(), (QStringList{"2", "1", "4", "5", "3"}));
  sortBy(QStringLiteral("VLR"));
  EXPECT_EQ(ids(), (QStringList{"3", "5", "4", "1", "2"}));
  ds.setIndexName(QStringLiteral("DEFAULT_ORDER"));
  EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "4", "5"}));
  EXPECT_THROW(ds.setIndexName(QStringLiteral("NENHUM")), EDatabaseError);
}

TEST(Indexes, CaseInsensitiveSortsLowerBetweenUpper) {
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("N"), FieldType::String, 10, 0, 0, false});
  ds.CreateDataSet();
  for (const char *v : {"C", "b", "A"})
    appendRow(ds, {QString::fromLatin1(v)});
  ds.AddIndex(QStringLiteral("CI"), QStringLiteral("N"), int(IndexOption::CaseInsensitive));
  ds.setIndexName(QStringLiteral("CI"));
  EXPECT_EQ(column(ds, QStringLiteral("N")), (QStringList{"A", "b", "C"}));
  ds.setIndexFieldNames(QStringLiteral("N"));
  EXPECT_EQ(column(ds, QStringLiteral("N")), (QStringList{"A", "C", "b"}));
  ds.AddIndex(QStringLiteral("DESC"), QStringLiteral("N"), 0, QStringLiteral("N"), QStringLiteral("N"));
  ds.setIndexName(QStringLiteral("DESC"));
  EXPECT_EQ(column(ds, QStringLiteral("N")), (QStringList{"C", "b", "A"}));
}

TEST_F(Pendentes, LocateAndLookup) {
  EXPECT_TRUE(ds.Locate(QStringLiteral("CD_TECNICO_CPF;CD_EMITENTE_TCR"), {"123", "000026"}));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
  EXPECT_FALSE(ds.Locate(QStringLiteral("NM_EMPRESA"), {"GAMA"}));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 2); // not found: the cursor stays
  EXPECT_TRUE(ds.Locate(QStringLiteral("NM_EMPRESA"), {"GAMA"}, int(LocateOption::CaseInsensitive)));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
  EXPECT_TRUE(ds.Locate(QStringLiteral("nm_empresa"), {"ALFAI"},
                        int(LocateOption::CaseInsensitive) | int(LocateOption::PartialKey)));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
  EXPECT_TRUE(ds.Locate(QStringLiteral("VLR"), {"7,25"}));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
  EXPECT_TRUE(ds.Locate(QStringLiteral("CD_TECNICO_CPF"), {QVariant()}));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
  EXPECT_EQ(ds.Lookup(QStringLiteral("ID"), {3}, QStringLiteral("NM_EMPRESA")).toString(), QStringLiteral("Gama"));
  EXPECT_TRUE(ds.Lookup(QStringLiteral("ID"), {42}, QStringLiteral("NM_EMPRESA")).isNull());
  EXPECT_THROW(ds.Locate(QStringLiteral("NADA"), {1}), EDatabaseError);
}

TEST_F(Pendentes, IndexedLocateFindsTheFirstInViewOrder) {
  ds.AddIndex(QStringLiteral("CI"), QStringLiteral("NM_EMPRESA"), int(IndexOption::CaseInsensitive));
  ds.setIndexName(QStringLiteral("CI"));
  const int ci = int(LocateOption::CaseInsensitive);
  EXPECT_TRUE(ds.Locate(QStringLiteral("NM_EMPRESA"), {"alfa"}, ci | int(LocateOption::PartialKey)));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
  EXPECT_TRUE(ds.Locate(QStringLiteral("NM_EMPRESA"), {"BETA sa"}, ci));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
  EXPECT_FALSE(ds.Locate(QStringLiteral("NM_EMPRESA"), {"beta"}, ci));
}

TEST_F(Pendentes, NearestKeyOnTheActiveIndex) {
  EXPECT_THROW(ds.FindNearest({"b"}), EDatabaseError); // no index yet
  ds.AddIndex(QStringLiteral("NOME"), QStringLiteral("NM_EMPRESA"), int(IndexOption::CaseInsensitive));
  ds.setIndexName(QStringLiteral("NOME"));
  const struct {
    const char *typed;
    const char *name;
  } cases[] = {{"a", "Alfa Ltda"}, {"alfai", "alfaiataria"}, {"B", "beta SA"}, {"c", "Gama"}, {"zz", "O'Neil"}};
  for (const auto &c : cases) {
    ds.FindNearest({QString::fromLatin1(c.typed)});
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QString::fromLatin1(c.name)) << c.typed;
  }
  EXPECT_TRUE(ds.FindKey({"gama"}));
  EXPECT_FALSE(ds.FindKey({"gam"}));
}

// --- clones and the change log --------------------------------------------------

TEST_F(Pendentes, CloneSharesRowsWithItsOwnCursor) {
  ClientDataSet clone;
  clone.CloneCursor(&ds, true);
  EXPECT_EQ(clone.RecordCount(), 5);
  clone.setFilter(QStringLiteral("ID>3"));
  clone.setFiltered(true);
  EXPECT_EQ(clone.RecordCount(), 2);
  EXPECT_EQ(ds.RecordCount(), 5);
  ds.Append();
  ds.FieldByName(QStringLiteral("ID"))->setAsInteger(8);
  ds.Post();
  EXPECT_EQ(clone.RecordCount(), 3);
  clone.First();
  clone.Delete();
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_FALSE(ds.Locate(QStringLiteral("ID"), {4}));
}

TEST_F(Pendentes, AnEditWritesBackOnlyWhatItSetSoAClonesPostSurvives) {
  ClientDataSet clone;
  clone.CloneCursor(&ds, true);
  ds.setRecNo(1);
  clone.First();
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("mudado"));
  // The clone changes another field of the same record meanwhile.
  clone.Edit();
  clone.FieldByName(QStringLiteral("VLR"))->setAsFloat(99.0);
  clone.Post();
  // A field the edit never set shows the record as it is now.
  EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("VLR"))->AsFloat(), 99.0);
  ds.Post();
  for (ClientDataSet *c : {&ds, &clone}) {
    c->Locate(QStringLiteral("ID"), {1});
    EXPECT_EQ(c->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("mudado"));
    EXPECT_DOUBLE_EQ(c->FieldByName(QStringLiteral("VLR"))->AsFloat(), 99.0);
  }
  // A cancelled edit leaves the row as it was.
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("descartado"));
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("mudado"));
  EXPECT_EQ(clone.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("mudado"));
}

TEST_F(Pendentes, ChangeLogCountsAndCancels) {
  ds.MergeChangeLog();
  EXPECT_EQ(ds.ChangeCount(), 0);
  ds.setRecNo(1);
  ds.Edit();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("mudado"));
  ds.Post();
  ds.setRecNo(2);
  ds.Delete();
  appendRow(ds, {6, "1", "2", "novo", QVariant(), 1.0});
  EXPECT_EQ(ds.ChangeCount(), 3);
  ds.CancelUpdates();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "4", "5"}));
  ds.First();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("Alfa Ltda"));
}

TEST_F(Pendentes, ControlsDisabledHoldNotifications) {
  int changes = 0;
  QObject::connect(&ds, &ClientDataSet::dataSetChanged, [&] { ++changes; });
  ds.DisableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.setFilter(QStringLiteral("ID>1"));
  ds.setFiltered(true);
  ds.Last();
  EXPECT_EQ(changes, 0);
  ds.EnableControls();
  EXPECT_EQ(changes, 1);
}

TEST(ClientDataSetStates, ClosedDataSet) {
  ClientDataSet ds;
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.State(), DataSetState::Inactive);
  EXPECT_THROW(ds.Open(), EDatabaseError); // no provider, no definitions
  EXPECT_THROW(ds.Append(), EDatabaseError);
  EXPECT_EQ(ds.FindField(QStringLiteral("X")), nullptr);
  try {
    ds.FieldByName(QStringLiteral("X"));
    FAIL();
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Field 'X' not found"));
  }
  ds.FieldDefs().append(FieldDef{QStringLiteral("X"), FieldType::Integer, 0, 0, 0, false});
  ds.Open(); // local: creates from the definitions
  EXPECT_TRUE(ds.Active());
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  ds.Close();
  EXPECT_TRUE(ds.Fields().isEmpty());
  EXPECT_EQ(ds.FieldDefs().size(), 1);
  // A filter set while closed applies at the opening; one that names no
  // field is an error, and the dataset opens unfiltered.
  ds.setFilter(QStringLiteral("X=1"));
  ds.setFiltered(true);
  ds.Open();
  appendRow(ds, {1});
  appendRow(ds, {2});
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.Close();
  ds.setFilter(QStringLiteral("Y=1"));
  EXPECT_THROW(ds.Open(), EDatabaseError);
  EXPECT_TRUE(ds.Active());
  EXPECT_FALSE(ds.Filtered());
}

} // namespace

namespace {

// The indexed search narrows on packed prefixes; it must find what a plain
// scan finds, with long shared prefixes, accents, case, nulls and empties.
TEST(Indexes, IndexedSearchAgreesWithAScan) {
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("N"), FieldType::WideString, 40, 0, 0, false});
  ds.FieldDefs().append(FieldDef{QStringLiteral("I"), FieldType::Integer, 0, 0, 0, false});
  ds.CreateDataSet();
  const QStringList stems = {"", "a", "A", "ação", "AÇÃO", "empresa interventora ", "Empresa Interventora ", "zz"};
  QStringList all;
  for (int i = 0; i < 400; ++i) {
    QVariant v;
    if (i % 37 != 0)
      v = stems[i % stems.size()] + (i % 3 ? QString::number(i % 11) : QString());
    appendRow(ds, {v, i});
    all << v.toString();
  }
  ClientDataSet scan;
  scan.CloneCursor(&ds, true);
  for (bool ci : {false, true}) {
    ds.setIndexFieldNames(QString());
    ds.IndexDefs().clear();
    ds.AddIndex(QStringLiteral("X"), QStringLiteral("N"), ci ? int(IndexOption::CaseInsensitive) : 0);
    ds.setIndexName(QStringLiteral("X"));
    QStringList probes = all;
    probes << "empresa interventora 1"
           << "EMPRESA"
           << "b"
           << "ac";
    for (bool partial : {false, true}) {
      const int opts = (ci ? int(LocateOption::CaseInsensitive) : 0) | (partial ? int(LocateOption::PartialKey) : 0);
      for (const QString &p : probes) {
        const bool a = ds.Locate(QStringLiteral("N"), {p}, opts);
        const bool b = scan.Locate(QStringLiteral("N"), {p}, opts);
        ASSERT_EQ(a, b) << p.toStdString() << " ci " << ci << " partial " << partial;
        if (a) {
          // Same value; and the first in the index's order.
          const QString got = ds.FieldByName(QStringLiteral("N"))->AsString();
          EXPECT_EQ(QString::compare(got, scan.FieldByName(QStringLiteral("N"))->AsString(),
                                     ci ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0 ||
                        partial,
                    true);
          if (ds.RecNo() > 1) {
            ds.Prior();
            const QString before = ds.FieldByName(QStringLiteral("N"))->AsString();
            const bool prevMatches =
                ds.FieldByName(QStringLiteral("N"))->IsNull() ? p.isNull()
                : partial ? before.startsWith(p, ci ? Qt::CaseInsensitive : Qt::CaseSensitive)
                          : QString::compare(before, p, ci ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
            EXPECT_FALSE(prevMatches && !p.isEmpty()) << p.toStdString();
          }
        }
      }
    }
  }
}

} // namespace
