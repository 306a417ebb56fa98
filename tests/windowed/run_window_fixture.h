// A shown window with a valid header, a system log of its own and a presenter the test answers:
// the ground of every test that runs jobs from the window.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_test_support.h"
#include "support/scripted_presenter.h"
#include "window_support.h"
#include "windowed/main_window.h"
#include "windowed/run_session.h"

namespace zeljob::test {

class RunWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
    log_ = std::make_unique<LogSocket>(dir_ / "log.sock");
    FillValidHeader(window_, dir_);
    window_.show();
  }
  void TearDown() override { log_.reset(); }

  TempDir dir_;
  std::unique_ptr<LogSocket> log_;
  zeljob::testing::ScriptedPresenter presenter_;
  MainWindow window_;
};

// Runs of a job built in the window: Execute, and the states of the run's lines.
class RunFromWindow : public RunWindowFixture {
 protected:
  void AddLines(const std::vector<Line>& lines) {
    for (const Line& l : lines) window_.TableModel().AppendRow(MakeRow(l));
  }
  // Execute on a job bound to a file: saved without a dialog, then confirmed.
  RunSession* Execute() {
    if (window_.Document().CurrentJobFile.empty()) {
      presenter_.files.push_back(dir_ / "job.xml");
      window_.SaveJobAs();
    }
    presenter_.answers.push_back(MsgAnswer::Ok);
    const std::size_t before = window_.Runs().size();
    window_.findChild<QAction*>("ExecuteJob")->trigger();
    if (window_.Runs().size() != before + 1) return nullptr;
    return window_.Runs().back();
  }
  // A tool that a stop left running has ended once its status file holds its result.
  static void WaitForTool(const RunSession& run, const std::string& status_suffix) {
    WaitForTool(run.Progress().RunFolder(), status_suffix);
  }
  static void WaitForTool(const std::string& run_folder, const std::string& status_suffix) {
    const std::string status = test::FindInFolder(run_folder, status_suffix);
    ASSERT_FALSE(status.empty());
    EXPECT_TRUE(
        test::WaitUntil([&] { return test::ReadFile(status).rfind("running", 0) != 0; }, 60000));
    QTest::qWait(100);
  }
  static std::vector<std::string> States(const RunSession& run) {
    std::vector<std::string> out;
    for (const MonitorLine& l : run.Progress().Lines())
      out.push_back((l.retry ? "retry " : "") + std::to_string(l.number) + " " +
                    LineStateText(l.state));
    return out;
  }
};

}  // namespace zeljob::test
