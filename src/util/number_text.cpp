/*
 * Reads numbers out of cell text in two stages: a scan decides how much of the text has the
 * allowed form, then std::from_chars or plain arithmetic computes the value. The Parse functions
 * want the whole trimmed text to fit and answer nullopt otherwise, while ReadLeadingNumber takes
 * the longest fitting start and falls back to 0. The views that trimming and splitting return
 * point into the caller's text and must not outlive it.
 */
#include "util/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zeljob {
namespace {

bool IsNumberBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view TrimNumberBlanks(std::string_view s) {
  while (!s.empty() && IsNumberBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsNumberBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Length of the decimal number at the start of `s` ([+-]digits[.digits] or [+-].digits, then an
// exponent only when digits follow it); 0 when there is none. std::from_chars alone would also
// take "inf", "nan" and hex forms.
std::size_t ScanDecimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // A lone sign or "." has no digit and is refused, while "5." and ".5" both pass.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The look-ahead uses its own index, and i moves only once a digit is found: "1e+" has length
    // 1, "1e+5" has length 4.
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

// The value of a text ScanDecimal accepted in full; nullopt beyond the range of double.
std::optional<double> ValueOf(std::string_view s) {
  if (s.front() == '+') s.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.substr(b, e - b);
}

std::optional<double> ParseDecimalNumber(std::string_view text) {
  std::string_view s = TrimNumberBlanks(text);
  const std::size_t n = ScanDecimal(s);
  // For "12 kg" the scan stops after 2 of 5 characters, so the text is refused and not read as 12.
  if (n == 0 || n != s.size()) return std::nullopt;
  // An exponent without digits ("1e") is no number as a whole text.
  return ValueOf(s);
}

double ReadLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsNumberBlank(text[i])) ++i;
  text.remove_prefix(i);
  const std::size_t n = ScanDecimal(text);
  if (n == 0) return 0.0;
  std::string_view s = text.substr(0, n);
  if (s.front() == '+') s.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec == std::errc::result_out_of_range) return s.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  return value;
}

std::optional<std::int32_t> ParseWholeNumber32(std::string_view text) {
  std::string_view s = TrimNumberBlanks(text);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);  // from_chars takes no plus sign
    // With the plus gone, from_chars would read "+-5" as -5, so a second sign is refused here.
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  const std::size_t first_digit = (!s.empty() && s.front() == '-') ? 1 : 0;
  if (s.size() == first_digit) return std::nullopt;
  for (std::size_t i = first_digit; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return std::nullopt;
  }
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseDigits(std::string_view text) {
  std::string_view s = TrimNumberBlanks(text);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // The division tests for overflow before multiplying. Once the value is kMax it stays there,
    // and the loop still runs on, so a later character that is no digit gives nullopt even then.
    value = (value > (kMax - d) / 10) ? kMax : value * 10 + d;
  }
  return value;
}

std::vector<std::string_view> SplitJobLineList(std::string_view list) {
  std::vector<std::string_view> items;
  // Only a list of nothing but spaces has no items: "," gives two empty ones, and "10,20," gives
  // three with the last one empty.
  if (TrimBlanks(list).empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) {
      items.push_back(list.substr(start));
      return items;
    }
    items.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace zeljob
