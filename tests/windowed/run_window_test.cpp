// Runs started from the real window with the reference tools: the monitor's final states with
// a retry copy, the reports and the log entry, Stop, a second run during a first, and closing
// the editor while a run goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/run_record.h"
#include "model/job_line_types.h"
#include "run_window_fixture.h"
#include "support/engine_test_support.h"
#include "window_support.h"
#include "windowed/desktop_opener.h"
#include "windowed/log_viewer.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

using test::Field;
using test::Line;
using test::MakeRow;
using test::RunFromWindow;
using testing::ScriptedPresenter;

// The processes whose command line holds `text` (a run's file names them).
std::vector<std::string> ProcessesNaming(const std::string& text) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string cmdline = test::ReadFile(entry.path() / "cmdline");
    if (!text.empty() && cmdline.find(text) != std::string::npos)
      found.push_back(entry.path().filename().string());
  }
  return found;
}

TEST_F(RunFromWindow, MonitorSaysWhatCannotBeOpenedShowsALogAndClosesOnItsKeys) {
  AddLines({{"10", "Stage Loader", "-sleep 10"}});
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  RunMonitor* monitor = window_.MonitorOf(run);
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  EXPECT_EQ(monitor->RunFolderText().toStdString(), "Run folder: " + run->Progress().RunFolder());
  // No browser, no file manager: the box says so, with the path and a Copy Path button.
  SetDesktopOpener([](const QUrl&) { return false; });
  struct Case {
    const char* button;
    std::string path;
  } cases[] = {{"OpenAdminReport", dir_ / "admin.htm"},
               {"OpenUserReport", dir_ / "user.htm"},
               {"OpenRunFolder", run->Progress().RunFolder()}};
  for (const Case& c : cases) {
    auto* button = monitor->findChild<QPushButton*>(c.button);
    EXPECT_FALSE(button->toolTip().isEmpty()) << c.button;
    const std::size_t before = presenter_.shown.size();
    button->click();
    ASSERT_EQ(presenter_.shown.size(), before + 1) << c.button;
    const Message& m = presenter_.shown.back();
    EXPECT_EQ(m.copy_text, c.path);
    EXPECT_EQ(m.detail.rfind(c.path, 0), 0u) << m.detail;
  }
  SetDesktopOpener([](const QUrl&) { return true; });
  // A double-click on the line shows its log file, read-only.
  auto* lines = monitor->findChild<QTableView*>("RunLines");
  const QString log = QString::fromStdString(run->Progress().Lines()[0].log_file);
  ASSERT_FALSE(log.isEmpty());
  emit lines->doubleClicked(lines->model()->index(0, 0));
  auto* viewer = monitor->findChild<LogViewer*>("LogViewer");
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->findChild<QPlainTextEdit*>("LogText")->isReadOnly());
  std::string want = test::ReadFile(log.toStdString());
  std::erase(want, '\r');  // the viewer shows lines, not their CR LF ends
  EXPECT_EQ(viewer->Text().toStdString(), want);
  viewer->close();
  // Escape and Ctrl+W close the monitor.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    monitor->show();
    QApplication::setActiveWindow(monitor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(monitor));
    QTest::keySequence(monitor, keys);
    EXPECT_FALSE(monitor->isVisible()) << keys.toString().toStdString();
  }
  // Within the screen it opened on.
  const QRect room = monitor->screen()->availableGeometry();
  EXPECT_LE(monitor->width(), room.width());
  EXPECT_LE(monitor->height(), room.height());
}

// The shipped example's way: reports and log folder relative to the folder the editor was
// started in. The buttons open the files the run wrote there, by their absolute paths, and the
// record names the reports so that a reader in another folder finds them too.
TEST_F(RunFromWindow, RelativeReportPathsOpenFromTheRunsWorkingFolder) {
  std::filesystem::create_directories(dir_.path() / "out/log");
  test::ScopedWorkingFolder here(dir_.path());
  Field(window_, "LogFile")->setText("out/admin.htm");
  Field(window_, "UserFile")->setText("out/user.htm");
  Field(window_, "LogFileDir")->setText("out/log");
  AddLines({{"10", "Stage Loader", "-sleep 10"}});
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  RunMonitor* monitor = window_.MonitorOf(run);
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  ASSERT_EQ(run->Progress().StatusText(), "Finished without errors");
  const std::string run_folder = dir_ / run->Progress().RunFolder();
  EXPECT_EQ(monitor->RunFolderText().toStdString(), "Run folder: " + run_folder);
  std::vector<std::string> opened;
  SetDesktopOpener([&](const QUrl& url) {
    opened.push_back(url.toLocalFile().toStdString());
    return true;
  });
  for (const char* name : {"OpenAdminReport", "OpenUserReport", "OpenRunFolder"})
    monitor->findChild<QPushButton*>(name)->click();
  EXPECT_EQ(opened,
            (std::vector<std::string>{dir_ / "out/admin.htm", dir_ / "out/user.htm", run_folder}));
  EXPECT_TRUE(presenter_.shown.size() <= 2u);  // the save and execute questions only
  RunRecord record;
  std::string why;
  ASSERT_TRUE(ReadRunRecord(dir_ / run->RecordPath(), record, why)) << why;
  EXPECT_EQ(record.admin_report.path, dir_ / "out/admin.htm");
  EXPECT_EQ(record.user_report.path, dir_ / "out/user.htm");

  // A report gone since: the box names it, to copy, and nothing is opened.
  std::filesystem::remove(dir_ / "out/user.htm");
  opened.clear();
  const std::size_t before = presenter_.shown.size();
  monitor->findChild<QPushButton*>("OpenUserReport")->click();
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(presenter_.shown.size(), before + 1);
  EXPECT_EQ(presenter_.shown.back().prompt, "The end users' report could not be opened");
  EXPECT_EQ(presenter_.shown.back().detail, dir_ / "out/user.htm\nIt does not exist.");
  EXPECT_EQ(presenter_.shown.back().copy_text, dir_ / "out/user.htm");
  SetDesktopOpener([](const QUrl&) { return true; });
  log_->Drain();
}

// At a larger font the monitor opens taller, with room for its rows beside the result, as
// far as the screen allows.
TEST(RunMonitorLayout, OpensWithRoomForItsRowsAtALargerFont) {
  const QFont before = QApplication::font();
  for (const double scale : {1.0, 1.5}) {
    QFont font = before;
    font.setPointSizeF(before.pointSizeF() * scale);
    QApplication::setFont(font);
    RunSession session(RunInput{});
    RunMonitor monitor(session, nullptr);
    monitor.show();
    // As at the run's end.
    monitor.findChild<QLabel*>("Executor")->setText("Executor: local");
    monitor.findChild<QLabel*>("RunFolderPath")->setText("Run folder: /tmp/log/20261221_020000/");
    monitor.findChild<QLabel*>("Result")->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
    auto* lines = monitor.findChild<QTableView*>("RunLines");
    const int rows_room =
        (lines->viewport()->height()) / lines->verticalHeader()->defaultSectionSize();
    const QRect screen = monitor.screen()->availableGeometry();
    EXPECT_TRUE(rows_room >= RunMonitor::kRowsShown || monitor.height() >= screen.height() * 9 / 10)
        << "scale " << scale << ": room for " << rows_room << " rows";
  }
  QApplication::setFont(before);
}

TEST_F(RunFromWindow, MonitorShowsEveryLineToItsEndAndOpensTheReports) {
  const std::string counter = dir_ / "counter.txt";
  AddLines({
      {"10", "Stage Loader", "-sleep 100"},
      {"20", "Hierarchy Purge", "-sleep 50 -outcome failure", "10"},
      {"30", "Refresh Aggregates", "-sleep 50", "20"},
      {"40", "Stage Loader", "-sleep 50", "", "false"},
      {"50", "Verify Quality", "-sleep 50 -failuntil 2 -counter " + counter, "30", "true", "false",
       "quality", "50"},
  });
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  RunMonitor* monitor = window_.MonitorOf(run);
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isVisible());
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  ASSERT_EQ(run->Progress().Lines().size(), 5u);
  const std::string copy = std::to_string(run->Progress().Lines()[4].number);
  EXPECT_EQ(States(*run), (std::vector<std::string>{"10 OK", "20 FAILED", "30 OK", "50 FAILED",
                                                    "retry " + copy + " OK"}));
  EXPECT_EQ(run->Progress().StatusText(), "Finished with error(s)");
  EXPECT_EQ(monitor->ResultText(), "Finished with error(s)");
  EXPECT_TRUE(monitor->ElapsedText().endsWith("; 5 of 5 lines done"))
      << monitor->ElapsedText().toStdString();
  // Line 50 failed, and its retry copy made it good: amber, not the red of line 20.
  const QAbstractItemModel* shown = monitor->findChild<QTableView*>("RunLines")->model();
  const auto colour = [&](int row) { return shown->index(row, 3).data(Qt::ForegroundRole); };
  EXPECT_NE(colour(3), colour(1));
  EXPECT_TRUE(run->Progress().Lines()[3].retried_ok);
  EXPECT_FALSE(run->Progress().Lines()[1].retried_ok);
  for (const MonitorLine& l : run->Progress().Lines()) {
    EXPECT_FALSE(l.start_time.empty()) << l.number;
    EXPECT_FALSE(l.end_time.empty()) << l.number;
  }
  EXPECT_TRUE(test::FileExists(dir_ / "admin.htm"));
  EXPECT_TRUE(test::FileExists(dir_ / "user.htm"));
  // The field keeps the folder the user entered, not the run folder.
  EXPECT_EQ(Field(window_, "LogFileDir")->text().toStdString(), dir_ / "log");
  EXPECT_EQ(run->Progress().RunFolder().rfind(dir_ / "log/", 0), 0u);
  const auto entries = log_->Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("Finished with error(s)"), std::string::npos);

  // The monitor's buttons open the reports and the run folder.
  QStringList opened;
  SetDesktopOpener([&](const QUrl& url) {
    opened << url.toLocalFile();
    return true;
  });
  for (const char* name : {"OpenAdminReport", "OpenUserReport", "OpenRunFolder"}) {
    auto* button = monitor->findChild<QPushButton*>(name);
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
  }
  SetDesktopOpener([](const QUrl&) { return true; });
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened[0].toStdString(), dir_ / "admin.htm");
  EXPECT_EQ(opened[1].toStdString(), dir_ / "user.htm");
  EXPECT_EQ(opened[2].toStdString(), run->Progress().RunFolder());
  EXPECT_FALSE(monitor->findChild<QPushButton*>("Stop")->isEnabled());
}

// Each run holds a copy of the job: it is given back once it has ended and its monitor is
// closed, in either order, and not before.
TEST_F(RunFromWindow, ARunGoesOnceItHasEndedAndItsMonitorIsClosed) {
  AddLines({{"10", "Stage Loader", "-sleep 1500"}});
  RunSession* first = Execute();
  ASSERT_NE(first, nullptr);
  QPointer<RunMonitor> first_monitor = window_.MonitorOf(first);
  ASSERT_TRUE(test::WaitUntil([&] {
    return !first->Progress().Lines().empty() &&
           first->Progress().Lines()[0].state == LineState::Running;
  }));
  presenter_.answers.push_back(MsgAnswer::Yes);  // close it, and let the run go on
  first_monitor->close();
  QTest::qWait(50);
  ASSERT_EQ(window_.Runs().size(), 1u);
  EXPECT_TRUE(first->Running());
  EXPECT_FALSE(first_monitor.isNull());
  ASSERT_TRUE(test::WaitUntil([&] { return window_.Runs().empty(); }));
  EXPECT_TRUE(first_monitor.isNull());

  RunSession* second = Execute();
  ASSERT_NE(second, nullptr);
  QPointer<RunMonitor> second_monitor = window_.MonitorOf(second);
  ASSERT_TRUE(test::WaitUntil([&] { return !second->Running(); }));
  QTest::qWait(50);
  ASSERT_EQ(window_.Runs().size(), 1u);  // ended, its monitor still shows it
  EXPECT_EQ(second_monitor->ResultText(), "Finished without errors");
  second_monitor->close();
  ASSERT_TRUE(test::WaitUntil([&] { return window_.Runs().empty(); }));
  EXPECT_TRUE(second_monitor.isNull());
  EXPECT_EQ(log_->Drain().size(), 2u);
}

TEST_F(RunFromWindow, StopEndsARunWhoseToolHangsAndStillMakesTheReports) {
  // The stopped run leaves its tool running, as command-line mode does: a hang of a few
  // seconds that the test waits out, so that it ends every process it started.
  AddLines({{"10", "Stage Loader", "-sleep 4000"}, {"20", "Stage Loader", "-sleep 10", "10"}});
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] {
    return !run->Progress().Lines().empty() &&
           run->Progress().Lines()[0].state == LineState::Running;
  }));
  window_.MonitorOf(run)->findChild<QPushButton*>("Stop")->click();
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }, 60000));
  EXPECT_EQ(run->Progress().StatusText(), "Finished with fatal error");
  EXPECT_EQ(States(*run)[1], "20 not run");  // no new line started
  bool noted = false;
  for (const std::string& n : run->Progress().Notes())
    noted = noted || n.find("stopped by the user") != std::string::npos;
  EXPECT_TRUE(noted);
  EXPECT_TRUE(test::FileExists(dir_ / "admin.htm"));
  EXPECT_EQ(log_->Drain().size(), 1u);
  WaitForTool(*run, "_10StageLoad_Stat.txt");
}

// After Stop the button ends the lines the run still runs, also after the run itself has ended
// (here 5 s after the Stop); their rows show "ended".
TEST_F(RunFromWindow, EndRunningLinesAfterTheRunHasEnded) {
  AddLines({{"10", "Stage Loader", "-sleep 120000"}});
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] {
    return !run->Progress().Lines().empty() &&
           run->Progress().Lines()[0].state == LineState::Running;
  }));
  auto* button = window_.MonitorOf(run)->findChild<QPushButton*>("Stop");
  button->click();
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(button->text().remove('&').toStdString(), "End Running Lines");
  EXPECT_TRUE(button->isEnabled());
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }, 60000));
  EXPECT_EQ(States(*run), (std::vector<std::string>{"10 running"}));
  EXPECT_TRUE(button->isEnabled());  // the run left line 10 running
  QTest::qWait(static_cast<int>(
      std::max<long long>(0, 5000 - std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - stopped)
                                        .count())));
  button->click();
  EXPECT_FALSE(button->isEnabled());
  ASSERT_TRUE(test::WaitUntil([&] { return States(*run)[0] == "10 ended"; }, 60000));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(run->Progress().Lines()[0].end_time.empty());
  // The note that the line was left running no longer holds; the record says it ended.
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Busy(); }, 60000));
  for (const std::string& n : run->Progress().Notes())
    EXPECT_EQ(n.find("left alone"), std::string::npos) << n;
  RunRecord record;
  std::string why;
  ASSERT_TRUE(ReadRunRecord(run->RecordPath(), record, why)) << why;
  EXPECT_EQ(record.state, "stopped");
  ASSERT_EQ(record.lines.size(), 1u);
  EXPECT_EQ(record.lines[0].state, LineState::Ended);
  EXPECT_FALSE(record.lines[0].end.empty());
  log_->Drain();
}

TEST_F(RunFromWindow, ASecondRunGoesOnBesideTheFirst) {
  // The first run's line works until the test lets it go, then 2.5 s more: it cannot end before
  // the second run, however slow the machine.
  const std::string gate = dir_ / "gate";
  test::WriteFile(
      dir_ / "first.sh",
      "#!/bin/sh\nuntil [ -e '" + gate + "' ]; do sleep 0.02; done\nsleep 2.5\necho ok > \"$1\"\n",
      true);
  struct OpenAtEnd {  // a failed check must not leave the first run waiting for ever
    std::string gate;
    ~OpenAtEnd() { test::WriteFile(gate, ""); }
  } open_at_end{gate};
  JobLineTable::Row row = MakeRow({"10", std::string(kUserBatchfile), dir_ / "status10.txt"});
  row[kColOwnProgram] = dir_ / "first.sh";
  row[kColIntErrFile] = dir_ / "status10.txt";
  window_.TableModel().AppendRow(row);
  RunSession* first = Execute();
  ASSERT_NE(first, nullptr);
  // Editing the job during the run changes nothing of it.
  window_.TableModel().ReplaceRow(0, MakeRow({"10", "Stage Loader", "-sleep 10"}));
  Field(window_, "LogFile")->setText(QString::fromStdString(dir_ / "admin2.htm"));
  Field(window_, "UserFile")->setText(QString::fromStdString(dir_ / "user2.htm"));
  presenter_.files.clear();
  window_.SaveJob();
  RunSession* second = Execute();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return !second->Running(); }));
  EXPECT_TRUE(first->Running());  // the short second run did not wait for the first
  test::WriteFile(gate, "");
  ASSERT_TRUE(test::WaitUntil([&] { return !first->Running(); }, 60000));
  EXPECT_EQ(first->Progress().StatusText(), "Finished without errors");
  EXPECT_EQ(second->Progress().StatusText(), "Finished without errors");
  EXPECT_GE(first->Elapsed().count(), 2500);
  EXPECT_TRUE(test::FileExists(dir_ / "admin.htm"));
  EXPECT_TRUE(test::FileExists(dir_ / "admin2.htm"));
  EXPECT_EQ(log_->Drain().size(), 2u);
}

// Exit during a run: Yes stops the run and ends its line as End Running Lines would, the
// record is finished with the line ended, and only then the editor closes.
TEST_F(RunFromWindow, ClosingDuringARunAsksThenStopsEndsItsLinesAndFinishesTheRecord) {
  AddLines({{"10", "Stage Loader", "-sleep 120000"}});
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(window_.Document().JobSaved);  // no save question comes first
  ASSERT_TRUE(test::WaitUntil([&] {
    return !run->Progress().Lines().empty() &&
           run->Progress().Lines()[0].state == LineState::Running;
  }));
  const std::string record_path = run->RecordPath();
  QSignalSpy closed(&window_, &MainWindow::EditorClosed);
  presenter_.answers.push_back(MsgAnswer::No);
  window_.findChild<QAction*>("Exit")->trigger();
  ASSERT_FALSE(presenter_.shown.empty());
  const Message asked = presenter_.shown.back();
  EXPECT_EQ(asked.prompt, "A job is still running. Stop it and exit ?");
  EXPECT_EQ(asked.title, "Exit");
  EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
  EXPECT_EQ(asked.icon, MsgIcon::Exclamation);
  EXPECT_NE(asked.detail.find("End Running Lines"), std::string::npos) << asked.detail;
  QTest::qWait(200);
  EXPECT_TRUE(run->Running());
  EXPECT_TRUE(window_.isVisible());

  presenter_.answers.push_back(MsgAnswer::Yes);
  window_.close();
  EXPECT_TRUE(window_.isVisible());  // until the run has ended its line and its record
  EXPECT_EQ(closed.count(), 0);
  ASSERT_TRUE(test::WaitUntil([&] { return !window_.isVisible(); }, 60000));
  EXPECT_EQ(closed.count(), 1);
  RunRecord record;
  std::string why;
  ASSERT_TRUE(ReadRunRecord(record_path, record, why)) << why;
  EXPECT_EQ(record.state, "stopped");
  EXPECT_EQ(record.result, "Finished with fatal error");
  ASSERT_EQ(record.lines.size(), 1u);
  EXPECT_EQ(record.lines[0].state, LineState::Ended);
  EXPECT_FALSE(record.lines[0].end.empty());
  // The line's program is gone, not left as an orphan.
  EXPECT_TRUE(ProcessesNaming(record.lines[0].log_file).empty());
  EXPECT_TRUE(test::WaitUntil([&] { return window_.Runs().empty(); }));  // over, monitor closed
  EXPECT_TRUE(test::FileExists(dir_ / "admin.htm"));
  EXPECT_EQ(log_->Drain().size(), 1u);
}

// The run's log entry cannot be sent: the window is told as a note of the run, and no box comes
// from the run's worker, which must never wait on the window's thread.
TEST_F(RunFromWindow, FailedLogEntryIsANoteOfTheRunAndNoBox) {
  AddLines({{"10", "Stage Loader", "-sleep 10"}});
  const std::string socket = dir_ / "no log here";
  test::ScopedEnv log_socket("ZELJOB_EVENTLOG_SOCKET", socket);
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  const std::vector<std::string>& notes = run->Progress().Notes();
  EXPECT_NE(std::find(notes.begin(), notes.end(),
                      "The system log entry was not written: " + socket +
                          ": No such file or directory (2)"),
            notes.end());
  for (const Message& m : presenter_.shown) EXPECT_NE(m.title, "ZelJob") << m.prompt;
  EXPECT_EQ(run->Progress().StatusText(), "Finished without errors");
}

// A fake srun first on PATH: records its arguments, then runs what follows "--", as a cluster
// would on a node.
TEST_F(RunFromWindow, TheMonitorSaysWhichExecutorRunsTheJob) {
  std::filesystem::create_directory(dir_.path() / "bin");
  test::WriteFile(dir_ / "bin/srun",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir_ / "srun_args.txt") +
                      "\"\nwhile [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"\n",
                  true);
  const std::string registry = dir_ / "registry.reg";
  test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n"
                                "\"SrunArguments\"=\"--partition=etl --time=04:00:00\"\n");
  test::ScopedEnv registry_env("ZELJOB_REGISTRY", registry);
  test::ScopedEnv path("PATH", dir_.path().string() + "/bin:" + std::getenv("PATH"));
  test::ScopedEnv executor("ZELJOB_EXECUTOR", "local");
  AddLines({{"10", "Stage Loader", "-sleep 10"}});
  struct Case {
    const char* executor;
    const char* shown;
    const char* result;
  } cases[] = {
      {"local", "Executor: local (the job lines run on this machine)", "Finished without errors"},
      {"slurm",
       "Executor: slurm (every job line runs as one srun step, srun --partition=etl "
       "--time=04:00:00)",
       "Finished without errors"},
      {"cloud", "", "Finished with fatal error"},  // rejected before any line starts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executor);
    ::setenv("ZELJOB_EXECUTOR", c.executor, 1);
    std::filesystem::remove(dir_ / "srun_args.txt");
    RunSession* run = Execute();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
    EXPECT_EQ(window_.MonitorOf(run)->ExecutorText().toStdString(), c.shown);
    EXPECT_EQ(run->Progress().StatusText(), c.result);
    // Only the slurm run went through srun, with the setting's arguments.
    const std::string srun_args = test::ReadFile(dir_ / "srun_args.txt");
    EXPECT_EQ(srun_args.find("--partition=etl\n--time=04:00:00\n--\n") != std::string::npos,
              std::string(c.executor) == "slurm")
        << srun_args;
  }
  EXPECT_EQ(log_->Drain().size(), 3u);
}

}  // namespace
}  // namespace zeljob
