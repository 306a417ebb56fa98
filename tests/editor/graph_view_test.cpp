// How the graph window fits the picture of a job into its view, and the colours it draws it in
// under a light and a dark palette.
#include <gtest/gtest.h>

#include "editor/graph_colours.h"
#include "editor/graph_fit.h"

namespace zeljob {
namespace {

// Each wanted zoom comes from the two ratios of view to picture. For 900 by 300 in 1000 by 600
// they are 1.11 and 2, and the smaller one shows the whole picture. For 92000 by 800 the width's
// ratio is about 0.01, so the height's 600 / 800 = 0.75 is wanted instead; for 92000 by 400 the
// height's 1.5 is held at 1.0. An empty view must still give a usable scale, not zero.
TEST(GraphFit, WholeWhenReadableElseTheHeightElseReadable) {
  struct Case {
    const char* what;
    double picture_width, picture_height, view_width, view_height, want;
  } cases[] = {
      {"a small job is enlarged to fill the view", 900, 300, 1000, 600, 1000.0 / 900},
      {"a tiny job no further than the largest fit", 100, 50, 1000, 600, kLargestFitZoom},
      {"a job a little wider than the view is seen whole", 1600, 400, 1000, 600, 1000.0 / 1600},
      {"hundreds of waves: the height fits, the width scrolls, not enlarged", 92000, 400, 1000, 600,
       1.0},
      {"hundreds of waves of a few lines each: the height, shrunk", 92000, 800, 1000, 600, 0.75},
      {"hundreds of waves of hundreds of lines: the readable scale", 92000, 30000, 1000, 600,
       kReadableGraphZoom},
      {"a tall job with few waves: readable, both scroll", 900, 30000, 1000, 600,
       kReadableGraphZoom},
      {"an empty view", 900, 300, 0, 0, kReadableGraphZoom},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(GraphFitZoom(c.picture_width, c.picture_height, c.view_width, c.view_height),
                c.want, 1e-9)
        << c.what;
}

// The palette's grey is not taken over: even on 0xc0 the picture's background must be white, and
// the strokes keep the hex colours they are declared with.
TEST(GraphColours, ALightBackgroundKeepsThePicturesOwnColours) {
  for (const Rgb background : {Rgb{255, 255, 255}, Rgb{0xef, 0xef, 0xef}, Rgb{0xc0, 0xc0, 0xc0}}) {
    const GraphColours c = GraphColoursOn(background, {0, 0, 0});
    EXPECT_FALSE(c.dark);
    EXPECT_EQ(c.background, (Rgb{255, 255, 255}));
    EXPECT_EQ(c.active_fill, RgbFromHex(kActiveFill));
    EXPECT_EQ(c.inactive_text, RgbFromHex(kInactiveText));
    for (const GraphStroke& s : kLegendStrokes) EXPECT_EQ(c.Stroke(s), RgbFromHex(s.colour));
  }
}

TEST(GraphColours, ADarkBackgroundGetsADarkPictureThatReads) {
  struct Case {
    const char* what;
    Rgb background, text;
  } cases[] = {
      {"grey dark palette", {0x2a, 0x2a, 0x2a}, {0xe0, 0xe0, 0xe0}},
      {"black with white text", {0, 0, 0}, {255, 255, 255}},
      {"blue-black with a dim text", {0x1e, 0x1e, 0x2e}, {0xa0, 0xa0, 0xa0}},
      {"dark grey with a text that does not read", {0x40, 0x40, 0x40}, {0x50, 0x50, 0x50}},
  };
  for (const Case& c : cases) {
    const GraphColours g = GraphColoursOn(c.background, c.text);
    EXPECT_TRUE(g.dark) << c.what;
    EXPECT_EQ(g.background, c.background) << c.what;
    // A low ratio against black means that the fill itself is dark; a light fill with dark text
    // could pass the text checks below but not this one.
    EXPECT_LT(ContrastRatio(g.active_fill, {0, 0, 0}), 3.0) << c.what << ": the boxes are dark";
    EXPECT_GE(ContrastRatio(g.active_text, g.active_fill), kTextContrast) << c.what;
    EXPECT_GE(ContrastRatio(g.inactive_text, g.inactive_fill), kHintContrast) << c.what;
    EXPECT_LT(ContrastRatio(g.inactive_text, g.inactive_fill),
              ContrastRatio(g.active_text, g.active_fill))
        << c.what << ": an inactive line stays dimmer";
    // The last palette's text, 0x50 on 0x40, is close to its background, so the label text must
    // reach this contrast whatever text colour is passed in.
    EXPECT_GE(ContrastRatio(g.label_text, g.background), kTextContrast) << c.what;
    for (const Rgb border : {g.active_border, g.cycle_border, g.selected_border})
      EXPECT_GE(ContrastRatio(border, g.active_fill), kHintContrast) << c.what;
    EXPECT_GE(ContrastRatio(g.inactive_border, g.inactive_fill), kHintContrast) << c.what;
    // The waits in effect read best, the waits of inactive lines least.
    const double wait = ContrastRatio(g.Stroke(kWaitStroke), c.background);
    // By contrast with the background, kWaitStroke must be strictly on top and kIdleWaitStroke
    // more than 0.5 below each other stroke. Each of the two is skipped by name in its own
    // comparison, which would otherwise set it against itself and fail.
    for (const GraphStroke& s : kLegendStrokes) {
      const double other = ContrastRatio(g.Stroke(s), c.background);
      if (s.name != kWaitStroke.name) {
        EXPECT_GT(wait, other) << c.what << ": " << s.name;
      }
      if (s.name != kIdleWaitStroke.name) {
        EXPECT_GT(other, ContrastRatio(g.Stroke(kIdleWaitStroke), c.background) + 0.5)
            << c.what << ": " << s.name;
      }
    }
    // Every kind of arrow stands out, and no two look alike.
    for (std::size_t i = 0; i < std::size(kLegendStrokes); ++i) {
      EXPECT_GE(ContrastRatio(g.Stroke(kLegendStrokes[i]), c.background), kHintContrast)
          << c.what << ": " << kLegendStrokes[i].name;
      // With j below i each pair is compared once, and no stroke with itself.
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_NE(g.Stroke(kLegendStrokes[i]), g.Stroke(kLegendStrokes[j]))
            << c.what << ": " << kLegendStrokes[i].name << " / " << kLegendStrokes[j].name;
    }
  }
}

TEST(GraphColours, HexColours) {
  EXPECT_EQ(RgbFromHex("#3b6fb6"), (Rgb{0x3b, 0x6f, 0xb6}));
  EXPECT_EQ(RgbFromHex("#FFA000"), (Rgb{0xff, 0xa0, 0x00}));
  // Two of the bad strings have the right length of seven: one lacks the leading #, the other ends
  // in a g. A length check alone would let both through.
  for (const char* bad : {"", "#fff", "3b6fb6a", "#3b6fbg"})
    EXPECT_EQ(RgbFromHex(bad), Rgb{}) << bad;
}

}  // namespace
}  // namespace zeljob
