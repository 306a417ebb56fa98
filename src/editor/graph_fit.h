// How far Fit zooms the picture of a job: the whole picture when its boxes stay readable so, else
// its height up to the picture's own size (the waves scroll sideways), and never below the scale
// at which a box's texts read.
#pragma once

namespace zeljob {

// Below this scale a box's 12-pixel texts are too small to read.
inline constexpr double kReadableGraphZoom = 0.6;
// Fit enlarges a small picture no further than this.
inline constexpr double kLargestFitZoom = 2.0;

// The scale for a picture of `picture_width` x `picture_height` in a view of `view_width` x
// `view_height` (pixels).
double GraphFitZoom(double picture_width, double picture_height, double view_width,
                    double view_height);

}  // namespace zeljob
