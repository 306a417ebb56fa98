// The reference tool, run as the engine runs it: status file first line, log, summary,
// counter, and the -config answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/activity_waiter.h"
#include "platform/child_process.h"
#include "support/process_test_support.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

std::string Tool(const std::string& name) {
  return std::string(ZELJOB_TOOLS_DIR) + "/" + name;
}

// The status file's first line as the engine reads it: up to CR or LF.
std::string FirstLine(const std::string& path) {
  const std::string text = test::ReadFile(path);
  return text.substr(0, text.find_first_of("\r\n"));
}

class ToolRun : public testing::Test {
 protected:
  std::string Files() const { return " -StatusFile \"" + status_ + "\" -LogFile \"" + log_ + "\""; }
  void Run(const std::string& tool, const std::string& options) {
    RunProcessAndWait(Tool(tool), options + Files());
  }
  // Starts the tool and waits until its status file's first line reads `line`.
  ProcessHandle StartAndAwait(const std::string& options, const std::string& line) {
    ActivityWaiter waiter;
    waiter.WatchFile(status_);
    ProcessHandle handle = StartProcess(Tool("StageLoad.exe"), options + Files());
    EXPECT_NE(handle, 0);
    // Woken by every write of the status file; the deadline is in time, not in wakes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (FirstLine(status_) != line && std::chrono::steady_clock::now() < deadline)
      waiter.Wait(200);
    return handle;
  }
  static void AwaitEnd(ProcessHandle handle) {
    ActivityWaiter waiter;
    while (ProcessStillRunning(handle)) waiter.Wait(1000);
  }

  test::TempDir dir_;
  std::string status_ = dir_.File("TarkJob~7_10StageLoad_Stat.txt");
  std::string log_ = dir_.File("TarkJob~7_10StageLoad_Log.txt");
};

TEST_F(ToolRun, OkRunWritesLogSummaryAndOk) {
  const std::string summary = dir_.File("TarkJob~7_3RunQuillon_Sum.txt");
  Run("RunQuillon.exe", "-full -pswd s3cr3t -sleep 10 -logkb 40 -Summary \"" + summary + "\"");
  EXPECT_EQ(FirstLine(status_), "ok");
  const std::string log = test::ReadFile(log_);
  EXPECT_GE(log.size(), 39u * 1024);
  EXPECT_LE(log.size(), 41u * 1024);
  EXPECT_NE(log.find("job option accepted: -full"), std::string::npos);
  EXPECT_NE(log.find("job option accepted: -pswd ******"), std::string::npos);
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);  // a password never reaches the log
  EXPECT_NE(test::ReadFile(summary).find("result: ok"), std::string::npos);
}

// Every form in which the grid hides a password is hidden in the log as well: the value in the
// argument of its keyword, in any case, or in the argument after it.
TEST_F(ToolRun, PasswordsInEveryFormStayOutOfTheLog) {
  struct Case {
    const char* options;
    const char* logged;
  } cases[] = {
      {"-pswd s3cr3t", "job option accepted: -pswd ******"},
      {"-pswd=s3cr3t", "job option accepted: -pswd=******"},
      {"-PSWD=s3cr3t", "job option accepted: -PSWD=******"},
      {"-Pwd:s3cr3t", "job option accepted: -Pwd:******"},
      {"-pswds3cr3t", "job option accepted: -pswd******"},
      {"--password=s3cr3t -full", "job option accepted: --password=******"},
      {"-PASSWD s3cr3t", "job option accepted: -PASSWD ******"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    fs::remove(log_);
    Run("RunVaroJob.exe", std::string(c.options) + " -sleep 10");
    ASSERT_EQ(FirstLine(status_), "ok");
    const std::string log = test::ReadFile(log_);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
  }
}

struct OutcomeCase {
  std::string options;
  bool status_exists;
  std::string first_line;
};

class ToolOutcome : public ToolRun, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(ToolOutcome, LeavesTheAskedFirstLine) {
  Run("AggRefresh.exe", "-sleep 0 " + GetParam().options);
  EXPECT_EQ(fs::exists(status_), GetParam().status_exists);
  EXPECT_EQ(FirstLine(status_), GetParam().first_line);
  EXPECT_TRUE(fs::exists(log_) || GetParam().options == "-outcome nostatus");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ToolOutcome,
                         testing::Values(OutcomeCase{"", true, "ok"},
                                         OutcomeCase{"-outcome failure", true, "failure"},
                                         OutcomeCase{"-status 12,14", true, "12,14"},
                                         OutcomeCase{"-status \" OK \"", true, " OK "},
                                         OutcomeCase{"-outcome nostatus", false, ""},
                                         OutcomeCase{"-outcome running", true, "running"},
                                         OutcomeCase{"-outcome empty", true, ""},
                                         OutcomeCase{"-outcome crash", true, "running"},
                                         OutcomeCase{"-outcome failure -exit 0", true, "failure"},
                                         OutcomeCase{"-exit 3", true, "ok"}));

TEST_F(ToolRun, WritesRunningFirstWhileItWorks) {
  ProcessHandle handle = StartAndAwait("-sleep 1500", "running");
  EXPECT_EQ(FirstLine(status_), "running");
  ProcessHandle copy = handle;
  EXPECT_TRUE(ProcessStillRunning(copy));
  AwaitEnd(handle);
  EXPECT_EQ(FirstLine(status_), "ok");
}

TEST_F(ToolRun, LingerWritesOkWhileItKeepsRunning) {
  ProcessHandle handle = StartAndAwait("-sleep 0 -linger 1500", "ok");
  EXPECT_EQ(FirstLine(status_), "ok");
  ProcessHandle copy = handle;
  EXPECT_TRUE(ProcessStillRunning(copy));
  AwaitEnd(handle);
}

TEST_F(ToolRun, FailsUntilTheNthRunOfTheCounter) {
  const std::string counter = dir_.File("counter");
  const std::string options = "-sleep 0 -failuntil 3 -counter \"" + counter + "\"";
  const std::string expected[] = {"failure", "failure", "ok", "ok"};
  for (const std::string& line : expected) {
    Run("HierPurge.exe", options);
    EXPECT_EQ(FirstLine(status_), line);
  }
  EXPECT_EQ(test::ReadFile(counter), "4\n");
}

TEST_F(ToolRun, FailUntilAlsoOverridesARepeatList) {
  const std::string counter = dir_.File("counter");
  Run("HierPurge.exe", "-sleep 0 -status 5 -failuntil 2 -counter \"" + counter + "\"");
  EXPECT_EQ(FirstLine(status_), "failure");
  Run("HierPurge.exe", "-sleep 0 -status 5 -failuntil 2 -counter \"" + counter + "\"");
  EXPECT_EQ(FirstLine(status_), "5");
}

struct ConfigCase {
  const char* answer;  // nullptr: no answer in the environment and no display
  std::string first_line;
};

TEST(ToolConfig, WritesTheAnswerAsTheTempFilesFirstLine) {
  const ConfigCase table[] = {
      {"-full -pswd n3w", "-full -pswd n3w"},
      {"canceled", "canceled"},
      {"", ""},
      {nullptr, "canceled"},
  };
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // as a test run sets it: no one to answer
  for (const ConfigCase& c : table) {
    test::TempDir dir;
    const std::string temp = dir.File("rad1B2C3.tmp");
    test::WriteFile(temp, "");
    if (c.answer) {
      setenv("ZELJOB_REFTOOL_CONFIG_ANSWER", c.answer, 1);
    } else {
      unsetenv("ZELJOB_REFTOOL_CONFIG_ANSWER");
    }
    // The command line of the options editor: temp path unquoted, the extra argument, the
    // current options (here empty, so the text ends in a blank).
    RunProcessAndWait("\"" + Tool("RunVaroJob.exe") + "\"", "-config " + temp + " -oper UNIX ");
    EXPECT_EQ(FirstLine(temp), c.first_line) << (c.answer ? c.answer : "(no answer)");
  }
  unsetenv("ZELJOB_REFTOOL_CONFIG_ANSWER");
  unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
}  // namespace zeljob
