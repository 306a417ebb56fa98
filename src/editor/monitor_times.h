// How the run monitor writes a line's times: a start or end on the run's own start day as the
// time of day alone (the date would repeat on every row), and how long the line ran or has run.
#pragma once

#include <chrono>
#include <string>

#include "editor/run_progress.h"

namespace zeljob {

// The day of a report time ("2026 Sep 30" of "2026 Sep 30 23:59:59"); empty for a shorter text.
std::string ReportDay(const std::string& report_time);

// `report_time` as the monitor shows it: "23:59:59" when it falls on `run_day`, the whole text
// on any other day (a run past midnight, a line taken over from an earlier run).
std::string ShownTime(const std::string& report_time, const std::string& run_day);

// From the line's start to its end, or until `now` while it runs ("12.3 s", "4 min 05 s");
// empty for a line that has not started or whose times are not both known.
std::string LineDurationText(const MonitorLine& line, std::chrono::system_clock::time_point now);

}  // namespace zeljob
