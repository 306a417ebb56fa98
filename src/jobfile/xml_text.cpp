#include "jobfile/xml_text.h"

#include <cstdint>
#include <cstring>

namespace zeljob {
namespace {

// Length of the valid UTF-8 sequence at the start of `s` and its code point; 0 when invalid.
std::size_t DecodeOne(std::string_view s, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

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

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i + 8 <= text.size()) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t n = DecodeOne(text.substr(i), cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool IsXmlSafe(std::string_view text) {
  std::size_t i = PlainAsciiPrefix(text);
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t n = DecodeOne(text.substr(i), cp);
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
    const std::size_t n = DecodeOne(text.substr(i), cp);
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
