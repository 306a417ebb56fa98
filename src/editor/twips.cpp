/*
 * Converts design units at 1440 twips to the inch; only pixels are rounded, to the nearest.
 */
#include "editor/twips.h"

#include <cmath>

namespace zeljob {

int TwipsToPixels(int twips, double logical_dpi) {
  return static_cast<int>(std::lround(twips * logical_dpi / 1440.0));
}

double PixelsToTwips(int pixels, double logical_dpi) {
  // Without a usable dpi, 96 is assumed: 1440 / 96 = 15.
  return logical_dpi > 0 ? pixels * 1440.0 / logical_dpi : pixels * 15.0;
}

}  // namespace zeljob
