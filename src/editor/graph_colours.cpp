#include "editor/graph_colours.h"

namespace zeljob {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDarkBackground(const Rgb& background) {
  return ContrastRatio(background, kWhite) > ContrastRatio(background, kBlack);
}

// `colour` lightened towards white just as far as a line of it needs to stand out on `background`
// (kHintContrast, what a graphic needs beside text, unless `contrast` asks for more).
Rgb StandingOut(const Rgb& colour, const Rgb& background, double contrast = kHintContrast) {
  for (int step = 0; step <= 20; ++step) {
    const Rgb mixed = Over(kWhite, step * 255 / 20, colour);
    if (ContrastRatio(mixed, background) >= contrast) return mixed;
  }
  return kWhite;
}

// The waits in effect are the picture's main lines: on dark they read as text does.
constexpr double kMainLineContrast = 7.0;

}  // namespace

Rgb RgbFromHex(std::string_view hex) {
  if (hex.size() != 7 || hex[0] != '#') return kBlack;
  int v[6];
  for (int i = 0; i < 6; ++i)
    if ((v[i] = HexDigit(hex[static_cast<std::size_t>(i) + 1])) < 0) return kBlack;
  return {v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

Rgb GraphColours::Stroke(const GraphStroke& stroke) const {
  const Rgb own = RgbFromHex(stroke.colour);
  if (!dark) return own;
  if (stroke.name == kWaitStroke.name) return StandingOut(own, background, kMainLineContrast);
  // The wait of an inactive line stays the faintest arrow, as on light.
  if (stroke.name == kIdleWaitStroke.name)
    return ReadableHint(background, Over(own, 96, background), own);
  // Thin and dashed: as clear as text, beside the faint waits of inactive lines.
  return StandingOut(own, background, kTextContrast);
}

GraphColours LightGraphColours() {
  GraphColours c;
  c.background = kWhite;
  c.active_fill = RgbFromHex(kActiveFill);
  c.active_border = RgbFromHex(kActiveBorder);
  c.active_text = RgbFromHex(kActiveText);
  c.inactive_fill = RgbFromHex(kInactiveFill);
  c.inactive_border = RgbFromHex(kInactiveBorder);
  c.inactive_text = RgbFromHex(kInactiveText);
  c.cycle_border = RgbFromHex(kCycleBorder);
  c.selected_border = {0xff, 0xa0, 0x00};
  c.label_text = {0x55, 0x55, 0x55};
  return c;
}

GraphColours GraphColoursOn(const Rgb& background, const Rgb& text) {
  if (!IsDarkBackground(background)) return LightGraphColours();
  const GraphColours light = LightGraphColours();
  GraphColours c;
  c.dark = true;
  c.background = background;
  // The boxes keep their hue, laid thinly over the dark background; their texts read on them.
  c.active_fill = Over(light.active_border, 90, background);
  c.active_border = StandingOut(light.active_border, c.active_fill);
  c.active_text = ReadableText(c.active_fill, text, kWhite);
  c.inactive_fill = Over(light.inactive_border, 40, background);
  c.inactive_border = StandingOut(Over(light.inactive_border, 128, background), c.inactive_fill);
  // An inactive line's texts stay dimmer than an active one's, but read as a hint.
  c.inactive_text = ReadableHint(c.inactive_fill, Over(text, 128, c.inactive_fill), text);
  c.cycle_border = StandingOut(light.cycle_border, c.active_fill);
  c.selected_border = StandingOut(light.selected_border, c.active_fill);
  c.label_text = ReadableText(background, text, kWhite);
  return c;
}

}  // namespace zeljob
