#include "model/report_time.h"

#include <cstdio>

#include "platform/local_time.h"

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

std::string ReportTimeNow() {
  return FormatReportTime(LocalTimeNow());
}

}  // namespace zeljob
