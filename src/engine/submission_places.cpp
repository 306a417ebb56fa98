#include "engine/submission_places.h"

#include <algorithm>
#include <cctype>

#include "util/number_text.h"

namespace zeljob {

std::optional<std::int32_t> ParseMaxSubmitted(const std::string& value, std::string& reason) {
  if (value.empty()) return 0;
  long long number = 0;
  bool ok = true;
  if (value.starts_with("&h")) {  // a DWORD
    const std::string digits = value.substr(2);
    ok = !digits.empty();
    for (char c : digits) {
      const auto u = static_cast<unsigned char>(c);
      if (!std::isxdigit(u) || number > kMaxSubmittedLimit) {
        ok = false;
        break;
      }
      number = number * 16 + (std::isdigit(u) ? c - '0' : std::toupper(u) - 'A' + 10);
    }
  } else {
    const std::string_view digits = TrimBlanks(value);
    ok = !digits.empty();
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c)) || number > kMaxSubmittedLimit) {
        ok = false;
        break;
      }
      number = number * 10 + (c - '0');
    }
  }
  if (ok && number >= 1 && number <= kMaxSubmittedLimit) return static_cast<std::int32_t>(number);
  reason = "MaxSubmitted \"" + value + "\" is not a whole number from 1 to " +
           std::to_string(kMaxSubmittedLimit);
  return std::nullopt;
}

std::chrono::milliseconds ResubmitWait(std::int32_t refusals) {
  std::chrono::milliseconds wait = kFirstResubmitWait;
  for (std::int32_t k = 1; k < refusals && wait < kLongestResubmitWait; ++k) wait *= 2;
  return std::min<std::chrono::milliseconds>(wait, kLongestResubmitWait);
}

}  // namespace zeljob
