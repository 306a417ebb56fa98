#include "platform/stoppable_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/process_test_support.h"
#include "support/wait_for.h"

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

// Programs run together each keep their own end and their own last words, in the calls' order;
// one that cannot start does not keep the others from running.
TEST(StoppableRun, TogetherEachTellsItsOwnEnd) {
  test::TempDir dir;
  test::WriteFile(dir / "say.sh", "#!/bin/sh\nsleep \"$3\"\necho \"$1\" >&2\nexit $2\n", true);
  const std::vector<ProgramCall> calls = {
      {dir / "say.sh", "\"first done last\" 0 0.3"},
      {dir / "missing.exe", ""},
      {dir / "say.sh", "\"second failed first\" 4 0"},
  };
  StopWatch stop;
  const std::vector<StoppableRunResult> r = RunStoppableTogether(calls, stop);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(r[0].Succeeded());
  EXPECT_EQ(r[0].FailureText(), "it ended with exit status 0: first done last");
  EXPECT_EQ(r[1].FailureText(), "it cannot be started: No such file or directory");
  EXPECT_EQ(r[2].FailureText(), "it ended with exit status 4: second failed first");
  EXPECT_FALSE(stop.deadline);
}

// Runs `wait` with a stop request once every file of `ready` exists (each program makes its
// own when it is set to be stopped), and a grace time of 200 ms.
template <typename Wait>
auto WithStopRequest(const std::vector<std::string>& ready, Wait wait) {
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> requested{false};
  StopWatch stop;
  stop.wake_fd = wake;
  stop.requested = [&] { return requested.load(); };
  stop.grace = std::chrono::milliseconds(200);
  std::thread stopper([&] {
    EXPECT_TRUE(test::WaitFor([&] {
      return std::all_of(ready.begin(), ready.end(),
                         [](const std::string& f) { return test::FileExists(f); });
    }));
    requested = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake, &one, sizeof one);
  });
  auto result = wait(stop);
  stopper.join();
  close(wake);
  EXPECT_TRUE(stop.deadline);  // kept for the next program of the same step
  return result;
}

struct StopCase {
  const char* setup;  // before the program is ready to be stopped
  int end_signal;
};
const StopCase kStopCases[] = {
    {"", SIGTERM},
    {"trap '' TERM; ", SIGKILL},
};

// The shell's arguments for a case: its setup, then the ready file, then a long sleep.
std::string StopScript(const StopCase& c, const std::string& ready) {
  return std::string("-c \"") + c.setup + ": > '" + ready + "'; exec sleep 30\"";
}

void ExpectEndedByUs(const StoppableRunResult& r, const StopCase& c) {
  EXPECT_TRUE(r.started) << c.setup;
  EXPECT_TRUE(r.ended_by_us) << c.setup;
  EXPECT_EQ(r.end_signal, c.end_signal) << c.setup;
  EXPECT_EQ(r.FailureText(), "it was ended after the run was stopped") << c.setup;
}

// A stop request during the wait: the program gets the grace time, then SIGTERM, and SIGKILL
// when it ignores that.
TEST(StoppableRun, StopEndsTheProgramAfterItsGraceTime) {
  for (const StopCase& c : kStopCases) {
    test::TempDir dir;
    const std::string ready = dir / "ready";
    ExpectEndedByUs(WithStopRequest({ready},
                                    [&](StopWatch& stop) {
                                      return RunStoppable("/bin/sh", StopScript(c, ready), stop);
                                    }),
                    c);
  }
}

// Programs run together share the deadline, and each is ended by its own rule.
TEST(StoppableRun, StopEndsEveryProgramRunTogether) {
  test::TempDir dir;
  std::vector<ProgramCall> calls;
  std::vector<std::string> ready;
  for (const StopCase& c : kStopCases) {
    ready.push_back(dir / ("ready" + std::to_string(ready.size())));
    calls.push_back({"/bin/sh", StopScript(c, ready.back())});
  }
  const std::vector<StoppableRunResult> r =
      WithStopRequest(ready, [&](StopWatch& stop) { return RunStoppableTogether(calls, stop); });
  ASSERT_EQ(r.size(), std::size(kStopCases));
  for (std::size_t i = 0; i < r.size(); ++i) ExpectEndedByUs(r[i], kStopCases[i]);
}

}  // namespace
}  // namespace zeljob
