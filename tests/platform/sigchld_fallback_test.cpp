// The same process contract where pidfds are not available: children are noticed through a
// SIGCHLD self-pipe instead. The switch must come before the first child, hence a binary of
// its own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/activity_waiter.h"
#include "platform/child_process.h"
#include "platform/process_table.h"
#include "support/process_test_support.h"

namespace zeljob {
namespace {

TEST(SignalPipe, WaiterWakesOnChildEndAndNothingIsLeftAZombie) {
  ActivityWaiter waiter;
  ProcessHandle handle = StartProcess("/bin/sleep", "0.2");
  ASSERT_NE(handle, 0);
  EXPECT_TRUE(waiter.Wait(60000));
  EXPECT_FALSE(ProcessStillRunning(handle));
  std::vector<ProcessHandle> handles;
  for (int i = 0; i < 200; ++i) {
    handles.push_back(StartProcess("/bin/true", ""));
    ASSERT_NE(handles.back(), 0);
  }
  // Wait for the ends themselves, not a number of wakes: each end wakes the waiter, and on a
  // loaded machine the last children may still run long after the first ends came in.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto running = [&] {
    for (ProcessHandle& h : handles)
      if (ProcessStillRunning(h)) return true;
    return false;
  };
  while (running() && std::chrono::steady_clock::now() < deadline) waiter.Wait(100);
  EXPECT_FALSE(running());
  EXPECT_TRUE(test::ZombieChildren().empty());
}

TEST(SignalPipe, RunProcessAndWaitReturnsWhenTheProgramEnds) {
  test::TempDir dir;
  RunProcessAndWait("/bin/sh", "-c \"sleep 0.1; echo done > '" + dir.File("o") + "'\"");
  EXPECT_EQ(test::ReadFile(dir.File("o")), "done\n");
}

}  // namespace
}  // namespace zeljob

int main(int argc, char** argv) {
  zeljob::process_table::UseSignalPipe();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
