#include <cstdint>

#include "graph/job_graph_style.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

constexpr std::size_t kTitleChars = 23;
constexpr std::size_t kDescriptionChars = 24;

}  // namespace

std::string CleanGraphText(std::string_view text, std::size_t max_chars) {
  std::string out;
  out.reserve(text.size());
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t len = Utf8SequenceAt(text, i, cp);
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
