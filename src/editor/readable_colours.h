// Text colours that stay readable on their background under any desktop palette, light or
// dark: a palette's own colour is kept where it reads, else one that does is taken.
#pragma once

namespace zeljob {

struct Rgb {
  int r = 0, g = 0, b = 0;  // 0 to 255
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The contrast of two colours as WCAG 2 measures it: 1 (the same) to 21 (black on white).
double ContrastRatio(const Rgb& a, const Rgb& b);

// Body text needs this much contrast, a hint such as a field's placeholder this much.
constexpr double kTextContrast = 4.5;
constexpr double kHintContrast = 3.0;

// `preferred` when it reads on `background`; else `fallback` when that does; else black or
// white, whichever reads better.
Rgb ReadableText(const Rgb& background, const Rgb& preferred, const Rgb& fallback);

// A placeholder's colour: `preferred` when it reads as a hint on `background`; else `text`
// mixed into the background just as far as a hint needs, so that it still looks dimmer than
// text.
Rgb ReadableHint(const Rgb& background, const Rgb& preferred, const Rgb& text);

// `top` with its opacity (0 to 255) laid over `bottom`.
Rgb Over(const Rgb& top, int alpha, const Rgb& bottom);

}  // namespace zeljob
