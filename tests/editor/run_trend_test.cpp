// The trend of a job's runs from run record fixtures in a real log folder: the newest runs
// charted oldest first, their durations and results, a line's duration in each run, and the
// runs and lines far above their median.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/run_trend.h"
#include "support/run_record_fixture.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

using test::FixtureLine;

// Run `i` starts at 02:00 plus i hours (from 2026-12-20) and takes `seconds` (below a minute).
struct TrendFolder {
  test::TempDir dir;
  std::string log = dir / "log";
  std::string job = dir / "nightly.xml";
  std::deque<std::string> stamps;  // kept in place: the fixture lines point into them

  const char* Stamp(int i, int second) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "2026-12-%02dT%02d:00:%02d.000+01:00", 20 + (i + 2) / 24,
                  (i + 2) % 24, second);
    stamps.push_back(buf);
    return stamps.back().c_str();
  }
  // `lines`: line 10 for `line_seconds` >= 0, and a retry copy 11 of it taking 1 s.
  void Place(int i, int seconds, const char* result, int line_seconds = -1,
             const char* line_state = "ok", bool retry = false, const char* folder = nullptr) {
    std::vector<FixtureLine> lines;
    if (line_seconds >= 0)
      lines.push_back({10, 0, line_state, Stamp(i, 0), Stamp(i, line_seconds)});
    if (retry) lines.push_back({11, 10, "ok", Stamp(i, 0), Stamp(i, 1)});
    const char* start = Stamp(i, 0);
    const char* end = result != nullptr ? Stamp(i, seconds) : nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "run_%03d", i);
    const std::string where = log + "/" + (folder != nullptr ? folder : name);
    std::filesystem::create_directories(where);
    test::WriteFile(
        where + "/TarkJob~" + std::to_string(i) + "_Run.json",
        test::Record(job, start, end, result != nullptr ? "finished" : "running", result, lines));
  }
  RunTrend Trend() const { return RunTrend(ListRunHistory(log, job).runs); }
};

TEST(RunTrend, ChartsTheNewestThirtyRunsOldestFirst) {
  TrendFolder f;
  for (int i = 0; i < 33; ++i) f.Place(i, 10 + i % 3, "Finished without errors");
  const RunHistoryListing listing = ListRunHistory(f.log, f.job);
  ASSERT_EQ(listing.runs.size(), 33u);
  const RunTrend trend(listing.runs);
  ASSERT_EQ(trend.Runs().size(), kRecentRunCount);
  // The oldest charted run is the 30th newest; the last point is the newest run.
  EXPECT_EQ(trend.Runs().front().run, 29u);
  EXPECT_EQ(listing.runs[29].start, "2026-12-20T05:00:00.000+01:00");
  EXPECT_EQ(trend.Runs().back().run, 0u);
  EXPECT_EQ(trend.Caption(0), "12-20 05:00");
  EXPECT_EQ(trend.PointOfRun(0), 29u);
  EXPECT_EQ(trend.PointOfRun(29), 0u);
  EXPECT_FALSE(trend.PointOfRun(30));
  EXPECT_EQ(*trend.Runs().back().seconds, 10 + 32 % 3);
  EXPECT_EQ(trend.RunMedian(), 11.0);
  EXPECT_TRUE(RunTrend(std::vector<HistoryRun>{}).Runs().empty());
}

TEST(RunTrend, MarksRunsMoreThanTwiceTheirMedianAndTellsTheResults) {
  TrendFolder f;
  // A run still going has no duration and counts for no median.
  f.Place(0, 10, "Finished without errors");
  f.Place(1, 20, "Finished with error(s)");
  f.Place(2, 41, "Finished with fatal error");
  f.Place(3, 10, "Finished without errors");
  f.Place(4, 21, "Finished without errors");
  f.Place(5, 40, "Finished without errors");
  f.Place(6, 0, nullptr);
  const RunTrend trend = f.Trend();
  ASSERT_EQ(trend.Runs().size(), 7u);
  EXPECT_EQ(trend.RunMedian(), 20.5);  // 10 10 20 21 40 41
  std::vector<bool> marked;
  for (const TrendPoint& p : trend.Runs()) marked.push_back(p.marked);
  EXPECT_EQ(marked, (std::vector<bool>{false, false, false, false, false, false, false}));

  // Twice the median is not yet far above it; a hair more is.
  TrendFolder g;
  for (int i = 0; i < 4; ++i) g.Place(i, 10, "Finished without errors");
  g.Place(4, 21, "Finished with error(s)");
  g.Place(5, 20, "Finished without errors");
  const RunTrend far = g.Trend();
  EXPECT_EQ(far.RunMedian(), 10.0);
  EXPECT_TRUE(far.Runs()[4].marked);
  EXPECT_FALSE(far.Runs()[5].marked);
  EXPECT_EQ(far.HoverText(4),
            "Started 2026-12-20 06:00:00\nFinished with error(s)\nDuration: 21.0 s (more than "
            "twice the median, 10.0 s)");
  EXPECT_EQ(far.HoverText(5),
            "Started 2026-12-20 07:00:00\nFinished without errors\nDuration: "
            "20.0 s");

  EXPECT_EQ(trend.Outcome(0), RunOutcome::kWithoutErrors);
  EXPECT_EQ(trend.Outcome(1), RunOutcome::kWithErrors);
  EXPECT_EQ(trend.Outcome(2), RunOutcome::kFatal);
  EXPECT_EQ(trend.Outcome(6), RunOutcome::kNoResult);
  EXPECT_FALSE(trend.Runs()[6].seconds);
  EXPECT_EQ(trend.HoverText(6),
            "Started 2026-12-20 08:00:00\nrunning (or ended without its record)\nDuration: none");
}

TEST(RunTrend, ALineInEachRunAgainstItsOwnMedian) {
  TrendFolder f;
  f.Place(0, 50, "Finished without errors", 5);
  f.Place(1, 50, "Finished without errors", 6, "ok", true);
  f.Place(2, 50, "Finished without errors");  // the line was not in this run
  f.Place(3, 50, "Finished with error(s)", 13, "failed");
  f.Place(4, 50, "Finished without errors", 30);
  f.Place(5, 50, "Finished without errors", 4, "ok", true);
  // A resumed run reused the line: the 30 s are the earlier run's, not this one's.
  std::vector<HistoryRun> runs = ListRunHistory(f.log, f.job).runs;
  ASSERT_EQ(runs.size(), 6u);
  runs[1].lines[0].state = LineState::Reused;
  const RunTrend trend(runs);
  const TrendLineKey line{10, 0};
  const std::vector<TrendPoint> points = trend.LineDurations(line);
  ASSERT_EQ(points.size(), 6u);
  std::vector<std::optional<double>> seconds;
  std::vector<bool> marked;
  for (const TrendPoint& p : points) {
    seconds.push_back(p.seconds);
    marked.push_back(p.marked);
  }
  EXPECT_EQ(seconds,
            (std::vector<std::optional<double>>{5.0, 6.0, std::nullopt, 13.0, std::nullopt, 4.0}));
  EXPECT_EQ(trend.LineMedian(line), 5.5);
  EXPECT_EQ(marked, (std::vector<bool>{false, false, false, true, false, false}));
  EXPECT_EQ(points[3].run, trend.Runs()[3].run);
  EXPECT_EQ(trend.HoverText(3, line),
            "Started 2026-12-20 05:00:00\nFinished with error(s)\nLine 10: 13.0 s (more than "
            "twice the median, 5.5 s)");
  // The retry copy is a series of its own; a line no run has, none at all.
  const std::vector<TrendPoint> retry = trend.LineDurations({11, 10});
  EXPECT_TRUE(retry[1].seconds && retry[5].seconds && !retry[0].seconds);
  EXPECT_EQ(trend.HoverText(0, {11, 10}),
            "Started 2026-12-20 02:00:00\nFinished without errors\nLine 11 (repeats 10): none");
  EXPECT_FALSE(trend.LineMedian({99, 0}));
}

TEST(RunTrend, CaptionsOfRunsStartedInOneMinuteDiffer) {
  TrendFolder f;
  f.Place(0, 10, "Finished without errors", -1, "ok", false, "a");
  f.Place(0, 12, "Finished without errors", -1, "ok", false, "b");
  f.Place(1, 10, "Finished without errors");
  const RunTrend trend = f.Trend();
  ASSERT_EQ(trend.Runs().size(), 3u);
  EXPECT_EQ(trend.Caption(0), "12-20 02:00");
  EXPECT_EQ(trend.Caption(1), "12-20 02:00 (2)");
  EXPECT_EQ(trend.Caption(2), "12-20 03:00");
}

TEST(RunTrend, MedianOfOddAndEvenCounts) {
  const struct {
    std::vector<double> values;
    std::optional<double> median;
  } cases[] = {{{}, std::nullopt}, {{7}, 7.0}, {{9, 1, 5}, 5.0}, {{4, 1, 3, 100}, 3.5}};
  for (const auto& c : cases) EXPECT_EQ(Median(c.values), c.median);
}

}  // namespace
}  // namespace zeljob
