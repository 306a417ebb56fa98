// Starting and waiting for /bin/true through the process module, beside posix_spawn +
// waitpid done directly: the module's own cost (table, pidfd, argv split) per start, and what
// the program's open descriptors cost a start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/activity_waiter.h"
#include "platform/child_process.h"
#include "platform/spawn_setup.h"

extern char** environ;

namespace {

void BM_PosixSpawnAndWaitpid(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_PosixSpawnAndWaitpid)->UseRealTime();

void BM_RunProcessAndWait(benchmark::State& state) {
  for (auto _ : state) zeljob::RunProcessAndWait("/bin/true", "");
}
BENCHMARK(BM_RunProcessAndWait)->UseRealTime();

// The engine's way: start, then wait on the activity waiter until the poll sees the end.
void BM_StartProcessAndActivityWait(benchmark::State& state) {
  zeljob::ActivityWaiter waiter;
  for (auto _ : state) {
    zeljob::ProcessHandle handle = zeljob::StartProcess("/bin/true", "-StatusFile \"/tmp/x y\"");
    while (zeljob::ProcessStillRunning(handle)) waiter.Wait(10000);
  }
}
BENCHMARK(BM_StartProcessAndActivityWait)->UseRealTime();

// A start and wait with N descriptors of the program open (a wide run holds a pidfd per running
// line, all close-on-exec): posix_spawn copies the whole table into the child and exec closes
// them; SpawnSetup's child gets a table without them (close_range), or, without close_range,
// closes them itself in its copy.
class OpenDescriptors {
 public:
  explicit OpenDescriptors(int count) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < static_cast<rlim_t>(count) + 64 && limit.rlim_max > limit.rlim_cur) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (int i = 0; i < count; ++i) {
      const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      fds_.push_back(fd);
    }
  }
  ~OpenDescriptors() {
    for (int fd : fds_) close(fd);
  }
  bool Complete(int count) const { return static_cast<int>(fds_.size()) == count; }

 private:
  std::vector<int> fds_;
};

void BM_PosixSpawnWithOpenDescriptors(benchmark::State& state) {
  OpenDescriptors open_fds(static_cast<int>(state.range(0)));
  if (!open_fds.Complete(static_cast<int>(state.range(0)))) state.SkipWithError("descriptor limit");
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(BM_PosixSpawnWithOpenDescriptors)->Arg(0)->Arg(1000)->Arg(10000)->UseRealTime();

void SpawnSetupWithOpenDescriptors(benchmark::State& state, bool close_range) {
  OpenDescriptors open_fds(static_cast<int>(state.range(0)));
  if (!open_fds.Complete(static_cast<int>(state.range(0)))) state.SkipWithError("descriptor limit");
  const std::string program = "/bin/true";
  for (auto _ : state) {
    zeljob::SpawnSetup setup;
    pid_t pid = 0;
    if (setup.Spawn(pid, program, {program}, close_range) != 0) {
      state.SkipWithError("start failed");
      break;
    }
    waitpid(pid, nullptr, 0);
  }
}

void BM_SpawnSetupWithOpenDescriptors(benchmark::State& state) {
  SpawnSetupWithOpenDescriptors(state, true);
}
BENCHMARK(BM_SpawnSetupWithOpenDescriptors)->Arg(0)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_SpawnSetupWithoutCloseRange(benchmark::State& state) {
  SpawnSetupWithOpenDescriptors(state, false);
}
BENCHMARK(BM_SpawnSetupWithoutCloseRange)->Arg(0)->Arg(1000)->Arg(10000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
