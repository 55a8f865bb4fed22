#include "platform/office/SemicolonWriter.h"

#include <QBuffer>
#include <gtest/gtest.h>

TEST(SemicolonWriter, FieldsEndWithSemicolonAndLinesWithCrLf) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  {
    SemicolonWriter w(&out);
    w.addField(u"Razão Social");
    w.addField(u"CNPJ");
    w.endLine();
    w.addField(u"Ação Ltda");
    w.addField(u"");
    w.endLine();
  }
  EXPECT_EQ(QString::fromUtf8(out.data()), QStringLiteral("Razão Social;CNPJ;\r\nAção Ltda;;\r\n"));
}

TEST(SemicolonWriter, CsvFieldRules) {
  struct Case {
    const char *text;
    bool textField;
    int size;
    const char *expected;
  } cases[] = {
      {"12345678000195", true, 14, "'12345678000195"},  // CNPJ kept as text
      {"123456789012", true, 12, "123456789012"},       // 12 characters: no apostrophe
      {"ABC123456789012", true, 15, "ABC123456789012"}, // does not start with a digit
      {"12345678000195", false, 14, "12345678000195"},  // not a text field
      {"a;b", true, 5, "a!b"},
      {"1;2;3", true, 20, "'1!2!3"},
      {"", true, 20, ""},
      {"٣٤ digits", true, 20, "'٣٤ digits"}, // any digit
  };
  for (const Case &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(SemicolonWriter::csvField(text, c.textField, c.size), QString::fromUtf8(c.expected)) << c.text;
    // Written straight into the line, the same cell.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    SemicolonWriter w(&out);
    w.addCsvField(u"x;y", true, 20);
    w.addCsvField(text, c.textField, c.size);
    ASSERT_TRUE(w.flush());
    EXPECT_EQ(QString::fromUtf8(out.data()), QStringLiteral("x!y;") + QString::fromUtf8(c.expected) + u';') << c.text;
  }
  EXPECT_EQ(SemicolonWriter::quoted(QStringLiteral("D'Ávila")), QStringLiteral("'D''Ávila'"));
}

TEST(SemicolonWriter, CancelKeepsTheLineAndWriteErrorsAreReported) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  SemicolonWriter w(&out);
  ExportProgress hooks;
  hooks.cancelRequested = [&] { return w.lines() == 2; };
  w.setProgress(hooks);
  int lines = 0;
  for (int i = 0; i < 10; ++i) {
    w.addField(QString::number(i));
    ++lines;
    if (!w.endLine())
      break;
  }
  EXPECT_TRUE(w.cancelled());
  ASSERT_TRUE(w.flush());
  EXPECT_EQ(out.data(), QByteArray("0;\r\n1;\r\n"));

  QBuffer closed; // not open: every write fails
  SemicolonWriter bad(&closed);
  bad.addField(u"x");
  bad.endLine();
  EXPECT_FALSE(bad.flush());
  EXPECT_FALSE(bad.errorString().isEmpty());
}
