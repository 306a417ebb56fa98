// /proc/<pid>/stat as the process tree and the process probe read it: the fields after a command
// name that holds blanks and parentheses, and a zombie, which counts as gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process_probe.h"
#include "platform/process_tree.h"

namespace zeljob {
namespace {

// A child in a group of its own, named so that a reader splitting at the first ')' or at blanks
// gets every field wrong; it waits for a byte on `gate`, then exits.
pid_t StartOddlyNamedChild(int gate) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_NAME, "a) (b c) d", 0, 0, 0);
    char byte = 0;
    (void)!::read(gate, &byte, 1);
    ::_exit(0);
  }
  return pid;
}

TEST(ProcessTree, FieldsAfterAnOddCommandNameAndAZombieIsGone) {
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t child = StartOddlyNamedChild(gate[0]);
  ASSERT_GT(child, 0);
  ::close(gate[0]);
  // The child's own setpgid may not have run yet.
  std::optional<ProcessState> state;
  for (int i = 0; i < 500; ++i) {
    state = ReadProcessState(child);
    if (state && state->group == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(state);
  EXPECT_EQ(state->parent, ::getpid());
  EXPECT_EQ(state->group, child);
  EXPECT_EQ(state->session, ::getsid(0));
  const std::optional<ProcessState> self = ReadProcessState(::getpid());
  ASSERT_TRUE(self);
  EXPECT_GT(self->start_ticks, 0u);
  EXPECT_GE(state->start_ticks, self->start_ticks);
  EXPECT_EQ(ProcessStartTicks(child), state->start_ticks);

  ASSERT_EQ(::write(gate[1], "x", 1), 1);
  ::close(gate[1]);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  // Ended but not reaped: the tree still sees it, the probe takes it as gone.
  const std::optional<ProcessState> zombie = ReadProcessState(child);
  ASSERT_TRUE(zombie);
  EXPECT_EQ(zombie->state, 'Z');
  EXPECT_FALSE(ProcessStartTicks(child));
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(ReadProcessState(child));
}

}  // namespace
}  // namespace zeljob
