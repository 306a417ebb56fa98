/*
 * Turns UTF-16, UTF-32 or Latin-1 bytes into UTF-8 and judges whether a declared encoding name
 * agrees with the encoding the text was read in. The conversion picks a decoder by encoding; the
 * UTF-16 and UTF-32 decoders read their units through one helper that knows the byte order, and
 * stop at the first unit that is no text, with its byte offset in `why`. The declaration check
 * ignores the case of ASCII letters. The two entry points share no state and can be called in
 * either order.
 */
#include "jobfile/xml_encodings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "util/utf8.h"

namespace zeljob {
namespace {

// Takes the most significant byte first, whichever end it sits at: 3C 00 read as little-endian
// gives 0x003C. The caller must keep `at + size` within `bytes`.
std::uint32_t Unit(std::string_view bytes, std::size_t at, std::size_t size, bool big_endian) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < size; ++k) {
    const auto b = static_cast<unsigned char>(bytes[at + (big_endian ? k : size - 1 - k)]);
    value = value << 8 | b;
  }
  return value;
}

// The result is false every time, so a decoder can set the reason and fail in one statement.
bool NotText(const char* name, std::size_t at, std::string& why) {
  why = std::string("bytes that are no ") + name + " at byte " + std::to_string(at);
  return false;
}

bool FromUtf16(std::string_view bytes, bool big_endian, std::string& text, std::string& why) {
  if (bytes.size() % 2 != 0) return NotText("UTF-16", bytes.size() - 1, why);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t cp = Unit(bytes, i, 2, big_endian);
    // A low surrogate met here has no partner before it, because a valid pair is consumed whole
    // below.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return NotText("UTF-16", i, why);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate at the very end leaves `low` at 0, which fails the range test. A valid
      // pair such as D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const std::uint32_t low = i + 4 <= bytes.size() ? Unit(bytes, i + 2, 2, big_endian) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return NotText("UTF-16", i, why);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(text, cp);
  }
  return true;
}

bool FromUtf32(std::string_view bytes, bool big_endian, std::string& text, std::string& why) {
  // The offset reported is where the cut-off unit starts: 10 bytes give 8.
  if (bytes.size() % 4 != 0) return NotText("UTF-32", bytes.size() - bytes.size() % 4, why);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const char32_t cp = Unit(bytes, i, 4, big_endian);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return NotText("UTF-32", i, why);
    AppendUtf8(text, cp);
  }
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (const std::string_view n : names) {
    if (SameName(name, n)) return true;
  }
  return false;
}

// The number after `head` in `name`, or -1 when `name` is not `head` and digits only.
int NumberAfter(std::string_view name, std::string_view head) {
  // At most four characters may follow `head`, which keeps `n` below 10000 and free of overflow.
  if (name.size() <= head.size() || name.size() > head.size() + 4 ||
      !SameName(name.substr(0, head.size()), head))
    return -1;
  int n = 0;
  for (const char c : name.substr(head.size())) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Windows and ISO code pages hold ASCII as ASCII: a file of such a declaration that holds only
// ASCII bytes means the text the parser reads (job files of older tools declare them).
bool AsciiCompatibleCodePage(std::string_view name) {
  // A name can match only one of the two heads and the other gives -1, so the larger value is the
  // number found, as 1252 for "cp1252".
  const int windows = std::max(NumberAfter(name, "windows-"), NumberAfter(name, "cp"));
  const int iso = NumberAfter(name, "ISO-8859-");
  return (windows >= 1250 && windows <= 1258) || (iso >= 1 && iso <= 16 && iso != 12);
}

}  // namespace

bool DeclarationFits(std::string_view declared, pugi::xml_encoding encoding, bool ascii_only) {
  if (declared.empty()) return true;
  switch (encoding) {
    case pugi::encoding_utf8:
      return SameName(declared, "UTF-8") ||
             (ascii_only &&
              (OneOf(declared, {"US-ASCII", "ASCII"}) || AsciiCompatibleCodePage(declared)));
    case pugi::encoding_utf16_le:
    case pugi::encoding_utf16_be:
      return OneOf(declared, {"UTF-16", "UTF-16LE", "UTF-16BE"});
    case pugi::encoding_utf32_le:
    case pugi::encoding_utf32_be:
      return OneOf(declared, {"UTF-32", "UTF-32LE", "UTF-32BE", "UCS-4", "ISO-10646-UCS-4"});
    case pugi::encoding_latin1:
      return true;  // read as Latin-1 only where it says so
    default:
      return false;
  }
}

bool ConvertToUtf8(std::string_view bytes, pugi::xml_encoding encoding, std::string& text,
                   std::string& why) {
  // The decoders append, so old content has to go first. After a failure `text` still holds what
  // was converted before the bad unit.
  text.clear();
  switch (encoding) {
    case pugi::encoding_utf16_le:
      return FromUtf16(bytes, false, text, why);
    case pugi::encoding_utf16_be:
      return FromUtf16(bytes, true, text, why);
    case pugi::encoding_utf32_le:
      return FromUtf32(bytes, false, text, why);
    case pugi::encoding_utf32_be:
      return FromUtf32(bytes, true, text, why);
    case pugi::encoding_latin1:
      // A Latin-1 byte equals its code point; without the cast, a signed char would turn 0xE9 into
      // a huge value.
      for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
      return true;
    default:
      // Any other encoding, UTF-8 included, is copied with no check of its bytes.
      text.assign(bytes);
      return true;
  }
}

}  // namespace zeljob
