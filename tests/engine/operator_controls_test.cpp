// The operator's controls over a run, through RunJob with real processes: a job line's time
// limit, the job's cap on parallel lines, and ending the lines a stopped run left running.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/run_job.h"
#include "support/engine_test_support.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

using test::Concat;
using test::LineBlock;
using test::LineSpec;

bool Alive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// True once the process has gone (a zombie counts as gone: its parent may be long dead), false
// when it still runs after a generous wait.
bool GoneSoon(pid_t pid) {
  return test::WaitFor([&] { return !Alive(pid) || test::MainThreadState(pid) == 'Z'; });
}

bool Has(const std::vector<std::string>& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
    step_ = test::WriteStepScript(dir_);
    // hang.sh TRACE NAME STATUSFILE SECS...: sleeps the k-th SECS in a child on its k-th run;
    // SIGTERM makes it write "ok" as its status and end with 0, as a tool that writes its
    // status file on the way out would.
    hang_ = dir_ / "hang.sh";
    test::WriteFile(hang_,
                    "#!/bin/sh\n"
                    "trace=$1; name=$2; status=$3; shift 3\n"
                    "n=$(cat \"$trace.$name.count\" 2>/dev/null || echo 0); n=$((n+1))\n"
                    "echo $n > \"$trace.$name.count\"\n"
                    "i=1; secs=\"\"\n"
                    "for s in \"$@\"; do secs=$s; [ $i -ge $n ] && break; i=$((i+1)); done\n"
                    "echo \"start $name $(date +%s%N)\" >> \"$trace\"\n"
                    "trap 'echo ok > \"$status\"; exit 0' TERM\n"
                    "sleep \"$secs\" & echo \"sleeppid $name $!\" >> \"$trace\"; wait $!\n"
                    "echo \"end $name $(date +%s%N)\" >> \"$trace\"\n"
                    "echo ok > \"$status\"\n",
                    true);
    std::filesystem::create_directory(dir_ / "log");
  }
  void TearDown() override { ::unsetenv("ZELJOB_REGISTRY"); }

  LineSpec Step(const std::string& nr, const std::string& secs) {
    LineSpec l;
    l.nr = nr;
    l.description = "Step " + nr;
    l.own_batch_file = step_;
    l.int_log_file = dir_ / ("log" + nr + ".txt");
    l.int_err_file = dir_ / ("status" + nr + ".txt");
    l.options = trace() + " " + nr + " " + secs + " " + l.int_err_file + " ok";
    return l;
  }
  LineSpec Hang(const std::string& nr, const std::string& limit, const std::string& secs) {
    LineSpec l = Step(nr, "0");
    l.description = "Hang " + nr;
    l.own_batch_file = hang_;
    l.options = trace() + " " + nr + " " + l.int_err_file + " " + secs;
    l.time_limit = limit;
    return l;
  }

  std::int16_t Run(const std::vector<LineSpec>& lines, const std::string& cap = "",
                   LeftRunningLines* left = nullptr) {
    JobLineTable table = test::MakeTable(lines);
    std::string run_folder = dir_ / "log";
    RunControl control;
    control.events = &events_;
    control.stop_request = &stop_;
    control.max_parallel_lines = cap;
    control.left_running = left;
    const std::int16_t status = RunJob("Nightly", dir_ / "admin.htm", dir_ / "user.htm", run_folder,
                                       table, table.JobLineCount(), control);
    admin_ = test::ReadReportInput(test::FindInFolder(run_folder, "_RepDef.txt"));
    trace_ = test::ReadTrace(trace());
    return status;
  }

  pid_t SleepPid(const std::string& nr, int k = 0) const {
    return static_cast<pid_t>(test::TraceTime(test::ReadTrace(trace()), "sleeppid", nr, k));
  }
  std::string trace() const { return dir_ / "trace.txt"; }
  std::string Log(const std::string& nr) const { return dir_ / ("log" + nr + ".txt"); }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  std::string step_, hang_;
  test::RecordingEvents events_;
  StopRequest stop_;
  std::vector<std::string> admin_;
  std::vector<test::TraceEntry> trace_;
};

constexpr const char* kLimit1 = "time limit of 1 s reached";

// The limit ends the script and its sleeping child; the status "ok" the script writes on its
// way out does not count; the line's skip list on error applies and its follower runs.
TEST_F(ControlsTest, TimeLimitEndsTheWholeGroupAndTheLineFails) {
  auto hang = Hang("10", "1", "60");
  hang.skip_on_error = "30";
  auto follower = Step("20", "0");
  follower.wait = "10";
  auto skipped = Step("30", "0");
  skipped.wait = "10";
  EXPECT_EQ(Run({hang, follower, skipped}), 1);
  const pid_t sleeper = SleepPid("10");
  ASSERT_GT(sleeper, 0);
  EXPECT_TRUE(GoneSoon(sleeper));
  EXPECT_EQ(test::ReadFile(dir_ / "status10.txt"), "ok\n");  // written after the limit
  EXPECT_TRUE(Has(events_.log, std::string("limit 10 ") + kLimit1));
  EXPECT_TRUE(Has(events_.log, "failed 10"));
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"),
                            LineBlock("Hang 10 (User Batchfile)", "FAILED", Log("10"), kLimit1),
                            LineBlock("Step 20 (User Batchfile)", "OK", Log("20")),
                            test::SkippedBlock("Step 30 (User Batchfile)")}));
}

// A retry copy has the whole limit again: the copy, which needs 1.5 s of a 3 s limit, succeeds.
TEST_F(ControlsTest, RetryCopyOfALimitedLineHasTheWholeLimit) {
  auto hang = Hang("10", "3", "60 1.5");
  hang.repeat_on_error = "10";
  EXPECT_EQ(Run({hang}), 0);
  EXPECT_EQ(test::TraceCount(trace_, "start", "10"), 2);
  EXPECT_EQ(test::TraceCount(trace_, "end", "10"), 1);  // the copy ran to its end
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"),
                            LineBlock("Hang 10 (User Batchfile)", "FAILED", Log("10"),
                                      "time limit of 3 s reached"),
                            LineBlock("Retry ", "OK", Log("10"))}));
}

TEST_F(ControlsTest, TimeLimitWithStopOnErrorStopsTheRun) {
  auto hang = Hang("10", "1", "60");
  hang.stop_on_error = "true";
  auto follower = Step("20", "0");
  follower.wait = "10";
  EXPECT_EQ(Run({hang, follower}), 2);
  EXPECT_EQ(test::TraceCount(trace_, "start", "20"), 0);
  EXPECT_TRUE(GoneSoon(SleepPid("10")));
}

TEST_F(ControlsTest, InvalidTimeLimitOrCapRejectsTheJob) {
  auto bad = Step("10", "0");
  bad.time_limit = "604801";
  EXPECT_EQ(Run({bad}), 2);
  EXPECT_EQ(Run({Step("10", "0")}, "0"), 2);
  EXPECT_EQ(test::TraceCount(trace_, "start", "10"), 0);
  EXPECT_TRUE(Has(events_.log,
                  "rejected The job cannot be run: MaxParallelLines \"0\" is not a "
                  "whole number from 1 to 32767"));
}

// A cap of 3 on 12 lines that could all start at once: never more than 3 run, and they start
// in job order.
TEST_F(ControlsTest, CapOnParallelLines) {
  std::vector<LineSpec> lines;
  for (int nr = 10; nr <= 120; nr += 10) lines.push_back(Step(std::to_string(nr), "0.3"));
  EXPECT_EQ(Run(lines, "3"), 0);
  EXPECT_EQ(trace_.size(), 12u * 3);  // each started, slept and ended
  // The run's own account: a line counts from its start to the end it saw.
  int running = 0, most = 0;
  std::vector<std::string> starts;
  for (const std::string& e : events_.log) {
    if (e.starts_with("start ")) {
      most = std::max(most, ++running);
      starts.push_back(e.substr(6));
    }
    if (e.starts_with("ok ") || e.starts_with("failed ")) --running;
  }
  EXPECT_EQ(most, 3);
  EXPECT_EQ(starts, (std::vector<std::string>{"10", "20", "30", "40", "50", "60", "70", "80", "90",
                                              "100", "110", "120"}));
  EXPECT_TRUE(Has(events_.log, "place 40"));
  EXPECT_FALSE(Has(events_.log, "place 10"));
}

// Line 40 waits for 20 and, once 20 is done, for a place; meanwhile 30 ends and repeats 20.
// From then on 40 waits for 20's copy too, although it had been free to start.
TEST_F(ControlsTest, ALineWaitingForAPlaceWaitsForACopyMadeMeanwhile) {
  auto repeats = Step("30", "1");
  repeats.repeat_on_success = "20";
  auto follower = Step("40", "0");
  follower.wait = "20";
  EXPECT_EQ(Run({Step("20", "0"), repeats, Step("35", "3"), follower}, "2"), 0);
  ASSERT_EQ(test::TraceCount(trace_, "start", "20"), 2);
  EXPECT_GT(test::TraceTime(trace_, "start", "40"), test::TraceTime(trace_, "end", "20", 1));
}

// A second stop request 5 s after the first, when the run has made its reports long since,
// still ends the line it left running, with its whole process group.
TEST_F(ControlsTest, SecondStopLongAfterTheFirstEndsTheLinesLeftRunning) {
  LeftRunningLines left;
  std::thread run([&] { Run({Hang("10", "", "600"), Step("20", "0")}, "", &left); });
  pid_t sleeper = 0;
  test::WaitFor([&] { return (sleeper = SleepPid("10")) > 0; });
  ASSERT_GT(sleeper, 0);
  const auto first = std::chrono::steady_clock::now();
  stop_.RequestByUser();
  run.join();
  EXPECT_EQ(left.StillRunning(), std::vector<std::int16_t>{10});
  EXPECT_TRUE(Alive(sleeper));
  // The report says what was true when it was made: line 10 was still running.
  EXPECT_EQ(std::count(admin_.begin(), admin_.end(), "Hang 10 (User Batchfile)  :  FAILED"), 0);
  test::RecordingEvents later;
  std::thread ender([&] { left.AwaitEndsOrRequest(stop_, 1, later); });
  std::this_thread::sleep_until(first + std::chrono::seconds(5));
  stop_.RequestByUser();
  ender.join();
  EXPECT_EQ(later.log, std::vector<std::string>{"ended 10 SIGTERM"});
  EXPECT_TRUE(GoneSoon(sleeper));
  EXPECT_TRUE(left.StillRunning().empty());
}

}  // namespace
}  // namespace zeljob
