// The record navigator bar: which buttons a dataset's state allows, and what
// a refused operation reports.
#include "Helpers.h"

#include "platform/dataset/widgets/DBNavigator.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using B = DBNavigator;

// The buttons enabled, in bar order, as one string: "F P N L I D E S C" with
// "-" for a disabled one (refresh left out: local datasets never refresh).
QString Habilitados(const DBNavigator &nav) {
  static const char letras[] = "FPNLIDESC";
  QString r;
  for (int b = 0; b < 9; ++b)
    r += nav.button(B::Botao(b))->isEnabled() ? QChar(letras[b]) : u'-';
  return r;
}

} // namespace

TEST(DBNavigatorTest, ButtonsFollowTheDataSet) {
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("NM"), FieldType::String, 10, 0, 0, true});
  DBNavigator nav;
  nav.setDataSet(&ds);
  EXPECT_EQ(Habilitados(nav), QStringLiteral("---------")) << "closed";
  ds.CreateDataSet();
  EXPECT_EQ(Habilitados(nav), QStringLiteral("----I----")) << "empty";
  for (const char *nome : {"a", "b", "c"})
    appendRow(ds, {QString::fromLatin1(nome)});

  const struct {
    const char *caso;
    std::function<void()> passo;
    const char *esperado;
  } casos[] = {
      {"first", [&] { nav.click(B::nbFirst); }, "--NLIDE--"},
      {"middle", [&] { nav.click(B::nbNext); }, "FPNLIDE--"},
      {"last", [&] { nav.click(B::nbLast); }, "FP--IDE--"},
      {"editing", [&] { nav.click(B::nbEdit); }, "FP--ID-SC"},
      {"cancelled", [&] { nav.click(B::nbCancel); }, "FP--IDE--"},
      {"inserting", [&] { nav.click(B::nbInsert); }, "FPNLID-SC"},
      {"read-only",
       [&] {
         ds.Cancel();
         ds.ReadOnly = true;
         nav.atualizaBotoes();
       },
       "FP-------"},
  };
  for (const auto &c : casos) {
    c.passo();
    EXPECT_EQ(Habilitados(nav), QString::fromLatin1(c.esperado)) << c.caso;
  }
}

TEST(DBNavigatorTest, RefusalsAreReportedAndAbortsAreSilent) {
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("NM"), FieldType::String, 10, 0, 0, true});
  ds.CreateDataSet();
  ds.FieldByName(QStringLiteral("NM"))->Required = true;
  appendRow(ds, {QStringLiteral("a")});
  DBNavigator nav;
  nav.setDataSet(&ds);
  QStringList erros;
  QObject::connect(&nav, &DBNavigator::error, [&](const QString &m) { erros << m; });

  nav.button(B::nbInsert)->click();
  nav.button(B::nbPost)->click();
  ASSERT_EQ(erros.size(), 1);
  EXPECT_EQ(erros.first(), QStringLiteral("Field 'NM' must have a value"));
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  nav.button(B::nbCancel)->click();

  ds.BeforeDelete = [](ClientDataSet &) { Abort(); };
  nav.button(B::nbDelete)->click();
  EXPECT_EQ(erros.size(), 1);
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.BeforeDelete = nullptr;
  nav.button(B::nbDelete)->click();
  EXPECT_EQ(ds.RecordCount(), 0);
}

TEST(DBNavigatorTest, HintsGoToTheVisibleButtonsInOrder) {
  DBNavigator nav;
  nav.setVisibleButtons({B::nbFirst, B::nbLast, B::nbPost});
  nav.setHints({QStringLiteral("Primeiro"), QStringLiteral("Último"), QStringLiteral("Gravar")});
  EXPECT_EQ(nav.button(B::nbFirst)->toolTip(), QStringLiteral("Primeiro"));
  EXPECT_EQ(nav.button(B::nbLast)->toolTip(), QStringLiteral("Último"));
  EXPECT_EQ(nav.button(B::nbPost)->toolTip(), QStringLiteral("Gravar"));
  EXPECT_TRUE(nav.button(B::nbPrior)->isHidden());
  EXPECT_TRUE(nav.button(B::nbPrior)->toolTip().isEmpty());
}

TEST(DBNavigatorTest, AFormsOwnExecutorRunsTheOperationsAndSeesTheirErrors) {
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("NM"), FieldType::String, 10, 0, 0, true});
  ds.CreateDataSet();
  ds.FieldByName(QStringLiteral("NM"))->Required = true;
  DBNavigator nav(QStringLiteral("DBNavigator1"), nullptr);
  EXPECT_EQ(nav.objectName(), QStringLiteral("DBNavigator1"));
  nav.setDataSet(&ds);
  QStringList sinais, vistos;
  QObject::connect(&nav, &DBNavigator::error, [&](const QString &m) { sinais << m; });
  nav.Executor = [&](const std::function<void()> &operacao) {
    try {
      operacao();
      vistos << QStringLiteral("ok");
    } catch (const EDatabaseError &e) {
      vistos << e.message();
    }
  };
  nav.button(B::nbInsert)->click();
  nav.button(B::nbPost)->click();
  EXPECT_EQ(vistos, (QStringList{QStringLiteral("ok"), QStringLiteral("Field 'NM' must have a value")}));
  EXPECT_TRUE(sinais.isEmpty());
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_TRUE(nav.button(B::nbRefresh)->isHidden());
}
