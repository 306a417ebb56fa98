#include "model/secret_reference.h"

#include <algorithm>

#include "util/hex_digits.h"

namespace zeljob {
namespace {

constexpr std::string_view kOpen = "${secret:";

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Calls `found(start, end, name)` for each placeholder in `text`, [start, end) its span.
template <typename Found>
void EachPlaceholder(std::string_view text, Found found) {
  std::size_t at = 0;
  while ((at = text.find(kOpen, at)) != std::string_view::npos) {
    const std::size_t name_start = at + kOpen.size();
    const std::size_t close = text.find('}', name_start);
    if (close != std::string_view::npos) {
      const std::string_view name = text.substr(name_start, close - name_start);
      if (IsSecretName(name)) {
        found(at, close + 1, std::string(name));
        at = close + 1;
        continue;
      }
    }
    ++at;
  }
}

}  // namespace

bool IsSecretName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), IsNameChar);
}

std::string SecretVariable(std::string_view name) {
  std::string variable = kSecretVariablePrefix;
  for (char c : name) AppendHexDigits(variable, static_cast<unsigned char>(c), 2, true);
  return variable;
}

std::string SecretPlaceholder(std::string_view name) {
  return std::string(kOpen) + std::string(name) + "}";
}

std::vector<std::string> SecretNamesIn(std::string_view text) {
  std::vector<std::string> names;
  EachPlaceholder(text, [&](std::size_t, std::size_t, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(std::move(name));
  });
  return names;
}

std::string ReplaceSecrets(std::string_view text,
                           const std::function<std::string(const std::string&)>& value_of) {
  std::string out;
  std::size_t copied = 0;
  EachPlaceholder(text, [&](std::size_t start, std::size_t end, const std::string& name) {
    out.append(text.substr(copied, start - copied));
    out += value_of(name);
    copied = end;
  });
  out.append(text.substr(copied));
  return out;
}

}  // namespace zeljob
