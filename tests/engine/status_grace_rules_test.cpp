// The wait for a status file after a line's program has ended (what a Slurm run has for files that
// the nodes write to shared storage), through RunJob on the fake executor: a file that shows up
// within the grace time decides, one that does not fails the line at the grace's end, lines that
// write no status file or have written theirs do not wait, nor does a step Slurm's accounting
// says was killed, and the end of the run (a stop, stop
// on error) ends the wait. The virtual clock makes a grace of a minute cost nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_job.h"
#include "support/fake_run_fixture.h"

namespace zeljob {
namespace {

using test::Concat;
using test::Ends;
using test::FakeRun;
using test::LineSpec;

constexpr const char* kNotThere2s = "its status file was not there 2 s after its program ended";

class StatusGraceTest : public test::FakeRunTest {
 protected:
  // Line 20, which waits for line 10: its start is when line 10 was judged.
  LineSpec Follower() {
    LineSpec l = Line("20", {Ends(0, "ok")});
    l.wait = "10";
    return l;
  }
};

TEST_F(StatusGraceTest, AStatusFileNotYetThereIsWaitedForUpToTheGrace) {
  const std::string missing = "its status file was not there 5 s after its program ended";
  struct Case {
    const char* name;
    int grace_ms;
    FakeRun run;  // line 10's program
    bool has_status_file;
    std::optional<std::string> later;  // written at 3000 ms, after the program's end at 1000
    const char* outcome;
    int judged_ms;
    std::string reason;
  } cases[] = {
      {"shows up within the grace", 5000, Ends(1000), true, "ok", "OK", 3000, ""},
      {"failure shows up", 5000, Ends(1000), true, "failure", "FAILED", 3000, ""},
      {"never shows up", 5000, Ends(1000), true, std::nullopt, "FAILED", 6000, missing},
      {"shows up after the grace", 1000, Ends(1000), true, "ok", "FAILED", 2000,
       "its status file was not there 1 s after its program ended"},
      {"no grace", 0, Ends(1000), true, "ok", "FAILED", 1000, ""},
      {"running, then ok", 5000, Ends(1000, "running"), true, "ok", "OK", 3000, ""},
      {"written as the program ends", 5000, Ends(1000, "ok"), true, std::nullopt, "OK", 1000, ""},
      {"no status file to wait for", 5000, Ends(1000), false, std::nullopt, "OK", 1000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_ = test::FakeExecutor();
    events_.log.clear();
    fake_.SetStatusFileGraceMs(c.grace_ms);
    std::filesystem::remove_all(dir_ / "log");
    std::filesystem::create_directory(dir_ / "log");
    if (c.later) fake_.At(3000, [&] { fake_.PutStatus(Status("10"), *c.later); });
    Run({Line("10", {c.run}, c.has_status_file), Follower()});
    EXPECT_EQ(fake_.TimeOf("start", "p20"), c.judged_ms);
    // Told once, as the wait begins.
    const bool waited = c.judged_ms > 1000;
    EXPECT_EQ(std::count(events_.log.begin(), events_.log.end(),
                         "status wait 10 " + std::to_string(c.grace_ms / 1000)),
              waited ? 1 : 0);
    EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Block("10", c.outcome, c.reason),
                              Block("20", "OK")}));
  }
}

// A step that Slurm's accounting says was killed wrote no status file that could still come: it
// is judged as soon as that is known, with Slurm's reason; a step that ended by itself waits.
TEST_F(StatusGraceTest, AStepSlurmKilledIsJudgedWithoutTheGrace) {
  struct Case {
    const char* state;
    int lag_ms;  // the accounting knows it this long after the program's end
    int judged_ms;
    const char* reason;
  } cases[] = {
      {"OUT_OF_MEMORY", 0, 1000, "Slurm: out of memory"},
      {"TIMEOUT", 0, 1000, "Slurm: time limit reached"},
      {"NODE_FAIL", 0, 1000, "Slurm: node failure"},
      {"PREEMPTED", 0, 1000, "Slurm: preempted"},
      {"CANCELLED", 0, 1000, "Slurm: cancelled"},
      {"OUT_OF_MEMORY", 1500, 2500, "Slurm: out of memory"},
      {"FAILED", 0, 6000, "its status file was not there 5 s after its program ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.lag_ms));
    fake_ = test::FakeExecutor();
    fake_.SetStatusFileGraceMs(5000);
    std::filesystem::remove_all(dir_ / "log");
    std::filesystem::create_directory(dir_ / "log");
    FakeRun killed = Ends(1000);
    killed.slurm = SlurmStepEnd{};
    killed.slurm->job_id = "4711";
    killed.slurm->step_id = "0";
    killed.slurm->state = c.state;
    killed.accounting_lag_ms = c.lag_ms;
    EXPECT_EQ(Run({Line("10", {killed}), Follower()}), 1);
    // Judged within the poll of the wait that follows the accounting's answer.
    EXPECT_GE(fake_.TimeOf("start", "p20"), c.judged_ms);
    EXPECT_LT(fake_.TimeOf("start", "p20"), c.judged_ms + 500);
    EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Block("10", "FAILED", c.reason),
                              Block("20", "OK")}));
  }
}

// A status file left from before the line's start is not the line's own: the wait is for the
// file the program writes, and the old text counts only when none comes.
TEST_F(StatusGraceTest, AStatusFileFromBeforeTheStartIsWaitedPast) {
  fake_.SetStatusFileGraceMs(5000);
  fake_.PutStatus(Status("10"), "ok");
  fake_.At(2000, [&] { fake_.PutStatus(Status("10"), "failure"); });
  EXPECT_EQ(Run({Line("10", {Ends(1000)}), Follower()}), 1);
  EXPECT_EQ(fake_.TimeOf("start", "p20"), 2000);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Block("10", "FAILED"), Block("20", "OK")}));
}

// The program has ended: its time limit, due within the wait, sends nothing to the process
// that is gone, and the status file that comes decides.
TEST_F(StatusGraceTest, TheTimeLimitDoesNotEndTheWait) {
  fake_.SetStatusFileGraceMs(10000);
  LineSpec limited = Line("10", {Ends(1000)});
  limited.time_limit = "2";
  fake_.At(4000, [&] { fake_.PutStatus(Status("10"), "ok"); });
  EXPECT_EQ(Run({limited, Follower()}), 0);
  EXPECT_EQ(fake_.Count("term", "p10") + fake_.Count("kill", "p10"), 0);
  EXPECT_EQ(fake_.TimeOf("start", "p20"), 4000);
}

// A stop request ends the run at once: the waiting line is judged by what its status file says
// then, and the run neither waits out the grace nor reports the line as still running.
TEST_F(StatusGraceTest, AStopEndsTheWait) {
  fake_.SetStatusFileGraceMs(60000);
  fake_.At(3000, [&] { stop_.RequestByUser(); });
  EXPECT_EQ(Run({Line("10", {Ends(1000)}), Follower()}), 2);
  EXPECT_EQ(fake_.Count("start", "p20"), 0);
  EXPECT_EQ(fake_.NowMs(), 3000);
  const std::vector<std::string> stopped = {
      "<Heading>",       "The run was stopped by the user before all lines were done  :  FAILED",
      "<FileSummary>",   "Start Time\t: T",
      "End Time  \t: T", "</FileSummary>"};
  EXPECT_EQ(admin_,
            Concat({test::AdminHead("Nightly"), Block("10", "FAILED", kNotThere2s), stopped}));
}

// So does a line with stop on error.
TEST_F(StatusGraceTest, StopOnErrorEndsTheWait) {
  fake_.SetStatusFileGraceMs(60000);
  LineSpec stopper = Line("30", {Ends(3000, "failure")});
  stopper.stop_on_error = "true";
  EXPECT_EQ(Run({Line("10", {Ends(1000)}), Follower(), stopper}), 2);
  EXPECT_EQ(fake_.NowMs(), 3000);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Block("10", "FAILED", kNotThere2s),
                            Block("30", "FAILED")}));
}

}  // namespace
}  // namespace zeljob
