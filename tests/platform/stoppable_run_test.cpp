#include "platform/stoppable_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "test_support.h"

namespace zeljob {
namespace {

// How a program ended and what the run makes of it, through real /bin/sh children.
TEST(StoppableRun, TellsHowTheProgramEnded) {
  test::TempDir dir;
  test::WriteFile(dir / "say.sh", "#!/bin/sh\necho \"first line\" >&2\necho \"$1\" >&2\nexit $2\n",
                  true);
  struct Case {
    std::string program, arguments;
    bool succeeded;
    std::string failure;
  } cases[] = {
      {dir / "say.sh", "\"all well\" 0", true, "it ended with exit status 0: all well"},
      {dir / "say.sh", "\"cannot write the report\" 2", false,
       "it ended with exit status 2: cannot write the report"},
      {"\"" + (dir / "say.sh") + "\"", "\"\" 3", false, "it ended with exit status 3: first line"},
      {"/bin/sh", "-c \"kill -SEGV $$\"", false,
       "it was ended by signal " + std::to_string(SIGSEGV)},
      {dir / "missing.exe", "", false, "it cannot be started: No such file or directory"},
  };
  for (const Case& c : cases) {
    StopWatch stop;
    const StoppableRunResult r = RunStoppable(c.program, c.arguments, stop);
    EXPECT_EQ(r.Succeeded(), c.succeeded) << c.program << " " << c.arguments;
    EXPECT_EQ(r.FailureText(), c.failure) << c.program << " " << c.arguments;
    EXPECT_FALSE(stop.deadline);
  }
}

// A stop request during the wait: the program gets the grace time, then SIGTERM, and SIGKILL
// when it ignores that. The deadline stays for the next program of the same step.
TEST(StoppableRun, StopEndsTheProgramAfterItsGraceTime) {
  struct Case {
    const char* script;
    int end_signal;
  } cases[] = {
      {"exec sleep 30", SIGTERM},
      {"trap '' TERM; exec sleep 30", SIGKILL},
  };
  for (const Case& c : cases) {
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> requested{false};
    StopWatch stop;
    stop.wake_fd = wake;
    stop.requested = [&] { return requested.load(); };
    stop.grace = std::chrono::milliseconds(200);
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      requested = true;
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(wake, &one, sizeof one);
    });
    const StoppableRunResult r =
        RunStoppable("/bin/sh", std::string("-c \"") + c.script + "\"", stop);
    stopper.join();
    close(wake);
    EXPECT_TRUE(r.started) << c.script;
    EXPECT_TRUE(r.ended_by_us) << c.script;
    EXPECT_EQ(r.end_signal, c.end_signal) << c.script;
    EXPECT_EQ(r.FailureText(), "it was ended after the run was stopped") << c.script;
    ASSERT_TRUE(stop.deadline);
  }
}

}  // namespace
}  // namespace zeljob
