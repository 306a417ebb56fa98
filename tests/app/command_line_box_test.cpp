// Command-line mode and the message of a failed system log entry: told after both reports, in
// words that say what failed and why, and on a real display (Xvfb) a box that a stop request
// closes, so that no box can hold up a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "support/command_line_fixture.h"

extern char** environ;

namespace zeljob {
namespace {

// A private X server; its display number is the one it chose itself.
class XServer {
 public:
  XServer() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd_text, "-nolisten",
                                     "tcp",           "-screen",    "0",     "800x600x24"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }
  // Whether a top-level window of that title is on the display now.
  bool HasWindow(const std::string& title) const {
    const std::string command = "xwininfo -display " + display_ + " -root -tree 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return false;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
      text.append(buffer, n);
    ::pclose(out);
    return text.find("\"" + title + "\"") != std::string::npos;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

template <typename Ready>
bool WaitFor(Ready ready, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The position of the first line of `text` that holds `part`; npos when none.
std::size_t LineWith(const std::string& text, const std::string& part) {
  std::istringstream lines(text);
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line); ++n)
    if (line.find(part) != std::string::npos) return n;
  return std::string::npos;
}

TEST_F(CommandLineTest, FailedLogEntryIsToldAfterBothReportsWithItsReason) {
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok")});
  const std::string socket = dir_ / "no log here";
  Program p = StartZeljob({job}, dir_, {"ZELJOB_EVENTLOG_SOCKET=" + socket});
  EXPECT_EQ(WaitExit(p), 0);  // the run's own result stands
  const std::string err = test::ReadFile(p.stderr_path);
  const std::size_t told = LineWith(err, "ZelJob: the system log entry was not written: " + socket +
                                             ": No such file or directory (2)");
  ASSERT_NE(told, std::string::npos) << err;
  EXPECT_LT(LineWith(err, "administrators' report: "), told) << err;
  EXPECT_LT(LineWith(err, "end users' report: "), told) << err;
}

TEST_F(CommandLineTest, StopClosesTheBoxOfAFailedLogEntryAndTheRunEndsWithTwo) {
  const XServer x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb to show the box on";
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok")});
  Program p = StartZeljob({job}, dir_,
                          {"DISPLAY=" + x.display(), "ZELJOB_EVENTLOG_SOCKET=" + (dir_ / "none")});
  ASSERT_TRUE(WaitFor([&] { return x.HasWindow("ZelJob"); }, 120)) << test::ReadFile(p.stderr_path);
  // The box is open, and both reports are made already: it holds up nothing of the run.
  EXPECT_TRUE(test::FileExists(dir_ / "admin report.htm"));
  EXPECT_TRUE(test::FileExists(dir_ / "user report.htm"));
  int status = 0;
  EXPECT_EQ(::waitpid(p.pid, &status, WNOHANG), 0) << "the box waits for an answer";
  ::kill(p.pid, SIGTERM);
  const test::Outcome end = test::WaitExitWithin(p, 60, 1L << 30);
  EXPECT_TRUE(end.ended) << "the box held the program after SIGTERM";
  EXPECT_EQ(end.exit_status, 2);
  EXPECT_NE(test::ReadFile(p.stderr_path).find("ZelJob: the system log entry was not written: "),
            std::string::npos);
}

}  // namespace
}  // namespace zeljob
