#include "common/RowSet.h"

#include <gtest/gtest.h>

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
