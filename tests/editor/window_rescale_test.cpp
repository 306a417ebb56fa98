/*
 * Runs one table of saved window boxes through RescaleWindow and compares the whole resulting box,
 * position as well as size. Each case gives the scale the box was saved at, the scale now, the
 * minimum size and the screen.
 */
#include "editor/window_rescale.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zeljob {

// Lets a failed EXPECT_EQ print both boxes readably. It stays outside the unnamed namespace
// because GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const ScreenBox& b) {
  return out << b.left << "," << b.top << " " << b.width << "x" << b.height;
}

namespace {

TEST(RescaleWindow, TheSizeFollowsTheScaleWithinTheMinimumAndTheScreen) {
  const ScreenBox screen{0, 0, 1600, 1000};
  // From 96 to 120 this box becomes 800 * 120 / 96 = 1000 by 750. At left 900 that would end at
  // 1900, past 1600, so left becomes 600.
  const ScreenBox saved{100, 50, 800, 600};
  struct Case {
    const char* what;
    ScreenBox saved;
    double saved_scale, scale;
    int min_width, min_height;
    ScreenBox screen;
    ScreenBox want;
  } cases[] = {
      {"the same scale", saved, 96, 96, 300, 200, screen, saved},
      {"a scale written before scales were kept", saved, 0, 144, 300, 200, screen, saved},
      {"a larger scale: the box grows from its corner",
       saved,
       96,
       120,
       300,
       200,
       screen,
       {100, 50, 1000, 750}},
      {"a smaller scale", saved, 144, 96, 300, 200, screen, {100, 50, 533, 400}},
      {"down to the window's minimum", saved, 192, 96, 500, 350, screen, {100, 50, 500, 350}},
      {"past the screen's edge: moved back onto it",
       {900, 400, 800, 600},
       96,
       120,
       300,
       200,
       screen,
       {600, 250, 1000, 750}},
      {"larger than the screen: as large as it",
       saved,
       96,
       240,
       300,
       200,
       screen,
       {0, 0, 1600, 1000}},
      {"a screen that starts elsewhere",
       {0, 0, 400, 300},
       96,
       144,
       300,
       200,
       {1920, 0, 1280, 1024},
       {1920, 0, 600, 450}},
      {"a minimum larger than the screen wins",
       saved,
       96,
       192,
       1800,
       200,
       screen,
       {0, 0, 1800, 1000}},
  };
  for (const Case& c : cases) {
    // Names the failing case, since all share one assertion.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RescaleWindow(c.saved, c.saved_scale, c.scale, c.min_width, c.min_height, c.screen),
              c.want);
  }
}

}  // namespace
}  // namespace zeljob
