// Number, date and mask formatting, and the text conversions of fields.
#include "Helpers.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"

#include <gtest/gtest.h>

namespace {

struct FloatCase {
  const char *fmt;
  double value;
  const char *expected;
};

TEST(FormatFloat, PatternsOfTheProgram) {
  const FloatCase cases[] = {
      {"#,##0.00", 1234.5, "1.234,50"},
      {"#,##0.00", 0, "0,00"},
      {"#,##0.00", -1234.567, "-1.234,57"},
      {"#,##0.00", 9999999999999.99, "9.999.999.999.999,99"},
      {"#,##0.00", 0.005, "0,01"},
      {"#,##.00", 0, ",00"},
      {"#,##.00", 1234567.891, "1.234.567,89"},
      {"#,##.00", 0.5, ",50"},
      {"#,##0", 1234567, "1.234.567"},
      {"#,##0", 999.5, "1.000"},
      {"#,##0", 12, "12"},
      {"#,##0.##", 1234.5, "1.234,5"},
      {"#,##0.##", 1234, "1.234"},
      {"0.00#", 1.5, "1,50"},
      {"0.00#", 2.0625, "2,063"},
      {"0.00#", 0, "0,00"},
      {"0.00", 1.005, "1,01"},
      {"0.00", -0.001, "0,00"},
      {"00,000,000", 1234, "00.001.234"},
      {"   0000", 2025, "   2025"},
      {"##0.0", 3.14159, "3,1"},
      {"##0.0", 0.04, "0,0"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"00000000", 123, "00000123"},
      {"0000000", 42, "0000042"},
      {"#,##0.00;(#,##0.00)", -5, "(5,00)"},
      {"#,##0.00;(#,##0.00);zero", 0, "zero"},
      {"'R$ '#,##0.00", 10, "R$ 10,00"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.fmt), c.value), QString::fromUtf8(c.expected)) << c.fmt << " " << c.value;
}

TEST(FormatFloat, PointAsDecimalForWorkbooks) {
  EXPECT_EQ(FormatFloat(QStringLiteral("#0.######"), 1234.5, u'.', u','), QStringLiteral("1234.5"));
  EXPECT_EQ(FormatFloat(QStringLiteral("#0.######"), 0.1 + 0.2, u'.', u','), QStringLiteral("0.3"));
  EXPECT_EQ(FormatFloat(QStringLiteral("#0.######"), 1.0 / 3, u'.', u','), QStringLiteral("0.333333"));
}

TEST(FormatDateTime, PatternsOfTheProgram) {
  const QDateTime dt(QDate(2020, 2, 1), QTime(13, 5, 9, 45), Qt::UTC);
  const struct {
    const char *fmt;
    const char *expected;
  } cases[] = {
      {"dd/mm/yyyy", "01/02/2020"},
      {"dd/mm/yyyy hh:nn:ss", "01/02/2020 13:05:09"},
      {"dd/mm/yyyy hh:mm:ss", "01/02/2020 13:05:09"},
      {"dd/mm/yyyy-hh:mm:ss", "01/02/2020-13:05:09"},
      {"dd/mm/yyyy - hh:mm:ss", "01/02/2020 - 13:05:09"},
      {"yyyymmdd-hhmmss", "20200201-130509"},
      {"yyyymmdd_hhmmss", "20200201_130509"},
      {"yyyy-mm-dd_hh-mm-ss", "2020-02-01_13-05-09"},
      {"mmdd", "0201"},
      {"dd.mm.yyyy", "01.02.2020"},
      {"DD/MM/YYYY", "01/02/2020"},
      {"d/m/yy h:n:s", "1/2/20 13:5:9"},
      {"hh:nn:ss.zzz", "13:05:09.045"},
      {"'Data:' dd", "Data: 01"},
      {"h:nn am/pm", "1:05 pm"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), dt), QString::fromUtf8(c.expected)) << c.fmt;
  // A missing date-time is the zero date, as the forms expect from a failed read.
  EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), QDateTime()), QStringLiteral("30/12/1899 00:00"));
}

TEST(FormatMaskText, MasksOfTheProgram) {
  const struct {
    const char *mask;
    const char *value;
    const char *expected;
  } cases[] = {
      {"!00000-0;0;_", "000018", "00001-8"},
      {"!00000-0;0;_", "", "     - "},
      {"00.000.000;0;_", "01310100", "01.310.100"},
      {"00.000.000;0;_", "123", "12.3  .   "},
      {"!99999-9/999999;0;_", "123456123456", "12345-6/123456"},
      {"!00/00/0000;1;_", "01/02/2020", "01/02/2020"},
      {"999.999.999-99;0;_", "12345678901", "123.456.789-01"},
      {"99.999.999/9999-99;0;_", "12345678000199", "12.345.678/0001-99"},
      {"!0000/00/00;0;_", "20200201", "2020/02/01"},
      {"", "abc", "abc"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)), QString::fromUtf8(c.expected))
        << c.mask << " " << c.value;
}

TEST(EditMask, PartsAndInputMask) {
  const EditMaskParts p = ParseEditMask(QStringLiteral("!00000-0;0;_"));
  EXPECT_EQ(p.mask, QStringLiteral("!00000-0"));
  EXPECT_FALSE(p.keepLiterals);
  EXPECT_EQ(p.blank, u'_');
  EXPECT_TRUE(p.reverse);
  EXPECT_TRUE(ParseEditMask(QStringLiteral("!00/00/0000;1;_")).keepLiterals);
  EXPECT_EQ(QtInputMask(QStringLiteral("!00000-0;0;_")), QStringLiteral("99999-9;_"));
  EXPECT_EQ(QtInputMask(QStringLiteral("!99999-9/999999;0;_")), QStringLiteral("00000-0/000000;_"));
  EXPECT_EQ(MaskStripLiterals(QStringLiteral("00.000.000;0;_"), QStringLiteral("01.310.100")),
            QStringLiteral("01310100"));
  EXPECT_EQ(MaskStripLiterals(QStringLiteral("00.000.000;0;_"), QStringLiteral("__.___.___")), QString());
}

// --- field conversions ---------------------------------------------------------

class FieldText : public ::testing::Test {
 protected:
  void SetUp() override {
    auto add = [&](const char *name, FieldType t, int size = 0, int prec = 0, int scale = 0) {
      ds.FieldDefs().append(FieldDef{QString::fromLatin1(name), t, size, prec, scale, false});
    };
    add("S", FieldType::WideString, 20);
    add("I", FieldType::Integer);
    add("L", FieldType::LargeInt);
    add("F", FieldType::Float);
    add("D", FieldType::Decimal, 0, 15, 2);
    add("DT", FieldType::Date);
    add("TM", FieldType::Time);
    add("DTT", FieldType::DateTime);
    add("TS", FieldType::Timestamp);
    add("B", FieldType::Boolean);
    add("M", FieldType::Memo);
    ds.CreateDataSet();
    ds.Append();
  }
  ClientDataSet ds;
};

TEST_F(FieldText, TextToEachTypeAndBack) {
  const struct {
    const char *field;
    const char *in;
    const char *asString; // nullptr: expect an error
  } cases[] = {
      {"S", "abc", "abc"},
      {"S", "", ""},
      {"I", "1234", "1234"},
      {"I", "-7", "-7"},
      {"I", "1.234", "1234"},
      {"I", "12a", nullptr},
      {"I", "3000000000", nullptr},
      {"L", "3000000000", "3000000000"},
      {"F", "1234,5", "1234,5"},
      {"F", "1.234,56", "1234,56"},
      {"F", "0,1", "0,1"},
      {"F", "-0,25", "-0,25"},
      {"F", "1.5", nullptr},
      {"F", "abc", nullptr},
      {"D", "9999999999999,99", "9999999999999,99"},
      {"D", "12", "12"},
      {"DT", "01/02/2020", "01/02/2020"},
      {"DT", "1/2/2020", "01/02/2020"},
      {"DT", "31/02/2020", nullptr},
      {"TM", "10:20", "10:20:00"},
      {"DTT", "01/02/2020 10:20:30", "01/02/2020 10:20:30"},
      {"DTT", "01/02/2020-10:20:30", "01/02/2020 10:20:30"},
      {"DTT", "01/02/2020", "01/02/2020"},
      {"DTT", "32/01/2020", nullptr},
      {"TS", "01/02/2020 23:59:59", "01/02/2020 23:59:59"},
      {"B", "True", "True"},
      {"B", "N", "False"},
      {"B", "talvez", nullptr},
      {"M", "linha 1\nação", "linha 1\nação"},
  };
  for (const auto &c : cases) {
    Field *f = ds.FieldByName(QString::fromLatin1(c.field));
    f->Clear();
    if (!c.asString) {
      EXPECT_THROW(f->setAsString(QString::fromUtf8(c.in)), EDatabaseError) << c.field << " " << c.in;
      EXPECT_TRUE(f->IsNull()) << c.field << " keeps its value after a refused text";
      continue;
    }
    f->setAsString(QString::fromUtf8(c.in));
    EXPECT_EQ(f->AsString(), QString::fromUtf8(c.asString)) << c.field << " " << c.in;
  }
}

TEST_F(FieldText, ErrorTextsTheTranslationRecognises) {
  try {
    ds.FieldByName(QStringLiteral("DT"))->setAsString(QStringLiteral("32/13/2020"));
    FAIL();
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("'32/13/2020' is not a valid date"));
  }
}

TEST_F(FieldText, NullIsNotEmpty) {
  Field *s = ds.FieldByName(QStringLiteral("S"));
  EXPECT_TRUE(s->IsNull());
  s->setAsString(QString());
  EXPECT_FALSE(s->IsNull());
  EXPECT_EQ(s->AsString(), QString());
  s->Clear();
  EXPECT_TRUE(s->IsNull());
  // Blank text on a number or date means no value.
  Field *i = ds.FieldByName(QStringLiteral("I"));
  i->setAsInteger(5);
  i->setAsString(QStringLiteral("  "));
  EXPECT_TRUE(i->IsNull());
  EXPECT_EQ(i->AsInteger(), 0);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DTT"))->AsDateTime(), QDateTime());
}

TEST_F(FieldText, TypedAccessors) {
  ds.FieldByName(QStringLiteral("D"))->setAsFloat(1234.5);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("D"))->AsInteger(), 1234); // rounds to even, as the program did
  ds.FieldByName(QStringLiteral("S"))->setAsInteger(42);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsInteger(), 42);
  ds.FieldByName(QStringLiteral("S"))->setAsString(QStringLiteral("3,5"));
  EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("S"))->AsFloat(), 3.5);
  ds.FieldByName(QStringLiteral("DT"))->setAsDateTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8), Qt::UTC));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DT"))->Value().toDate(), QDate(2021, 5, 6));
  ds.FieldByName(QStringLiteral("B"))->setAsBoolean(true);
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("B"))->AsBoolean());
  // A text field keeps its declared width.
  ds.FieldByName(QStringLiteral("S"))->setAsString(QString(25, u'x'));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString().size(), 20);
}

TEST_F(FieldText, ValuesOfAnotherTypeAreConverted) {
  EXPECT_THROW(ds.FieldByName(QStringLiteral("I"))->setValue(QStringLiteral("abc")), EDatabaseError);
  ds.FieldByName(QStringLiteral("I"))->setValue(QStringLiteral("1.234"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("I"))->AsInteger(), 1234);
  ds.FieldByName(QStringLiteral("DT"))->setValue(QStringLiteral("01/02/2020"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DT"))->Value().toDate(), QDate(2020, 2, 1));
  ds.FieldByName(QStringLiteral("S"))->setValue(1.5);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("1,5"));
  ds.FieldByName(QStringLiteral("S"))->setValue(QDate(2020, 2, 1));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("01/02/2020"));
  ds.FieldByName(QStringLiteral("DTT"))->setValue(QDateTime());
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("DTT"))->IsNull());
  ds.FieldByName(QStringLiteral("F"))->setValue(qlonglong(3));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("F"))->Value().typeId(), QMetaType::Double);
}

TEST_F(FieldText, DisplayTextAppliesFormatsAndMasks) {
  Field *d = ds.FieldByName(QStringLiteral("D"));
  d->DisplayFormat = QStringLiteral("#,##0.00");
  d->setAsFloat(1234.5);
  EXPECT_EQ(d->DisplayText(), QStringLiteral("1.234,50"));
  EXPECT_EQ(d->AsString(), QStringLiteral("1234,5"));
  Field *s = ds.FieldByName(QStringLiteral("S"));
  s->EditMask = QStringLiteral("!00000-0;0;_");
  s->setAsString(QStringLiteral("000018"));
  EXPECT_EQ(s->DisplayText(), QStringLiteral("00001-8"));
  Field *t = ds.FieldByName(QStringLiteral("DTT"));
  t->DisplayFormat = QStringLiteral("dd/mm/yyyy");
  t->setAsString(QStringLiteral("01/02/2020 10:00:00"));
  EXPECT_EQ(t->DisplayText(), QStringLiteral("01/02/2020"));
  t->Clear();
  EXPECT_EQ(t->DisplayText(), QString());
}

} // namespace
