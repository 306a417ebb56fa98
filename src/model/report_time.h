// Report time text "yyyy mmm dd hh:mm:ss": the month abbreviated as the user's locale (LC_TIME)
// writes it, 24-hour time. Job line stamps and the reports' job times use it.
#pragma once

#include <ctime>
#include <string>

namespace zeljob {

std::string FormatReportTime(const std::tm& local_time);
std::string ReportTimeNow();

}  // namespace zeljob
