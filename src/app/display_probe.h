// Whether a display is there to show a window or a message box on, found without the toolkit.
#pragma once

namespace zeljob {

// True when DISPLAY or WAYLAND_DISPLAY names a display whose socket answers.
bool DisplayReachable();

}  // namespace zeljob
