#include "jobfile/xml_text.h"

#include <gtest/gtest.h>

namespace zeljob {
namespace {

TEST(XmlText, Utf8Validity) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xE9", false},              // Latin-1
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE2\x82", false},          // cut short
      {"\x80", false},              // lone continuation
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(XmlText, SafeTextKeepsWhatXmlCarries) {
  EXPECT_EQ(XmlSafeText("a\tb\nc\rd"), "a\tb\nc\rd");
  EXPECT_EQ(XmlSafeText(std::string("x\0y\x01\x08\x0B\x0C\x1F z", 11)), "xy z");
  EXPECT_EQ(XmlSafeText("\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD"), "\xEF\xBF\xBD");
  EXPECT_EQ(XmlSafeText("caf\xE9!"), "caf\xEF\xBF\xBD!");
  EXPECT_EQ(XmlSafeText("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(XmlSafeText("\x7F\xC2\x85"), "\x7F\xC2\x85");  // allowed, if discouraged
  // Every position of a long text, so that the word-at-a-time scan is checked at each offset.
  const std::string plain = "0123456789abcdefghijklmnopqrstuv";
  for (std::size_t at = 0; at < plain.size(); ++at) {
    std::string text = plain;
    text[at] = '\x1F';
    EXPECT_FALSE(IsXmlSafe(text)) << at;
    EXPECT_EQ(XmlSafeText(text), plain.substr(0, at) + plain.substr(at + 1)) << at;
    text[at] = '\t';
    EXPECT_TRUE(IsXmlSafe(text)) << at;
    text[at] = '\x80';
    EXPECT_FALSE(IsValidUtf8(text)) << at;
  }
  EXPECT_TRUE(IsXmlSafe(plain));
}

}  // namespace
}  // namespace zeljob
