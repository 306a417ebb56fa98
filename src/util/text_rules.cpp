/*
 * Compares words, reads and rounds numbers and picks the last line of an output, each in one call
 * without shared state.
 */
#include "util/text_rules.h"

#include <cctype>
#include <cmath>
#include <string>

namespace zeljob {

bool EqualsLoosely(std::string_view text, std::string_view word) {
  text = TrimBlanks(text);
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  }
  return true;
}

double ReadLeadingNumberIgnoringBlanks(std::string_view text) {
  std::string packed;
  packed.reserve(text.size());
  for (char c : text) {
    // Blanks between digits go as well, so "1 2.5 kg" reads as 12.5.
    if (c != ' ' && c != '\t') packed.push_back(c);
  }
  return ReadLeadingNumber(packed);
}

std::optional<std::int16_t> RoundToInt16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double r = std::nearbyint(value);  // the default rounding mode is half to even
  // The range is tested after rounding: 32767.5 becomes 32768 and is refused, -32768.5 becomes
  // -32768 and fits.
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

std::string LastLineOf(std::string_view output) {
  while (!output.empty() &&
         (output.back() == '\n' || output.back() == '\r' || output.back() == ' '))
    output.remove_suffix(1);
  // Trailing breaks are already gone, so "a\nb\n\n" gives "b".
  if (const std::size_t nl = output.rfind('\n'); nl != std::string_view::npos)
    output.remove_prefix(nl + 1);
  return std::string(output);
}

}  // namespace zeljob
