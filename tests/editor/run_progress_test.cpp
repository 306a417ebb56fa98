// The run monitor's list: the active rows in table order, states from the run's events, and
// retry copies under the line they repeat (also copies of copies).
#include <gtest/gtest.h>

#include "editor/run_progress.h"

namespace zeljob {
namespace {

clsJobLine Record(int nr, int original = 0) {
  clsJobLine line(static_cast<std::int16_t>(nr));
  line.SetOriginalJobLineNr(static_cast<std::int16_t>(original));
  line.SetJobDescription("d" + std::to_string(nr));
  return line;
}

std::string Listing(const RunProgress& p) {
  std::string out;
  for (const MonitorLine& l : p.Lines()) {
    if (!out.empty()) out += ' ';
    out += (l.retry ? "r" : "") + std::to_string(l.number) + ":" + LineStateText(l.state);
  }
  return out;
}

TEST(RunProgress, SeedEventsAndRetryCopiesUnderTheirLine) {
  JobLineTable table;
  const char* rows[][2] = {
      {"10", "true"}, {"20", "false"}, {"30", "true"}, {"40", "True"}, {"50", "true"}};
  for (const auto& r : rows) {
    const std::int32_t at = table.AppendRow();
    table.At(kColBatchLine, at) = r[0];
    table.At(kColActive, at) = r[1];
  }
  RunProgress p;
  p.Seed(table, table.JobLineCount());
  EXPECT_EQ(Listing(p), "10:waiting 30:waiting 50:waiting");

  p.LineStarted(Record(10));
  p.LineFinished(Record(10), true);
  p.RetryCopyAdded(Record(60, 10), Record(10));
  p.RetryCopyAdded(Record(70, 10), Record(10));
  p.LineFinished(Record(60, 10), true);
  p.RetryCopyAdded(Record(80, 60), Record(60, 10));  // a copy of a copy stays in the block
  p.RetryCopyAdded(Record(90, 30), Record(30));
  p.LineSkipped(Record(50));
  p.LineFailedToStart(Record(30), "no program");
  p.LineStarted(Record(99));  // a line the seed did not list comes last
  EXPECT_EQ(Listing(p),
            "10:FAILED r60:FAILED r70:waiting r80:waiting 30:failed to start r90:waiting "
            "50:SKIPPED 99:running");
  EXPECT_EQ(p.Lines()[4].note, "no program");
  EXPECT_FALSE(p.Status().has_value());
  p.RunFinished(1, "Finished with error(s)");
  EXPECT_EQ(p.Status(), 1);
}

}  // namespace
}  // namespace zeljob
