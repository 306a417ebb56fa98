// The tool's -config mode: edits a job line's options and answers through the temp file.
#pragma once

#include <string>
#include <vector>

namespace zeljob::reftool {

// args: what follows -config (the temp file, the -oper extra when given, the current
// options). Returns the exit code.
int RunOptionsEditor(const std::string& tool_name, const std::vector<std::string>& args, int argc,
                     char** argv);

}  // namespace zeljob::reftool
