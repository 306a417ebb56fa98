// Report time text "yyyy mmm dd hh:mm:ss": the month abbreviated as the user's locale (LC_TIME)
// writes it, 24-hour time. Job line stamps and the reports' job times use it.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace zeljob {

std::string FormatReportTime(const std::tm& local_time);

// A moment as the report inputs give it: the report time text, and the instant it names. The
// text alone reads the same twice in the hour a daylight-saving change repeats, so the
// generator takes durations from the instants.
struct ReportStamp {
  std::string text;
  std::optional<std::time_t> instant;  // nothing: only the text is known

  static ReportStamp At(std::time_t when);
  static ReportStamp Now();
};

// The instant as an input's instant line carries it: whole seconds since 1970-01-01 UTC.
std::string InstantText(std::time_t when);

}  // namespace zeljob
