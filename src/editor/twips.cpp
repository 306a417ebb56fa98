#include "editor/twips.h"

#include <cmath>

namespace zeljob {

int TwipsToPixels(int twips, double logical_dpi) {
  return static_cast<int>(std::lround(twips * logical_dpi / 1440.0));
}

double PixelsToTwips(int pixels, double logical_dpi) {
  return logical_dpi > 0 ? pixels * 1440.0 / logical_dpi : pixels * 15.0;
}

GridSize GridSizeForWindow(double outer_width, double outer_height, double current_grid_width) {
  // Single precision, as the rule is written.
  const float height = static_cast<float>(outer_height) - 3100.0f;
  const float width = static_cast<float>(outer_width) - 750.0f;
  GridSize size{current_grid_width, height > 0 ? height : 1.0};
  if (width > 0) size.width = static_cast<float>(outer_width) - 425.0f;
  return size;
}

}  // namespace zeljob
