/*
 * Measures contrast by luminance and keeps a given colour when it reaches the threshold, else
 * picks a replacement or mixes one.
 */
#include "editor/readable_colours.h"

#include <algorithm>
#include <cmath>

namespace zeljob {
namespace {

// Undoes the sRGB curve, since luminance is a sum of linear light: 255 gives 1.0, but 128 only
// about 0.22.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

Rgb Mix(const Rgb& a, const Rgb& b, double share_of_a) {
  auto one = [share_of_a](int x, int y) {
    return static_cast<int>(std::lround(x * share_of_a + y * (1.0 - share_of_a)));
  };
  return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

}  // namespace

double ContrastRatio(const Rgb& a, const Rgb& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb ReadableText(const Rgb& background, const Rgb& preferred, const Rgb& fallback) {
  if (ContrastRatio(preferred, background) >= kTextContrast) return preferred;
  if (ContrastRatio(fallback, background) >= kTextContrast) return fallback;
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  // The two ratios multiply to 21 on any background, so the better one is at least about 4.58 and
  // passes the text threshold.
  return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

Rgb ReadableHint(const Rgb& background, const Rgb& preferred, const Rgb& text) {
  if (ContrastRatio(preferred, background) >= kHintContrast) return preferred;
  const Rgb readable = ReadableText(background, text, text);
  // From half way towards the text, in small steps: the first mix that reads as a hint.
  for (int step = 10; step < 20; ++step) {
    // The text's share runs from 0.50 to 0.95; if no mix is enough, the unmixed text colour is
    // returned below.
    const Rgb mixed = Mix(readable, background, step / 20.0);
    if (ContrastRatio(mixed, background) >= kHintContrast) return mixed;
  }
  return readable;
}

Rgb Over(const Rgb& top, int alpha, const Rgb& bottom) {
  return Mix(top, bottom, alpha / 255.0);
}

}  // namespace zeljob
