/*
 * Checks how text and table cells become numbers. The parser takes the whole text or nothing, and
 * the floor and rounding functions turn a cell into a whole number. What is no number gives an
 * empty optional, not zero.
 */
#include "model/job_line_number.h"

#include <gtest/gtest.h>

namespace zeljob {
namespace {

TEST(ParseDecimalNumber, AcceptsDecimalTextOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"20", 20},  {" 20 ", 20},  {"\t-5", -5},  {"+7", 7},   {"10.9", 10.9}, {".5", 0.5},
      {"5.", 5},   {"1e3", 1000}, {"2E-1", 0.2}, {"", {}},    {" ", {}},      {"abc", {}},
      {"10a", {}}, {"1,5", {}},   {"inf", {}},   {"nan", {}}, {"0x10", {}},   {"1e", {}},
      {"--1", {}}, {"1e400", {}}, {".", {}},     {"+", {}},   {"1 2", {}},    {"-0", 0},
  };
  for (const Case& c : cases) {
    // An empty optional never equals one that holds 0, so a refused text cannot pass as zero; "-0"
    // matches 0 because the two compare equal as doubles.
    EXPECT_EQ(ParseDecimalNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(JobLineNumber, FloorAndRoundOfCells) {
  EXPECT_EQ(JobLineNumberFloor(Cell("10.9")), 10);
  EXPECT_EQ(JobLineNumberFloor(Cell("-0.5")), -1);  // towards minus infinity
  EXPECT_EQ(JobLineNumberFloor(Cell()), std::nullopt);
  EXPECT_EQ(JobLineNumberFloor(Cell::Null()), std::nullopt);
  EXPECT_EQ(JobLineNumberRounded(Cell("10.5")), 10);  // halves to even
  EXPECT_EQ(JobLineNumberRounded(Cell("11.5")), 12);
  EXPECT_EQ(JobLineNumberRounded(Cell("10.6")), 11);
  // 2147483647 is the largest signed 32-bit value, so one more gives no value instead of wrapping
  // round.
  EXPECT_EQ(JobLineNumberRounded(Cell("2147483647")), 2147483647);
  EXPECT_EQ(JobLineNumberRounded(Cell("2147483648")), std::nullopt);
  EXPECT_EQ(JobLineNumberRounded(Cell("x")), std::nullopt);
}

}  // namespace
}  // namespace zeljob
