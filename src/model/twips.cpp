/*
 * Scales by dpi over 1440: 100 twips at 96 dpi give 7.
 */
#include "model/twips.h"

#include <cmath>

namespace zeljob {

int TwipsToPixels(int twips, double logical_dpi) {
  return static_cast<int>(std::lround(twips * logical_dpi / 1440.0));
}

}  // namespace zeljob
