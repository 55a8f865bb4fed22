#include "common/PacketCodec.h"
#include "common/RowSet.h"

#include <gtest/gtest.h>
#include <limits>

// Answers' buffers grow by realloc and hand their large blocks on to the next
// answer: whatever the order of growth and reuse, every value stays in place.
TEST(PlainBuffer, KeepsEveryValueAcrossGrowthAndReusedBlocks) {
  for (int round = 0; round < 3; ++round) { // the second and third rounds grow into kept blocks
    SCOPED_TRACE(round);
    PlainBuffer<qint64> numbers;
    PlainBuffer<char> text;
    const qint64 n = 600000; // past the size from which blocks are kept, for both
    for (qint64 i = 0; i < n; ++i) {
      numbers.push_back(i * 3 + round);
      text.append(3, char('a' + i % 26));
    }
    ASSERT_EQ(numbers.size(), size_t(n));
    ASSERT_EQ(text.size(), size_t(3 * n));
    bool same = true;
    for (qint64 i = 0; i < n; ++i)
      same = same && numbers[size_t(i)] == i * 3 + round && text[size_t(3 * i + 2)] == char('a' + i % 26);
    EXPECT_TRUE(same);

    // Copies and moves own their values.
    PlainBuffer<qint64> copy = numbers;
    PlainBuffer<qint64> moved = std::move(numbers);
    EXPECT_TRUE(numbers.empty());
    copy.push_back(-1);
    EXPECT_EQ(moved.size(), size_t(n));
    EXPECT_EQ(copy[size_t(n)], -1);
    EXPECT_EQ(copy[size_t(n - 1)], moved[size_t(n - 1)]);
  }
}

// Past 2 MB a buffer lives in the program's own mappings, which grow where
// they stand or move whole: values of a size that does not divide the 2 MB
// pages, two buffers growing in turn (so neither always has room after it),
// a released buffer used again and a block kept by a buffer gone.
TEST(PlainBuffer, KeepsEveryValueInMappedBlocks) {
  struct Odd {
    qint64 a;
    qint64 b;
    char c[8];
  };
  static_assert(sizeof(Odd) == 24);
  auto check = [](const PlainBuffer<Odd> &buf, qint64 n, qint64 salt) {
    bool same = buf.size() == size_t(n);
    for (qint64 i = 0; same && i < n; ++i)
      same = buf[size_t(i)].a == i + salt && buf[size_t(i)].b == -i && buf[size_t(i)].c[7] == char(i % 100);
    return same;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PlainBuffer<Odd> first, second;
    const qint64 n = 700000; // about 16 MB each
    for (qint64 i = 0; i < n; ++i) {
      Odd v{i, -i, {}};
      v.c[7] = char(i % 100);
      first.push_back(v);
      v.a = i + 1;
      second.push_back(v);
    }
    EXPECT_TRUE(check(first, n, 0));
    EXPECT_TRUE(check(second, n, 1));
    second.release();
    EXPECT_TRUE(second.empty());
    second.resizeZeroed(n);
    bool zeroed = true;
    for (qint64 i = 0; i < n; ++i)
      zeroed = zeroed && second[size_t(i)].a == 0 && second[size_t(i)].c[7] == 0;
    EXPECT_TRUE(zeroed);
    PlainBuffer<Odd> copy = first;
    EXPECT_TRUE(check(copy, n, 0));
  }
}

// What rows take once written is counted as their texts come in, and never
// falls short of what the writer then writes, whatever the texts hold: a
// quote becomes six bytes, markup four or five, a line break five, a blob a
// third more. Beyond each cell's markup and a longest value, and the control
// characters the writer drops, nothing is counted that is not written. (The
// server weighs what it holds for an answer by it.)
TEST(RowSet, CountsWhatItsRowsTakeWritten) {
  const QByteArray mixed = QByteArray("a\"b<c>d&e\nf\rg\th") + QByteArray("\xEF\xBF\xBE", 3) + "\x01" + "é";
  struct Case {
    const char *what;
    FieldType type;
    QByteArray text; // written 500 times in a row, a row each
  };
  const Case cases[] = {
      {"plain text", FieldType::String, QByteArray(2000, 'y')},
      {"quotes", FieldType::String, QByteArray(2000, '"')},
      {"markup", FieldType::String, QByteArray("<&>").repeated(700)},
      {"line breaks and tabs", FieldType::Memo, QByteArray("\n\r\t").repeated(700)},
      {"a mix, with a character XML cannot hold", FieldType::String, mixed.repeated(100)},
      {"blob", FieldType::Blob, QByteArray(2000, '\xff')},
  };
  for (const Case &c : cases) {
    RowSet rs;
    rs.fields = {FieldDef{QStringLiteral("T"), c.type}};
    for (int r = 0; r < 500; ++r)
      rs.cells.push_back(
          rs.text(c.text.constData(), size_t(c.text.size()), c.type == FieldType::Blob ? RowSet::Bytes : RowSet::Text));
    QByteArray out;
    appendRowSetRows(out, rs, 0, rs.rowCount());
    EXPECT_GE(rs.encodedBytes(), out.size()) << c.what;
    // Control characters are dropped, not written.
    EXPECT_LE(rs.encodedBytes() - out.size(), 500 * (RowSet::kCellMarkup + c.text.count('\x01'))) << c.what;
    EXPECT_EQ(rs.weight(), rs.encodedBytes() + 500 * qint64(sizeof(RowSet::Cell)) + 500 * c.text.size()) << c.what;
  }
  // Values of the other kinds at their longest.
  RowSet rs;
  rs.fields = {FieldDef{QStringLiteral("I"), FieldType::LargeInt}, FieldDef{QStringLiteral("F"), FieldType::Float},
               FieldDef{QStringLiteral("D"), FieldType::DateTime}, FieldDef{QStringLiteral("B"), FieldType::Boolean}};
  for (int r = 0; r < 100; ++r) {
    rs.cells.push_back(RowSet::integer(std::numeric_limits<qint64>::min()));
    rs.cells.push_back(RowSet::real(-2.2250738585072014e-308));
    rs.cells.push_back(RowSet::moment(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
    rs.cells.push_back(RowSet::integer(0));
  }
  QByteArray out;
  appendRowSetRows(out, rs, 0, rs.rowCount());
  EXPECT_GE(rs.encodedBytes(), out.size());
}
