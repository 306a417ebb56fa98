// Starting a program from a ready argv, without any shell, as one more child of the process
// table: for callers that build the argv themselves (a job line handed to a cluster launcher).
#pragma once

#include <string>
#include <vector>

#include "platform/shell_exec_task.h"

namespace zeljob {

// Starts argv[0] (a bare name is looked for along PATH) with exactly `argv`. Standard input is
// /dev/null; standard error goes to `error_file` (created or truncated) when it is not empty,
// else it is the caller's, like standard output, the environment and the current folder.
// Returns 0 when the process cannot be started (errno says why); ProcessStillRunning watches the
// handle.
ProcessHandle StartProcessArgv(const std::vector<std::string>& argv, const std::string& error_file);

}  // namespace zeljob
