/*
 * Stateless string helpers that work byte by byte. Escaping and UTF-8 cleaning are separate
 * passes: escaping copies bytes from 0x80 up unchanged, so text of unknown encoding needs both.
 * The prefix cutter looks only at lead bytes and does not validate what it keeps.
 */
#include "repbuilder/html_text.h"

#include <algorithm>

#include "util/hex_digits.h"
#include "util/utf8.h"

namespace zeljob::repbuilder {

std::string_view TrimmedBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void AppendEscaped(std::string& out, std::string_view text) {
  // Start of the stretch not yet copied; ordinary characters leave it alone, so each stretch goes
  // out in one append before the next reference or at the end.
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* ref = nullptr;
    switch (text[i]) {
      case '&':
        ref = "&amp;";
        break;
      case '<':
        ref = "&lt;";
        break;
      case '>':
        ref = "&gt;";
        break;
      case '"':
        ref = "&quot;";
        break;
      case '\'':
        ref = "&#39;";
        break;
      default:
        continue;
    }
    out.append(text.substr(plain_from, i - plain_from));
    out.append(ref);
    plain_from = i + 1;
  }
  out.append(text.substr(plain_from));
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string SanitizedUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      out.push_back('\n');
      // The bounds check makes a CR in last place count as a lone one.
      i += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c < 0x20 && c != '\t' && c != '\n') {
      out.append(kReplacement);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = Utf8SequenceAt(bytes, i, cp);
    if (len == 0) {
      out.append(kReplacement);
      // Only one byte is skipped, so a valid character right after a broken one survives.
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::size_t Utf8SafePrefix(std::string_view bytes, std::size_t limit) {
  const std::size_t n = std::min(limit, bytes.size());
  // Find the start of the last character and see whether all its bytes are in the prefix.
  std::size_t lead = n;
  for (int back = 0; back < 4 && lead > 0; ++back) {
    --lead;
    const auto b = static_cast<unsigned char>(bytes[lead]);
    if ((b & 0xC0) != 0x80) {
      // For E2 82 AC cut at 2, lead steps back to 0, len is 3 and 0 + 3 > 2, so the result is 0.
      const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      return lead + len > n ? lead : n;
    }
  }
  // Reached for an empty prefix or four continuation bytes in a row, where no lead byte can be
  // split.
  return n;
}

std::string PercentEncodedPath(std::string_view path) {
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out.push_back(ch);
    } else {
      // Each byte gets its own escape, and '%' is escaped too, so encoding a path twice changes it
      // again.
      out.push_back('%');
      AppendHexDigits(out, c, 2, true);
    }
  }
  return out;
}

}  // namespace zeljob::repbuilder
