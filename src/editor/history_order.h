// The order of Run History's lists when the user sorts by a column: each cell's sort key, a
// number where the column shows one (an instant, a duration, a count) so that "9.0 s" comes
// before "1 min 30 s" and a start at +00:00 falls where its instant does among starts at +01:00.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "editor/run_history.h"

namespace zeljob {

struct SortKey {
  std::optional<double> number;  // nothing: sorted by `text`
  std::string text;
};

// The runs list's columns: Start, Duration, Result, Lines OK, Lines failed, Run folder.
SortKey RunSortKey(const HistoryRun& run, int column);
// The lines list's columns: Job line (the run's own order, retry copies under their line, at
// `position`), Description, State, Duration, Previous run, Change.
SortKey LineSortKey(const LineComparison& line, std::size_t position, int column);

// Ascending order: numbers before texts, an empty cell (no number, no text) first.
bool SortsBefore(const SortKey& a, const SortKey& b);

}  // namespace zeljob
