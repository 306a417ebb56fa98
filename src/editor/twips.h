// The window's design units: twips to pixels for the screen, and the resize rule of the grid.
#pragma once

namespace zeljob {

// 15 twips per pixel at 96 dpi, scaled to the screen's logical dpi.
int TwipsToPixels(int twips, double logical_dpi);
double PixelsToTwips(int pixels, double logical_dpi);

struct GridSize {
  double width;
  double height;
};

// The grid's size for a window of this outer size (twips, with the caption and frame): the
// height follows the window above 3100, else 1; the width follows it above 750, else it stays.
GridSize GridSizeForWindow(double outer_width, double outer_height, double current_grid_width);

// What the design's outer window adds to its client area (frame and caption with the menu
// bar): the design's 9915 x 6240 client makes a grid of 9630 x 3870.
inline constexpr double kDesignFrameWidth = 140;
inline constexpr double kDesignFrameHeight = 730;

}  // namespace zeljob
