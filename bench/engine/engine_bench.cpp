// Scheduler passes and list reading in the process: jobs whose lines cannot start (each event
// must cost what it touches, so a whole run stays linear), and the lenient number-list reading.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/job_run.h"
#include "engine/scheduler.h"
#include "model/line_list.h"

namespace zeljob {
namespace {

// `count` lines without a program; with `reverse` each waits for the line after it, so that
// exactly one more line can be done per pass.
void FillNoStartJob(JobRun& run, int count, bool reverse) {
  for (int nr = 1; nr <= count; ++nr) {
    LineRun* line = run.lines.Add(static_cast<std::int16_t>(nr));
    line->spec.type = "???";
    if (reverse && nr < count) {
      // What preparing the run reads from the text.
      line->spec.wait_for = {std::to_string(nr + 1), {static_cast<std::int16_t>(nr + 1)}};
    }
  }
}

void BM_NoStartLines(benchmark::State& state) {
  for (auto _ : state) {
    JobRun run;
    FillNoStartJob(run, static_cast<int>(state.range(0)), false);
    RunScheduler(run);
    benchmark::DoNotOptimize(run.lines.Size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NoStartLines)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond)->Complexity();

void BM_NoStartLinesOnePerPass(benchmark::State& state) {
  for (auto _ : state) {
    JobRun run;
    FillNoStartJob(run, static_cast<int>(state.range(0)), true);
    RunScheduler(run);
    benchmark::DoNotOptimize(run.lines.Size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NoStartLinesOnePerPass)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ReadJobLineList(benchmark::State& state) {
  std::string list;
  for (int i = 0; i < state.range(0); ++i) list += (i ? ", " : "") + std::to_string(10 * i);
  for (auto _ : state) benchmark::DoNotOptimize(ReadJobLineList(list));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadJobLineList)->Arg(1)->Arg(10)->Arg(1000);

}  // namespace
}  // namespace zeljob

BENCHMARK_MAIN();
