// Where the picture of a job puts its boxes and arrows: Graphviz's dot layout for jobs it lays
// out quickly, a layered layout of its own for larger ones. Every box stands in its line's wave,
// right of every line it waits for. Coordinates in pixels, y downwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graph/job_graph.h"

namespace zeljob {

struct GraphPoint {
  double x = 0;
  double y = 0;
};

struct GraphBox {
  double x = 0;  // left
  double y = 0;  // top
  double width = 0;
  double height = 0;
};

enum class GraphLayoutEngine { kAuto, kGraphviz, kLayered };

struct JobGraphLayout {
  std::vector<GraphBox> boxes;  // per node
  // Per edge a cubic Bézier path: its start, then three points per segment.
  std::vector<std::vector<GraphPoint>> routes;
  std::vector<double> wave_left;  // per wave, the left edge of its first box
  double width = 0;
  double height = 0;
  GraphLayoutEngine engine = GraphLayoutEngine::kLayered;  // the one that laid it out
};

inline constexpr double kGraphBoxWidth = 184;
inline constexpr double kGraphBoxHeight = 46;
// Jobs up to this many lines are laid out by Graphviz when it is there: its order has fewer
// crossings and its arrows go round the boxes. Its time grows steeply past that size (a typical
// job: 200 lines 74 ms, 400 lines 1.1 s, 1000 lines 50 s); the layered layout takes 18 ms for
// 1000 lines and 0.5 s for 32767.
inline constexpr std::size_t kGraphvizMaxLines = 200;

JobGraphLayout LayOutJobGraph(const JobGraph& graph,
                              GraphLayoutEngine engine = GraphLayoutEngine::kAuto);

// The layered layout alone, and the dot layout alone (false when Graphviz could not lay it out,
// also when its module or Graphviz itself cannot be loaded).
JobGraphLayout LayOutLayered(const JobGraph& graph);
bool LayOutWithGraphviz(const JobGraph& graph, JobGraphLayout& layout);

// The route of an edge between two boxes: a curve from the right side of `from` to the left side
// of `to` when `to` stands further right, else an arc above both (a loop for the same box).
std::vector<GraphPoint> RouteBetween(const GraphBox& from, const GraphBox& to);

// Moves everything so that the boxes, routes and a margin start at 0, and sets the size.
void FitLayout(JobGraphLayout& layout, double margin, double top_room);

}  // namespace zeljob
