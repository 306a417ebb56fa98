#include "model/options_mask.h"

#include <string_view>

#include "model/secret_reference.h"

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

// Where a placeholder that starts at `at` ends; npos when none starts there.
std::string::size_type PlaceholderEnd(const std::string& text, std::string::size_type at) {
  if (at >= text.size() || text.compare(at, 9, "${secret:") != 0) return std::string::npos;
  const auto close = text.find('}', at);
  if (close == std::string::npos ||
      !IsSecretName(std::string_view(text).substr(at + 9, close - at - 9)))
    return std::string::npos;
  return close + 1;
}

// The first keyword whose password is no named secret: a placeholder right after the keyword
// (or after the one character that follows it) is shown as it is.
std::string::size_type ClearPasswordKeyword(const std::string& options, std::string_view keyword) {
  std::string::size_type from = 0;
  for (;;) {
    const std::string tail = options.substr(from);
    const auto found = FindIgnoringCase(tail, keyword);
    if (found == std::string::npos) return std::string::npos;
    const auto at = from + found;
    auto end = PlaceholderEnd(options, at + keyword.size());
    if (end == std::string::npos) end = PlaceholderEnd(options, at + keyword.size() + 1);
    if (end == std::string::npos) return at;
    from = end;
  }
}

}  // namespace

std::string MaskedOptions(const std::string& program_type, const std::string& options) {
  const std::string_view keyword = MaskKeyword(program_type);
  if (keyword.empty()) return options;
  const auto at = ClearPasswordKeyword(options, keyword);
  if (at == std::string::npos) return options;
  // The keyword and the one character after it (normally the blank before the password): a
  // whole UTF-8 character, never the first byte of one.
  std::string::size_type end = at + keyword.size();
  if (end < options.size()) ++end;
  while (end < options.size() && (static_cast<unsigned char>(options[end]) & 0xC0) == 0x80) ++end;
  return options.substr(0, end) + " ******";
}

std::optional<ClearPassword> FindClearPassword(const std::string& program_type,
                                               const std::string& options) {
  const std::string_view keyword = MaskKeyword(program_type);
  if (keyword.empty()) return std::nullopt;
  const auto at = ClearPasswordKeyword(options, keyword);
  if (at == std::string::npos) return std::nullopt;
  std::string::size_type start = at + keyword.size();
  if (start < options.size()) ++start;
  while (start < options.size() && (static_cast<unsigned char>(options[start]) & 0xC0) == 0x80)
    ++start;
  if (start >= options.size()) return std::nullopt;
  ClearPassword found;
  found.offset = start;
  if (options[start] == '"') {
    const auto close = options.find('"', start + 1);
    const auto end = close == std::string::npos ? options.size() : close + 1;
    found.length = end - start;
    found.value = options.substr(start + 1, (close == std::string::npos ? end : close) - start - 1);
  } else {
    const auto end = options.find_first_of(" \t\r\n", start);
    found.length = (end == std::string::npos ? options.size() : end) - start;
    found.value = options.substr(start, found.length);
  }
  if (found.value.empty()) return std::nullopt;
  return found;
}

bool OptionsAreMasked(const std::string& program_type, const std::string& options) {
  const std::string_view keyword = MaskKeyword(program_type);
  return !keyword.empty() && ClearPasswordKeyword(options, keyword) != std::string::npos;
}

}  // namespace zeljob
