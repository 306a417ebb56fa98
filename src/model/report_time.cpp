/*
 * Builds a stamp's text from its instant by way of local time, so both halves name the same
 * moment.
 */
#include "model/report_time.h"

#include <cstdio>

#include "platform/local_time.h"

namespace zeljob {

std::string FormatReportTime(const std::tm& local_time) {
  // A result of 0 leaves the array's contents unspecified, hence the reset to an empty month.
  char month[64] = "";
  // %b follows LC_TIME, so the month reads as the user's locale abbreviates it.
  if (std::strftime(month, sizeof month, "%b", &local_time) == 0) month[0] = '\0';
  char text[128];
  // tm_year counts from 1900: 124 prints as 2024.
  std::snprintf(text, sizeof text, "%04d %s %02d %02d:%02d:%02d", local_time.tm_year + 1900, month,
                local_time.tm_mday, local_time.tm_hour, local_time.tm_min, local_time.tm_sec);
  return text;
}

ReportStamp ReportStamp::At(std::time_t when) {
  return {FormatReportTime(LocalTime(when)), when};
}

ReportStamp ReportStamp::Now() {
  return At(std::time(nullptr));
}

std::string InstantText(std::time_t when) {
  return std::to_string(static_cast<long long>(when));
}

}  // namespace zeljob
