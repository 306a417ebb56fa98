// Report time text "yyyy mmm dd hh:mm:ss": the month abbreviated as the user's locale (LC_TIME)
// writes it, 24-hour time. Job line stamps and the reports' job times use it.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace zeljob {

std::string FormatReportTime(const std::tm& local_time);

// A moment as the reports give it, and the instant it names. The text alone reads the same
// twice in the hour a daylight-saving change repeats; the run record carries the instant, with
// its offset, so that the report generator can tell the two apart.
struct ReportStamp {
  std::string text;
  std::optional<std::chrono::system_clock::time_point> instant;  // nothing: only the text

  static ReportStamp At(std::chrono::system_clock::time_point when);
  static ReportStamp Now();
};

// The report time text of the second `when` falls in, in local time.
std::string ReportTimeText(std::chrono::system_clock::time_point when);

}  // namespace zeljob
