// The geometry both layouts share: the route of an arrow between two boxes, and fitting a
// layout to its margins. The Graphviz module links it too, so there is one copy of each.
#include <algorithm>
#include <cmath>
#include <limits>

#include "graph/job_graph_layout.h"

namespace zeljob {
namespace {

void Extend(double& lo, double& hi, double v) {
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

}  // namespace

// Gives the start, two control points and the end of one curve; y grows downwards.
std::vector<GraphPoint> RouteBetween(const GraphBox& from, const GraphBox& to) {
  if (&from == &to || (from.x == to.x && from.y == to.y)) {
    const double y = from.y;
    return {{from.x + from.width * 0.62, y},
            {from.x + from.width * 0.75, y - 34},
            {from.x + from.width * 0.92, y - 34},
            {from.x + from.width * 0.86, y}};
  }
  // With the target wholly to the right, both control points lie halfway across at their ends'
  // heights, so the curve leaves and arrives level.
  if (to.x >= from.x + from.width) {
    const GraphPoint a{from.x + from.width, from.y + from.height / 2};
    const GraphPoint b{to.x, to.y + to.height / 2};
    const double dx = (b.x - a.x) / 2;
    return {a, {a.x + dx, a.y}, {b.x - dx, b.y}, b};
  }
  const GraphPoint a{from.x + from.width * 0.6, from.y};
  const GraphPoint b{to.x + to.width * 0.4, to.y};
  // The arch over the boxes grows with the distance up to 220: 400 across gives 30 + 60 = 90.
  const double rise = std::min(220.0, 30 + 0.15 * std::abs(b.x - a.x));
  const double top = std::min(a.y, b.y) - rise;
  return {a, {a.x, top}, {b.x, top}, b};
}

void FitLayout(JobGraphLayout& layout, double margin, double top_room) {
  // The range starts inside out so that the first value sets both ends.
  double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
  double y0 = x0, y1 = x1;
  for (const GraphBox& b : layout.boxes) {
    Extend(x0, x1, b.x);
    Extend(x0, x1, b.x + b.width);
    Extend(y0, y1, b.y - top_room);
    Extend(y0, y1, b.y + b.height);
  }
  for (const auto& route : layout.routes)
    for (const GraphPoint& p : route) {
      Extend(x0, x1, p.x);
      Extend(y0, y1, p.y);
    }
  // Without boxes the inverted range would give absurd sizes; zeros leave just the margins.
  if (layout.boxes.empty()) x0 = x1 = y0 = y1 = 0;
  const double dx = margin - x0, dy = margin - y0;
  for (GraphBox& b : layout.boxes) {
    b.x += dx;
    b.y += dy;
  }
  for (auto& route : layout.routes)
    for (GraphPoint& p : route) {
      p.x += dx;
      p.y += dy;
    }
  for (double& left : layout.wave_left) left += dx;
  // With x from -10 to 190 and a margin of 24, dx is 34, the right edge lands at 224 and the width
  // is 248.
  layout.width = x1 - x0 + 2 * margin;
  layout.height = y1 - y0 + 2 * margin;
}

}  // namespace zeljob
