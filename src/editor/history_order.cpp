/*
 * Gives each cell of the run and job line lists a key holding a number or a text, chosen by column
 * index, and orders two such keys, so that sorting needs no knowledge of columns.
 */
#include "editor/history_order.h"

#include "editor/line_states.h"

namespace zeljob {
namespace {

SortKey Number(const std::optional<double>& value) {
  return {value, {}};
}

SortKey Text(std::string text) {
  return {std::nullopt, std::move(text)};
}

bool Empty(const SortKey& k) {
  return !k.number && k.text.empty();
}

}  // namespace

SortKey RunSortKey(const HistoryRun& run, int column) {
  switch (column) {
    case 0:
      // A start that cannot be read as an instant keeps its text, after the ones that can.
      if (run.start_ms) return Number(static_cast<double>(*run.start_ms));
      return Text(run.start);
    case 1:
      return Number(run.seconds);
    case 2:
      // A run without a result sorts by its state in this same column.
      return Text(run.result.empty() ? run.state : run.result);
    case 3:
      return Number(run.lines_ok);
    case 4:
      return Number(run.lines_failed);
    default:
      return Text(run.run_folder);
  }
}

SortKey LineSortKey(const LineComparison& line, std::size_t position, int column) {
  switch (column) {
    case 0:
      return Number(static_cast<double>(position));
    case 1:
      return Text(line.line->description);
    case 2:
      return Text(LineStateText(line.line->state));
    case 3:
      return Number(line.line->seconds);
    case 4:
      return Number(line.previous_seconds);
    default:
      return Number(line.change_seconds);
  }
}

bool SortsBefore(const SortKey& a, const SortKey& b) {
  // Two empty keys give false both ways and so count as equal, which a strict weak order needs.
  if (Empty(a) || Empty(b)) return Empty(a) && !Empty(b);
  if (a.number && b.number) return *a.number < *b.number;
  // Exactly one key has a number here; a comes first when it is that one.
  if (a.number || b.number) return a.number.has_value();
  return a.text < b.text;
}

}  // namespace zeljob
