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
