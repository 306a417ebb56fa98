// A job line's log shown from the run monitor when the line writes it into a shared folder and
// another user has replaced it: a FIFO (which would hold the window until someone writes), a link
// to a root-only file, or a file of theirs. The window never waits and never follows the link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QTableView>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "model/job_line_types.h"
#include "run_window_fixture.h"
#include "support/other_user.h"
#include "window_support.h"
#include "windowed/log_viewer.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

// A process that, if the window ever waits on the FIFO, opens it for writing much later and
// writes a word, so that a window that waits shows the word instead of hanging the test.
class FifoRelease {
 public:
  explicit FifoRelease(const std::string& fifo) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::sleep(20);
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0 && ::write(fd, "released\n", 9) == 9) ::close(fd);
      ::_exit(0);
    }
  }
  ~FifoRelease() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  FifoRelease(const FifoRelease&) = delete;
  FifoRelease& operator=(const FifoRelease&) = delete;

 private:
  pid_t pid_ = -1;
};

class SharedLog : public test::RunWindowFixture {};

TEST_F(SharedLog, ShownOnlyWhenItIsARegularFileItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
  const test::OtherUser other;
  ASSERT_TRUE(other.ok());
  ::chmod(dir_.path().c_str(), 0755);
  const std::string shared = dir_ / "shared";
  const std::string secret = dir_ / "private/secret";
  std::filesystem::create_directories(dir_ / "private");
  ::chmod((dir_ / "private").c_str(), 0700);
  test::WriteFile(secret, "root only\n");
  ::chmod(secret.c_str(), 0600);
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const std::string step = dir_ / "step.sh";
  test::WriteFile(step, "#!/bin/sh\nexit 0\n", true);

  struct Case {
    const char* what;
    int (*plant)(const std::string& log, const std::string& secret);
    const char* shown;
  } cases[] = {
      {"a FIFO",
       [](const std::string& log, const std::string&) { return ::mkfifo(log.c_str(), 0666); },
       "The log file cannot be read: it is no regular file"},
      {"a link to a root-only file",
       [](const std::string& log, const std::string& secret) {
         return ::symlink(secret.c_str(), log.c_str());
       },
       "The log file cannot be read: it is a symbolic link"},
      {"a file of theirs",
       [](const std::string& log, const std::string&) {
         const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
         const bool written = fd >= 0 && ::write(fd, "their words\n", 12) == 12;
         return written && ::close(fd) == 0 ? 0 : -1;
       },
       "their words\n"},
  };
  // One line for each case, each writing its log into the shared folder.
  std::vector<std::string> logs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string nr = std::to_string(10 * (i + 1));
    logs.push_back(shared + "/line" + nr + ".log");
    JobLineTable::Row row = test::MakeRow({nr, "User Batchfile", ""});
    row[kColOwnProgram] = step;
    row[kColIntLogFile] = logs.back();
    row[kColIntErrFile] = shared + "/line" + nr + ".status";
    window_.TableModel().AppendRow(row);
  }
  presenter_.files.push_back(dir_ / "job.xml");
  presenter_.answers.push_back(MsgAnswer::Ok);
  window_.findChild<QAction*>("ExecuteJob")->trigger();
  ASSERT_EQ(window_.Runs().size(), 1u);
  RunSession* run = window_.Runs().back();
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  RunMonitor* monitor = window_.MonitorOf(run);
  ASSERT_NE(monitor, nullptr);
  ASSERT_EQ(run->Progress().Lines().size(), std::size(cases));
  auto* lines = monitor->findChild<QTableView*>("RunLines");

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string& log = logs[i];
    // Replaced after the line ended, as the other user can at any time in a shared folder.
    std::filesystem::remove(log);
    ASSERT_EQ(other.Do([&] { return c.plant(log, secret) == 0 ? 0 : 1; }), 0);
    FifoRelease release(log);
    ASSERT_EQ(run->Progress().Lines()[i].log_file, log);
    emit lines->doubleClicked(lines->model()->index(static_cast<int>(i), 0));
    auto* viewer = monitor->findChild<LogViewer*>("LogViewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Text().toStdString(), c.shown);
    EXPECT_EQ(test::ReadFile(secret), "root only\n");
    delete viewer;
  }
}

}  // namespace
}  // namespace zeljob
