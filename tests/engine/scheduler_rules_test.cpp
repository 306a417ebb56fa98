// The scheduler's rules through RunJob on the fake executor: waits, skips, repeats and retry
// copies, stop on error, status texts, failed starts and deadlocked waits, time limits (SIGTERM,
// then SIGKILL after the grace time), the cap on parallel lines and the second stop. Programs
// "run" on a virtual clock; the run folder, the report inputs and the log entry are real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/run_job.h"
#include "support/fake_run_fixture.h"

namespace zeljob {
namespace {

using test::Concat;
using test::Ends;
using test::FakeRun;
using test::LineBlock;
using test::LineSpec;
using test::SkippedBlock;

bool Has(const std::vector<std::string>& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

class RuleTest : public test::FakeRunTest {
 protected:
  LineSpec Ok0(const std::string& nr) { return Line(nr, {Ends(0, "ok")}); }

  // Where the k-th start or end (by itself) of line nr's program stands among all that happened.
  int Start(const std::string& nr, int k = 0) const { return fake_.IndexOf("start", "p" + nr, k); }
  int End(const std::string& nr, int k = 0) const { return fake_.IndexOf("end", "p" + nr, k); }

  std::vector<std::string> Ok(const std::string& nr) { return Block(nr, "OK"); }
  std::vector<std::string> Failed(const std::string& nr, const std::string& reason = {}) {
    return Block(nr, "FAILED", reason);
  }
  std::vector<std::string> Retry(const std::string& nr, const std::string& outcome) {
    return LineBlock("Retry ", outcome, Log(nr));
  }
};

TEST_F(RuleTest, WaitListHoldsALineUntilEveryLineItNamesIsDone) {
  auto c = Ok0("30");
  c.wait = "10, 20";
  EXPECT_EQ(Run({Line("10", {Ends(100, "ok")}), Line("20", {Ends(300, "ok")}), c}), 0);
  EXPECT_EQ(fake_.TimeOf("start", "p10"), 0);
  EXPECT_EQ(fake_.TimeOf("start", "p20"), 0);  // side by side
  EXPECT_EQ(fake_.TimeOf("start", "p30"), 300);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("10"), Ok("20"), Ok("30")}));
}

TEST_F(RuleTest, SkipOnSuccessAndOnError) {
  auto a = Ok0("10");
  a.skip_on_success = "20, 99";
  auto b = Ok0("20");
  b.wait = "10";
  auto c = Line("30", {Ends(0, "failure")});
  c.skip_on_error = "40,10";  // 10 is done already: left alone
  auto d = Ok0("40");
  d.wait = "30";
  EXPECT_EQ(Run({a, b, c, d}), 1);
  EXPECT_EQ(Starts("20"), 0);
  EXPECT_EQ(Starts("40"), 0);
  EXPECT_EQ(admin_,
            Concat({test::AdminHead("Nightly"), Ok("10"), SkippedBlock("Step 20 (User Batchfile)"),
                    Failed("30"), SkippedBlock("Step 40 (User Batchfile)")}));
  EXPECT_EQ(user_, test::UserLines("Nightly", "Finished with error(s)"));
  auto entries = log_.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("8101"), std::string::npos);
}

TEST_F(RuleTest, RepeatOnErrorAndFollowersWaitForTheCopy) {
  auto a = Line("10", {Ends(100, "failure"), Ends(100, "ok")});
  a.repeat_on_error = "10";
  auto b = Ok0("20");
  b.wait = "10";
  EXPECT_EQ(Run({a, b}), 0);
  // The copy (number 30) reads and rewrites line 10's own status file.
  ASSERT_EQ(Starts("10"), 2);
  EXPECT_GT(Start("20"), End("10", 1));
  EXPECT_EQ(admin_,
            Concat({test::AdminHead("Nightly"), Failed("10"), Retry("10", "OK"), Ok("20")}));
  EXPECT_TRUE(Has(events_.log, "copy 30 of 10"));
}

// 20 waits for 30, a number the job does not have until line 15's retry copy takes it: from
// then on 20 waits for that copy.
TEST_F(RuleTest, AWaitForANumberThatARetryCopyTakesLaterHoldsTheLine) {
  auto first = Line("5", {Ends(1000, "ok")});
  first.wait = "10";  // starts once the copy is made
  auto fails = Line("10", {Ends(0, "failure")});
  fails.repeat_on_error = "15";
  auto follower = Ok0("20");
  follower.wait = "5, 30";
  EXPECT_EQ(Run({first, fails, Line("15", {Ends(2000)}, false), follower}), 1);
  ASSERT_TRUE(Has(events_.log, "copy 30 of 15"));
  ASSERT_EQ(Starts("15"), 2);
  EXPECT_GT(Start("20"), End("15", 1));
}

TEST_F(RuleTest, FailedAgainInTheFirstCopyMakesErrors) {
  auto a = Line("10", {Ends(0, "failure"), Ends(0, "failure"), Ends(0, "ok")});
  a.repeat_on_error = "10";
  EXPECT_EQ(Run({a}), 1);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("10"), Retry("10", "FAILED"),
                            Retry("10", "OK")}));
}

TEST_F(RuleTest, RepeatOnSuccessAndStatusNamedRepeats) {
  // Lines whose copies may run beside them have no status file: their process decides.
  auto a = Line("10", {Ends(0)}, false);
  a.repeat_on_success = "20";
  auto b = Line("20", {Ends(100)}, false);
  auto c = Line("30", {Ends(0, "10,20")});  // fails and names 10 and 20 to repeat
  c.wait = "10,20";
  EXPECT_EQ(Run({a, b, c}), 1);
  // 10's list copies 20 (40); 30's status copies 10 (50) and 20 (60); the copy of 10 has 10's
  // repeat_on_success and copies 20 once more (70).
  EXPECT_EQ(Starts("10"), 2);
  EXPECT_EQ(Starts("20"), 4);
  // 30 waited for 20 and for the copy of 20 made while it waited.
  EXPECT_GT(Start("30"), End("20", 1));
  EXPECT_EQ(admin_,
            Concat({test::AdminHead("Nightly"), Ok("10"), Retry("10", "OK"), Ok("20"),
                    Retry("20", "OK"), Retry("20", "OK"), Retry("20", "OK"), Failed("30")}));
  EXPECT_EQ(Seen("copy "), (std::vector<std::string>{"copy 40 of 20", "copy 50 of 10",
                                                     "copy 60 of 20", "copy 70 of 20"}));
}

TEST_F(RuleTest, StatusNamedRepeatComesBeforeTheSkipListAndSkippedCopiesAreNotReported) {
  // 10 fails naming 20, which makes copy 30 of 20; 10's own skip list then skips that copy,
  // so it never runs and its block is left out after line 20's.
  auto a = Line("10", {Ends(0, "20")});
  a.skip_on_error = "30";
  auto b = Ok0("20");
  b.wait = "10";
  EXPECT_EQ(Run({a, b}), 1);
  EXPECT_EQ(Starts("20"), 1);
  std::vector<std::string> seen;
  for (const auto& e : events_.log)
    if (e.starts_with("failed ") || e.starts_with("copy ") || e.starts_with("skip "))
      seen.push_back(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"failed 10", "copy 30 of 20", "skip 30"}));
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("10"), Ok("20")}));
}

TEST_F(RuleTest, RetryCopyOfARetryCopy) {
  // 10's status names 10: copy 20. The copy's status names 20, its own number: copy 30 of the
  // copy, reported when the collection walk reaches copy 20.
  EXPECT_EQ(Run({Line("10", {Ends(0, "10"), Ends(0, "20"), Ends(0, "ok")})}), 0);
  EXPECT_EQ(Starts("10"), 3);
  EXPECT_EQ(Seen("copy "), (std::vector<std::string>{"copy 20 of 10", "copy 30 of 20"}));
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("10"), Retry("10", "FAILED"),
                            Retry("10", "OK")}));
}

TEST_F(RuleTest, RepeatBeyondTheLastNumberIsNotMadeAndTheFailureCounts) {
  auto last = Line("32760", {Ends(0, "failure")});
  last.repeat_on_error = "32760";  // its copy would need number 32770
  auto after = Ok0("20");
  after.wait = "32760";
  EXPECT_EQ(Run({last, after}), 1);
  EXPECT_TRUE(Has(events_.log, "nocopy 32760"));
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("32760"), Ok("20")}));
}

TEST_F(RuleTest, StopOnErrorLeavesRunningLinesOut) {
  auto slow = Line("10", {Ends(1000, "ok")});
  auto bad = Line("20", {Ends(0, "failure")});
  bad.stop_on_error = "true";
  bad.repeat_on_error = "20";  // not applied: the run stops first
  auto after = Ok0("30");
  after.wait = "20";
  EXPECT_EQ(Run({slow, bad, after}), 2);
  EXPECT_EQ(Starts("30"), 0);
  EXPECT_EQ(fake_.Count("end", "p10"), 0);  // left running
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("20")}));
  EXPECT_EQ(user_, test::UserLines("Nightly", "Finished with fatal error"));
}

TEST_F(RuleTest, LinesWithoutProgramAndDeadlockedWaitsFailToStart) {
  auto unknown = Ok0("10");
  unknown.type = "???";
  auto no_program = Ok0("20");
  no_program.own_batch_file = "";
  auto after = Ok0("30");
  after.wait = "10,20";
  auto cycle_a = Ok0("40");
  cycle_a.wait = "50";
  auto cycle_b = Ok0("50");
  cycle_b.wait = "40";
  // Waits for the cycle without being part of it: goes on once the cycle has failed.
  auto after_cycle = Ok0("60");
  after_cycle.wait = "50";
  auto self_wait = Ok0("70");
  self_wait.wait = "70";
  EXPECT_EQ(Run({unknown, no_program, after, cycle_a, cycle_b, after_cycle, self_wait}), 1);
  EXPECT_EQ(Starts("30"), 1);
  EXPECT_EQ(Starts("40"), 0);
  EXPECT_EQ(Starts("60"), 1);
  EXPECT_EQ(Starts("70"), 0);
  auto block = [&](const std::string& nr, const std::string& type, const std::string& log,
                   const std::string& why) {
    return LineBlock("Step " + nr + " (" + type + ")", "FAILED", log, "failed to start: " + why);
  };
  const std::string none = "it has no program";
  const std::string cycle = "it waits for lines that can never be done";
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), block("10", "???", "", none),
                            block("20", "User Batchfile", Log("20"), none), Ok("30"),
                            block("40", "User Batchfile", Log("40"), cycle),
                            block("50", "User Batchfile", Log("50"), cycle), Ok("60"),
                            block("70", "User Batchfile", Log("70"), cycle)}));
}

TEST_F(RuleTest, InactiveLinesAreNotRunAndNotWaitedFor) {
  auto off = Ok0("10");
  off.active = "false";
  auto capital = Ok0("20");
  capital.active = "True";
  auto on = Ok0("30");
  on.wait = "10,20";
  EXPECT_EQ(Run({off, capital, on}), 0);
  EXPECT_EQ(Starts("10") + Starts("20"), 0);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("30")}));
}

TEST_F(RuleTest, LinesWaitingForLinesStandingAfterThemStartOnePerPass) {
  std::vector<LineSpec> lines;
  for (int nr = 1; nr <= 5; ++nr) {
    auto l = Line(std::to_string(nr), {Ends(10)}, false);
    if (nr < 5) l.wait = std::to_string(nr + 1);
    lines.push_back(l);
  }
  EXPECT_EQ(Run(lines), 0);
  for (int nr = 1; nr < 5; ++nr) EXPECT_GT(Start(std::to_string(nr)), End(std::to_string(nr + 1)));
  EXPECT_EQ(Seen("start "),
            (std::vector<std::string>{"start 5", "start 4", "start 3", "start 2", "start 1"}));
}

TEST_F(RuleTest, StatusTextRules) {
  // Outcome by the status file's first line; without a status file the process alone decides.
  EXPECT_EQ(Run({Line("10", {Ends(0, "ok\r\nmore")}), Line("20", {Ends(0, " OK ")}),
                 Line("30", {Ends(0, "Failure")}), Line("40", {Ends(0)}, false),
                 Line("50", {Ends(0, "")}),  // process ended, empty status: failure
                 Line("60", {Ends(0)})}),    // process ended, no status written: failure
            1);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("10"), Ok("20"), Failed("30"), Ok("40"),
                            Failed("50"), Failed("60")}));
}

TEST_F(RuleTest, StatusWrittenBeforeTheProgramEndsDecidesAndRunningDoesNot) {
  // A status file left from an earlier run says nothing; "running" does not end the line.
  fake_.PutStatus(dir_ / "status10.txt", "failure");
  EXPECT_EQ(Run({Line("10", {Ends(300, "ok")}), Line("20", {Ends(300, "running")})}), 1);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("10"), Failed("20")}));
}

TEST_F(RuleTest, StopRequestBeforeTheFirstPassEndsTheRunAsFatal) {
  stop_.RequestBySignal(SIGTERM);
  EXPECT_EQ(Run({Ok0("10")}), 2);
  EXPECT_EQ(Starts("10"), 0);
  EXPECT_EQ(
      admin_,
      Concat({test::AdminHead("Nightly"),
              {"<Heading>", "The run was stopped by SIGTERM before all lines were done  :  FAILED",
               "<FileSummary>", "Start Time\t: T", "End Time  \t: T", "</FileSummary>"}}));
}

constexpr const char* kLimit1 = "time limit of 1 s reached";

std::vector<std::string> StoppedBlock() {
  return {
      "<Heading>",       "The run was stopped by the user before all lines were done  :  FAILED",
      "<FileSummary>",   "Start Time\t: T",
      "End Time  \t: T", "</FileSummary>"};
}

// A program that hangs until SIGTERM (and writes "ok" on its way out, which does not count).
FakeRun Hangs(bool ignores_term = false) {
  FakeRun run;
  run.ms = test::kNever;
  run.term_status = "ok";
  run.ignores_term = ignores_term;
  return run;
}

TEST_F(RuleTest, TimeLimitSendsTermThenKillAfterTheGraceTime) {
  struct Case {
    bool ignores_term;
    const char* how;
    int at_ms;
  } cases[] = {{false, "term", 1000}, {true, "kill", 11000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    fake_ = test::FakeExecutor();
    events_.log.clear();
    std::filesystem::remove_all(dir_ / "log");
    std::filesystem::create_directory(dir_ / "log");
    auto hang = Line("10", {Hangs(c.ignores_term)});
    hang.time_limit = "1";
    hang.skip_on_error = "30";
    auto follower = Ok0("20");
    follower.wait = "10";
    auto skipped = Ok0("30");
    skipped.wait = "10";
    EXPECT_EQ(Run({hang, follower, skipped}), 1);
    EXPECT_EQ(fake_.TimeOf("term", "p10"), c.ignores_term ? -1 : 1000);
    EXPECT_EQ(fake_.TimeOf(c.how, "p10"), c.at_ms);
    EXPECT_EQ(fake_.TimeOf("start", "p20"), c.at_ms);
    EXPECT_TRUE(Has(events_.log, std::string("limit 10 ") + kLimit1));
    EXPECT_TRUE(Has(events_.log, "failed 10"));
    EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("10", kLimit1), Ok("20"),
                              SkippedBlock("Step 30 (User Batchfile)")}));
  }
}

// A retry copy has the whole limit again: the copy, which needs 1.5 s of a 3 s limit, succeeds.
TEST_F(RuleTest, RetryCopyOfALimitedLineHasTheWholeLimit) {
  auto hang = Line("10", {Hangs(), Ends(1500, "ok")});
  hang.time_limit = "3";
  hang.repeat_on_error = "10";
  EXPECT_EQ(Run({hang}), 0);
  EXPECT_EQ(Starts("10"), 2);
  EXPECT_EQ(fake_.TimeOf("term", "p10"), 3000);
  EXPECT_EQ(fake_.TimeOf("end", "p10"), 4500);  // the copy ran to its end
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("10", "time limit of 3 s reached"),
                            Retry("10", "OK")}));
}

TEST_F(RuleTest, TimeLimitWithStopOnErrorStopsTheRun) {
  auto hang = Line("10", {Hangs()});
  hang.time_limit = "1";
  hang.stop_on_error = "true";
  auto follower = Ok0("20");
  follower.wait = "10";
  EXPECT_EQ(Run({hang, follower}), 2);
  EXPECT_EQ(Starts("20"), 0);
  EXPECT_EQ(fake_.TimeOf("term", "p10"), 1000);
}

TEST_F(RuleTest, InvalidTimeLimitOrCapRejectsTheJob) {
  auto bad = Ok0("10");
  bad.time_limit = "604801";
  EXPECT_EQ(Run({bad}), 2);
  EXPECT_EQ(Run({Ok0("10")}, "0"), 2);
  EXPECT_EQ(Starts("10"), 0);
  EXPECT_TRUE(Has(events_.log,
                  "rejected The job cannot be run: MaxParallelLines \"0\" is not a "
                  "whole number from 1 to 32767"));
}

// A cap of 3 on 12 lines that could all start at once: never more than 3 run, and they start
// in job order.
TEST_F(RuleTest, CapOnParallelLines) {
  std::vector<LineSpec> lines;
  for (int nr = 10; nr <= 120; nr += 10)
    lines.push_back(Line(std::to_string(nr), {Ends(300, "ok")}));
  EXPECT_EQ(Run(lines, "3"), 0);
  EXPECT_EQ(fake_.MostAtOnce(), 3);
  for (int nr = 10; nr <= 120; nr += 10) EXPECT_EQ(fake_.Count("end", "p" + std::to_string(nr)), 1);
  EXPECT_EQ(fake_.NowMs(), 4 * 300);
  EXPECT_EQ(Seen("start "),
            (std::vector<std::string>{"start 10", "start 20", "start 30", "start 40", "start 50",
                                      "start 60", "start 70", "start 80", "start 90", "start 100",
                                      "start 110", "start 120"}));
  EXPECT_TRUE(Has(events_.log, "place 40"));
  EXPECT_FALSE(Has(events_.log, "place 10"));
  EXPECT_EQ(std::count(events_.log.begin(), events_.log.end(), "place 40"), 1);  // told once
}

// Line 40 waits for 20 and, once 20 is done, for a place; meanwhile 30 ends and repeats 20.
// From then on 40 waits for 20's copy too, although it had been free to start.
TEST_F(RuleTest, ALineWaitingForAPlaceWaitsForACopyMadeMeanwhile) {
  auto repeats = Line("30", {Ends(1000, "ok")});
  repeats.repeat_on_success = "20";
  auto follower = Ok0("40");
  follower.wait = "20";
  EXPECT_EQ(Run({Ok0("20"), repeats, Line("35", {Ends(3000, "ok")}), follower}, "2"), 0);
  ASSERT_EQ(Starts("20"), 2);
  EXPECT_GT(Start("40"), End("20", 1));
  EXPECT_TRUE(Has(events_.log, "place 40"));
}

// A second stop request within the wait after the first ends the lines still running: SIGTERM,
// and SIGKILL after the grace time for one that ignores it.
TEST_F(RuleTest, SecondStopWithinTheWaitEndsTheLinesStillRunning) {
  fake_.At(500, [&] { stop_.RequestByUser(); });
  fake_.At(1500, [&] { stop_.RequestByUser(); });
  EXPECT_EQ(Run({Line("10", {Hangs(true)}), Line("20", {Hangs()}), Ok0("30")}), 2);
  EXPECT_TRUE(Has(events_.log, "stopped a second stop request: ending the 2 lines still running"));
  EXPECT_EQ(fake_.TimeOf("term", "p20"), 1500);
  EXPECT_EQ(fake_.TimeOf("kill", "p10"), 1500 + kEndLineGraceMs);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"),
                            Failed("10",
                                   "stopped: ended by a second stop request (SIGKILL, after "
                                   "SIGTERM was not enough)"),
                            Failed("20", "stopped: ended by a second stop request (SIGTERM)"),
                            Ok("30"), StoppedBlock()}));
}

// One that comes after that wait leaves them running: the reports say what was true then.
TEST_F(RuleTest, SecondStopAfterTheWaitLeavesTheLinesRunning) {
  fake_.At(500, [&] { stop_.RequestByUser(); });
  fake_.At(600 + kSecondStopWaitMs, [&] { stop_.RequestByUser(); });
  EXPECT_EQ(Run({Line("10", {Hangs(true)}), Line("20", {Hangs()}), Ok0("30")}), 2);
  EXPECT_EQ(fake_.Count("term", "p20") + fake_.Count("kill", "p10"), 0);
  EXPECT_EQ(fake_.NowMs(), 500 + kSecondStopWaitMs);  // the wait, and no longer
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("30"), StoppedBlock()}));
}

}  // namespace
}  // namespace zeljob
