// Command-line mode without any widget: load the job file named by the command-line text, run
// it, and give the exit status.
#pragma once

#include <optional>
#include <string>

#include "engine/stop_request.h"

namespace zeljob {

// Exit statuses of command-line mode.
inline constexpr int kExitWithoutErrors = 0;
inline constexpr int kExitWithErrors = 1;
inline constexpr int kExitFatal = 2;
inline constexpr int kExitNoJob = 3;
// Not started: a run of the same job file still goes and the job says IfStillRunning="skip".
inline constexpr int kExitNotStarted = 5;

// The arguments joined by single blanks.
std::string CommandLineText(int argc, char** argv);

// The stop request of command-line mode: SIGINT, SIGTERM and SIGHUP make it once the job is
// loaded; it also closes an open message box.
StopRequest& CommandLineStopRequest();

// Nothing when the text is blank (interactive mode); otherwise the text, untrimmed, is the job
// file path, and the result is the exit status of the run. SIGINT, SIGTERM and SIGHUP stop the
// run (exit status 2); a second one also ends the lines still running.
std::optional<int> ProcessCommandLine(const std::string& command_text);

}  // namespace zeljob
