// The window's design units: twips to pixels for the screen.
#pragma once

namespace zeljob {

// 15 twips per pixel at 96 dpi, scaled to the screen's logical dpi.
int TwipsToPixels(int twips, double logical_dpi);
double PixelsToTwips(int pixels, double logical_dpi);

}  // namespace zeljob
