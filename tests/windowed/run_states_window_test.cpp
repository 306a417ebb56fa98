// What the run windows say of a line and a run, checked through the real window: a failed
// start's reason, one state word in the monitor, the record and Run History, and a monitor that
// comes back from View, Runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "engine/run_record.h"
#include "model/job_line_types.h"
#include "run_window_fixture.h"
#include "window_support.h"
#include "windowed/log_viewer.h"
#include "windowed/run_history_window.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

using test::MakeRow;
using test::RunFromWindow;

// A line whose program could not be started wrote no log: a double-click says why it could
// not start instead.
TEST_F(RunFromWindow, AFailedStartShowsWhyInsteadOfALog) {
  JobLineTable::Row row = MakeRow({"10", std::string(kUserBatchfile), dir_ / "status10.txt"});
  row[kColOwnProgram] = dir_ / "no such script.sh";
  row[kColIntErrFile] = dir_ / "status10.txt";
  window_.TableModel().AppendRow(row);
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  ASSERT_EQ(States(*run), (std::vector<std::string>{"10 failed to start"}));
  const std::string why = run->Progress().Lines()[0].note;
  ASSERT_FALSE(why.empty());
  RunMonitor* monitor = window_.MonitorOf(run);
  auto* lines = monitor->findChild<QTableView*>("RunLines");
  const std::size_t before = presenter_.shown.size();
  emit lines->doubleClicked(lines->model()->index(0, 0));
  ASSERT_EQ(presenter_.shown.size(), before + 1);
  EXPECT_EQ(presenter_.shown.back().prompt, "Job line 10 could not be started");
  EXPECT_EQ(presenter_.shown.back().detail, why);
  EXPECT_EQ(monitor->findChild<LogViewer*>("LogViewer"), nullptr);
  log_->Drain();
}

// Stop, then End Running Lines while the run still waits for it: the line is "ended" in the
// monitor, in the record and in Run History alike, and the line that never started is "not run"
// in all three.
TEST_F(RunFromWindow, ALineEndedByTheUserHasOneStateInEveryView) {
  AddLines({{"10", "Stage Loader", "-sleep 120000"}, {"20", "Stage Loader", "-sleep 10", "10"}});
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] {
    return !run->Progress().Lines().empty() &&
           run->Progress().Lines()[0].state == LineState::Running;
  }));
  auto* button = window_.MonitorOf(run)->findChild<QPushButton*>("Stop");
  button->click();
  button->click();  // End Running Lines, within the run
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Busy(); }, 60000));
  EXPECT_EQ(States(*run), (std::vector<std::string>{"10 ended", "20 not run"}));
  RunRecord record;
  std::string why;
  ASSERT_TRUE(ReadRunRecord(run->RecordPath(), record, why)) << why;
  ASSERT_EQ(record.lines.size(), 2u);
  EXPECT_EQ(record.lines[0].state, LineState::Ended);
  EXPECT_EQ(record.lines[1].state, LineState::NotRun);
  window_.ShowRunHistory();
  RunHistoryWindow* history = window_.RunHistory();
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return !history->Reading(); }));
  ASSERT_EQ(history->Lines()->topLevelItemCount(), 2);
  EXPECT_EQ(history->Lines()->topLevelItem(0)->text(2).toStdString(), "ended");
  EXPECT_EQ(history->Lines()->topLevelItem(1)->text(2).toStdString(), "not run");
  log_->Drain();
}

// Escape on the monitor of a running run asks first; a closed monitor comes back from View,
// Runs, whose entry names the run as the monitor's title does.
TEST_F(RunFromWindow, AMonitorClosedDuringItsRunComesBackFromTheRunsMenu) {
  AddLines({{"10", "Stage Loader", "-sleep 2500"}});
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  RunMonitor* monitor = window_.MonitorOf(run);
  ASSERT_TRUE(test::WaitUntil([&] { return !run->RunId().empty(); }));
  QTest::qWait(50);
  const QString title = monitor->windowTitle();
  EXPECT_TRUE(title.startsWith(QStringLiteral("Run ") + QString::fromStdString(run->RunId()) +
                               QStringLiteral(", started ") +
                               QString::fromStdString(run->StartText()) + QStringLiteral(": ")))
      << title.toStdString();
  monitor->show();
  QApplication::setActiveWindow(monitor);
  ASSERT_TRUE(QTest::qWaitForWindowActive(monitor));
  const std::size_t before = presenter_.shown.size();
  presenter_.answers.push_back(MsgAnswer::No);
  QTest::keyClick(monitor, Qt::Key_Escape);
  ASSERT_EQ(presenter_.shown.size(), before + 1);
  EXPECT_EQ(presenter_.shown.back().prompt, "The run still goes on. Close its monitor ?");
  EXPECT_EQ(presenter_.shown.back().default_answer, MsgAnswer::No);
  EXPECT_TRUE(monitor->isVisible());
  presenter_.answers.push_back(MsgAnswer::Yes);
  QTest::keyClick(monitor, Qt::Key_Escape);
  EXPECT_FALSE(monitor->isVisible());
  QTest::qWait(50);
  ASSERT_EQ(window_.MonitorOf(run), monitor);  // the run and its monitor are kept

  auto* runs = window_.findChild<QMenu*>("RunsMenu");
  ASSERT_NE(runs, nullptr);
  emit runs->aboutToShow();
  auto* entry = runs->findChild<QAction*>("RunEntry0");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), title + QStringLiteral(" (running)"));
  entry->trigger();
  EXPECT_TRUE(monitor->isVisible());
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Busy(); }));
  monitor->close();  // no question once the run is over
  EXPECT_EQ(presenter_.shown.size(), before + 2);
  ASSERT_TRUE(test::WaitUntil([&] { return window_.Runs().empty(); }));
  emit runs->aboutToShow();
  EXPECT_EQ(runs->findChild<QAction*>("RunEntry0"), nullptr);
  log_->Drain();
}

}  // namespace
}  // namespace zeljob
