// `zeljob --graph <job file>`: the picture of a job as SVG on standard output, without a window
// and without running anything.
#pragma once

#include <optional>
#include <string>

namespace zeljob {

inline constexpr char kGraphPrefix[] = "--graph ";

// Nothing unless the whole command-line text starts with "--graph " (the rest is the job file
// path, as in a run). Then the job is loaded as a run loads it (a refusal gives its message and
// reason on standard error and exit status 3) and its picture is written to standard output:
// status 0, or 1 when standard output could not take it. No message box: the module with the
// windows is never loaded for this.
std::optional<int> HandleGraphCommand(const std::string& command_text);

}  // namespace zeljob
