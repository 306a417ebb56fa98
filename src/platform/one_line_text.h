// A text shown on one line whatever it holds: standard error's progress lines and the run's
// system log entry take job texts through it, so that a description cannot make up a line.
#pragma once

#include <string>
#include <string_view>

namespace zeljob {

// `text` with its control characters shown as escapes, so that a description, a status text or
// a path cannot break a line or make up one of its own: LF as \n, CR as \r, tab as \t, other
// C0 controls and DEL as \xNN (ESC is \x1b), C1 controls as \u0080..\u009f. Everything else,
// backslashes and text beyond ASCII included, stays as it is.
std::string OneLineText(std::string_view text);

}  // namespace zeljob
