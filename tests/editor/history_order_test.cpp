// Run History's sort keys: starts by their instant, durations and counts by their number,
// texts as texts, and empty cells first.
#include <gtest/gtest.h>

#include "editor/history_order.h"

namespace zeljob {
namespace {

HistoryRun ListedRun(const char* start, std::optional<double> seconds, int ok = 0) {
  HistoryRun run;
  run.start = start;
  run.start_ms = ParseIsoInstant(start);
  run.seconds = seconds;
  run.lines_ok = ok;
  return run;
}

TEST(HistoryOrder, RunsSortByWhatTheirCellsMean) {
  struct Case {
    HistoryRun a, b;
    int column;
    bool a_first;
  };
  const Case cases[] = {
      // 02:30 at +01:00 is before 01:45 UTC, though its text sorts after it.
      {ListedRun("2026-12-21T02:30:00.000+01:00", 1), ListedRun("2026-12-21T01:45:00.000+00:00", 1),
       0, true},
      {ListedRun("2026-12-21T01:45:00.000+00:00", 1), ListedRun("2026-12-21T02:30:00.000+01:00", 1),
       0, false},
      {ListedRun("no time", 1), ListedRun("2026-12-21T02:30:00.000+01:00", 1), 0,
       false},                                                                     // unread: last
      {ListedRun("", 1), ListedRun("2026-12-21T02:30:00.000+01:00", 1), 0, true},  // none: first
      // "9.0 s" before "1 min 30 s".
      {ListedRun("", 9), ListedRun("", 90), 1, true},
      {ListedRun("", 90), ListedRun("", 9), 1, false},
      {ListedRun("", std::nullopt), ListedRun("", 0), 1, true},  // still running: no duration
      {ListedRun("", 1, 10), ListedRun("", 1, 9), 3, false},  // 10 after 9, not before it as a text
  };
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    EXPECT_EQ(SortsBefore(RunSortKey(c.a, c.column), RunSortKey(c.b, c.column)), c.a_first)
        << "case " << n;
  }
}

TEST(HistoryOrder, LinesSortByRunOrderDurationsAndChanges) {
  HistoryLine a, b;
  a.number = 60;
  a.original_number = 10;  // a retry copy, listed under line 10 before line 20
  a.seconds = 65;
  a.state = LineState::Ok;
  b.number = 20;
  b.seconds = 9.5;
  b.state = LineState::Failed;
  const LineComparison first{&a, 70.0, -5.0};
  const LineComparison second{&b, std::nullopt, std::nullopt};
  struct Case {
    int column;
    bool first_before_second;
  };
  const Case cases[] = {
      {0, true},   // the run's order, not the numbers
      {2, false},  // "FAILED" before "OK"
      {3, false},  // 9.5 s before 1 min 05 s
      {4, false},  // no previous run first
      {5, false},  // no change first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SortsBefore(LineSortKey(first, 0, c.column), LineSortKey(second, 1, c.column)),
              c.first_before_second)
        << "column " << c.column;
  }
  // A shortening sorts before a lengthening.
  const LineComparison longer{&b, 1.0, 8.5};
  EXPECT_TRUE(SortsBefore(LineSortKey(first, 0, 5), LineSortKey(longer, 1, 5)));
}

}  // namespace
}  // namespace zeljob
