// `zeljob --submit <job file>`: the whole job as one Slurm batch job. A script beside the job's
// run folders runs this program on the job inside the allocation, every line a step of it; sbatch
// submits it with the installation's SbatchArguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zeljob {

inline constexpr char kSubmitPrefix[] = "--submit ";

// The job id in sbatch's output (--parsable), if any; `said`: its other lines, joined by "; ".
std::optional<std::string> SbatchJobId(const std::string& output, std::string& said);

// The argv that submits `script`: --parsable, the job's name, its output beside the script,
// then `extra` (the SbatchArguments, which win over ours) and the script.
std::vector<std::string> SbatchArgv(const std::string& script, const std::string& job_name,
                                    const std::vector<std::string>& extra);

// Nothing unless the command-line text starts with "--submit " (the rest is the job file path).
// Exit status 0 when sbatch took the job (its id and the script's path on standard output), 2
// when it did not (sbatch's reason, or why there is no script, on standard error), 3 when the
// job file cannot be loaded.
std::optional<int> HandleSubmitCommand(const std::string& command_text);

}  // namespace zeljob
