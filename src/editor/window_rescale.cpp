#include "editor/window_rescale.h"

#include <algorithm>
#include <cmath>

namespace zeljob {
namespace {

// The side's length after the scale, then its start moved so that it ends on the screen, and
// never before the screen's start.
void Fit(int& start, int& length, double ratio, int minimum, int screen_start, int screen_length) {
  length = static_cast<int>(std::lround(length * ratio));
  length = std::max(std::min(length, screen_length), minimum);
  start = std::max(std::min(start, screen_start + screen_length - length), screen_start);
}

}  // namespace

ScreenBox RescaleWindow(const ScreenBox& saved, double saved_scale, double scale, int min_width,
                        int min_height, const ScreenBox& screen) {
  // Scales this close are the same one written and read back.
  if (!(saved_scale > 0) || !(scale > 0) || std::abs(scale / saved_scale - 1) < 1e-6) return saved;
  const double ratio = scale / saved_scale;
  ScreenBox box = saved;
  Fit(box.left, box.width, ratio, min_width, screen.left, screen.width);
  Fit(box.top, box.height, ratio, min_height, screen.top, screen.height);
  return box;
}

}  // namespace zeljob
