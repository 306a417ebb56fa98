// The child's descriptor table, both ways it is made: by close_range(CLOSE_RANGE_UNSHARE), and
// on kernels without close_range by a copy of the whole table that the child then thins out.
// A child keeps what the test process was handed and nothing the test process opened itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/spawn_setup.h"
#include "support/process_test_support.h"

namespace zeljob {
namespace {

const std::string kProbe = ZELJOB_PROBE_CHILD;

struct Way {
  const char* name;
  bool close_range;
};
const Way kWays[] = {{"close_range", true}, {"without close_range", false}};

// Starts the probe and waits for it; its exit status, or -1 when it could not start.
int RunProbe(SpawnSetup& setup, bool close_range) {
  pid_t pid = -1;
  if (setup.Spawn(pid, kProbe, {kProbe}, close_range) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SpawnTable : public testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELJOB_PROBE_OUT", out_.c_str(), 1);
    // The descriptors a child inherits are fixed at the first start: one before the test's
    // own descriptors are opened, so that they are the program's own and not handed on.
    SpawnSetup first;
    pid_t pid = -1;
    ASSERT_EQ(first.Spawn(pid, "/bin/true", {"/bin/true"}), 0);
    waitpid(pid, nullptr, 0);
    inherited_ = test::InheritableDescriptors();
    above_ = inherited_.empty() ? 3 : *std::max_element(inherited_.begin(), inherited_.end()) + 1;
  }
  void TearDown() override { unsetenv("ZELJOB_PROBE_OUT"); }

  // What the probe reported, less the descriptors this process was handed.
  std::vector<int> Leaked() {
    std::vector<int> leaked;
    for (int fd : test::ReadProbeReport(out_).fds) {
      if (std::find(inherited_.begin(), inherited_.end(), fd) == inherited_.end())
        leaked.push_back(fd);
    }
    return leaked;
  }

  test::TempDir dir_;
  std::string out_ = dir_.File("probe.out");
  std::vector<int> inherited_;
  // The first descriptor above those handed on: one opened there never reaches a child.
  int above_ = 3;
};

TEST_F(SpawnTable, NoDescriptorOfTheProgramReachesTheChild) {
  // Opened after the first start above those handed on, with and without close-on-exec, one
  // right above them and some far up the table.
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  std::vector<int> own = {fcntl(null, F_DUPFD, above_), fcntl(null, F_DUPFD_CLOEXEC, above_),
                          fcntl(null, F_DUPFD, above_ + 700),
                          fcntl(null, F_DUPFD_CLOEXEC, above_ + 900)};
  close(null);
  for (int fd : own) ASSERT_GE(fd, above_);
  for (const Way& way : kWays) {
    SpawnSetup setup;
    ASSERT_EQ(RunProbe(setup, way.close_range), 0) << way.name;
    EXPECT_TRUE(test::ReadProbeReport(out_).stdin_null) << way.name;
    EXPECT_EQ(Leaked(), std::vector<int>{}) << way.name;
  }
  for (int fd : own) close(fd);
}

TEST_F(SpawnTable, StandardErrorOntoADescriptorLeavesNoCopyOfIt) {
  // Standard error onto a pipe far above the inherited ones, opened without close-on-exec: the
  // child writes into the pipe through descriptor 2 and holds neither that copy nor the pipe's
  // other end.
  for (const Way& way : kWays) {
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    const int writer = fcntl(pipe_fds[1], F_DUPFD, above_ + 800);
    close(pipe_fds[1]);
    SpawnSetup setup;
    setup.ErrorOnto(writer);
    pid_t pid = -1;
    const std::string script = "echo to-stderr >&2; exec '" + kProbe + "'";
    ASSERT_EQ(setup.Spawn(pid, "/bin/sh", {"/bin/sh", "-c", script}, way.close_range), 0)
        << way.name;
    close(writer);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(pipe_fds[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(text, "to-stderr\n") << way.name;
    EXPECT_EQ(Leaked(), std::vector<int>{}) << way.name;
  }
}

// Run in a forked child of the test: at its descriptor limit, with every descriptor in use, a
// start still works and its child holds none of them. Those above the ones handed on are left
// without close-on-exec, as nothing but the child itself may close them. Exit status 0 when so.
[[noreturn]] void StartWithATableFull(const std::string& out, bool close_range, int above) {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(std::max(64, above + 32));
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(10);
  const std::vector<int> inherited = test::InheritableDescriptors();
  std::vector<int> filling;
  filling.reserve(limit.rlim_cur);
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) {
    if (fd < above) fcntl(fd, F_SETFD, FD_CLOEXEC);
    filling.push_back(fd);
  }
  SpawnSetup setup;
  if (RunProbe(setup, close_range) != 0) std::_Exit(11);
  for (int fd : filling) close(fd);  // room to read the report
  for (int fd : test::ReadProbeReport(out).fds) {
    if (std::find(inherited.begin(), inherited.end(), fd) == inherited.end()) std::_Exit(12);
  }
  std::_Exit(0);
}

TEST_F(SpawnTable, AtTheDescriptorLimitTheChildStartsWithNoneOfThem) {
  for (const Way& way : kWays) {
    EXPECT_EXIT(StartWithATableFull(out_, way.close_range, above_), testing::ExitedWithCode(0), "")
        << way.name;
  }
}

}  // namespace
}  // namespace zeljob
