#include "editor/window_layout.h"

#include <algorithm>

namespace zeljob {

WindowLayout LayOutWindow(int client_width, int client_height, const std::function<int(int)>& px) {
  // The design's numbers: text boxes 7000 wide, buttons at 9450, the grid 9630 x 3870 at
  // (150, 1830) below the toolbar, leaving 120 twips below it. What the window has beyond the
  // design's width goes to the text boxes and the grid alike, so the buttons keep their gap.
  const int extra = std::max(client_width, px(kMinClientWidth)) - px(kDesignClientWidth);
  const int height = std::max(client_height, px(kMinClientHeight));
  return WindowLayout{px(7000) + extra, px(9450) + extra, px(9630) + extra,
                      height - px(1830) - px(120)};
}

}  // namespace zeljob
