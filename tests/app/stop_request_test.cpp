// Stop requests in command-line mode, sent as signals to the real zeljob program: the run ends
// with its reports and exit status 2 whatever it was doing; a second request also ends the
// lines still running.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/stop_request.h"
#include "support/command_line_fixture.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

bool Alive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

TEST_F(CommandLineTest, StopSignalsEndTheRunAndLeaveRunningLinesAlone) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string name = SignalName(signo);
    SCOPED_TRACE(name);
    std::filesystem::remove(dir_ / "trace.txt");
    auto slow = Step("10", "30", "ok");
    auto follower = Step("20", "0", "ok");
    follower.wait = "10";
    WriteJob("job.xml", {slow, follower, Step("30", "0", "ok")});
    Program p = StartZeljob({dir_ / "job.xml"}, dir_);
    // The run is under way and line 10 is running.
    EXPECT_TRUE(test::AwaitStderr(p, "line 30 finished OK", 60));
    ::kill(p.pid, signo);
    const test::Outcome out = test::WaitExitWithin(p, 60, 1 << 20);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.exit_status, 2);
    const std::string err = test::ReadFile(p.stderr_path);
    EXPECT_NE(err.find("run stopped: stopped by " + name), std::string::npos) << err;
    EXPECT_NE(err.find("run result: Finished with fatal error"), std::string::npos) << err;
    EXPECT_EQ(err.find("line 20 started"), std::string::npos) << err;
    EXPECT_TRUE(test::FileExists(dir_ / "admin report.htm"));
    auto entries = log_.Drain();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("8101"), std::string::npos);
    // One request leaves line 10's program running; the test ends it.
    const long long sleep_pid =
        test::TraceTime(test::ReadTrace(dir_ / "trace.txt"), "sleeppid", "10");
    ASSERT_GT(sleep_pid, 0);
    EXPECT_TRUE(Alive(static_cast<pid_t>(sleep_pid)));
    EndLeftoverSleeps();
  }
}

// Ctrl+C in a terminal signals the whole foreground process group: it reaches the run, which
// stops by its rules, and not the job lines' programs, which lead groups of their own.
TEST_F(CommandLineTest, TerminalInterruptReachesOnlyTheRun) {
  std::filesystem::remove(dir_ / "trace.txt");
  WriteJob("job.xml", {Step("10", "30", "ok"), Step("20", "0", "ok")});
  Program p = StartZeljob({dir_ / "job.xml"}, dir_, {}, [] { ::setpgid(0, 0); });
  EXPECT_TRUE(test::AwaitStderr(p, "line 20 finished OK", 60));
  ::kill(-p.pid, SIGINT);  // as the terminal does
  const test::Outcome out = test::WaitExitWithin(p, 60, 1 << 20);
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(out.exit_status, 2);
  EXPECT_NE(test::ReadFile(p.stderr_path).find("run stopped: stopped by SIGINT"),
            std::string::npos);
  const long long sleep_pid =
      test::TraceTime(test::ReadTrace(dir_ / "trace.txt"), "sleeppid", "10");
  ASSERT_GT(sleep_pid, 0);
  EXPECT_TRUE(Alive(static_cast<pid_t>(sleep_pid)));
  EndLeftoverSleeps();
  log_.Drain();
}

TEST_F(CommandLineTest, SecondStopEndsTheLinesStillRunning) {
  struct Case {
    const char* tool;    // writes its pid to $1, then hangs
    const char* reason;  // of the stopped line's block
  } cases[] = {
      {"#!/bin/sh\necho $$ > \"$1\"\nexec sleep 600\n",
       "stopped: ended by a second stop request (SIGTERM)"},
      // Ignores SIGTERM: SIGKILL follows after the grace time.
      {"#!/bin/sh\ntrap '' TERM\necho $$ > \"$1\"\nwhile :; do sleep 0.2; done\n",
       "stopped: ended by a second stop request (SIGKILL, after SIGTERM was not enough)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    std::filesystem::remove_all(dir_ / "log");
    std::filesystem::create_directory(dir_ / "log");
    const std::string pid_file = dir_ / "tool.pid";
    std::filesystem::remove(pid_file);
    test::WriteFile(dir_ / "hang.sh", c.tool, true);
    LineSpec hang;
    hang.nr = "10";
    hang.description = "Hang 10";
    hang.own_batch_file = dir_ / "hang.sh";
    hang.options = pid_file;
    hang.int_err_file = dir_ / "status10.txt";
    hang.int_log_file = dir_ / "log10.txt";
    WriteJob("job.xml", {hang, Step("20", "0", "ok")});
    Program p = StartZeljob({dir_ / "job.xml"}, dir_);
    EXPECT_TRUE(test::AwaitStderr(p, "line 20 finished OK", 60));
    pid_t tool = 0;
    test::WaitFor([&] {
      tool = static_cast<pid_t>(std::atoi(test::ReadFile(pid_file).c_str()));
      return tool > 0;
    });
    ASSERT_GT(tool, 0);
    ::kill(p.pid, SIGTERM);
    EXPECT_TRUE(test::AwaitStderr(p, "run stopped: stopped by SIGTERM", 60));
    ::kill(p.pid, SIGTERM);
    const test::Outcome out = test::WaitExitWithin(p, 60, 1 << 20);
    const bool tool_alive = Alive(tool);
    if (tool_alive) ::kill(tool, SIGKILL);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.exit_status, 2);
    EXPECT_FALSE(tool_alive);
    // Ended by the second stop: the record's word, not FAILED as for a line that failed itself.
    EXPECT_NE(test::ReadFile(p.stderr_path).find("line 10 ended"), std::string::npos);
    EXPECT_EQ(
        AdminInput(),
        test::Concat(
            {test::AdminHead("CLI job"),
             test::LineBlock("Hang 10 (User Batchfile)", "FAILED", dir_ / "log10.txt", c.reason),
             test::LineBlock("Step 20 (User Batchfile)", "OK", ""),
             {"<Heading>", "The run was stopped by SIGTERM before all lines were done  :  FAILED",
              "<FileSummary>", "Start Time\t: T", "End Time  \t: T", "</FileSummary>"}}));
    log_.Drain();
  }
}

// The tools folder cannot be read from a FIFO without a writer or from an endless device: the
// run goes on without it, a stop still ends it, and the read takes no more memory than its bound.
TEST_F(CommandLineTest, RegistryFileThatIsNoRegularFileHoldsNothing) {
  const std::string fifo = dir_ / "registry.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& registry : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(registry);
    std::filesystem::remove(dir_ / "trace.txt");
    WriteJob("job.xml", {Step("10", "30", "ok")});
    Program p = StartZeljob({dir_ / "job.xml"}, dir_, {"ZELJOB_REGISTRY=" + registry});
    test::AwaitStderr(p, "line 10 started", 60);
    ::kill(p.pid, SIGTERM);
    const test::Outcome out = test::WaitExitWithin(p, 60, 256 * 1024);
    EXPECT_TRUE(out.ended) << "peak resident size " << out.peak_rss_kb << " KiB";
    EXPECT_EQ(out.exit_status, 2);
    EXPECT_NE(test::ReadFile(p.stderr_path).find("line 10 started"), std::string::npos);
    EndLeftoverSleeps();
    log_.Drain();
  }
}

}  // namespace
}  // namespace zeljob
