// The window's and the dialog's design unit: twips to pixels for the screen they are shown on.
#pragma once

namespace zeljob {

// 15 twips per pixel at 96 dpi, scaled to the screen's logical dpi, rounded to the nearest pixel.
int TwipsToPixels(int twips, double logical_dpi);

}  // namespace zeljob
