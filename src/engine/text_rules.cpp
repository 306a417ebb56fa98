#include "engine/text_rules.h"

#include "model/job_line_number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zeljob {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Scans sign, digits, fraction and exponent from `text` (blanks already removed when lenient);
// returns how many characters form the number and whether any mantissa digit was seen.
std::size_t ScanNumber(std::string_view text, bool& digits) {
  std::size_t i = 0;
  digits = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && IsDigit(text[i])) ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, digits = true;
  }
  if (!digits) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Independent of the locale: job files always write a decimal point.
double ParseScanned(std::string_view number) {
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    return number.front() == '-' ? -HUGE_VAL : HUGE_VAL;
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

bool EqualsLoosely(std::string_view text, std::string_view word) {
  text = TrimBlanks(text);
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The casts matter: tolower is undefined for negative char values, which bytes above 127 can
    // be.
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  }
  return true;
}

double ReadLeadingNumber(std::string_view text) {
  std::string packed;
  packed.reserve(text.size());
  for (char c : text) {
    if (!IsBlank(c)) packed.push_back(c);
  }
  bool digits = false;
  std::size_t n = ScanNumber(packed, digits);
  if (n == 0) return 0.0;
  return ParseScanned(std::string_view(packed).substr(0, n));
}

std::optional<double> ReadWholeNumber(std::string_view text) {
  // The same reading as the table's job line numbers, so editor and run agree on a cell.
  return ParseDecimalNumber(text);
}

std::optional<std::int16_t> RoundToInt16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double r = std::nearbyint(value);  // the default rounding mode is half to even
  // Tested after rounding: 32767.4 gives 32767, while 32767.5 rounds to 32768 and is refused.
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

}  // namespace zeljob
