// Starting and waiting for /bin/true through the process module, beside posix_spawn +
// waitpid done directly: the module's own cost (table, pidfd, argv split) per start.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/activity_waiter.h"
#include "platform/shell_exec_task.h"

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

}  // namespace

BENCHMARK_MAIN();
