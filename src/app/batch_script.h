// The sbatch script that runs a whole job inside one Slurm allocation: its text, in which every
// path is one quoted shell word, and its file beside the job's run folders.
#pragma once

#include <string>

namespace zeljob {

// What the script runs: `program` on `job_file` in `folder` with the registry file `registry`,
// every line a step of the allocation. All paths absolute.
struct BatchScriptRun {
  std::string program, job_file, folder, registry;
};

// "#!/bin/sh", then the folder, the environment and the exec of the program; LF ends. No path
// is outside single quotes, also not in a comment, so no name can add a command or an option.
std::string BatchScriptText(const BatchScriptRun& run);

// "<job file name>_<YYYYmmdd_HHMMSS>_sbatch.sh", the name's characters other than letters,
// digits, '.', '_' and '-' as '_' (a name for people and sbatch's output, not a shell word).
std::string BatchScriptName(const std::string& job_file, const std::string& stamp);

// Creates the script new in `folder` (never through a link, never over a file: another name
// with "_2", "_3", ... when that one is taken), mode 0700. Its path, or empty with the reason.
std::string WriteBatchScript(const std::string& folder, const std::string& name,
                             const std::string& text, std::string& reason);

}  // namespace zeljob
