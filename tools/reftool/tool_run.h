// One run of the reference tool: status "running", the work, log and summary, the result.
#pragma once

#include <string>

#include "tool_options.h"

namespace zeljob::reftool {

// The exit code of the run; messages about unusable options go to standard error.
int RunTool(const std::string& tool_name, const std::vector<std::string>& args,
            const ToolOptions& options);

}  // namespace zeljob::reftool
