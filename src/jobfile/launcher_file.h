// The launcher a scheduler runs: a shell script that starts the tools folder's copy of the
// program in command-line mode with one job file.
#pragma once

#include <string>
#include <string_view>

namespace zeljob {

// `text` as one shell word: in single quotes, a ' written as '\''.
std::string ShellQuote(std::string_view text);
// "#!/bin/sh", then one line that execs `program` with `job_path` as its one argument; LF ends.
std::string LauncherText(const std::string& program, const std::string& job_path);
// Writes the launcher to `path` in one step (never partly written), mode 0755; false with the
// system's reason in `error`.
bool WriteLauncher(const std::string& path, const std::string& program, const std::string& job_path,
                   std::string& error);

}  // namespace zeljob
