/*
 * Judges listed runs without changing them: whether one can be resumed, and how each line's
 * duration differs from an earlier run's, as a number and as signed text.
 */
#include "editor/run_history.h"

#include <cmath>
#include <map>

#include "engine/resume_plan.h"

namespace zeljob {

std::string DurationChangeText(const std::optional<double>& change) {
  if (!change) return {};
  if (std::abs(*change) < 0.05) return "same";
  return (*change >= 0 ? "+" : "\u2212") + DurationText(std::abs(*change));
}

std::string WhyNotResumable(const HistoryRun& run) {
  if (run.job_file.empty()) return "Its run record names no job file.";
  // The process check is made only for the state "running", so a record still marked so after its
  // run has gone does not block a resume.
  if (run.state == "running" &&
      RecordedRunStillGoing(run.host, run.boot_id, static_cast<pid_t>(run.pid), run.pid_start))
    return "The run still goes (pid " + std::to_string(run.pid) + " on " + run.host + ").";
  return {};
}

// The results point into `run`, whose lines must outlive them unmoved. With 12 s before and 10.8 s
// now the change is -1.2.
std::vector<LineComparison> CompareWithPrevious(const HistoryRun& run, const HistoryRun* previous) {
  std::map<std::pair<std::int32_t, std::int32_t>, const HistoryLine*> before;
  if (previous != nullptr)
    for (const HistoryLine& l : previous->lines)
      before.emplace(std::make_pair(l.number, l.original_number), &l);
  std::vector<LineComparison> out;
  out.reserve(run.lines.size());
  for (const HistoryLine& l : run.lines) {
    LineComparison c;
    c.line = &l;
    // A reused line's times are those of the run it was taken from: nothing to compare.
    if (l.state == LineState::Reused) {
      out.push_back(c);
      continue;
    }
    auto it = before.find({l.number, l.original_number});
    if (it != before.end()) c.previous_seconds = it->second->seconds;
    if (c.previous_seconds && l.seconds) c.change_seconds = *l.seconds - *c.previous_seconds;
    out.push_back(c);
  }
  return out;
}

}  // namespace zeljob
