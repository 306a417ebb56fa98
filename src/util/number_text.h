// The one reading of numbers and job line number lists in table cells: the table, the job
// file code, the run and the job line dialog all read a cell through these, so the editor and
// a run can never disagree on what a cell says.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zeljob {

// Without leading and trailing blanks (spaces only: a "trimmed text" everywhere in the job).
std::string_view TrimBlanks(std::string_view text);

// The numeric value of a whole decimal text: optional sign, digits with an optional fraction
// ("."), optional exponent; leading and trailing blanks and tabs ignored. std::nullopt for any
// other text and for values beyond the range of double.
std::optional<double> ParseDecimalNumber(std::string_view text);

// The number at the start of `text` (after leading blanks and tabs), in the form above, read
// as far as it goes; 0 when the text does not start with a number.
double ReadLeadingNumber(std::string_view text);

// A whole number: optional sign and decimal digits, blanks and tabs around them allowed, within
// the 32-bit signed range; std::nullopt for anything else ("12.5", "1e2", "", too many digits).
std::optional<std::int32_t> ParseWholeNumber32(std::string_view text);

// Decimal digits only, blanks and tabs around them allowed; the value, or the largest uint64
// when it has more digits than that holds. std::nullopt for any other text.
std::optional<std::uint64_t> ParseDigits(std::string_view text);

// The items of a comma-separated list as they stand (untrimmed, empty ones kept); an empty or
// all-blank list has no items.
std::vector<std::string_view> SplitJobLineList(std::string_view list);

}  // namespace zeljob
