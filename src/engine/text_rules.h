// Small text rules of the engine: trimming blanks, comparing a status word loosely, reading
// numbers the way job files and number lists write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeljob {

// Without leading and trailing blanks (spaces only, as the job file's texts are trimmed).
std::string_view TrimBlanks(std::string_view text);
// True when `text`, without outer blanks, equals `word` ignoring ASCII letter case.
bool EqualsLoosely(std::string_view text, std::string_view word);

// Reads a number from the start of `text` leniently: blanks anywhere are ignored, reading stops
// at the first character that cannot continue a number, no digits read as 0.
double ReadLeadingNumber(std::string_view text);
// The whole text (outer blanks aside) as a number, or nothing when it is no number.
std::optional<double> ReadWholeNumber(std::string_view text);
// Rounded half to even into a 16-bit integer, or nothing when it does not fit.
std::optional<std::int16_t> RoundToInt16(double value);

}  // namespace zeljob
