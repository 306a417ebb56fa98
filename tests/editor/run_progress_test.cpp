// The run monitor's list: the active rows in table order, states from the run's events, and
// retry copies under the line they repeat (also copies of copies).
#include <gtest/gtest.h>

#include "editor/run_progress.h"

namespace zeljob {
namespace {

LineRun Record(int nr, int original = 0) {
  LineRun line;
  line.spec.number = static_cast<std::int16_t>(nr);
  if (original != 0) line.copy_of = static_cast<std::int16_t>(original);
  line.spec.description = "d" + std::to_string(nr);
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
    table.At(kColNumber, at) = r[0];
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

// Every word of the run record has one shown word, the same in the monitor and in Run History;
// a word the record does not use is shown as it is.
TEST(LineStates, EachRecordWordHasOneShownWord) {
  const struct {
    const char* record;
    LineState state;
    const char* shown;
  } cases[] = {
      {"waiting", LineState::Waiting, "waiting"},
      {"running", LineState::Running, "running"},
      {"ok", LineState::Ok, "OK"},
      {"failed", LineState::Failed, "FAILED"},
      {"skipped", LineState::Skipped, "SKIPPED"},
      {"not run", LineState::NotRun, "not run"},
      {"failed to start", LineState::FailedToStart, "failed to start"},
      {"ended", LineState::Ended, "ended"},
      {"reused", LineState::Reused, "reused"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineStateOfRecord(c.record), c.state) << c.record;
    EXPECT_STREQ(LineStateText(c.state), c.shown) << c.record;
  }
  EXPECT_STREQ(LineStateText(LineState::WaitingForPlace), "waiting for a place");
}

// The record's word decides a finished line's state; a retry copy that ends OK makes its line's
// failure (and its failed copies before it) one the run took back, and what never started is
// "not run" once the run is over.
TEST(RunProgress, RecordedStatesRetriesMadeGoodAndLinesNeverStarted) {
  JobLineTable table;
  for (const char* nr : {"10", "20", "30", "40"}) {
    const std::int32_t at = table.AppendRow();
    table.At(kColNumber, at) = nr;
    table.At(kColActive, at) = "true";
  }
  RunProgress p;
  p.Seed(table, table.JobLineCount());
  EXPECT_EQ(p.ProgressText(), "0 of 4 lines done");
  p.LineStarted(Record(10));
  p.LineStarted(Record(20));
  EXPECT_EQ(p.ProgressText(), "0 of 4 lines done, 2 running");
  p.LineFinished(Record(10), true);
  p.LineRecordedAs(10, "failed");
  p.RetryCopyAdded(Record(50, 10), Record(10));
  EXPECT_EQ(p.ProgressText(), "1 of 5 lines done, 1 running");  // the copy is one more
  p.LineFinished(Record(50, 10), true);
  p.LineRecordedAs(50, "failed");
  p.RetryCopyAdded(Record(60, 50), Record(50, 10));
  p.LineFinished(Record(20), true);
  p.LineRecordedAs(20, "ended");  // stopped, or its time limit
  EXPECT_FALSE(p.Lines()[0].retried_ok);
  p.LineFinished(Record(60, 50), false);
  p.LineRecordedAs(60, "ok");
  p.LineWaitsForPlace(Record(40));
  p.Ended();
  EXPECT_EQ(Listing(p), "10:FAILED r50:FAILED r60:OK 20:ended 30:not run 40:not run");
  EXPECT_EQ(p.ProgressText(), "6 of 6 lines done");
  const bool made_good[] = {true, true, false, false, false, false};
  for (std::size_t i = 0; i < p.Lines().size(); ++i)
    EXPECT_EQ(p.Lines()[i].retried_ok, made_good[i]) << p.Lines()[i].number;
}

}  // namespace
}  // namespace zeljob

namespace zeljob {
namespace {

// A line with retries: between attempts its state counts down to the next one, and a later
// attempt says which it is.
TEST(RunProgress, ALineBetweenAttemptsCountsDownToTheNextOne) {
  JobLineTable table;
  const std::int32_t at = table.AppendRow();
  table.At(kColNumber, at) = "10";
  table.At(kColActive, at) = "true";
  RunProgress p;
  p.Seed(table, table.JobLineCount());
  LineRun line = Record(10);
  line.spec.attempts.retries = 3;
  line.failure_note = "time limit of 60 s reached";
  p.LineStarted(line);
  const auto now = std::chrono::system_clock::now();
  EXPECT_EQ(MonitorStateText(p.Lines()[0], now), "running");
  p.LineWaitsForAttempt(line, std::chrono::minutes(3), now);
  const MonitorLine& shown = p.Lines()[0];
  EXPECT_EQ(shown.note, "attempt 1 failed: time limit of 60 s reached");
  const struct {
    std::chrono::seconds later;
    const char* text;
  } cases[] = {{std::chrono::seconds(0), "attempt 2 of 4, next in 3 min"},
               {std::chrono::seconds(150), "attempt 2 of 4, next in 30 s"},
               {std::chrono::seconds(179), "attempt 2 of 4, next in 1 s"}};
  for (const auto& c : cases) EXPECT_EQ(MonitorStateText(shown, now + c.later), c.text);
  EXPECT_EQ(p.ProgressText(), "0 of 1 line done");
  line.attempt = 2;
  p.LineStarted(line);
  EXPECT_EQ(MonitorStateText(p.Lines()[0], now), "running (attempt 2 of 4)");
  p.LineWaitsForAttempt(line, std::chrono::hours(2) + std::chrono::minutes(5), now);
  EXPECT_EQ(MonitorStateText(p.Lines()[0], now), "attempt 3 of 4, next in 2 h 05 min");
}

}  // namespace
}  // namespace zeljob
