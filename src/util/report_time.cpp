/*
 * Turns an instant into report text in two steps: it is cut to the whole second and converted to
 * local calendar time, then the fields are laid out. ReportStamp keeps the uncut instant beside
 * the text.
 */
#include "util/report_time.h"

#include <cstdio>

#include "util/local_time.h"

namespace zeljob {

std::string FormatReportTime(const std::tm& local_time) {
  char month[64] = "";
  // %b follows LC_TIME, so the month reads as the user's locale abbreviates it.
  if (std::strftime(month, sizeof month, "%b", &local_time) == 0) month[0] = '\0';
  char text[128];
  std::snprintf(text, sizeof text, "%04d %s %02d %02d:%02d:%02d", local_time.tm_year + 1900, month,
                local_time.tm_mday, local_time.tm_hour, local_time.tm_min, local_time.tm_sec);
  return text;
}

std::string ReportTimeText(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Floor goes towards the past before 1970 too: -0.5 s becomes -1, where a cast would give 0.
  const auto second = floor<seconds>(when).time_since_epoch().count();
  return FormatReportTime(LocalTime(static_cast<std::time_t>(second)));
}

ReportStamp ReportStamp::At(std::chrono::system_clock::time_point when) {
  return {ReportTimeText(when), when};
}

ReportStamp ReportStamp::Now() {
  return At(std::chrono::system_clock::now());
}

}  // namespace zeljob
