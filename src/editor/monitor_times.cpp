#include "editor/monitor_times.h"

#include "editor/run_history.h"

namespace zeljob {
namespace {

constexpr std::size_t kTimeOfDay = 8;  // "23:59:59"

}  // namespace

std::string ReportDay(const std::string& report_time) {
  if (report_time.size() <= kTimeOfDay + 1) return {};
  return report_time.substr(0, report_time.size() - kTimeOfDay - 1);
}

std::string ShownTime(const std::string& report_time, const std::string& run_day) {
  const std::string day = ReportDay(report_time);
  if (day.empty() || day != run_day) return report_time;
  return report_time.substr(report_time.size() - kTimeOfDay);
}

std::string LineDurationText(const MonitorLine& line, std::chrono::system_clock::time_point now) {
  if (!line.start_instant) return {};
  std::chrono::system_clock::time_point until;
  if (line.end_instant) {
    until = *line.end_instant;
  } else if (line.state == LineState::Running) {
    until = now;
  } else {
    return {};
  }
  // A clock set back while the line ran gives no negative duration.
  const double seconds = std::chrono::duration<double>(until - *line.start_instant).count();
  return DurationText(seconds < 0 ? 0.0 : seconds);
}

}  // namespace zeljob
