// Where the main window's header fields, their buttons and the grid go for a client area of a
// given size: the design's twips layout at its own size, the fields and the grid taking what the
// window gives beyond it, and the smallest client area at which nothing is cut.
#pragma once

#include <functional>

namespace zeljob {

// In pixels, for the client area below the toolbar.
struct WindowLayout {
  int edit_width;   // the four header text boxes (their left edge stays at the design's)
  int button_left;  // the three "..." buttons
  int grid_width;   // the grid keeps its left and top edges
  int grid_height;
};

// The design's client area below its 420-twip toolbar, in twips.
inline constexpr int kDesignClientWidth = 9915;
inline constexpr int kDesignClientHeight = 6240 - 420;
// The smallest client area: header text boxes of 2500 twips and a grid that still shows its
// caption, its column captions and two rows.
inline constexpr int kMinClientWidth = kDesignClientWidth - (7000 - 2500);
inline constexpr int kMinClientHeight = 1830 + 1500 + 120;

// The layout for a client area of this size in pixels; `px` turns the design's twips into
// pixels. Below the minimum size, the minimum's layout.
WindowLayout LayOutWindow(int client_width, int client_height, const std::function<int(int)>& px);

}  // namespace zeljob
