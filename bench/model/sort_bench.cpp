// SortJobLines on a full table of 32767 rows in random order.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "model/job_line_table.h"

namespace {

// Times SortJobLines alone: the shuffled table is built once, and each round sorts a new copy of
// it, made while the clock is stopped, since a table sorted before would no longer be in random
// order.
zeljob::JobLineTable RandomTable(int rows) {
  zeljob::JobLineTable t;
  // The fixed seed gives the same order in each run, so figures can be compared.
  std::mt19937 rng(1);
  for (int i = 0; i < rows; ++i) {
    const std::int32_t r = t.AppendRow();
    t.At(zeljob::kColNumber, r) = zeljob::Cell(std::to_string(rng() % 999999));
    for (int c = 1; c < zeljob::JobLineTable::TableColumnCount; ++c) {
      t.At(c, r) = zeljob::Cell("cell text of column " + std::to_string(c));
    }
  }
  return t;
}

void BM_SortJobLines(benchmark::State& state) {
  const zeljob::JobLineTable shuffled = RandomTable(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    zeljob::JobLineTable t = shuffled;
    state.ResumeTiming();
    t.SortJobLines();
    benchmark::DoNotOptimize(t.At(0, 0));
    // Moved into a scope that ends here, so that freeing the rows is not timed.
    state.PauseTiming();
    { zeljob::JobLineTable gone = std::move(t); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SortJobLines)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
