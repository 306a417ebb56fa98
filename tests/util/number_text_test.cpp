/*
 * Table-driven checks of the number and list parsers, which differ in what they do with bad input:
 * the strict ones return no value, while the lenient one returns what it could read, or 0.
 */
#include "util/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zeljob {
namespace {

TEST(NumberText, WholeNumbersWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    // Empty means refused; the pairs around 2147483647 and 2147483648 pin down the upper limit.
    std::optional<std::int32_t> value;
  } cases[] = {
      {"20", 20},
      {" 20\t", 20},
      {"007", 7},
      {"+5", 5},
      {"-5", -5},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", {}},
      {"99999999999999999999", {}},
      {"12.5", {}},
      {"1e2", {}},
      {"1 2", {}},
      {"", {}},
      {"-", {}},
      {"+-1", {}},
      {"0x10", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber32(c.text), c.value) << '"' << c.text;
}

TEST(NumberText, DigitsOnlyAndSaturating) {
  // Unlike the 32-bit parser, this one refuses even a plus sign, and a number too large becomes
  // the maximum instead of no value.
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"42", 42},  {"  042 ", 42},
      {"0", 0},    {"99999999999999999999999", std::numeric_limits<std::uint64_t>::max()},
      {"+1", {}},  {"-1", {}},
      {"1.5", {}}, {"1e3", {}},
      {"4 2", {}}, {"", {}},
      {" ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDigits(c.text), c.value) << '"' << c.text;
}

TEST(NumberText, LeadingNumberReadsAsFarAsItGoes) {
  struct Case {
    const char* text;
    // An exponent counts only with digits: "1e2x" reads as 100, but "1e" stops after the 1.
    double value;
  } cases[] = {
      {" 3", 3}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"1e2x", 100}, {"1e", 1}, {"-2.5,", -2.5},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLeadingNumber(c.text), c.value) << '"' << c.text;
}

TEST(NumberText, ListItemsAsTheyStand) {
  using Items = std::vector<std::string>;
  // Three commas make four items, empty ones included, and blanks stay in the items; only a list
  // that is empty or all blanks has none.
  struct Case {
    const char* list;
    Items items;
  } cases[] = {
      {"", {}},
      {"  ", {}},
      {"10", {"10"}},
      {"10, 20", {"10", " 20"}},
      {",10,,", {"", "10", "", ""}},
  };
  for (const Case& c : cases) {
    Items got;
    for (std::string_view item : SplitJobLineList(c.list)) got.emplace_back(item);
    EXPECT_EQ(got, c.items) << '"' << c.list;
  }
}

TEST(NumberText, TrimBlanksTakesSpacesOnly) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimBlanks("   "), "");
}

}  // namespace
}  // namespace zeljob
