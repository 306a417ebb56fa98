/*
 * Checks the table that holds a job's lines as rows of cells. The table keeps two sizes apart: its
 * capacity, which is at least two rows, and the count of rows in use, which appending, deleting,
 * sorting and searching go by. The tests build tables through TableOf, whose marker columns show
 * where a row came from, and then look at both sizes and at the cells. Bookmarks are the exception
 * to the rule of the count, as they are checked against the capacity.
 */
#include "model/job_line_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zeljob {
namespace {

// A table whose rows in use carry these column-0 texts and their position in column 1.
JobLineTable TableOf(const std::vector<Cell>& numbers) {
  JobLineTable t;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::int32_t r = t.AppendRow();
    t.At(kColNumber, r) = numbers[i];
    t.At(kColDescription, r) = Cell(std::to_string(i));
    // A marker in a far column shows whether a delete or a sort moved the whole row or just its
    // first cells.
    t.At(kColRepeatOnSuccess, r) = Cell("last" + std::to_string(i));
  }
  return t;
}

std::vector<std::string> Column(const JobLineTable& t, int column) {
  std::vector<std::string> out;
  for (std::int32_t r = 0; r < t.JobLineCount(); ++r) out.push_back(t.At(column, r).Text());
  return out;
}

TEST(JobLineTable, InitialShapeAndReset) {
  JobLineTable t;
  EXPECT_EQ(t.TableRowCapacity(), 2);
  EXPECT_EQ(t.JobLineCount(), 0);
  EXPECT_TRUE(t.At(13, 1).IsNothing());
  // Three rows make the capacity 3, so the reset has to shrink the table as well as clear it.
  t = TableOf({"10", "20", "30"});
  t.Reset();
  EXPECT_EQ(t.TableRowCapacity(), 2);
  EXPECT_EQ(t.JobLineCount(), 0);
  EXPECT_TRUE(t.At(kColNumber, 0).IsNothing());
}

TEST(JobLineTable, AppendUsesFreeRowsThenGrowsByOne) {
  JobLineTable t;
  // The result is the index of the new row. The first two calls take the rows a new table already
  // has; the third has to enlarge it, keeping the older cells and leaving the new ones as nothing.
  EXPECT_EQ(t.AppendRow(), 0);
  EXPECT_EQ(t.AppendRow(), 1);
  EXPECT_EQ(t.TableRowCapacity(), 2);
  t.At(kColNumber, 1) = Cell("20");
  EXPECT_EQ(t.AppendRow(), 2);
  EXPECT_EQ(t.TableRowCapacity(), 3);
  EXPECT_EQ(t.At(kColNumber, 1).Text(), "20");
  EXPECT_TRUE(t.At(kColNumber, 2).IsNothing());
}

TEST(JobLineTable, AppendStopsAt32767Rows) {
  JobLineTable t;
  t.Resize(32767);
  t.SetJobLineCount(32767);
  EXPECT_EQ(t.JobLineCount(), 32767);
  // -1 reports a full table, and the count stays as it was; callers must test for it before they
  // use the result as a row.
  EXPECT_EQ(t.AppendRow(), -1);
  EXPECT_EQ(t.JobLineCount(), 32767);
}

TEST(JobLineTable, DeleteEdgeCases) {
  JobLineTable one = TableOf({"10"});
  // Deleting the last job line leaves capacity 2, the minimum, instead of 1.
  EXPECT_TRUE(one.DeleteJobLineRow(0));
  EXPECT_EQ(one.JobLineCount(), 0);
  EXPECT_EQ(one.TableRowCapacity(), 2);

  JobLineTable three = TableOf({"10", "20", "30"});
  EXPECT_EQ(three.TableRowCapacity(), 3);
  EXPECT_TRUE(three.DeleteJobLineRow(1));
  EXPECT_EQ(Column(three, kColNumber), (std::vector<std::string>{"10", "30"}));
  EXPECT_EQ(three.At(kColRepeatOnSuccess, 1).Text(), "last2");  // all fourteen cells moved
  EXPECT_EQ(three.TableRowCapacity(), 2);

  // Two rows are in use here, so 2 is the first index past the end; a refused delete changes
  // nothing.
  for (std::int16_t bad : {std::int16_t{-1}, std::int16_t{2}, std::int16_t{100}}) {
    EXPECT_FALSE(three.DeleteJobLineRow(bad));
    EXPECT_EQ(three.JobLineCount(), 2);
  }
}

TEST(JobLineTable, DeleteKeepsCapacityAboveCountAfterALargerLoad) {
  JobLineTable t = TableOf({"1", "2", "3", "4", "5"});
  t.SetJobLineCount(2);  // a smaller job loaded over a larger one
  // The capacity falls by one, from 5 to 4, and is not cut down to the count, which is now 1.
  EXPECT_TRUE(t.DeleteJobLineRow(0));
  EXPECT_EQ(t.TableRowCapacity(), 4);
  EXPECT_EQ(Column(t, kColNumber), (std::vector<std::string>{"2"}));
}

TEST(JobLineTable, SortIsAscendingAndStableAndPutsNonNumbersFirst) {
  // Rows 2, 5 and 8 are no numbers and come even before -5, so they are not sorted as zeros. Row 3
  // with 20.7 stays ahead of row 4 with 20: the integer parts are compared, both are 20, and equal
  // rows keep their order.
  JobLineTable t = TableOf({"30", "10", "abc", "20.7", "20", Cell::Null(), "10", "-5", ""});
  t.SortJobLines();
  // Column 1 holds each row's original position.
  EXPECT_EQ(Column(t, kColDescription),
            (std::vector<std::string>{"2", "5", "8", "7", "1", "6", "3", "4", "0"}));
  EXPECT_EQ(t.At(kColRepeatOnSuccess, 0).Text(), "last2");
}

TEST(JobLineTable, SortMatchesAStableReferenceOnRandomTables) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(42);
  for (int round = 0; round < 20; ++round) {
    std::vector<Cell> numbers;
    const int n = 1 + static_cast<int>(rng() % 300);
    // Fifty different values for up to 300 rows give many equal numbers, without which a sort that
    // is not stable could pass.
    for (int i = 0; i < n; ++i) numbers.emplace_back(std::to_string(rng() % 50));
    JobLineTable t = TableOf(numbers);
    t.SortJobLines();
    // Reference: insertion sort by number, which never passes an equal element.
    std::vector<std::pair<int, int>> ref;
    for (int i = 0; i < n; ++i) {
      std::pair<int, int> item{std::stoi(numbers[i].Text()), i};
      auto pos = ref.end();
      while (pos != ref.begin() && (pos - 1)->first > item.first) --pos;
      ref.insert(pos, item);
    }
    for (int i = 0; i < n; ++i) {
      // The description holds the row's position before the sort, so equal numbers in the wrong
      // order are noticed.
      ASSERT_EQ(t.At(kColDescription, i).Text(), std::to_string(ref[i].second)) << round;
    }
  }
}

TEST(JobLineTable, SortLeavesRowsBeyondTheCountAlone) {
  JobLineTable t = TableOf({"30", "20", "10"});
  t.SetJobLineCount(2);
  t.SortJobLines();
  EXPECT_EQ(Column(t, kColNumber), (std::vector<std::string>{"20", "30"}));
  // The smallest number stays in row 2, outside the sorted range.
  EXPECT_EQ(t.At(kColNumber, 2).Text(), "10");
}

TEST(JobLineTable, FindJobLineRow) {
  // "20.9" is cut to 20, not rounded to 21, so row 2 is found before the exact "20" in row 3.
  JobLineTable t = TableOf({"x", "10", "20.9", "20", "30"});
  EXPECT_EQ(t.FindJobLineRow(20), 2);  // first row whose integer part matches
  EXPECT_EQ(t.FindJobLineRow(30), 4);
  EXPECT_EQ(t.FindJobLineRow(99), 0);  // no match: the first row
  EXPECT_EQ(t.FindJobLineRow(0), 0);   // the non-number never matches, the answer is the default
  t.SetJobLineCount(4);
  EXPECT_EQ(t.FindJobLineRow(30), 0);  // rows beyond the count are no job lines
}

TEST(JobLineTable, LineNumberAt) {
  // A fraction is cut off; text that is no number, a number too large for 32 bits and a row
  // outside the table give 0.
  JobLineTable t = TableOf({"10", "20.5", "x", "99999999999"});
  EXPECT_EQ(t.LineNumberAt(0), 10);
  EXPECT_EQ(t.LineNumberAt(1), 20);
  EXPECT_EQ(t.LineNumberAt(2), 0);
  EXPECT_EQ(t.LineNumberAt(3), 0);
  EXPECT_EQ(t.LineNumberAt(4), 0);
  EXPECT_EQ(t.LineNumberAt(-1), 0);
  // Asking for rows 4 and -1 has not added any.
  EXPECT_EQ(t.JobLineCount(), 4);
}

TEST(JobLineTable, Bookmarks) {
  // A number that is not negative has a blank in the place of the sign.
  EXPECT_EQ(JobLineTable::MakeBookmark(3), Bookmark(" 3"));
  EXPECT_EQ(JobLineTable::MakeBookmark(0), Bookmark(" 0"));
  EXPECT_EQ(JobLineTable::MakeBookmark(-1), Bookmark("-1"));
  JobLineTable t = TableOf({"10", "20", "30"});
  // Five rows of capacity with three in use: "4" is a valid bookmark and " 5" is not, so the limit
  // is the capacity. No bookmark gives -1 and one outside the table -2000. Text is read as far as
  // it is a number: "  1.6xyz" is 1.6, rounded to 2; "1e1" is 10 and outside; "abc" has no number
  // and gives 0.
  t.Resize(5);
  struct Case {
    Bookmark bookmark;
    std::int32_t index;
  } cases[] = {
      {std::nullopt, -1}, {" 2", 2}, {"4", 4},        {" 5", -2000},  {"-1", -2000},
      {"abc", 0},         {"", 0},   {"  1.6xyz", 2}, {"1e1", -2000}, {"99999999999", -2000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.IndexFromBookmark(c.bookmark), c.index) << c.bookmark.value_or("<null>");
  }
}

TEST(JobLineTable, ResizeKeepsCellsAndNeverGoesBelowTwo) {
  JobLineTable t = TableOf({"10", "20", "30"});
  t.Resize(10);
  EXPECT_EQ(t.At(kColNumber, 2).Text(), "30");
  // The request is raised to two rows, and the count falls from 3 to 2 with it, as it cannot
  // exceed the capacity.
  t.Resize(0);
  EXPECT_EQ(t.TableRowCapacity(), 2);
  EXPECT_EQ(t.JobLineCount(), 2);
  EXPECT_EQ(t.At(kColNumber, 1).Text(), "20");
}

}  // namespace
}  // namespace zeljob
