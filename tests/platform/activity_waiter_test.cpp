#include "platform/activity_waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/process_table.h"
#include "support/process_test_support.h"

namespace zeljob {
namespace {

using test::TempDir;

// Long enough that a test only passes by waking early, never by reaching it.
constexpr int kLongWaitMs = 60000;

TEST(ActivityWaiter, WakesWhenAChildEnds) {
  ActivityWaiter waiter;
  ProcessHandle handle = StartProcess("/bin/sleep", "0.2");
  ASSERT_NE(handle, 0);
  EXPECT_TRUE(waiter.Wait(kLongWaitMs));
  EXPECT_FALSE(ProcessStillRunning(handle));
}

TEST(ActivityWaiter, AChildThatEndedBeforeTheWaitIsNotMissed) {
  ActivityWaiter waiter;
  ProcessHandle handle = StartProcess("/bin/true", "");
  ASSERT_NE(handle, 0);
  // Even once the poll has seen it end, the next Wait still reports it.
  while (ProcessStillRunning(handle)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(waiter.Wait(kLongWaitMs));
  EXPECT_FALSE(waiter.Wait(50));  // taken in: nothing new
}

TEST(ActivityWaiter, WakesWhenAWatchedFileIsWrittenByAChild) {
  TempDir dir;
  const std::string status = dir.File("TarkJob~1_10AggRef_Stat.txt");
  ActivityWaiter waiter;
  waiter.WatchFile(status);
  // The child writes its status and then goes on running: only the file can wake the wait.
  const std::string stop = dir.File("stop");
  ProcessHandle handle =
      StartProcess("/bin/sh", "-c \"sleep 0.2; echo ok > '" + status + "'; while [ ! -e '" + stop +
                                  "' ]; do sleep 0.02; done\"");
  ASSERT_NE(handle, 0);
  // The shell creates the file before it writes to it, and each step wakes the wait.
  std::string text;
  for (int step = 0; step < 3 && text != "ok\n"; ++step) {
    EXPECT_TRUE(waiter.Wait(kLongWaitMs));
    text = test::ReadFile(status);
  }
  ProcessHandle copy = handle;
  EXPECT_TRUE(ProcessStillRunning(copy));
  EXPECT_EQ(text, "ok\n");
  test::WriteFile(stop, "");
  while (ProcessStillRunning(handle)) waiter.Wait(kLongWaitMs);
}

// Two runs in one program, each with a waiter of its own: each is told of its own children's
// ends only, also of one that ended before it was asked to watch it.
TEST(ActivityWaiter, EachWaiterIsToldTheEndsOfItsOwnChildren) {
  ActivityWaiter first, second;
  const std::uint64_t before = process_table::ReapEnded();
  ProcessHandle early = StartProcess("/bin/true", "");
  ASSERT_NE(early, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (process_table::ReapEnded() == before && std::chrono::steady_clock::now() < deadline)
    first.Wait(kLongWaitMs);
  first.WatchProcess(early);  // ended and reaped already
  ProcessHandle late = StartProcess("/bin/sleep", "0.2");
  ASSERT_NE(late, 0);
  second.WatchProcess(late);
  std::vector<std::int32_t> firsts, seconds;
  while (seconds.empty() && std::chrono::steady_clock::now() < deadline) {
    second.Wait(kLongWaitMs);
    second.TakeEnded(seconds);
  }
  first.TakeEnded(firsts);
  EXPECT_EQ(firsts, std::vector<std::int32_t>{early});
  EXPECT_EQ(seconds, std::vector<std::int32_t>{late});
  firsts.clear();
  first.TakeEnded(firsts);  // each end is told once
  EXPECT_TRUE(firsts.empty());
  EXPECT_FALSE(ProcessStillRunning(early));
  EXPECT_FALSE(ProcessStillRunning(late));
}

// The written file is named as it was given to WatchFile, its neighbours are not.
TEST(ActivityWaiter, TellsWhichWatchedFilesWereWritten) {
  TempDir dir;
  const std::string a = dir.File("a.txt"), b = dir.File("b.txt"), gone = dir.File("c.txt");
  ActivityWaiter waiter;
  for (const std::string& path : {a, b, gone}) waiter.WatchFile(path);
  waiter.UnwatchFile(gone);
  test::WriteFile(gone, "ok\n");
  test::WriteFile(a, "ok\n");
  std::vector<std::string> changed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (changed.empty() && std::chrono::steady_clock::now() < deadline) {
    waiter.Wait(kLongWaitMs);
    EXPECT_FALSE(waiter.TakeChangedFiles(changed));
  }
  EXPECT_EQ(changed, std::vector<std::string>{a});
  changed.clear();
  waiter.TakeChangedFiles(changed);
  EXPECT_TRUE(changed.empty());
}

TEST(ActivityWaiter, WakesWhenAWatchedFileIsMovedIntoPlace) {
  TempDir dir;
  const std::string status = dir.File("stat.txt");
  ActivityWaiter waiter;
  waiter.WatchFile(status);
  test::WriteFile(dir.File("stat.tmp"), "ok\n");
  std::thread mover([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::rename(dir.File("stat.tmp").c_str(), status.c_str());
  });
  EXPECT_TRUE(waiter.Wait(kLongWaitMs));
  mover.join();
}

TEST(ActivityWaiter, OtherFilesOfTheFolderDoNotWakeIt) {
  TempDir dir;
  ActivityWaiter waiter;
  waiter.WatchFile(dir.File("watched.txt"));
  test::WriteFile(dir.File("TarkJob~1_10AggRef_Log.txt"), "a log line\n");
  EXPECT_FALSE(waiter.Wait(300));
}

TEST(ActivityWaiter, UnwatchAllStopsFileWakeUps) {
  TempDir dir;
  ActivityWaiter waiter;
  waiter.WatchFile(dir.File("a.txt"));
  waiter.WatchFile(dir.File("a.txt"));  // twice is harmless
  waiter.UnwatchAll();
  test::WriteFile(dir.File("a.txt"), "ok\n");
  EXPECT_FALSE(waiter.Wait(200));
}

TEST(ActivityWaiter, TimesOutWhenNothingHappensAndPassesOverMissingFolders) {
  ActivityWaiter waiter;
  waiter.WatchFile("/nonexistent-zeljob/dir/stat.txt");
  waiter.WatchFile("");
  EXPECT_FALSE(waiter.Wait(150));
  EXPECT_FALSE(waiter.Wait(0));
}

TEST(ActivityWaiter, WakesOnAnAddedDescriptorUntilItIsTakenAway) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  ActivityWaiter waiter;
  waiter.AlsoWakeOn(fds[0]);
  waiter.AlsoWakeOn(-1);  // passed over
  EXPECT_FALSE(waiter.Wait(0));
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(waiter.Wait(kLongWaitMs));
  waiter.StopWakingOn(fds[0]);
  EXPECT_FALSE(waiter.Wait(50));  // still readable, no longer watched
  close(fds[0]);
  close(fds[1]);
}

void NoteSignal(int) {}

TEST(ActivityWaiter, ReturnsWhenASignalInterruptsIt) {
  struct sigaction action {
  }, previous{};
  action.sa_handler = NoteSignal;  // no SA_RESTART, as a SIGINT/SIGTERM flag handler has
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  const pthread_t waiting = pthread_self();
  // Sent again and again until the wait has returned: one signal could come before the wait
  // has begun, and then nothing would interrupt it.
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    while (!returned) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!returned) pthread_kill(waiting, SIGUSR1);
    }
  });
  ActivityWaiter waiter;
  EXPECT_TRUE(waiter.Wait(kLongWaitMs));
  returned = true;
  sender.join();
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace zeljob
