// The operator's controls over a run, through RunJob with real processes: a job line's time
// limit ends its whole process group, and a late stop request ends the lines a stopped run left
// running. Their rules (grace times, caps, stop on error) are tested on a fake executor.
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
    control.left_running = left;
    const std::int16_t status = RunJob(
        test::JobOf(table, {"Nightly", dir_ / "admin.htm", dir_ / "user.htm", run_folder, cap}),
        run_folder, control);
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
