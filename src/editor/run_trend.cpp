/*
 * Turns a listing of runs, newest first, into chart points, oldest first. The constructor fills
 * two vectors in step, one with texts and line durations, the other with run durations, so one
 * point index serves both. Line series are not stored: they are built from those points on
 * request, in the same order. Run and line series go through the same median and marking step, and
 * the hover texts draw on its results.
 */
#include "editor/run_trend.h"

#include <algorithm>
#include <map>

#include "util/duration_text.h"

namespace zeljob {
namespace {

// Marks the points far above the median of those that have a duration; gives the median.
std::optional<double> Mark(std::vector<TrendPoint>& points) {
  std::vector<double> values;
  for (const TrendPoint& p : points)
    if (p.seconds) values.push_back(*p.seconds);
  const std::optional<double> median = Median(values);
  // The comparison is strict: durations 10, 10, 12 and 30 have the median 11, so 30 is marked,
  // while exactly 22 would not be. Without a median no point has a duration, and the marks stay as
  // they were.
  if (median)
    for (TrendPoint& p : points) p.marked = p.seconds && *p.seconds > kFarAboveMedian * *median;
  return median;
}

}  // namespace

RunOutcome OutcomeOf(const HistoryRun& run) {
  // The match is exact, so any other text, an empty one included, counts as no result.
  if (run.result == "Finished without errors") return RunOutcome::kWithoutErrors;
  if (run.result == "Finished with error(s)") return RunOutcome::kWithErrors;
  if (run.result == "Finished with fatal error") return RunOutcome::kFatal;
  return RunOutcome::kNoResult;
}

std::optional<double> Median(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t half = sorted.size() / 2;
  return sorted.size() % 2 == 1 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}

RunTrend::RunTrend(const std::vector<HistoryRun>& runs) {
  const std::size_t count = std::min(runs.size(), kRecentRunCount);
  std::map<std::string, int> captions;
  // The test comes before the decrement takes effect in the body, so the unsigned index runs from
  // count - 1 down to 0 and an empty listing is skipped.
  for (std::size_t i = count; i-- > 0;) {
    const HistoryRun& run = runs[i];
    RunPoint point;
    point.start = ListedStartText(run);
    point.result = ListedResultText(run);
    point.outcome = OutcomeOf(run);
    // "12-21 02:00"; two runs of one minute are told apart by a number.
    point.caption = point.start.size() > 5 ? point.start.substr(5, 11) : point.start;
    if (const int seen = captions[point.caption]++; seen > 0)
      point.caption += " (" + std::to_string(seen + 1) + ")";
    // A reused line keeps its key but loses its seconds, which keeps the earlier run's time out of
    // this line's median.
    for (const HistoryLine& l : run.lines)
      point.lines.push_back(
          {{l.number, l.original_number}, l.state == LineState::Reused ? std::nullopt : l.seconds});
    points_.push_back(std::move(point));
    // With three runs, points 0, 1 and 2 carry the listing indexes 2, 1 and 0.
    runs_.push_back({i, run.seconds, false});
  }
  run_median_ = Mark(runs_);
}

std::vector<TrendPoint> RunTrend::LineDurations(const TrendLineKey& line) const {
  std::vector<TrendPoint> out;
  out.reserve(points_.size());
  for (std::size_t p = 0; p < points_.size(); ++p) {
    TrendPoint point{runs_[p].run, std::nullopt, false};
    // Should a key occur twice in a run, the later entry decides.
    for (const RunPoint::Line& l : points_[p].lines)
      if (l.key == line) point.seconds = l.seconds;
    out.push_back(point);
  }
  Mark(out);
  return out;
}

std::optional<double> RunTrend::LineMedian(const TrendLineKey& line) const {
  std::vector<TrendPoint> points = LineDurations(line);
  return Mark(points);
}

std::optional<std::size_t> RunTrend::PointOfRun(std::size_t run) const {
  for (std::size_t p = 0; p < runs_.size(); ++p)
    if (runs_[p].run == run) return p;
  return std::nullopt;
}

std::string RunTrend::Hover(std::size_t point, const TrendPoint& shown, const char* what,
                            const std::optional<double>& median) const {
  // The index is not checked here: it must be below the size of Runs().
  const RunPoint& p = points_[point];
  std::string text = "Started " + p.start + "\n" + p.result + "\n" + what + ": ";
  text += shown.seconds ? DurationText(shown.seconds) : std::string("none");
  if (shown.marked && median) text += " (more than twice the median, " + DurationText(median) + ")";
  return text;
}

std::string RunTrend::HoverText(std::size_t point) const {
  return Hover(point, runs_[point], "Duration", run_median_);
}

std::string RunTrend::HoverText(std::size_t point, const TrendLineKey& line) const {
  const std::vector<TrendPoint> points = LineDurations(line);
  const std::string what =
      "Line " + std::to_string(line.number) +
      (line.original_number != 0 ? " (repeats " + std::to_string(line.original_number) + ")"
                                 : std::string());
  return Hover(point, points[point], what.c_str(), LineMedian(line));
}

}  // namespace zeljob
