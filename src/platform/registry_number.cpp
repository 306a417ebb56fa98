#include "platform/registry_number.h"

#include "util/number_text.h"

namespace zeljob {
namespace {

// A DWORD holds 32 bits: eight hex digits.
constexpr std::size_t kMaxDwordDigits = 8;

std::optional<std::uint64_t> DwordDigits(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxDwordDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<std::uint64_t>(d);
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> RegistryWholeNumber(std::string_view value, std::int64_t lowest,
                                                std::int64_t highest) {
  const std::optional<std::uint64_t> number =
      value.starts_with("&h") ? DwordDigits(value.substr(2)) : ParseDigits(value);
  if (!number || highest < 0 || *number > static_cast<std::uint64_t>(highest)) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(*number);
  if (whole < lowest) return std::nullopt;
  return whole;
}

}  // namespace zeljob
