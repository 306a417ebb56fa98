// Small text rules of the engine: comparing a status word loosely and the run's lenient reading
// of numbers; trimming and the number readers themselves are the model's (number_text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/number_text.h"

namespace zeljob {

// True when `text`, without outer blanks, equals `word` ignoring ASCII letter case.
bool EqualsLoosely(std::string_view text, std::string_view word);

// The last line of a program's output without the line breaks and blanks after it: what a
// message quotes of why the program failed.
std::string LastLineOf(std::string_view output);

// Reads a number from the start of `text` leniently: blanks anywhere are ignored, reading stops
// at the first character that cannot continue a number, no digits read as 0.
double ReadLeadingNumberIgnoringBlanks(std::string_view text);
// The whole text (outer blanks aside) as a number, or nothing when it is no number.
inline std::optional<double> ReadWholeNumber(std::string_view text) {
  return ParseDecimalNumber(text);
}
// Rounded half to even into a 16-bit integer, or nothing when it does not fit.
std::optional<std::int16_t> RoundToInt16(double value);

}  // namespace zeljob
