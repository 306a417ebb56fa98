// The colours the graph window draws the picture of a job in: on a light background the
// picture's own (those of its SVG and PNG exports), on a dark one a dark picture whose boxes,
// texts and arrows keep their meaning and still read.
#pragma once

#include <string_view>

#include "editor/readable_colours.h"
#include "graph/job_graph_style.h"

namespace zeljob {

struct GraphColours {
  Rgb background;
  Rgb active_fill, active_border, active_text;
  Rgb inactive_fill, inactive_border, inactive_text;
  Rgb cycle_border;
  Rgb selected_border;
  Rgb label_text;  // the waves' captions and the legend's texts
  bool dark = false;
  // The colour of an arrow of this kind (the style's own on a light background).
  Rgb Stroke(const GraphStroke& stroke) const;
};

// "#rrggbb" as a colour; black for anything else.
Rgb RgbFromHex(std::string_view hex);

// The picture's own colours, on white.
GraphColours LightGraphColours();
// The colours for a view of this background colour with this text colour: the light picture
// when the background is light, else the dark one.
GraphColours GraphColoursOn(const Rgb& background, const Rgb& text);

}  // namespace zeljob
