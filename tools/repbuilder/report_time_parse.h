// Reads the report time text "yyyy mmm dd hh:mm:ss" back into a point in time, with the
// month abbreviations of the locale the generator runs in (the engine's environment).
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zeljob::repbuilder {

using MonthNames = std::array<std::string, 12>;

// The abbreviated month names of the current LC_TIME locale, as strftime's %b writes them.
MonthNames LocaleMonthNames();

// Parses `text`; the month must match one of `months` (exactly, or ignoring ASCII case), or,
// failing that, an English abbreviation. Returns seconds since the epoch, reading the fields as
// local time; nothing when the text is not a valid time text.
std::optional<std::time_t> ParseReportTime(std::string_view text, const MonthNames& months);

// The instant a start or end of the input names: the one the run record gives for it (exact
// also in the hour a daylight-saving change repeats), else its time text read as local time
// (an input without its record, or written by hand). Nothing without a text, so that every
// time shown has its text.
std::optional<std::time_t> TimeOf(const std::string* text,
                                  const std::optional<std::time_t>& recorded,
                                  const MonthNames& months);

// "h:mm:ss", with "N d " in front for a day or more; negative spans read as "0:00:00".
std::string FormatDuration(std::time_t seconds);

}  // namespace zeljob::repbuilder
