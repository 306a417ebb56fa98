#include "model/job_line_number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zeljob {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// True when `s` is exactly [+-]digits[.digits] or [+-].digits, then an optional exponent.
// std::from_chars alone would also take "inf", "nan" and hex forms.
bool IsDecimalSyntax(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::optional<double> ParseDecimalNumber(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  if (!IsDecimalSyntax(s)) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> JobLineNumberFloor(const Cell& cell) {
  if (!cell.IsText()) return std::nullopt;
  std::optional<double> v = ParseDecimalNumber(cell.Text());
  if (!v) return std::nullopt;
  return std::floor(*v);
}

std::optional<std::int32_t> JobLineNumberRounded(const Cell& cell) {
  if (!cell.IsText()) return std::nullopt;
  std::optional<double> v = ParseDecimalNumber(cell.Text());
  if (!v) return std::nullopt;
  double r = std::nearbyint(*v);  // default rounding mode: halves to even
  if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

}  // namespace zeljob
