// What the editor's "Run History" makes of the listed runs: whether a run can be resumed, and
// each line's duration set against the run before.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/run_listing.h"
#include "util/duration_text.h"

namespace zeljob {

// Why the run cannot be resumed, as Resume Run would refuse it: its record names no job file,
// or its run still goes; empty when it can be.
std::string WhyNotResumable(const HistoryRun& run);

// One line of a run against the same line of the run before.
struct LineComparison {
  const HistoryLine* line = nullptr;
  std::optional<double> previous_seconds;  // nothing: not in the run before, or no duration
  std::optional<double> change_seconds;    // this run's duration less the previous one
};

// Every line of `run`, in its order; `previous` may be null (the oldest run). A line is matched
// by its number and the number it repeats, so retry copies match retry copies; a reused line
// (its times the earlier run's) is compared with nothing.
std::vector<LineComparison> CompareWithPrevious(const HistoryRun& run, const HistoryRun* previous);

// A duration's change as DurationText writes it, signed ("+4 min 05 s", "\u22121.2 s"), "same"
// for a change it would show as 0.0 s; empty for nothing.
std::string DurationChangeText(const std::optional<double>& change);

}  // namespace zeljob
