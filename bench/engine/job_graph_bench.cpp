// The picture of a job: graph, layout (Graphviz's dot and the layered one) and SVG, for jobs of
// 100 to 32767 lines where each line waits for one to three of the twenty lines before it and
// every tenth has a skip or repeat rule.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "graph/job_graph.h"
#include "graph/job_graph_layout.h"
#include "graph/job_graph_svg.h"
#include "model/job_line_table.h"
#include "model/typed_job.h"

namespace zeljob {
namespace {

JobLineTable MakeJob(int lines) {
  JobLineTable table;
  table.Resize(std::max(2, lines));
  std::mt19937 random(42);
  for (int i = 0; i < lines; ++i) {
    JobLineTable::Row& row = table.RowAt(i);
    for (Cell& c : row) c = std::string();
    row[kColNumber] = std::to_string(i + 1);
    row[kColDescription] = "Load table " + std::to_string(i + 1);
    row[kColType] = "Stage Loader";
    row[kColActive] = i % 17 == 16 ? "false" : "true";
    std::string wait;
    const int waits = i == 0 ? 0 : 1 + static_cast<int>(random() % 3);
    for (int w = 0; w < waits; ++w) {
      const int back = 1 + static_cast<int>(random() % std::min(i, 20));
      wait += (wait.empty() ? "" : ",") + std::to_string(i + 1 - back);
    }
    row[kColWait] = wait;
    if (i % 10 == 5 && i + 3 < lines) row[kColSkipOnError] = std::to_string(i + 4);
    if (i % 10 == 8) row[kColRepeatOnError] = std::to_string(i + 1);
  }
  table.SetJobLineCount(static_cast<std::int16_t>(lines));
  return table;
}

void Picture(benchmark::State& state, GraphLayoutEngine engine) {
  const JobLineTable table = MakeJob(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const JobGraph graph =
        BuildJobGraph(BuildJobSpec(table, table.JobLineCount(), {}, JobSpecFindings::kLeaveOut));
    const JobGraphLayout layout = LayOutJobGraph(graph, engine);
    // Without its module the dot layout falls back to the layered one: not the figure asked for.
    if (layout.engine != engine) {
      state.SkipWithError("the layout asked for could not be made (is the Graphviz module built?)");
      break;
    }
    const std::string svg = JobGraphSvg(graph, layout);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}

void BM_PictureGraphviz(benchmark::State& state) {
  Picture(state, GraphLayoutEngine::kGraphviz);
}
void BM_PictureLayered(benchmark::State& state) {
  Picture(state, GraphLayoutEngine::kLayered);
}
BENCHMARK(BM_PictureGraphviz)
    ->Arg(100)
    ->Arg(150)
    ->Arg(200)
    ->Arg(400)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLayered)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeljob

BENCHMARK_MAIN();
