// Where the legend below the picture of a job puts its samples and texts, for the SVG writer and
// the editor's graph window alike, and how wide the picture must be to hold it.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace zeljob {

// The legend's text after the inactive box's sample.
inline constexpr std::string_view kInactiveLegendText = "inactive line";

struct GraphLegendPlaces {
  std::vector<double> stroke_left;  // each stroke's sample, in kLegendStrokes order
  double box_left = 0;              // the inactive box's sample
  double right = 0;                 // where the last text ends
};

// Left to right from x 24, each text `text_width` wide.
GraphLegendPlaces PlaceGraphLegend(const std::function<double(std::string_view)>& text_width);

// What the SVG writer takes a legend text's width to be at its 12 px font.
double EstimatedLegendTextWidth(std::string_view text);

// The picture's width: the layout's, at least 900, and room for the legend and a margin.
double GraphPictureWidth(double layout_width, const GraphLegendPlaces& legend);

}  // namespace zeljob
