#include "model/options_mask.h"

#include <string_view>

namespace zeljob {
namespace {

std::string_view MaskKeyword(const std::string& program_type) {
  if (program_type == "Run Varo Job (UNIX)") return "-pswd";
  if (program_type == "Run Quillon script") return "-pwd";
  return {};
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the first occurrence of `keyword` (lower case) in `text`, ignoring case.
std::string::size_type FindIgnoringCase(const std::string& text, std::string_view keyword) {
  if (keyword.size() > text.size()) return std::string::npos;
  for (std::string::size_type i = 0; i + keyword.size() <= text.size(); ++i) {
    std::string::size_type k = 0;
    while (k < keyword.size() && LowerAscii(text[i + k]) == keyword[k]) ++k;
    if (k == keyword.size()) return i;
  }
  return std::string::npos;
}

}  // namespace

std::string MaskedOptions(const std::string& program_type, const std::string& options) {
  const std::string_view keyword = MaskKeyword(program_type);
  if (keyword.empty()) return options;
  const auto at = FindIgnoringCase(options, keyword);
  if (at == std::string::npos) return options;
  // The keyword and the one character after it (normally the blank before the password): a
  // whole UTF-8 character, never the first byte of one.
  std::string::size_type end = at + keyword.size();
  if (end < options.size()) ++end;
  while (end < options.size() && (static_cast<unsigned char>(options[end]) & 0xC0) == 0x80) ++end;
  return options.substr(0, end) + " ******";
}

bool OptionsAreMasked(const std::string& program_type, const std::string& options) {
  const std::string_view keyword = MaskKeyword(program_type);
  return !keyword.empty() && FindIgnoringCase(options, keyword) != std::string::npos;
}

}  // namespace zeljob
