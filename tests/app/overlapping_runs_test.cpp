// Two real runs of one job file at once, for each IfStillRunning value: the second starts beside
// the first, starts nothing (exit status 5), or waits for the first to end; a stop request ends
// the wait; a lock file that cannot be trusted refuses the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "support/command_line_fixture.h"
#include "support/other_user.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

class OverlappingRunsTest : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    // Each start adds a line to `started`; the line ends once `release` is there.
    gate_ = dir_ / "gate.sh";
    test::WriteFile(gate_,
                    "#!/bin/sh\necho $$ >> \"$1\"\n"
                    "while [ ! -e \"$2\" ]; do sleep 0.02; done\necho ok > \"$3\"\n",
                    true);
  }

  std::string WriteGateJob(const std::string& if_still_running) {
    JobDocument doc;
    doc.JobDescription = "Overlap job";
    doc.LogFile = dir_ / "admin.htm";
    doc.UserFile = dir_ / "user.htm";
    doc.LogFileDir = dir_ / "log";
    doc.IfStillRunning = if_still_running;
    LineSpec line;
    line.nr = "10";
    line.own_batch_file = gate_;
    line.int_err_file = dir_ / "status.txt";
    line.options = Started() + " " + Release() + " " + line.int_err_file;
    doc.Table = test::MakeTable({line});
    const std::string path = dir_ / "job.xml";
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  std::string Started() const { return dir_ / "started"; }
  std::string Release() const { return dir_ / "release"; }
  // How many times the job's line has started so far.
  int Starts() const {
    const std::string text = test::ReadFile(Started());
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  int RunFolders() const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_ / "log"))
      n += entry.is_directory() ? 1 : 0;
    return n;
  }
  Program Start(const std::string& job, const std::string& name) {
    return test::StartZeljobWritingTo(dir_ / name, {job}, dir_);
  }

  std::string gate_;
};

TEST_F(OverlappingRunsTest, ASecondRunStartsSkipsOrWaitsAsTheJobSays) {
  for (const std::string mode : {"", "start", "skip", "wait"}) {
    SCOPED_TRACE("IfStillRunning=\"" + mode + "\"");
    fs::remove_all(dir_ / "log");
    fs::create_directory(dir_ / "log");
    fs::remove(Started());
    fs::remove(Release());
    log_.Drain();
    const std::string job = WriteGateJob(mode);
    Program first = Start(job, "first.txt");
    ASSERT_TRUE(test::WaitFor([&] { return Starts() == 1; }));
    Program second = Start(job, "second.txt");
    if (mode == "skip") {
      EXPECT_EQ(WaitExit(second), 5);
      const std::string err = test::ReadFile(second.stderr_path);
      const std::string said = "the run was not started: the run TarkJob~";
      EXPECT_NE(err.find(said), std::string::npos) << err;
      EXPECT_NE(err.find("(pid " + std::to_string(first.pid) + ", started "), std::string::npos)
          << err;
      EXPECT_NE(err.find("of this job is still going (IfStillRunning is skip)"), std::string::npos)
          << err;
      EXPECT_EQ(Starts(), 1);
      EXPECT_EQ(RunFolders(), 1);  // no folder, no reports of its own
      const std::vector<std::string> entries = log_.Drain();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_NE(entries[0].find("8101"), std::string::npos) << entries[0];
      EXPECT_NE(entries[0].find("ZelJob : Not started: the run TarkJob~"), std::string::npos)
          << entries[0];
      test::WriteFile(Release(), "");
      EXPECT_EQ(WaitExit(first), 0);
    } else if (mode == "wait") {
      ASSERT_TRUE(test::AwaitStderr(second, "waiting for the run TarkJob~", 60))
          << test::ReadFile(second.stderr_path);
      EXPECT_NE(test::ReadFile(second.stderr_path)
                    .find("(pid " + std::to_string(first.pid) + ", started "),
                std::string::npos);
      EXPECT_EQ(Starts(), 1);  // it waits: its line has not started
      test::WriteFile(Release(), "");
      EXPECT_EQ(WaitExit(first), 0);
      EXPECT_EQ(WaitExit(second), 0) << test::ReadFile(second.stderr_path);
      EXPECT_EQ(Starts(), 2);
      // Its line started only after the first run had made its reports.
      EXPECT_NE(test::ReadFile(second.stderr_path).find("line 10 started"), std::string::npos);
    } else {
      // As always: both lines run at once.
      EXPECT_TRUE(test::WaitFor([&] { return Starts() == 2; }));
      test::WriteFile(Release(), "");
      EXPECT_EQ(WaitExit(first), 0);
      EXPECT_EQ(WaitExit(second), 0);
      EXPECT_FALSE(fs::exists(dir_ / ".job.xml.lock"));  // a job that asks for nothing gets nothing
    }
  }
}

TEST_F(OverlappingRunsTest, AStopRequestEndsTheWait) {
  const std::string job = WriteGateJob("wait");
  Program first = Start(job, "first.txt");
  ASSERT_TRUE(test::WaitFor([&] { return Starts() == 1; }));
  Program second = Start(job, "second.txt");
  ASSERT_TRUE(test::AwaitStderr(second, "waiting for the run TarkJob~", 60));
  log_.Drain();
  ::kill(second.pid, SIGTERM);
  EXPECT_EQ(WaitExit(second), 2);
  const std::string err = test::ReadFile(second.stderr_path);
  EXPECT_NE(err.find("the run was not started: stopped by SIGTERM while waiting for the run "
                     "TarkJob~"),
            std::string::npos)
      << err;
  EXPECT_EQ(Starts(), 1);
  EXPECT_EQ(RunFolders(), 1);
  const std::vector<std::string> entries = log_.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("ZelJob : Not started: stopped by SIGTERM"), std::string::npos)
      << entries[0];
  test::WriteFile(Release(), "");
  EXPECT_EQ(WaitExit(first), 0);
}

// The job file is found after its links: a run through a link meets a run of the file itself.
TEST_F(OverlappingRunsTest, ARunThroughALinkMeetsTheRunOfTheFileItself) {
  const std::string job = WriteGateJob("skip");
  fs::create_directory(dir_ / "links");
  fs::create_symlink(job, dir_ / "links/nightly.xml");
  Program first = Start(job, "first.txt");
  ASSERT_TRUE(test::WaitFor([&] { return Starts() == 1; }));
  Program second = Start(dir_ / "links/nightly.xml", "second.txt");
  EXPECT_EQ(WaitExit(second), 5) << test::ReadFile(second.stderr_path);
  test::WriteFile(Release(), "");
  EXPECT_EQ(WaitExit(first), 0);
}

// A lock file that another user could have planted is not used: it could be held for ever to
// keep the job from running. The run is refused with the reason and starts nothing.
TEST_F(OverlappingRunsTest, ALockFileThatCannotBeTrustedRefusesTheRun) {
  const std::string lock = dir_ / ".job.xml.lock";
  struct Case {
    const char* what;
    std::function<bool()> plant;
    const char* reason;
  } cases[] = {
      {"a link", [&] { return ::symlink("/dev/null", lock.c_str()) == 0; },
       "cannot be opened: it is a symbolic link"},
      {"a file others may write",
       [&] {
         test::WriteFile(lock, "");
         return ::chmod(lock.c_str(), 0666) == 0;
       },
       "is not used: it is no regular file of"},
      {"another user's file",
       [&] {
         const test::OtherUser other;
         test::WriteFile(lock, "");
         return ::geteuid() == 0 && other.ok() &&
                ::chown(lock.c_str(), other.uid(), other.gid()) == 0;
       },
       "is not used: it is no regular file of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(lock);
    const std::string job = WriteGateJob("wait");
    if (!c.plant()) continue;  // another user's file needs root
    log_.Drain();
    Program p = Start(job, "refused.txt");
    EXPECT_EQ(WaitExit(p), 2);
    const std::string err = test::ReadFile(p.stderr_path);
    EXPECT_NE(err.find("the run was not started: the job cannot be run: the lock file " + lock +
                       " " + c.reason),
              std::string::npos)
        << err;
    EXPECT_EQ(Starts(), 0);
    EXPECT_EQ(RunFolders(), 0);
    EXPECT_EQ(log_.Drain().size(), 1u);
  }
  fs::remove(lock);
}

}  // namespace
}  // namespace zeljob
