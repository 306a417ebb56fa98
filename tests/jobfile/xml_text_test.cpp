#include "jobfile/xml_text.h"

#include <gtest/gtest.h>

namespace zeljob {
namespace {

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
  }
  EXPECT_TRUE(IsXmlSafe(plain));
}

}  // namespace
}  // namespace zeljob
