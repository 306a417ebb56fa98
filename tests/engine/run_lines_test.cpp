// The run's line collection: creation order, lookup by number, the highest number, and
// references that stay good while retry copies are appended.
#include "engine/run_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeljob {
namespace {

// Checks a run's line collection from the outside: lines are added by number, and then size,
// highest number, lookup and iteration must agree. This helper turns an iteration into a plain
// list of numbers, so that a test can compare the order in one step. Find gives a null pointer for
// an unknown number, Add gives one for a number already there, and an empty collection has -1 as
// its highest.
std::vector<int> Order(const RunLines& lines) {
  std::vector<int> out;
  for (const LineRun& line : lines) out.push_back(line.spec.number);
  return out;
}

TEST(RunLines, NewCollectionIsEmpty) {
  RunLines lines;
  EXPECT_EQ(lines.Size(), 0u);
  EXPECT_EQ(lines.Highest(), -1);
  EXPECT_TRUE(Order(lines).empty());
  EXPECT_EQ(lines.Find(0), nullptr);
}

TEST(RunLines, AddKeepsInsertionOrderAndTracksTheHighest) {
  RunLines lines;
  auto a = lines.Add(30);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->spec.number, 30);
  lines.Add(10);
  lines.Add(20);
  EXPECT_EQ(lines.Highest(), 30);
  EXPECT_EQ(Order(lines), (std::vector<int>{30, 10, 20}));
  EXPECT_EQ(lines.Add(10), nullptr);
  EXPECT_EQ(lines.Size(), 3u);
  EXPECT_EQ(lines.Find(10)->spec.number, 10);
  EXPECT_TRUE(lines.Has(20));
  EXPECT_FALSE(lines.Has(40));
}

TEST(RunLines, NegativeNumberDoesNotRaiseTheHighest) {
  RunLines lines;
  ASSERT_NE(lines.Add(-5), nullptr);
  EXPECT_EQ(lines.Highest(), -1);
  EXPECT_NE(lines.Find(-5), nullptr);
}

TEST(RunLines, AppendingDuringIterationKeepsItValid) {
  RunLines lines;
  for (std::int16_t n = 1; n <= 3; ++n) lines.Add(n);
  std::vector<int> seen;
  // A range-for calls end() once, before the first pass, so the lines added in the body are
  // reached only if that end follows the growing collection.
  for (LineRun& line : lines) {
    const LineRun* before = &line;
    // Enough appends to force the storage to grow many times over.
    if (line.spec.number <= 3) {
      for (int k = 0; k < 200; ++k) lines.Add(static_cast<std::int16_t>(lines.Highest() + 1));
    }
    EXPECT_EQ(&line, before);  // the reference from the iterator is still good
    EXPECT_EQ(lines.At(line.position).spec.number, line.spec.number);
    seen.push_back(line.spec.number);
  }
  EXPECT_EQ(seen.size(), 603u);
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen.back(), 603);
}

TEST(RunLines, ClearEmptiesAndResetsTheHighest) {
  RunLines lines;
  lines.Add(10);
  lines.Add(20);
  lines.Clear();
  EXPECT_EQ(lines.Size(), 0u);
  EXPECT_EQ(lines.Highest(), -1);
  EXPECT_EQ(lines.Find(10), nullptr);
  EXPECT_NE(lines.Add(10), nullptr);
}

TEST(RunLines, LargeCollectionLooksUpEveryNumber) {
  RunLines lines;
  // The counter is an int because a std::int16_t could never pass 32767 to end the loop. The last
  // number added is -32768 + 9362 * 7 = 32766.
  for (int n = -32768; n <= 32767; n += 7) lines.Add(static_cast<std::int16_t>(n));
  for (int n = -32768; n <= 32767; n += 7) {
    const LineRun* line = lines.Find(static_cast<std::int16_t>(n));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->spec.number, n);
  }
  EXPECT_EQ(lines.Find(-32767), nullptr);
  EXPECT_EQ(lines.Highest(), 32766);
}

}  // namespace
}  // namespace zeljob
