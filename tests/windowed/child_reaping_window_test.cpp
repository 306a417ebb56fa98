// The editor's children are reaped when they end while the window idles, also those whose end
// no run waits for any more: no zombie of them is left for the next run to take in. The
// monitor's "End Running Lines" ends all that a line's program started.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "model/job_line_types.h"
#include "run_window_fixture.h"
#include "support/engine_test_support.h"
#include "support/process_test_support.h"
#include "window_support.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

using test::Line;
using test::MakeRow;
using testing::ScriptedPresenter;

class ChildReaping : public test::RunWindowFixture {
 protected:
  RunSession* Execute(const Line& line) {
    window_.TableModel().AppendRow(MakeRow(line));
    presenter_.files.push_back(dir_ / "job.xml");
    window_.SaveJobAs();
    presenter_.answers.push_back(MsgAnswer::Ok);
    window_.findChild<QAction*>("ExecuteJob")->trigger();
    return window_.Runs().empty() ? nullptr : window_.Runs().back();
  }
  // Every child this test started has ended and been reaped: none runs, none is a zombie.
  static bool NoChildLeft() {
    return test::WaitUntil([] { return test::UnreapedChildren().empty(); }, 30000);
  }
};

// The line is done when its status file says "ok"; its tool goes on for a while and ends after
// the run has ended.
TEST_F(ChildReaping, AToolThatEndsAfterItsRunIsReaped) {
  RunSession* run = Execute({"10", "Stage Loader", "-sleep 10 -linger 2000"});
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  EXPECT_EQ(run->Progress().StatusText(), "Finished without errors");
  EXPECT_TRUE(NoChildLeft()) << "zombies: " << test::ZombieChildren().size();
  log_->Drain();
}

// A stopped run leaves its line running (past the 3 s in which a second stop is still waited
// for); its monitor closed (which asks, as the line still runs), the run is released once the
// line has ended by itself, and nothing is left unreaped.
TEST_F(ChildReaping, ALineLeftRunningByAReleasedRunIsReaped) {
  RunSession* run = Execute({"10", "Stage Loader", "-sleep 6000"});
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] {
    return !run->Progress().Lines().empty() &&
           run->Progress().Lines()[0].state == LineState::Running;
  }));
  window_.MonitorOf(run)->findChild<QPushButton*>("Stop")->click();
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }, 30000));
  presenter_.answers.push_back(MsgAnswer::Yes);
  window_.MonitorOf(run)->close();
  ASSERT_TRUE(test::WaitUntil([&] { return window_.Runs().empty(); }));
  EXPECT_TRUE(NoChildLeft()) << "zombies: " << test::ZombieChildren().size();
  log_->Drain();
}

// A line whose program ends at SIGTERM while a child ignores it, and whose daemon in a session
// of its own was left behind by a process that ended at once: after Stop, the run has ended and
// left the line running; the button ends all of it. Nothing that carries the test's scratch
// folder in its argv is left, and no child is a zombie.
TEST_F(ChildReaping, EndRunningLinesEndsAllTheLineStarted) {
  const std::string marker = dir_.path().string();
  for (const char* sleep : {"/usr/bin/sleep", "/bin/sleep"}) {
    if (std::filesystem::exists(sleep)) {
      std::filesystem::create_symlink(sleep, dir_ / "sleep");
      break;
    }
  }
  test::WriteFile(dir_ / "line.sh",
                  "#!/bin/sh\nD='" + marker +
                      "'\nsetsid -f \"$D/sleep\" 302\n( trap '' TERM; exec \"$D/sleep\" 302 ) &\n"
                      "\"$D/sleep\" 302\n",
                  true);
  // The processes are real; the waits are short: the child that ignores SIGTERM gets SIGKILL
  // half a second later, and the single Stop waits as long for a second one.
  RunTimings timings;
  timings.end_line_grace_ms = 500;
  timings.second_stop_wait_ms = 500;
  window_.SetRunTimings(timings);
  JobLineTable::Row row = MakeRow({"10", std::string(kUserBatchfile), ""});
  row[kColOwnProgram] = dir_ / "line.sh";
  row[kColIntErrFile] = dir_ / "status10.txt";
  window_.TableModel().AppendRow(row);
  presenter_.files.push_back(dir_ / "job.xml");
  window_.SaveJobAs();
  presenter_.answers.push_back(MsgAnswer::Ok);
  window_.findChild<QAction*>("ExecuteJob")->trigger();
  ASSERT_FALSE(window_.Runs().empty());
  RunSession* run = window_.Runs().back();
  struct EndAtExit {  // a failed check must not leave the sleepers for 302 s
    std::string marker;
    ~EndAtExit() { test::EndProcessesMarked(marker); }
  } end_at_exit{marker};
  ASSERT_TRUE(
      test::WaitUntil([&] { return test::ProcessesMarked(marker + "/sleep").size() == 3; }, 30000));
  auto* button = window_.MonitorOf(run)->findChild<QPushButton*>("Stop");
  button->click();
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }, 30000));
  ASSERT_TRUE(button->isEnabled());
  button->click();  // now "End Running Lines"
  ASSERT_TRUE(
      test::WaitUntil([&] { return run->Progress().Lines()[0].state == LineState::Ended; }, 60000));
  EXPECT_EQ(test::ProcessesMarked(marker), std::vector<int>{});
  EXPECT_TRUE(NoChildLeft()) << "zombies: " << test::ZombieChildren().size();
  log_->Drain();
}

}  // namespace
}  // namespace zeljob
