// File names that are not UTF-8 (legal on Linux) through the real window: Save As, Open, the
// caption, Recent Jobs across two starts, a drop, the pickers, a run and Make Batch File keep
// exactly their bytes; a job file, which is UTF-8, refuses such a name instead of changing it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <set>

#include "jobfile/launcher_file.h"
#include "support/engine_test_support.h"
#include "util/json_reader.h"
#include "window_support.h"
#include "windowed/desktop_opener.h"
#include "windowed/file_name_text.h"
#include "windowed/log_viewer.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using test::MakeRow;
using testing::ScriptedPresenter;

// A lone 0xE9 (Latin-1 e-acute) beside the same letter in UTF-8: turned into U+FFFD, the two
// names would no longer be the ones on disk.
const std::string kOdd = "caf\xE9 caf\xC3\xA9";

TEST(FileNameText, KeepsEveryByteAndShowsUtf8Unchanged) {
  const struct Case {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"", true},
      {"/jobs/nightly job.xml", true},
      {"/jobs/caf\xC3\xA9 \xF0\x9F\x93\x85.xml", true},  // two- and four-byte sequences
      {"/jobs/caf\xE9.xml", false},
      {"\xFF\xFE", false},
      {"\xC3", false},                          // a sequence cut short
      {"\xED\xB2\x80", false},                  // a surrogate written as UTF-8
      {"\xC0\xAF", false},                      // an overlong '/'
      {"\xF0\x9F\x93\x85\xE9\xE9 end", false},  // odd bytes right after a pair
  };
  for (const Case& c : cases) {
    const QString text = FileNameText(c.bytes);
    EXPECT_EQ(FileNameBytes(text), c.bytes) << c.bytes;
    EXPECT_EQ(text == QString::fromUtf8(c.bytes), c.utf8) << c.bytes;
    if (!c.bytes.empty() && c.bytes[0] == '/') {
      EXPECT_EQ(LocalFileBytes(FileNameUrl(c.bytes)), c.bytes) << c.bytes;
    }
  }
  // As a file manager puts it into a drag.
  EXPECT_EQ(LocalFileBytes(QUrl::fromEncoded("file:///tmp/caf%E9%20x.xml")), "/tmp/caf\xE9 x.xml");
  EXPECT_EQ(LocalFileBytes(QUrl("https://example.org/job.xml")), std::nullopt);
}

// The names in a folder, as bytes.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct OddWindow {
  OddWindow() {
    folder = dir / kOdd;
    fs::create_directory(folder);
    job = folder + "/nightly " + kOdd + ".xml";
    test::FillValidHeader(window, dir);
    window.TableModel().AppendRow(MakeRow({"10", "Stage Loader", "-sleep 10"}));
    window.show();
  }
  std::string Caption() const { return FileNameBytes(test::ShownCaption(window)); }
  void SaveAs(const std::string& path) {
    ScriptedPresenter presenter;
    presenter.files.push_back(path);
    window.SaveJobAs();
  }

  test::TempDir dir;
  std::string folder, job;
  MainWindow window;
};

TEST(OddFileNames, SaveAsOpenRecentJobsAndADropKeepTheBytes) {
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  OddWindow w;
  w.SaveAs(w.job);
  EXPECT_TRUE(w.window.Document().JobSaved);
  EXPECT_EQ(Names(w.folder), std::set<std::string>{fs::path(w.job).filename().string()});
  EXPECT_EQ(w.window.Document().CurrentJobFile, w.job);
  EXPECT_EQ(w.Caption(), "Tolvaran (" + w.job + ")");
  w.window.close();  // the recent jobs and the last folder go to the settings

  MainWindow second;  // the next start
  {
    ScriptedPresenter presenter;
    presenter.files.push_back(w.job);
    second.OpenJob();
    ASSERT_EQ(presenter.requests.size(), 1u);
    EXPECT_EQ(presenter.requests[0].initial_folder, w.folder);
    EXPECT_TRUE(presenter.shown.empty()) << presenter.shown[0].prompt;
  }
  EXPECT_EQ(second.Document().CurrentJobFile, w.job);
  EXPECT_EQ(FileNameBytes(test::ShownCaption(second)), "Tolvaran (" + w.job + ")");
  EXPECT_EQ(second.Document().Table.JobLineCount(), 1);
  ASSERT_FALSE(second.Recent().Paths().empty());
  EXPECT_EQ(second.Recent().Paths().front(), w.job);

  MainWindow third;  // its recent job, read back from the settings, opens
  ASSERT_EQ(third.Recent().Paths().size(), 1u);
  EXPECT_EQ(third.Recent().Paths().front(), w.job);
  auto* recent = third.findChild<QMenu*>("RecentJobsMenu");
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->actions().size(), 1);
  recent->actions()[0]->trigger();
  EXPECT_EQ(third.Document().CurrentJobFile, w.job);

  MainWindow fourth;
  fourth.show();
  ASSERT_TRUE(test::Drop(fourth, {FileNameUrl(w.job)}));
  ASSERT_TRUE(test::WaitUntil([&] { return !fourth.Document().CurrentJobFile.empty(); }));
  EXPECT_EQ(fourth.Document().CurrentJobFile, w.job);
  EXPECT_EQ(Names(w.folder), std::set<std::string>{fs::path(w.job).filename().string()});
}

// The pickers put the odd names into the fields and the job; Save refuses them with the reason
// (the job stays unsaved), and the run from the window still writes to exactly those names.
TEST(OddFileNames, PickedReportsAndLogFolderAreUsedByTheRunAndRefusedBySave) {
  test::ScopedEnv registry("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY);
  OddWindow w;
  test::LogSocket log(w.dir / "log.sock");
  const std::string log_folder = w.folder + "/log " + kOdd;
  fs::create_directory(log_folder);
  const std::string admin = w.folder + "/admin " + kOdd + ".htm";
  const std::string user = w.folder + "/user " + kOdd + ".htm";
  {
    ScriptedPresenter presenter;
    presenter.files = {log_folder, admin, user};
    w.window.PickLogFileDir();
    w.window.PickLogFile();
    w.window.PickUserFile();
  }
  EXPECT_EQ(w.window.Document().LogFileDir, log_folder);
  EXPECT_EQ(w.window.Document().LogFile, admin);
  EXPECT_EQ(w.window.Document().UserFile, user);
  EXPECT_EQ(FileNameBytes(test::Field(w.window, "LogFileDir")->text()), log_folder);

  ScriptedPresenter presenter;
  presenter.files.push_back(w.job);
  presenter.answers.push_back(MsgAnswer::Ok);  // the save's failure
  presenter.answers.push_back(MsgAnswer::Ok);  // Execute Job ?
  w.window.findChild<QAction*>("ExecuteJob")->trigger();
  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[0].prompt,
            "Job file " + w.job + " could not be saved: the log file (administrators) \"" + admin +
                "\" is no valid UTF-8 text, which a job file cannot hold");
  EXPECT_FALSE(w.window.Document().JobSaved);
  ASSERT_EQ(w.window.Runs().size(), 1u);
  RunSession* run = w.window.Runs().back();
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }, 60000));
  EXPECT_EQ(run->Progress().StatusText(), "Finished without errors");
  EXPECT_EQ(Names(w.folder), (std::set<std::string>{fs::path(log_folder).filename().string(),
                                                    fs::path(admin).filename().string(),
                                                    fs::path(user).filename().string()}));
  EXPECT_TRUE(run->Progress().RunFolder().starts_with(log_folder + "/"));
  EXPECT_EQ(log.Drain().size(), 1u);

  // The monitor opens those very files, and shows the line's log from below that folder.
  RunMonitor* monitor = w.window.MonitorOf(run);
  ASSERT_NE(monitor, nullptr);
  std::vector<std::optional<std::string>> opened;
  SetDesktopOpener([&](const QUrl& url) {
    opened.push_back(LocalFileBytes(url));
    return true;
  });
  for (const char* name : {"OpenAdminReport", "OpenUserReport", "OpenRunFolder"})
    monitor->findChild<QPushButton*>(name)->click();
  SetDesktopOpener([](const QUrl&) { return true; });
  EXPECT_EQ(opened,
            (std::vector<std::optional<std::string>>{admin, user, run->Progress().RunFolder()}));
  auto* lines = monitor->findChild<QTableView*>("RunLines");
  emit lines->doubleClicked(lines->model()->index(0, 0));
  auto* viewer = monitor->findChild<LogViewer*>("LogViewer");
  ASSERT_NE(viewer, nullptr);
  EXPECT_NE(viewer->Text().indexOf("worked 10 ms"), -1) << viewer->Text().toStdString();
  viewer->close();
}

// Saved and run under an odd name from the window, and started through its launcher (also an
// odd name) as a scheduler would: the run record names the job file byte for byte.
TEST(OddFileNames, RunAndLauncherOfAJobSavedUnderAnOddName) {
  test::ScopedEnv registry("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY);
  OddWindow w;
  test::LogSocket log(w.dir / "log.sock");
  w.SaveAs(w.job);
  ASSERT_TRUE(w.window.Document().JobSaved);
  {
    ScriptedPresenter presenter;
    presenter.answers.push_back(MsgAnswer::Ok);
    w.window.findChild<QAction*>("ExecuteJob")->trigger();
  }
  ASSERT_EQ(w.window.Runs().size(), 1u);
  RunSession* run = w.window.Runs().back();
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }, 60000));
  auto job_of_record = [](const std::string& run_folder) -> std::string {
    std::string error;
    const auto record =
        ParseJson(test::ReadFile(test::FindInFolder(run_folder, "_Run.json")), error);
    return record ? record->StringAt("job_file") : error;
  };
  EXPECT_EQ(job_of_record(run->Progress().RunFolder()), w.job);
  EXPECT_EQ(log.Drain().size(), 1u);

  const std::string launcher = w.folder + "/run " + kOdd + ".sh";
  {
    ScriptedPresenter presenter;
    presenter.files.push_back(launcher);
    w.window.findChild<QAction*>("MakeBatch")->trigger();
    EXPECT_TRUE(presenter.shown.empty()) << presenter.shown[0].prompt;
  }
  ASSERT_TRUE(test::ReadFile(launcher).find(ShellQuote(w.job)) != std::string::npos)
      << test::ReadFile(launcher);
  fs::remove_all(w.dir / "log");
  fs::create_directory(w.dir / "log");
  const std::string command = "env -i ZELJOB_EVENTLOG_SOCKET=" + ShellQuote(w.dir / "log.sock") +
                              " /bin/sh " + ShellQuote(launcher) + " 2>" +
                              ShellQuote(w.dir / "err.txt");
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << test::ReadFile(w.dir / "err.txt");
  const std::string run_folder = fs::directory_iterator(w.dir / "log")->path().string();
  EXPECT_EQ(job_of_record(run_folder), w.job);
  EXPECT_EQ(log.Drain().size(), 1u);
}

}  // namespace
}  // namespace zeljob
