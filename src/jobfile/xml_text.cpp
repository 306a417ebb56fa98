#include "jobfile/xml_text.h"

#include <cstdint>
#include <cstring>

#include "util/utf8.h"

namespace zeljob {
namespace {

// True when none of the eight bytes has its high bit set or is below 0x20.
bool WordIsPrintableAscii(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  // (w - 0x20 per byte) borrows into the high bit exactly for bytes below 0x20 (given no byte
  // has its high bit set already).
  return ((w | (w - kOnes * 0x20)) & kHigh) == 0;
}

// Length of the leading run of plain ASCII that needs no decoding and is all allowed in XML.
std::size_t PlainAsciiPrefix(std::string_view s) {
  std::size_t i = 0;
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (!WordIsPrintableAscii(w)) break;
    i += 8;
  }
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80 || (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D)) break;
    ++i;
  }
  return i;
}

bool IsXmlChar(char32_t cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  return cp != 0xFFFE && cp != 0xFFFF;
}

}  // namespace

bool IsXmlSafe(std::string_view text) {
  std::size_t i = PlainAsciiPrefix(text);
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t n = Utf8SequenceAt(text, i, cp);
    if (n == 0 || !IsXmlChar(cp)) return false;
    i += n;
    i += PlainAsciiPrefix(text.substr(i));
  }
  return true;
}

std::string XmlSafeText(std::string_view text) {
  if (IsXmlSafe(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t n = Utf8SequenceAt(text, i, cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for one byte that starts no valid sequence
      ++i;
      continue;
    }
    if (IsXmlChar(cp)) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace zeljob
