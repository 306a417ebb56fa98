#include "util/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>

namespace zeljob {
namespace {

TEST(Utf8, SequenceAtTellsLengthAndCodePoint) {
  struct Case {
    std::string text;
    std::size_t length;
    char32_t cp;
  } cases[] = {
      {"A", 1, U'A'},
      {std::string("\0", 1), 1, 0},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xED\x9F\xBF", 3, 0xD7FF},  // the last before the surrogates
      {"\xEE\x80\x80", 3, 0xE000},  // the first after them
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\x80", 0, 0},  // a lone continuation byte
      {"\xBF", 0, 0},
      {"\xC0\x80", 0, 0},          // overlong NUL
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xED\xBF\xBF", 0, 0},
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xE9t\xE9", 0, 0},  // Latin-1
      {"\xE2\x82", 0, 0},   // cut off at the end
      {"\xE2\x82x", 0, 0},  // cut off by an ASCII byte
      {"\xF0\x9F\x98", 0, 0},
  };
  for (const Case& c : cases) {
    char32_t cp = 0;
    const std::size_t n = Utf8SequenceAt(c.text, 0, cp);
    EXPECT_EQ(n, c.length) << c.text;
    if (n != 0) {
      EXPECT_EQ(static_cast<std::uint32_t>(cp), static_cast<std::uint32_t>(c.cp)) << c.text;
    }
    EXPECT_EQ(IsValidUtf8(c.text), c.length == c.text.size()) << c.text;
  }
  // Only the bytes from `at` on count, what follows is not part of it, and a sequence may not
  // run past the end.
  char32_t cp = 0;
  EXPECT_EQ(Utf8SequenceAt("\xE2\x82\xACx", 0, cp), 3u);
  EXPECT_EQ(static_cast<std::uint32_t>(cp), 0x20ACu);
  EXPECT_EQ(Utf8SequenceAt("ab\xC3\xA9", 2, cp), 2u);
  EXPECT_EQ(static_cast<std::uint32_t>(cp), 0xE9u);
  EXPECT_EQ(Utf8SequenceAt(std::string_view("\xC3\xA9", 1), 0, cp), 0u);
}

TEST(Utf8, ValidityAtEveryOffsetOfALongText) {
  // The ASCII run is skipped a word at a time: a bad byte must be found wherever it stands.
  const std::string plain = "0123456789abcdefghijklmnopqrstuv";
  EXPECT_TRUE(IsValidUtf8(plain));
  EXPECT_TRUE(IsValidUtf8(""));
  for (std::size_t at = 0; at < plain.size(); ++at) {
    std::string text = plain;
    text[at] = '\x80';
    EXPECT_FALSE(IsValidUtf8(text)) << at;
    text.replace(at, 1, "\xC3\xA9");
    EXPECT_TRUE(IsValidUtf8(text)) << at;
    EXPECT_FALSE(IsValidUtf8(text.substr(0, at + 1))) << at;  // cut inside the last character
  }
}

TEST(Utf8, AppendedCodePointsReadBack) {
  for (const std::uint32_t cp : {0x0u, 0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u,
                                 0xFFFDu, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
    std::string out = "x";
    AppendUtf8(out, static_cast<char32_t>(cp));
    const std::size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(out.size(), 1 + expected) << std::hex << cp;
    char32_t back = 0;
    EXPECT_EQ(Utf8SequenceAt(out, 1, back), expected) << std::hex << cp;
    EXPECT_EQ(static_cast<std::uint32_t>(back), cp);
  }
  std::string euro;
  AppendUtf8(euro, 0x20AC);
  EXPECT_EQ(euro, "\xE2\x82\xAC");
}

}  // namespace
}  // namespace zeljob
