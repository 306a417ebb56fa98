/*
 * Checks a collection of job lines keyed by number, through adding, lookup, iteration and
 * clearing. Add hands back the new record, or null when the number is already taken, and Line
 * finds the record again by that number. Iteration follows the order of adding, not of the
 * numbers, while the highest number is tracked beside it and starts at -1.
 */
#include "model/cls_job_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeljob {
namespace {

std::vector<int> Order(const clsJobLines& lines) {
  std::vector<int> out;
  for (const auto& line : lines) out.push_back(line->JobLineNr());
  return out;
}

TEST(clsJobLines, NewCollectionIsEmpty) {
  clsJobLines lines;
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(lines.HighestJobLineNr(), -1);
  EXPECT_TRUE(Order(lines).empty());
  EXPECT_EQ(lines.Line(0), nullptr);
}

TEST(clsJobLines, AddKeepsInsertionOrderAndTracksTheHighest) {
  clsJobLines lines;
  auto a = lines.Add(30);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->JobLineNr(), 30);
  lines.Add(10);
  lines.Add(20);
  EXPECT_EQ(lines.HighestJobLineNr(), 30);
  EXPECT_EQ(Order(lines), (std::vector<int>{30, 10, 20}));
  EXPECT_EQ(lines.Add(10), nullptr);
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Line(10)->JobLineNr(), 10);
  EXPECT_TRUE(lines.JobLineNrExists(20));
  EXPECT_FALSE(lines.JobLineNrExists(40));
}

TEST(clsJobLines, NegativeNumberDoesNotRaiseTheHighest) {
  clsJobLines lines;
  ASSERT_NE(lines.Add(-5), nullptr);
  // The highest starts at -1, so -5 is stored and found without moving it; an answer of -1
  // therefore does not prove the collection empty.
  EXPECT_EQ(lines.HighestJobLineNr(), -1);
  EXPECT_NE(lines.Line(-5), nullptr);
}

TEST(clsJobLines, AppendingDuringIterationKeepsItValid) {
  clsJobLines lines;
  for (std::int16_t n = 1; n <= 3; ++n) lines.Add(n);
  std::vector<int> seen;
  for (const auto& line : lines) {
    const clsJobLine* before = line.get();
    // Enough appends to force the storage to grow many times over.
    if (line->JobLineNr() <= 3) {
      for (int k = 0; k < 200; ++k)
        lines.Add(static_cast<std::int16_t>(lines.HighestJobLineNr() + 1));
    }
    EXPECT_EQ(line.get(), before);  // the reference from the iterator is still good
    seen.push_back(line->JobLineNr());
  }
  EXPECT_EQ(seen.size(), 603u);
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen.back(), 603);
}

TEST(clsJobLines, ClearEmptiesAndResetsTheHighest) {
  clsJobLines lines;
  auto kept = lines.Add(10);
  lines.Add(20);
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(lines.HighestJobLineNr(), -1);
  EXPECT_EQ(lines.Line(10), nullptr);
  EXPECT_EQ(kept->JobLineNr(), 10);  // a caller's reference keeps its record alive
  EXPECT_NE(lines.Add(10), nullptr);
}

TEST(clsJobLines, LargeCollectionLooksUpEveryNumber) {
  clsJobLines lines;
  for (int n = -32768; n <= 32767; n += 7) lines.Add(static_cast<std::int16_t>(n));
  for (int n = -32768; n <= 32767; n += 7) {
    auto line = lines.Line(static_cast<std::int16_t>(n));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->JobLineNr(), n);
  }
  // Steps of 7 from -32768 end at 32766, as one more would pass 32767; -32767 lies between the
  // first two steps and so is absent.
  EXPECT_EQ(lines.Line(-32767), nullptr);
  EXPECT_EQ(lines.HighestJobLineNr(), 32766);
}

}  // namespace
}  // namespace zeljob
