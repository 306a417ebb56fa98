#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/activity_waiter.h"
#include "platform/process_table.h"
#include "platform/program_resolution.h"
#include "platform/spawn_setup.h"
#include "support/process_test_support.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

const std::string kProbe = ZELJOB_PROBE_CHILD;

// Polls like the engine does, but without its 10-second pause.
void WaitUntilEnded(ProcessHandle handle) {
  ProcessHandle copy = handle;
  while (ProcessStillRunning(copy)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class ProbeRun : public testing::Test {
 protected:
  void SetUp() override { setenv("ZELJOB_PROBE_OUT", out_.c_str(), 1); }
  void TearDown() override {
    unsetenv("ZELJOB_PROBE_OUT");
    unsetenv("ZELJOB_PROBE_SLEEP_MS");
  }
  test::ProbeReport Run(const std::string& program, const std::string& arguments) {
    RunProcessAndWait(program, arguments);
    return test::ReadProbeReport(out_);
  }
  TempDir dir_;
  std::string out_ = dir_.File("probe.out");
};

TEST_F(ProbeRun, OptionsReachTheProgramAsPlainArguments) {
  // Shell syntax in an options text is only text: no shell ever sees it.
  const std::string marker = dir_.File("injected");
  const std::string options = "-full; touch " + marker + " $(touch " + marker + ") `touch " +
                              marker + "` | touch " + marker + " && x > " + marker;
  const test::ProbeReport report = Run(kProbe, options);
  const std::vector<std::string> expected = {
      "-full;", "touch", marker, "$(touch", marker + ")", "`touch", marker + "`",
      "|",      "touch", marker, "&&",      "x",          ">",      marker};
  EXPECT_EQ(report.args, expected);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProbeRun, QuotedPathsAndEmptyArgumentsArriveWhole) {
  const test::ProbeReport report =
      Run(kProbe, R"(-pswd "se cret" "" -StatusFile "/tmp/a b/x_Stat.txt" a\"b)");
  const std::vector<std::string> expected = {
      "-pswd", "se cret", "", "-StatusFile", "/tmp/a b/x_Stat.txt", "a\"b"};
  EXPECT_EQ(report.args, expected);
}

TEST_F(ProbeRun, BlankArgumentsGiveNoArgumentAtAll) {
  EXPECT_TRUE(Run(kProbe, "   ").args.empty());
}

TEST_F(ProbeRun, ProgramPathWithBlanksWorksUnquotedAndQuoted) {
  const fs::path folder = dir_.path() / "Program Files" / "my tools";
  fs::create_directories(folder);
  const std::string program = (folder / "probe child").string();
  fs::copy_file(kProbe, program);
  EXPECT_EQ(Run(program, "x").args, std::vector<std::string>{"x"});
  fs::remove(out_);
  EXPECT_EQ(Run("\"" + program + "\"", "-config y").args,
            (std::vector<std::string>{"-config", "y"}));
}

TEST_F(ProbeRun, StandardInputIsDevNullAndNoDescriptorOfOursIsInherited) {
  // What this process could hand on before the waiter's inotify descriptor, the children's set
  // and a running child's pidfd were opened: none of those may reach the child.
  const std::vector<int> inheritable = test::InheritableDescriptors();
  ActivityWaiter waiter;
  waiter.WatchFile(out_);
  ProcessHandle busy = StartProcess("/bin/sleep", "1");
  ASSERT_NE(busy, 0);
  const test::ProbeReport report = Run(kProbe, "");
  EXPECT_TRUE(report.stdin_null);
  for (int fd : report.fds) {
    EXPECT_NE(std::find(inheritable.begin(), inheritable.end(), fd), inheritable.end())
        << "descriptor " << fd << " leaked into the child";
  }
  WaitUntilEnded(busy);
}

TEST_F(ProbeRun, ScriptWithoutRunBitIsRunByTheShell) {
  const std::string script = dir_.File("step.sh");
  test::WriteFile(script, "echo \"$1|$2\" > \"" + dir_.File("script.out") + "\"\n");
  chmod(script.c_str(), 0644);
  RunProcessAndWait(script, R"("one two" three)");
  EXPECT_EQ(ReadFile(dir_.File("script.out")), "one two|three\n");
}

TEST_F(ProbeRun, ExecutableTextWithoutInterpreterLineIsRunByTheShell) {
  const std::string script = dir_.File("noshebang");
  test::WriteFile(script, "echo ran > \"" + dir_.File("script.out") + "\"\n");
  chmod(script.c_str(), 0755);
  RunProcessAndWait(script, "");
  EXPECT_EQ(ReadFile(dir_.File("script.out")), "ran\n");
}

TEST(StartProcess, ProgramsThatCannotStartGiveZero) {
  TempDir dir;
  const std::string binary_copy = dir.File("binary_without_run_bit");
  fs::copy_file(kProbe, binary_copy);
  chmod(binary_copy.c_str(), 0644);
  const std::string table[] = {
      "",                                // no program at all
      dir.File("missing.exe"),           // no such file
      dir.path().string(),               // a folder
      binary_copy,                       // a binary the shell must not read as a script
      "/dev/null",                       // not a regular file
      "no-such-program-on-the-path-zj",  // a bare name found nowhere
  };
  for (const std::string& program : table) {
    EXPECT_EQ(StartProcess(program, "a b"), 0) << program;
  }
}

// A start that fails in the child (the exec, the standard error file) is told through the
// start's own result, not through a child that exits with 127.
TEST(SpawnSetup, WhatFailsInTheChildIsTheStartsResult) {
  TempDir dir;
  const std::string missing = dir.File("missing");
  const std::string no_run_bit = dir.File("no_run_bit");
  test::WriteFile(no_run_bit, "exit 0\n");
  const struct {
    std::string program, error_file;
    int error;
  } table[] = {
      {missing, "", ENOENT},
      {no_run_bit, "", EACCES},
      {"/bin/true", dir.File("no-such-folder/err.txt"), ENOENT},
  };
  for (const auto& row : table) {
    SpawnSetup setup;
    if (!row.error_file.empty()) setup.ErrorInto(row.error_file);
    pid_t pid = -1;
    EXPECT_EQ(setup.Spawn(pid, row.program, {row.program}), row.error) << row.program;
    EXPECT_EQ(pid, -1) << row.program;
  }
}

TEST(StartProcess, ExecFormatErrorWithoutAShellGivesZero) {
  TempDir dir;
  const std::string script = dir.File("noshebang");
  test::WriteFile(script, "exit 0\n");
  chmod(script.c_str(), 0755);
  SetFallbackShell(dir.File("no-shell-here"));
  EXPECT_EQ(StartProcess(script, ""), 0);
  SetFallbackShell("");
  ProcessHandle handle = StartProcess(script, "");
  EXPECT_NE(handle, 0);
  WaitUntilEnded(handle);
}

TEST_F(ProbeRun, BareNameIsFoundAlongThePathBeforeTheCurrentFolder) {
  // A "true" planted in the current folder does not replace the PATH's one.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_.path());
  test::WriteFile("true", "touch planted\n");
  chmod("true", 0755);
  fs::copy_file(kProbe, "probe-in-cwd");
  ProcessHandle handle = StartProcess("true", "");
  EXPECT_NE(handle, 0);
  WaitUntilEnded(handle);
  EXPECT_FALSE(fs::exists("planted"));
  // A name found nowhere on the PATH still runs from the current folder.
  const std::vector<std::string> args = Run("probe-in-cwd", "here").args;
  fs::current_path(cwd);
  EXPECT_EQ(args, std::vector<std::string>{"here"});
}

// Run in a forked child of the test. With every descriptor in use the program still starts
// (its standard input replaces a descriptor in the child only), but no pidfd can be had for
// it: its end must still be seen. Exit code 0 when it was.
[[noreturn]] void StartWithNoDescriptorsLeft() {
  ActivityWaiter waiter;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 64;
  setrlimit(RLIMIT_NOFILE, &limit);
  while (open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
  }
  ProcessHandle handle = StartProcess("/bin/sleep", "0.1");
  if (handle == 0) std::_Exit(1);
  if (!waiter.Wait(60000)) std::_Exit(2);
  std::_Exit(ProcessStillRunning(handle) ? 3 : 0);
}

[[noreturn]] void StartAtTheProcessLimit() {
  if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
  rlimit limit{};
  setrlimit(RLIMIT_NPROC, &limit);
  std::_Exit(StartProcess("/bin/true", "") == 0 ? 0 : 1);
}

TEST(StartProcess, AtTheDescriptorLimitTheProgramRunsAndItsEndIsSeen) {
  EXPECT_EXIT(StartWithNoDescriptorsLeft(), testing::ExitedWithCode(0), "");
}

TEST(StartProcess, ProcessLimitGivesZero) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to become an unprivileged user";
  EXPECT_EXIT(StartAtTheProcessLimit(), testing::ExitedWithCode(0), "");
}

TEST(ProcessStillRunning, FollowsTheProcessAndReleasesTheHandleOnce) {
  ProcessHandle handle = StartProcess("/bin/sleep", "0.3");
  ASSERT_NE(handle, 0);
  const ProcessHandle kept = handle;
  ProcessHandle copy = handle;
  EXPECT_TRUE(ProcessStillRunning(copy));
  EXPECT_EQ(copy, kept);
  WaitUntilEnded(handle);
  // The engine's own variable still holds the number: the table no longer knows it, which
  // counts as a failed wait, as for any handle it never gave.
  EXPECT_TRUE(ProcessStillRunning(handle));
  EXPECT_EQ(handle, kept);
}

TEST(ProcessStillRunning, ZeroAndUnknownHandles) {
  ProcessHandle zero = 0;
  EXPECT_FALSE(ProcessStillRunning(zero));
  ProcessHandle unknown = 0x7fff0000;
  EXPECT_TRUE(ProcessStillRunning(unknown));
  EXPECT_EQ(unknown, 0x7fff0000);
  ProcessHandle negative = -5;
  EXPECT_TRUE(ProcessStillRunning(negative));
}

TEST(ProcessStillRunning, EndedProcessZeroesTheVariableAndAnswersFalseAgain) {
  ProcessHandle handle = StartProcess("/bin/true", "");
  ASSERT_NE(handle, 0);
  while (ProcessStillRunning(handle)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(ProcessStillRunning(handle));
}

TEST(StartProcess, HandlesAreNeverReused) {
  std::vector<ProcessHandle> seen;
  for (int i = 0; i < 20; ++i) {
    ProcessHandle handle = StartProcess("/bin/true", "");
    ASSERT_NE(handle, 0);
    seen.push_back(handle);
    WaitUntilEnded(handle);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// The children of this process that `before` did not have.
std::vector<int> NewChildren(const std::vector<int>& before) {
  std::vector<int> now = test::UnreapedChildren();
  std::erase_if(
      now, [&](int pid) { return std::find(before.begin(), before.end(), pid) != before.end(); });
  return now;
}

TEST(StartProcess, ManyShortChildrenLeaveNoZombies) {
  // Nobody polls these: the table reaps them on its own as later work comes in. On a busy
  // machine their ends come spread out, so the test waits for all of them to be gone.
  const std::vector<int> before = test::UnreapedChildren();
  for (int i = 0; i < 300; ++i) ASSERT_NE(StartProcess("/bin/true", ""), 0);
  ActivityWaiter waiter;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!NewChildren(before).empty() && std::chrono::steady_clock::now() < deadline)
    waiter.Wait(100);
  EXPECT_TRUE(NewChildren(before).empty());
  EXPECT_TRUE(test::ZombieChildren().empty());
}

TEST(StartProcess, ReapsEndedChildrenNobodyPollsAnyMore) {
  // Started, never polled, ended: the next start takes it in even without any wait.
  const std::vector<int> before = test::UnreapedChildren();
  ASSERT_NE(StartProcess("/bin/true", ""), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<int> ended;
  while (ended.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int pid : test::ZombieChildren())
      if (std::find(before.begin(), before.end(), pid) == before.end()) ended.push_back(pid);
  }
  ASSERT_EQ(ended.size(), 1u);
  // A child that cannot end while it is looked at.
  ProcessHandle next = StartProcess("/bin/sleep", "600");
  ASSERT_NE(next, 0);
  const std::vector<int> zombies = test::ZombieChildren();
  EXPECT_EQ(std::find(zombies.begin(), zombies.end(), ended[0]), zombies.end());
  ASSERT_TRUE(SignalProcess(next, SIGKILL));
  WaitUntilEnded(next);
}

TEST(StartProcess, LeavesChildrenOfOthersAlone) {
  const pid_t foreign = fork();
  if (foreign == 0) std::_Exit(7);
  ASSERT_GT(foreign, 0);
  ProcessHandle handle = StartProcess("/bin/true", "");
  WaitUntilEnded(handle);
  ActivityWaiter waiter;
  waiter.Wait(50);
  int status = 0;
  ASSERT_EQ(waitpid(foreign, &status, 0), foreign);  // still ours to reap
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(RunProcessAndWait, ReturnsAtItsOwnProgramsEndWhileAnotherChildEndsFirst) {
  // A job line that ends while an options tool or the report generator is waited for.
  TempDir dir;
  ProcessHandle other = StartProcess("/bin/sleep", "0.05");
  ASSERT_NE(other, 0);
  RunProcessAndWait("/bin/sh", "-c \"sleep 0.3; echo done > '" + dir.File("o") + "'\"");
  EXPECT_EQ(test::ReadFile(dir.File("o")), "done\n");
  WaitUntilEnded(other);
}

TEST(RunProcessAndWait, ReturnsAtOnceWhenTheProgramCannotStart) {
  RunProcessAndWait("/nonexistent/zeljob-tool", "-x");
}

// The copy handed to an outside event loop tells the end even after a wait reaped the child,
// and the reaped child no longer wakes the program's own wait (its descriptor left the set,
// though the copy keeps it open).
TEST(EndDescriptor, ReadableAtTheEndAndTheWaitDoesNotSpinOnIt) {
  constexpr int kLongWaitMs = 60000;
  ActivityWaiter waiter;
  ProcessHandle handle = StartProcess("/bin/sleep", "0.2");
  ASSERT_NE(handle, 0);
  const int fd = process_table::EndDescriptor(handle);
  ASSERT_GE(fd, 0);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  ProcessHandle copy = handle;
  while (ProcessStillRunning(copy)) waiter.Wait(kLongWaitMs);
  EXPECT_EQ(poll(&p, 1, 0), 1);
  pollfd set{process_table::ActivityDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&set, 1, 0), 0);
  close(fd);
  EXPECT_EQ(process_table::EndDescriptor(handle), -1);  // released
}

}  // namespace
}  // namespace zeljob
