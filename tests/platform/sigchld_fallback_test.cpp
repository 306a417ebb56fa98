// The same process contract where pidfds are not available: children are noticed through a
// SIGCHLD self-pipe instead. The switch must come before the first child, hence a binary of
// its own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/activity_waiter.h"
#include "platform/process_table.h"
#include "platform/shell_exec_task.h"
#include "test_support.h"

namespace zeljob {
namespace {

TEST(SignalPipe, WaiterWakesOnChildEndAndNothingIsLeftAZombie) {
  ActivityWaiter waiter;
  ProcessHandle handle = StartProcess("/bin/sleep", "0.2");
  ASSERT_NE(handle, 0);
  EXPECT_TRUE(waiter.Wait(60000));
  EXPECT_FALSE(ProcessStillRunning(handle));
  for (int i = 0; i < 200; ++i) ASSERT_NE(StartProcess("/bin/true", ""), 0);
  for (int i = 0; i < 50 && !test::ZombieChildren().empty(); ++i) waiter.Wait(20);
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
