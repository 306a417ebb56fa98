// Where a remembered window goes when it opens at another scale (a larger font, another screen
// dpi) than the one it was saved at: its size follows the scale, so that it keeps its room
// around the design's layout, within the window's minimum and the screen.
#pragma once

namespace zeljob {

// In pixels of the screen.
struct ScreenBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenBox&) const = default;
};

// The box for a window saved as `saved` at `saved_scale` and opened at `scale` (pixels per
// inch of the design), at least `min_width` by `min_height` and moved, then cut, to lie within
// `screen` (the minimum wins over a smaller screen). The same scale, or an unknown one (0, as
// from settings written before scales were remembered), leaves the saved box as it is.
ScreenBox RescaleWindow(const ScreenBox& saved, double saved_scale, double scale, int min_width,
                        int min_height, const ScreenBox& screen);

}  // namespace zeljob
