// The quoting helpers: what a value looks like once it is in SQL text, and
// the values that are refused before anything is sent.
#include "core/SqlQuote.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlQuote, TextIsQuotedWithInnerQuotesDoubled) {
  const std::pair<QString, QString> casos[] = {
      {QStringLiteral("ACME"), QStringLiteral("'ACME'")},
      {QStringLiteral("D'Ávila"), QStringLiteral("'D''Ávila'")},
      {QStringLiteral("'; DELETE FROM VAZORO.TBECF --"), QStringLiteral("'''; DELETE FROM VAZORO.TBECF --'")},
      {QString(), QStringLiteral("''")},
  };
  for (const auto &[in, out] : casos)
    EXPECT_EQ(QuotedStr(in), out) << in.toStdString();
  EXPECT_EQ(SqlTexto(QVariant()), QStringLiteral("null"));
  EXPECT_EQ(SqlTexto(QVariant(QStringLiteral("a'b"))), QStringLiteral("'a''b'"));
}

TEST(SqlQuote, DatesGoThroughToDate) {
  EXPECT_EQ(SqlData(QDateTime(QDate(2025, 12, 5), QTime(7, 8, 9))),
            QStringLiteral("TO_DATE('05/12/2025 07:08:09', 'dd/mm/yyyy hh24:mi:ss')"));
  EXPECT_EQ(SqlData(QDate(2024, 2, 29)), QStringLiteral("TO_DATE('29/02/2024 00:00:00', 'dd/mm/yyyy hh24:mi:ss')"));
  EXPECT_EQ(SqlData(QDateTime()), QStringLiteral("null"));
  EXPECT_EQ(SqlValor(QVariant(QDate())), QStringLiteral("null"));
}

TEST(SqlQuote, NumbersAreWrittenOnlyAfterTheyParse) {
  const std::pair<const char *, const char *> bons[] = {
      {"42", "42"},     {"-7", "-7"},  {" 2026 ", "2026"}, {"1234,5", "1234.5"}, {"1.234,56", "1234.56"},
      {"0.25", "0.25"}, {",5", "0.5"}, {"", "null"},       {"   ", "null"},
  };
  for (const auto &[in, out] : bons)
    EXPECT_EQ(SqlNumero(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  for (const char *ruim : {"1 OR 1=1", "12a", "1,2,3", "--1", "0x10", "1e5; DROP", "1.2.3"})
    EXPECT_THROW(SqlNumero(QString::fromUtf8(ruim)), ESqlValor) << ruim;
  EXPECT_EQ(SqlNumero(qint64(-12)), QStringLiteral("-12"));
  EXPECT_EQ(SqlNumero(0.1), QStringLiteral("0.1"));
  EXPECT_THROW(SqlNumero(std::numeric_limits<double>::quiet_NaN()), ESqlValor);
  EXPECT_EQ(SqlValor(QVariant(qlonglong(5))), QStringLiteral("5"));
  EXPECT_EQ(SqlValor(QVariant(QStringLiteral("5"))), QStringLiteral("'5'"));
}

TEST(SqlQuote, NamesMustBePlainIdentifiers) {
  EXPECT_EQ(SqlNome(QStringLiteral("TBEMPRESA_DESENVOLVEDORA")), QStringLiteral("TBEMPRESA_DESENVOLVEDORA"));
  for (const char *ruim : {"", "TB X", "TB;DROP", "1TB", "TB--", "A.B", "\"TB\"", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE"})
    EXPECT_THROW(SqlNome(QString::fromUtf8(ruim)), ESqlValor) << ruim;
}

} // namespace
