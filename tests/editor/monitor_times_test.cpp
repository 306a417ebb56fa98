// The run monitor's times: the date only off the run's start day, and the duration of a line
// that ran, runs, or has no times to measure.
#include <gtest/gtest.h>

#include "editor/monitor_times.h"

namespace zeljob {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::system_clock;

TEST(MonitorTimes, TheDateShowsOnlyOffTheRunsStartDay) {
  struct Case {
    const char* time;
    const char* run_day;
    const char* shown;
  };
  const Case cases[] = {
      {"2026 Sep 30 23:59:59", "2026 Sep 30", "23:59:59"},
      {"2026 Oct 01 00:00:01", "2026 Sep 30", "2026 Oct 01 00:00:01"},  // past midnight
      {"2025 Sep 30 10:00:00", "2026 Sep 30", "2025 Sep 30 10:00:00"},  // another year
      {"2026 Sep 03 10:00:00", "2026 Sep 30", "2026 Sep 03 10:00:00"},
      {"2026 Sep 30 10:00:00", "", "2026 Sep 30 10:00:00"},     // before the run knows its day
      {"2026 sept. 30 10:00:00", "2026 sept. 30", "10:00:00"},  // a locale's longer month
      {"", "2026 Sep 30", ""},
      {"10:00:00", "", "10:00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShownTime(c.time, c.run_day), c.shown) << c.time << " on " << c.run_day;
  EXPECT_EQ(ReportDay("2026 Sep 30 23:59:59"), "2026 Sep 30");
}

TEST(MonitorTimes, ADurationFromTheInstantsOrUntilNowWhileRunning) {
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(24 * 365 * 56);
  const Clock::time_point now = t0 + seconds(100);
  struct Case {
    LineState state;
    std::optional<Clock::time_point> start, end;
    std::string text;
  };
  const Case cases[] = {
      {LineState::Ok, t0, t0 + milliseconds(1340), "1.3 s"},
      {LineState::Failed, t0, t0 + seconds(72), "1 min 12 s"},
      {LineState::Running, t0, std::nullopt, "1 min 40 s"},  // until now
      {LineState::Ended, t0, std::nullopt, ""},              // ended, its end not known
      {LineState::Waiting, std::nullopt, std::nullopt, ""},
      {LineState::Running, std::nullopt, std::nullopt, ""},
      {LineState::Ok, t0, t0 - seconds(5), "0.0 s"},  // a clock set back
      {LineState::Reused, t0 - seconds(3600), t0 + seconds(3900), "2 h 05 min"},
  };
  for (const Case& c : cases) {
    MonitorLine line;
    line.state = c.state;
    line.start_instant = c.start;
    line.end_instant = c.end;
    EXPECT_EQ(LineDurationText(line, now), c.text) << LineStateText(c.state);
  }
}

}  // namespace
}  // namespace zeljob
