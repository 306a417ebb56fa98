/*
 * Checks the text functions a report depends on: markup escaping, repair of bytes that are not
 * valid UTF-8, cuts between characters and percent-encoding of paths. They are called directly
 * with literal strings, so no files or shared state are involved.
 */
#include "repbuilder/html_text.h"

#include <gtest/gtest.h>

namespace zeljob::repbuilder {
namespace {

TEST(HtmlText, EscapesEveryMarkupCharacter) {
  EXPECT_EQ(Escaped("<script>alert('x')</script> & \"q\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
  EXPECT_EQ(Escaped("plain text"), "plain text");
}

TEST(HtmlText, SanitizedUtf8RepairsBytes) {
  // U+FFFD in UTF-8. Broken sequences get one for each bad byte, not one for the whole sequence,
  // so a surrogate's three bytes give three.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},                               // byte that never starts a character
      {"end\xE2\x82", "end" + r + r},                // sequence cut off by the end
      {"\xC0\x80", r + r},                           // overlong NUL
      {"\xED\xA0\x80", r + r + r},                   // UTF-16 surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},           // above U+10FFFF
      {std::string("a\0b", 3), "a" + r + "b"},       // NUL
      {"x\x1B[31m", "x" + r + "[31m"},               // terminal escape
      {"one\r\ntwo\rthree\n", "one\ntwo\nthree\n"},  // line ends
      {"tab\there", "tab\there"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizedUtf8(c.in), c.out) << c.in;
}

TEST(HtmlText, SafePrefixNeverSplitsACharacter) {
  const std::string text =
      "ab\xE2\x82\xAC"
      "cd";  // a b EURO c d
  // The EURO sign fills bytes 2 to 4, so limits 3 and 4 fall inside it and go back to 2, while 5
  // lies just behind it. A limit past the end gives the size, 7.
  EXPECT_EQ(Utf8SafePrefix(text, 2), 2u);
  EXPECT_EQ(Utf8SafePrefix(text, 3), 2u);
  EXPECT_EQ(Utf8SafePrefix(text, 4), 2u);
  EXPECT_EQ(Utf8SafePrefix(text, 5), 5u);
  EXPECT_EQ(Utf8SafePrefix(text, 99), text.size());
}

TEST(HtmlText, PercentEncodesPaths) {
  // The slash stays as separator and a '%' in a name is itself encoded, to %25; a character beyond
  // ASCII is encoded byte by byte, as the next case shows.
  EXPECT_EQ(PercentEncodedPath("/runs/20261221 010000/TarkJob~7_#1%.txt"),
            "/runs/20261221%20010000/TarkJob~7_%231%25.txt");
  EXPECT_EQ(PercentEncodedPath("/r\xC3\xA9/\"x\""), "/r%C3%A9/%22x%22");
}

}  // namespace
}  // namespace zeljob::repbuilder
