/*
 * Places the legend in one left-to-right pass, each sample starting a fixed gap after the text
 * before it, and takes the picture's least width from where the last text ends.
 */
#include "graph/job_graph_legend.h"

#include <algorithm>

#include "graph/job_graph_style.h"

namespace zeljob {

GraphLegendPlaces PlaceGraphLegend(const std::function<double(std::string_view)>& text_width) {
  GraphLegendPlaces places;
  double x = 24;
  for (const GraphStroke& s : kLegendStrokes) {
    places.stroke_left.push_back(x);
    x += 52 + text_width(s.name);  // a 34 px sample, 8 px to its text, 10 px after it
  }
  places.box_left = x;
  // 28 px of sample and 8 px to its text.
  places.right = x + 36 + text_width(kInactiveLegendText);
  return places;
}

double EstimatedLegendTextWidth(std::string_view text) {
  return 7.0 * static_cast<double>(text.size());
}

double GraphPictureWidth(double layout_width, const GraphLegendPlaces& legend) {
  return std::max({layout_width, 900.0, legend.right + 24});
}

}  // namespace zeljob
