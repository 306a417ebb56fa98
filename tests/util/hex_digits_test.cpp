/*
 * Checks hex digit values in both directions: characters to numbers, with -1 for anything else,
 * and numbers to digits of a fixed width.
 */
#include "util/hex_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace zeljob {
namespace {

TEST(HexDigits, ValuesAndDigits) {
  const std::string digits = "0123456789abcdefABCDEF";
  const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                        11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(HexDigitValue(digits[i]), values[i]);
  // The neighbours of each range.
  for (const char c : {'/', ':', '@', 'G', '`', 'g', ' ', 'x', '\0', '\xC3'})
    EXPECT_EQ(HexDigitValue(c), -1) << static_cast<int>(c);

  // The calls share one string, so the expected text also proves that appending keeps earlier
  // content: "001f", "AB", "34", "deadbeef".
  std::string out;
  AppendHexDigits(out, 0x1F, 4);
  AppendHexDigits(out, 0xAB, 2, true);
  AppendHexDigits(out, 0x1234, 2);  // only the lowest digits
  AppendHexDigits(out, 0xDEADBEEF, 8);
  EXPECT_EQ(out, "001fAB34deadbeef");
}

}  // namespace
}  // namespace zeljob
