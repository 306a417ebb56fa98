/*
 * Checks how a grid's column widths are fitted to the room there is, and when remembered widths
 * may be used in place of a fit. Both tests run tables of cases over a design width and a minimum
 * width per column. The fit must fill the room exactly once the minimums fit into it, and
 * remembered widths come back either unchanged or as an empty list.
 */
#include "editor/grid_columns.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zeljob {
namespace {

using Widths = std::vector<int>;

TEST(FitGridColumns, TheRoomGoesToTheGrowingColumnsAndTheLackToEveryColumn) {
  // The design adds up to 460 and the minimums to 220. At 414 the columns stand 60, 50, 0, 90 and
  // 40 above their minimums, so the 46 missing pixels split, rounded down, into 11, 9, 0, 17 and
  // 7. That makes 44, and the first two columns give one more each: 88 and 90.
  const Widths design{100, 100, 80, 120, 60};
  const Widths minimum{40, 50, 80, 30, 20};
  const Widths grow{1, 3};
  struct Case {
    const char* what;
    int available;
    Widths want;
  } cases[] = {
      {"the design's sum", 460, design},
      {"room to share", 560, {100, 150, 80, 170, 60}},
      {"an odd pixel goes to the first", 561, {100, 151, 80, 170, 60}},
      // 240 above the minimums, 46 to give: each column its part of it, the rounding's two
      // pixels from the first two.
      {"narrower than the design", 414, {88, 90, 80, 103, 53}},
      {"just the minimums", 220, minimum},
      {"narrower than the minimums: the grid scrolls", 100, minimum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Widths got = FitGridColumns(design, minimum, grow, c.available);
    EXPECT_EQ(got, c.want);
    // Below 220 the widths stay at the minimums and add up to more than the room, so the sum is
    // compared only from there on.
    if (c.available >= 220) {
      EXPECT_EQ(std::accumulate(got.begin(), got.end(), 0), c.available);
    }
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_GE(got[i], minimum[i]) << i;
  }
  // A minimum above the design keeps the design's width for that column.
  EXPECT_EQ(FitGridColumns({50, 50}, {80, 10}, {0}, 60), (Widths{50, 10}));
}

TEST(RememberedGridColumns, KeptWhileEveryColumnButTheLastIsAsWideAsTheFitWouldMakeIt) {
  const Widths design{60, 60, 60};
  const Widths minimum{40, 50, 80};  // the third's caption needs more than its design
  struct Case {
    const char* what;
    Widths remembered;
    Widths want;
  } cases[] = {
      {"each at least its minimum", {40, 200, 80}, {40, 200, 80}},
      {"below the minimum but at the design's width", {40, 50, 60}, {40, 50, 60}},
      {"the last below both: it takes what is left anyway", {60, 60, 10}, {60, 60, 10}},
      {"one a pixel too narrow: all dropped", {60, 49, 90}, {}},
      {"the first too narrow", {39, 200, 200}, {}},
      {"one width fewer than the columns", {60, 60}, {}},
      {"one more", {60, 60, 80, 80}, {}},
      {"none remembered", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RememberedGridColumns(c.remembered, design, minimum), c.want);
  }
}

}  // namespace
}  // namespace zeljob
