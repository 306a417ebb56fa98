// The trend of a job's runs as Run History charts it: the newest runs oldest first, each run's
// duration and the kind of its result, one line's duration in each of them, and which of these
// lie far above their median. Plain data, so that the rule is tested without a chart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_listing.h"

namespace zeljob {

// What a run's result says, for its colour.
enum class RunOutcome { kWithoutErrors, kWithErrors, kFatal, kNoResult };
RunOutcome OutcomeOf(const HistoryRun& run);

// A run or line is marked when its duration is more than this many times the median.
inline constexpr double kFarAboveMedian = 2.0;

// The median of the values given; nothing when there are none.
std::optional<double> Median(const std::vector<double>& values);

struct TrendPoint {
  std::size_t run = 0;            // the run's index in the listing it was made from
  std::optional<double> seconds;  // nothing: no duration (running, or the line did not run)
  bool marked = false;            // more than kFarAboveMedian times the median of the series
};

// A job line of a run, as its lines are matched across runs: its number and the number it
// repeats (0 for a line of the job), so that retry copies match retry copies.
struct TrendLineKey {
  std::int32_t number = 0;
  std::int32_t original_number = 0;
  friend bool operator==(const TrendLineKey&, const TrendLineKey&) = default;
};

class RunTrend {
 public:
  RunTrend() = default;
  // From the runs of a listing, newest first: the newest kRecentRunCount of them.
  explicit RunTrend(const std::vector<HistoryRun>& runs);

  // One point per run, the oldest first; each run's duration, marked against their median.
  const std::vector<TrendPoint>& Runs() const { return runs_; }
  std::optional<double> RunMedian() const { return run_median_; }
  RunOutcome Outcome(std::size_t point) const { return points_[point].outcome; }

  // The line's duration in each run, point for point with Runs(), marked against the median
  // of its own durations. A line a run reused from an earlier one did not run in it: nothing.
  std::vector<TrendPoint> LineDurations(const TrendLineKey& line) const;
  std::optional<double> LineMedian(const TrendLineKey& line) const;

  // The point that shows the run of this listing index; nothing when it is not charted.
  std::optional<std::size_t> PointOfRun(std::size_t run) const;

  // The caption below a point: the run's local start, month to minute, unique in the chart.
  const std::string& Caption(std::size_t point) const { return points_[point].caption; }
  // What hovering over a point shows: the run's start and result, and the duration shown
  // (the run's, or with a line the line's), said to be far above the median when it is.
  std::string HoverText(std::size_t point) const;
  std::string HoverText(std::size_t point, const TrendLineKey& line) const;

 private:
  struct RunPoint {
    std::string start, result, caption;
    RunOutcome outcome = RunOutcome::kNoResult;
    struct Line {
      TrendLineKey key;
      std::optional<double> seconds;
    };
    std::vector<Line> lines;
  };
  std::string Hover(std::size_t point, const TrendPoint& shown, const char* what,
                    const std::optional<double>& median) const;

  std::vector<RunPoint> points_;
  std::vector<TrendPoint> runs_;
  std::optional<double> run_median_;
};

}  // namespace zeljob
