// Ending a line ends everything its program started, through RunJob with real processes (and
// short grace times): a time limit, a second stop soon after the first and a later one for a
// line left running, each over the shapes a program can take (a child that ignores SIGTERM, a
// child in a session of its own, a daemon left behind by a process that ended at once). After the
// end nothing that carries the test's scratch folder in its argv runs, and no child of this process
// is a zombie.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/run_job.h"
#include "engine/run_record.h"
#include "support/engine_test_support.h"
#include "support/process_test_support.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

struct Shape {
  const char* name;
  const char* script;  // after "D=<scratch folder>"; "$D/sleep" is sleep under a marked name
  int sleepers;        // how many of "$D/sleep" it starts
};

const Shape kShapes[] = {
    {"Plain", "\"$D/sleep\" 302\n", 1},
    // The program ends at SIGTERM; its child ignores it.
    {"ChildIgnoresTerm", "( trap '' TERM; exec \"$D/sleep\" 302 ) &\n\"$D/sleep\" 302\n", 2},
    // A new session leaves the process group.
    {"ChildInNewSession", "setsid \"$D/sleep\" 302 &\n\"$D/sleep\" 302\n", 2},
    // setsid forks, and the process in between ends at once: the daemon is left behind.
    {"DaemonLeftBehind", "setsid -f \"$D/sleep\" 302\n\"$D/sleep\" 302\n", 2},
};

enum class Way { kTimeLimit, kSecondStop, kLaterStop };

// The processes are real; only the waits are short: a child that ignores SIGTERM gets SIGKILL
// after half a second instead of ten, and a single stop waits as long for a second one.
RunTimings ShortTimings() {
  RunTimings t;
  t.end_line_grace_ms = 500;
  t.limit_grace_ms = 500;
  t.second_stop_wait_ms = 500;
  return t;
}
const RunTimings kShortTimings = ShortTimings();

std::string WayName(Way way) {
  switch (way) {
    case Way::kTimeLimit:
      return "TimeLimit";
    case Way::kSecondStop:
      return "SecondStop";
    case Way::kLaterStop:
      return "EndRunningLinesLater";
  }
  return "";
}

// The test names say the case; gtest prints the parameters with them.
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name;
}
void PrintTo(Way way, std::ostream* out) {
  *out << WayName(way);
}

class LineEnding : public ::testing::TestWithParam<std::tuple<Way, Shape>> {
 protected:
  void SetUp() override {
    ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
    std::filesystem::create_directory(dir_ / "log");
    std::filesystem::create_symlink(SleepProgram(), dir_ / "sleep");
    marker_ = dir_.path().string();
  }
  void TearDown() override {
    test::EndProcessesMarked(marker_);  // only when the test failed: its own processes
    ::unsetenv("ZELJOB_REGISTRY");
  }

  static std::string SleepProgram() {
    for (const char* path : {"/usr/bin/sleep", "/bin/sleep"}) {
      if (std::filesystem::exists(path)) return path;
    }
    return "sleep";
  }

  test::LineSpec Line(const Shape& shape, const std::string& time_limit) {
    test::WriteFile(dir_ / "line.sh", "#!/bin/sh\nD='" + marker_ + "'\n" + shape.script, true);
    test::LineSpec l;
    l.nr = "10";
    l.description = "Shape";
    l.own_batch_file = dir_ / "line.sh";
    l.int_log_file = dir_ / "log10.txt";
    l.int_err_file = dir_ / "status10.txt";
    l.time_limit = time_limit;
    return l;
  }

  std::int16_t Run(const test::LineSpec& line, LeftRunningLines* left) {
    JobLineTable table = test::MakeTable({line});
    run_folder_ = dir_ / "log";
    RunControl control;
    control.events = &events_;
    control.stop_request = &stop_;
    control.left_running = left;
    control.timings = kShortTimings;
    return RunJob(
        test::JobOf(table, {"Ending", dir_ / "admin.htm", dir_ / "user.htm", run_folder_, ""}),
        run_folder_, control);
  }

  // Every sleeper of the shape has started under its marked name.
  bool SleepersUp(const Shape& shape) {
    return test::WaitFor([&] {
      return static_cast<int>(test::ProcessesMarked(marker_ + "/sleep").size()) >= shape.sleepers;
    });
  }

  std::string RecordedState() {
    RunRecord record;
    std::string why;
    if (!ParseRunRecord(test::ReadFile(test::FindInFolder(run_folder_, "_Run.json")), record, why))
      return "no record: " + why;
    if (record.lines.empty()) return "no line in the record";
    return std::string(RecordWord(record.lines[0].state));
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  std::string marker_;
  std::string run_folder_;
  test::RecordingEvents events_;
  StopRequest stop_;
};

TEST_P(LineEnding, NothingOfTheLineIsLeftAndNoZombie) {
  const auto& [way, shape] = GetParam();
  switch (way) {
    case Way::kTimeLimit:
      EXPECT_EQ(Run(Line(shape, "2"), nullptr), 1);
      EXPECT_EQ(RecordedState(), "ended");
      break;
    case Way::kSecondStop: {
      std::thread run([&] { Run(Line(shape, ""), nullptr); });
      EXPECT_TRUE(SleepersUp(shape));
      stop_.RequestByUser();
      stop_.RequestByUser();
      run.join();
      EXPECT_EQ(RecordedState(), "ended");
      break;
    }
    case Way::kLaterStop: {
      LeftRunningLines left;
      std::thread run([&] { Run(Line(shape, ""), &left); });
      EXPECT_TRUE(SleepersUp(shape));
      stop_.RequestByUser();
      run.join();
      ASSERT_EQ(left.StillRunning(), std::vector<std::int16_t>{10});
      test::RecordingEvents later;
      std::thread ender([&] { left.AwaitEndsOrRequest(stop_, 1, later); });
      stop_.RequestByUser();
      ender.join();
      ASSERT_EQ(later.log.size(), 1u);
      EXPECT_TRUE(later.log[0].starts_with("ended 10 ")) << later.log[0];
      break;
    }
  }
  EXPECT_EQ(test::ProcessesMarked(marker_), std::vector<int>{});
  EXPECT_EQ(test::ZombieChildren(), std::vector<int>{});
  log_.Drain();
}

INSTANTIATE_TEST_SUITE_P(EveryWayAndShape, LineEnding,
                         ::testing::Combine(::testing::Values(Way::kTimeLimit, Way::kSecondStop,
                                                              Way::kLaterStop),
                                            ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<LineEnding::ParamType>& info) {
                           return WayName(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace zeljob
