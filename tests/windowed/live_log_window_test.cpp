// A running line's log opened from the run monitor, while its program writes it a step at a time:
// the new text appears, the view keeps to the end unless the user scrolled up; a large log shows
// its last part and loads the parts before; a line run as an srun step shows its standard error
// file as it grows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/job_line_types.h"
#include "run_window_fixture.h"
#include "window_support.h"
#include "windowed/live_log_view.h"
#include "windowed/log_viewer.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

// A step that writes to `out` (its log, or its standard error) in three bursts, each after the
// test has created the gate file of that burst: 300 numbered rows, then "second", then "third";
// its status "ok" last (a Slurm line would wait for it otherwise).
constexpr const char* kSlowStep =
    "#!/bin/sh\n"
    "out=$1 gate=$2 status=$3\n"
    "say() { if [ \"$out\" = - ]; then printf '%s\\r\\n' \"$1\" >&2;"
    " else printf '%s\\r\\n' \"$1\" >> \"$out\"; fi; }\n"
    "i=0; while [ $i -lt 300 ]; do say \"row $i\"; i=$((i+1)); done\n"
    "for word in second third; do\n"
    "  while [ ! -e \"$gate.$word\" ]; do sleep 0.02; done\n"
    "  say \"$word\"\n"
    "done\n"
    "while [ ! -e \"$gate.end\" ]; do sleep 0.02; done\n"
    "printf 'ok\\r\\n' > \"$status\"\n";

class LiveLogWindow : public test::RunFromWindow {
 protected:
  // Runs one line of the slow step and opens its log once the step has written its first burst.
  LogViewer* StartAndOpen(const std::string& out, const std::string& log) {
    const std::string step = dir_ / "slow.sh";
    test::WriteFile(step, kSlowStep, true);
    const std::string status = dir_ / "line10.status";
    JobLineTable::Row row =
        test::MakeRow({"10", "User Batchfile", out + " " + (dir_ / "gate") + " " + status});
    row[kColOwnProgram] = step;
    row[kColIntLogFile] = log;
    row[kColIntErrFile] = status;
    window_.TableModel().AppendRow(row);
    run_ = Execute();
    if (run_ == nullptr) return nullptr;
    monitor_ = window_.MonitorOf(run_);
    if (!test::WaitUntil([&] {
          return !run_->Progress().Lines().empty() &&
                 run_->Progress().Lines()[0].state == LineState::Running;
        }))
      return nullptr;
    auto* lines = monitor_->findChild<QTableView*>("RunLines");
    emit lines->doubleClicked(lines->model()->index(0, 0));
    auto* viewer = monitor_->findChild<LogViewer*>("LogViewer");
    if (viewer != nullptr) viewer->show();
    return viewer;
  }
  void Open(const char* gate) { test::WriteFile(dir_ / (std::string("gate.") + gate), ""); }
  void TearDown() override {
    Open("second");
    Open("third");
    Open("end");
    if (run_ != nullptr) {
      EXPECT_TRUE(test::WaitUntil([&] { return !run_->Running(); }));
    }
    RunFromWindow::TearDown();
  }

  RunSession* run_ = nullptr;
  RunMonitor* monitor_ = nullptr;
};

std::string Rows() {
  std::string rows;
  for (int i = 0; i < 300; ++i) rows += "row " + std::to_string(i) + "\n";
  return rows;
}

TEST_F(LiveLogWindow, ARunningLinesLogFollowsTheEndUnlessScrolledUp) {
  const std::string log = dir_ / "line10.log";
  LogViewer* viewer = StartAndOpen(log, log);
  ASSERT_NE(viewer, nullptr);
  auto* text = viewer->findChild<QPlainTextEdit*>("LogText");
  QScrollBar* bar = text->verticalScrollBar();
  ASSERT_TRUE(test::WaitUntil([&] { return viewer->Text().toStdString() == Rows(); }));
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_TRUE(test::WaitUntil([&] { return bar->value() == bar->maximum(); }));
  // Scrolled up: the new text comes, the view stays where the user put it.
  bar->setValue(10);
  Open("second");
  ASSERT_TRUE(test::WaitUntil([&] { return viewer->Text().toStdString() == Rows() + "second\n"; }));
  QTest::qWait(100);
  EXPECT_EQ(bar->value(), 10);
  // Back at the end: it follows again.
  bar->setValue(bar->maximum());
  Open("third");
  ASSERT_TRUE(
      test::WaitUntil([&] { return viewer->Text().toStdString() == Rows() + "second\nthird\n"; }));
  EXPECT_TRUE(test::WaitUntil([&] { return bar->value() == bar->maximum(); }));
  EXPECT_EQ(viewer->ErrorText(), QString());
  EXPECT_EQ(viewer->findChild<QTabWidget*>("LogTabs"), nullptr);
}

// A fake srun first on PATH that puts the step's standard error where --error says, then runs
// what follows "--", as a node would.
TEST_F(LiveLogWindow, ASlurmLineShowsItsStandardErrorAsItGrows) {
  std::filesystem::create_directory(dir_.path() / "bin");
  test::WriteFile(dir_ / "bin/srun",
                  "#!/bin/sh\nerr=\nwhile [ \"$1\" != -- ]; do\n"
                  "  case $1 in --error=*) err=${1#--error=};; esac; shift\ndone\nshift\n"
                  "if [ -n \"$err\" ]; then exec \"$@\" 2>>\"$err\"; fi\nexec \"$@\"\n",
                  true);
  test::ScopedEnv path("PATH", dir_.path().string() + "/bin:" + std::getenv("PATH"));
  test::ScopedEnv executor("ZELJOB_EXECUTOR", "slurm");
  const std::string log = dir_ / "line10.log";
  test::WriteFile(log, "the log\n");
  LogViewer* viewer = StartAndOpen("-", log);
  ASSERT_NE(viewer, nullptr);
  auto* tabs = viewer->findChild<QTabWidget*>("LogTabs");
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(1);
  EXPECT_EQ(viewer->Text().toStdString(), "the log\n");
  ASSERT_TRUE(test::WaitUntil([&] { return viewer->ErrorText().toStdString() == Rows(); }));
  Open("second");
  ASSERT_TRUE(
      test::WaitUntil([&] { return viewer->ErrorText().toStdString() == Rows() + "second\n"; }));
  EXPECT_EQ(viewer->findChild<QLabel*>("LogPath")->text().toStdString(),
            run_->Progress().RunFolder() + run_->RunId() + "_10_stderr.txt");
}

TEST_F(LiveLogWindow, ALargeLogShowsItsLastPartAndLoadsTheOneBefore) {
  const std::string log = dir_ / "large.log";
  std::string all;
  for (int i = 0; all.size() < 3 * 1024 * 1024; ++i)
    all += "line " + std::to_string(i) + " of a long extraction log\n";
  test::WriteFile(log, all);
  auto* viewer = new LogViewer(QString::fromStdString(log), QStringLiteral("Log"), &window_);
  viewer->show();
  auto* text = viewer->findChild<QPlainTextEdit*>("LogText");
  auto* more = viewer->findChild<QPushButton*>("LogTextLoadEarlier");
  ASSERT_NE(more, nullptr);
  const std::string first = viewer->Text().toStdString();
  EXPECT_LE(first.size(), 1024u * 1024u);
  EXPECT_TRUE(all.ends_with(first));
  EXPECT_EQ(first.rfind("line ", 0), 0u);
  EXPECT_TRUE(more->isVisible());
  EXPECT_EQ(viewer->Log()->StateText().toStdString(), "The last 1.0 MiB of 3.0 MiB is shown");
  // The lines in view stay in view when a part is put before them.
  QScrollBar* bar = text->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  const QString in_view = text->cursorForPosition(QPoint(4, 4)).block().text();
  more->click();
  EXPECT_EQ(text->cursorForPosition(QPoint(4, 4)).block().text(), in_view);
  for (int i = 0; i < 5 && more->isVisible(); ++i) more->click();
  EXPECT_FALSE(more->isVisible());
  EXPECT_EQ(viewer->Text().toStdString(), all);
  EXPECT_EQ(viewer->Log()->StateText().toStdString(), "");
  delete viewer;
}

}  // namespace
}  // namespace zeljob
