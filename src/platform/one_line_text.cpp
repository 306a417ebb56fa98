/*
 * Copies a text byte by byte, writing control characters as visible escapes and passing other
 * bytes through.
 */
#include "platform/one_line_text.h"

#include "util/hex_digits.h"

namespace zeljob {
namespace {

void PutHex(std::string& out, const char* lead, unsigned value, int digits) {
  out += lead;
  AppendHexDigits(out, value, digits);
}

}  // namespace

std::string OneLineText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the test for c <
    // 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      PutHex(out, "\\x", c, 2);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      PutHex(out, "\\u", static_cast<unsigned char>(text[++i]), 4);  // a C1 control in UTF-8
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace zeljob
