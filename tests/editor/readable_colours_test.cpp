/*
 * Checks the colour choices by measured contrast as well as by exact value. The first test pins
 * the ratio itself, because the other two use it as their yardstick. The text test then fixes
 * which candidate wins on a background, and the hint test requires a band: enough contrast to be
 * read, yet less than the text on the same background.
 */
#include "editor/readable_colours.h"

#include <gtest/gtest.h>

namespace zeljob {
namespace {

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};
constexpr Rgb kDarkBase{0x2a, 0x2a, 0x2a}, kDarkButton{0x3a, 0x3a, 0x3a};
constexpr Rgb kLightText{0xe0, 0xe0, 0xe0}, kLightButton{0xef, 0xef, 0xef};

TEST(ReadableColours, ContrastRatioFollowsTheWcagFormula) {
  // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21, whichever
  // colour comes first.
  EXPECT_NEAR(ContrastRatio(kBlack, kWhite), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(kWhite, kBlack), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(kDarkBase, kDarkBase), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio({0x77, 0x77, 0x77}, kWhite), 4.48, 0.01);  // the well-known #777
}

TEST(ReadableColours, TextKeepsThePalettesColourWhereItReads) {
  struct Case {
    const char* what;
    // The order of trial is preferred, then fallback, then black or white. On kDarkButton white
    // gives about 11:1 and black under 2:1, so white wins there.
    Rgb background, preferred, fallback, want;
  } cases[] = {
      {"light palette", kLightButton, kBlack, kBlack, kBlack},
      {"dark palette", kDarkButton, kLightText, kLightText, kLightText},
      // A light button colour kept from a light palette under a dark palette's light text.
      {"light text on a light button", kLightButton, kLightText, kBlack, kBlack},
      {"neither reads: the better of black and white",
       kLightButton,
       kLightText,
       {0xd0, 0xd0, 0xd0},
       kBlack},
      {"neither reads on dark", kDarkButton, {0x40, 0x40, 0x40}, {0x50, 0x50, 0x50}, kWhite},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadableText(c.background, c.preferred, c.fallback), c.want) << c.what;
    EXPECT_GE(ContrastRatio(ReadableText(c.background, c.preferred, c.fallback), c.background),
              kTextContrast)
        << c.what;
  }
}

TEST(ReadableColours, HintReadsAndStaysDimmerThanText) {
  // A light palette's placeholder (its text at half opacity) reads on white: it is kept.
  const Rgb light_hint = Over(kBlack, 128, kWhite);
  EXPECT_EQ(ReadableHint(kWhite, light_hint, kBlack), light_hint);
  struct Case {
    const char* what;
    Rgb background, preferred, text;
  } cases[] = {
      {"a light palette's hint under a dark palette", kDarkBase, Over(kBlack, 128, kDarkBase),
       kLightText},
      {"a hint as dark as its base", kDarkBase, kDarkBase, kLightText},
      {"a dark base with dark text too", kDarkBase, kDarkBase, {0x30, 0x30, 0x30}},
      {"a light base with a light hint", kWhite, {0xee, 0xee, 0xee}, kBlack},
  };
  for (const Case& c : cases) {
    const Rgb hint = ReadableHint(c.background, c.preferred, c.text);
    const double contrast = ContrastRatio(hint, c.background);
    EXPECT_GE(contrast, kHintContrast) << c.what;
    // The hint is measured against the corrected text, not the raw one: 0x30 text on the 0x2a base
    // has only about 1.09:1, which no readable hint could stay below.
    EXPECT_LT(contrast, ContrastRatio(ReadableText(c.background, c.text, c.text), c.background))
        << c.what;
  }
}

}  // namespace
}  // namespace zeljob
