#include <cstdint>

#include "engine/graph/job_graph_style.h"

namespace zeljob {
namespace {

constexpr std::size_t kTitleChars = 23;
constexpr std::size_t kDescriptionChars = 24;

// The length of the UTF-8 sequence at `s[i]` and its code point; 0 when it is no valid one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

}  // namespace

std::string CleanGraphText(std::string_view text, std::size_t max_chars) {
  std::string out;
  out.reserve(text.size());
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t len = Utf8Sequence(text, i, cp);
    if (max_chars > 0 && chars == max_chars) {
      out += "\u2026";
      break;
    }
    if (len == 0) {
      out += "\uFFFD";
      ++i;
    } else {
      // XML 1.0 allows no C0 control but tab, LF and CR, and not U+FFFE and U+FFFF; in a box
      // they would only disturb the line anyway.
      const bool allowed = cp >= 0x20 && cp != 0x7F && cp != 0xFFFE && cp != 0xFFFF;
      if (allowed)
        out.append(text.substr(i, len));
      else if (cp == '\t' || cp == '\n' || cp == '\r')
        out += ' ';
      else {
        i += len;
        continue;
      }
      i += len;
    }
    ++chars;
  }
  return out;
}

std::string BoxTitleText(const JobGraphNode& node) {
  std::string text = node.number_text;
  if (!node.type.empty()) text += "  " + node.type;
  return CleanGraphText(text, kTitleChars);
}

std::string BoxDescriptionText(const JobGraphNode& node) {
  return CleanGraphText(node.description, kDescriptionChars);
}

}  // namespace zeljob
