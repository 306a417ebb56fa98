// Where the controls of "Job Line Details" stand, in twips, and their rectangles in pixels on
// the screen.
#pragma once

#include <QRect>

#include "model/twips.h"

namespace zeljob::dialog_layout {

struct Twips {
  int left, top, width, height;
};

inline constexpr int kDialogWidth = 9600;  // somewhat wider than high
inline constexpr int kDialogHeight = 9060;

// Three columns: labels, fields (one left edge), the OK / Cancel / Options buttons.
inline constexpr int kLabelLeft = 120;
inline constexpr int kLabelWidth = 2940;
inline constexpr int kFieldLeft = 3120;
inline constexpr int kFieldWidth = 4440;
inline constexpr int kButtonLeft = 7620;
inline constexpr int kButtonWidth = 1920;  // room for "Keep as Secret ..."
inline constexpr int kRowHeight = 330;
inline constexpr int kButtonHeight = 360;
inline constexpr int kPickerWidth = 390;       // a "..." button at the right end of its field
inline constexpr int kShortFieldWidth = 1200;  // the job line number

// The top of each row, from top to bottom; the options field is about six rows high.
inline constexpr int kRowTop[] = {120,  540,  960,  1380, 3000, 3420, 3840, 4260, 4680,
                                  5100, 5520, 5940, 6360, 6780, 7200, 7620, 8040, 8460};
inline constexpr int kOptionsHeight = 1500;

// The rectangle in pixels on a screen of `dpi` logical dots per inch.
inline QRect PixelRect(const Twips& t, double dpi) {
  return QRect(TwipsToPixels(t.left, dpi), TwipsToPixels(t.top, dpi), TwipsToPixels(t.width, dpi),
               TwipsToPixels(t.height, dpi));
}

}  // namespace zeljob::dialog_layout
