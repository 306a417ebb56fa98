#include "graph/job_graph_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zeljob {
namespace {

constexpr double kRowGap = 18;     // between two boxes of a column
constexpr double kColumnGap = 96;  // between two columns, room for the arrows
constexpr double kMargin = 24;
constexpr double kWaveLabelRoom = 28;  // above the boxes, for the wave captions
constexpr int kOrderSweeps = 4;

// How many boxes a column holds before a wave goes on in a further column: a wide wave (a
// thousand lines that wait for one) would otherwise be one column a thousand boxes high.
std::size_t ColumnCapacity(std::size_t nodes) {
  const auto root = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(nodes)) * 2));
  return std::max<std::size_t>(40, root);
}

// Orders each wave by the mean position of its lines' neighbours in the waves before it
// (forwards) and after it (backwards), a few times: the barycentre rule keeps most arrows short
// and uncrossed, in time linear in the arrows per sweep.
void OrderWaves(const JobGraph& g, std::vector<std::vector<std::int32_t>>& waves,
                std::vector<double>& position) {
  std::vector<std::vector<std::int32_t>> preds(g.nodes.size()), succs(g.nodes.size());
  for (const JobGraphEdge& e : g.edges) {
    if (e.kind != JobGraphEdgeKind::kWait || e.breaks_cycle || e.from == e.to) continue;
    if (g.wave[e.from] >= g.wave[e.to]) continue;
    preds[e.to].push_back(e.from);
    succs[e.from].push_back(e.to);
  }
  auto place = [&](const std::vector<std::int32_t>& wave) {
    for (std::size_t i = 0; i < wave.size(); ++i)
      position[wave[i]] = (static_cast<double>(i) + 0.5) / static_cast<double>(wave.size());
  };
  for (const auto& wave : waves) place(wave);
  std::vector<std::pair<double, std::int32_t>> keyed;
  auto sweep = [&](std::vector<std::int32_t>& wave,
                   const std::vector<std::vector<std::int32_t>>& neighbours) {
    keyed.clear();
    for (std::int32_t n : wave) {
      double key = position[n];
      if (!neighbours[n].empty()) {
        double sum = 0;
        for (std::int32_t m : neighbours[n]) sum += position[m];
        key = sum / static_cast<double>(neighbours[n].size());
      }
      keyed.emplace_back(key, n);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = keyed[i].second;
    place(wave);
  };
  for (int s = 0; s < kOrderSweeps; ++s) {
    for (std::size_t w = 1; w < waves.size(); ++w) sweep(waves[w], preds);
    for (std::size_t w = waves.size(); w-- > 1;) sweep(waves[w - 1], succs);
  }
}

}  // namespace

JobGraphLayout LayOutLayered(const JobGraph& g) {
  JobGraphLayout layout;
  layout.engine = GraphLayoutEngine::kLayered;
  std::vector<std::vector<std::int32_t>> waves(static_cast<std::size_t>(g.wave_count));
  for (std::size_t n = 0; n < g.nodes.size(); ++n)
    waves[static_cast<std::size_t>(g.wave[n])].push_back(static_cast<std::int32_t>(n));
  std::vector<double> position(g.nodes.size(), 0);
  OrderWaves(g, waves, position);

  const std::size_t capacity = ColumnCapacity(g.nodes.size());
  std::size_t tallest = 0;
  for (const auto& wave : waves) tallest = std::max(tallest, std::min(wave.size(), capacity));
  const double pitch_y = kGraphBoxHeight + kRowGap;
  const double pitch_x = kGraphBoxWidth + kColumnGap;
  layout.boxes.resize(g.nodes.size());
  layout.wave_left.resize(waves.size());
  double left = 0;
  for (std::size_t w = 0; w < waves.size(); ++w) {
    const auto& wave = waves[w];
    layout.wave_left[w] = left;
    const std::size_t columns = std::max<std::size_t>(1, (wave.size() + capacity - 1) / capacity);
    const std::size_t per_column = (wave.size() + columns - 1) / std::max<std::size_t>(1, columns);
    for (std::size_t i = 0; i < wave.size(); ++i) {
      const std::size_t column = i / std::max<std::size_t>(1, per_column);
      const std::size_t in_column =
          std::min(per_column, wave.size() - column * per_column);  // boxes in this column
      const double offset = (static_cast<double>(tallest) - static_cast<double>(in_column)) / 2;
      GraphBox& b = layout.boxes[static_cast<std::size_t>(wave[i])];
      b.x = left + static_cast<double>(column) * pitch_x;
      b.y = (offset + static_cast<double>(i % per_column)) * pitch_y;
      b.width = kGraphBoxWidth;
      b.height = kGraphBoxHeight;
    }
    left += static_cast<double>(columns) * pitch_x;
  }
  layout.routes.reserve(g.edges.size());
  for (const JobGraphEdge& e : g.edges)
    layout.routes.push_back(RouteBetween(layout.boxes[static_cast<std::size_t>(e.from)],
                                         layout.boxes[static_cast<std::size_t>(e.to)]));
  FitLayout(layout, kMargin, kWaveLabelRoom);
  return layout;
}

JobGraphLayout LayOutJobGraph(const JobGraph& graph, GraphLayoutEngine engine) {
  if (engine == GraphLayoutEngine::kGraphviz ||
      (engine == GraphLayoutEngine::kAuto && graph.nodes.size() <= kGraphvizMaxLines)) {
    JobGraphLayout layout;
    if (LayOutWithGraphviz(graph, layout)) return layout;
  }
  return LayOutLayered(graph);
}
}  // namespace zeljob
