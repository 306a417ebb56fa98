#include "editor/graph_fit.h"

#include <algorithm>

namespace zeljob {

double GraphFitZoom(double picture_width, double picture_height, double view_width,
                    double view_height) {
  const double width_fit = std::max(1.0, view_width) / std::max(1.0, picture_width);
  const double height_fit = std::max(1.0, view_height) / std::max(1.0, picture_height);
  const double whole = std::min({width_fit, height_fit, kLargestFitZoom});
  if (whole >= kReadableGraphZoom) return whole;
  // Hundreds of waves: the height fits and the width scrolls, as long as the boxes read; a
  // picture that scrolls anyway is not enlarged.
  return std::clamp(height_fit, kReadableGraphZoom, 1.0);
}

}  // namespace zeljob
