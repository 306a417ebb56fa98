// `zeljob --check <job file>`: loads the job as a run would and prints what the check finds and
// the plan of waves, starting nothing and writing nothing.
#pragma once

#include <optional>
#include <string>

namespace zeljob {

inline constexpr int kExitCheckErrors = 4;

// Nothing unless the text starts with "--check " (the rest is the job file path); otherwise the
// exit status: 0 no finding, 1 warnings only, 4 an error, 3 the file cannot be loaded.
std::optional<int> HandleCheckArgument(const std::string& command_text);

}  // namespace zeljob
