/*
 * Turns registry values and one environment variable into the setting that decides where a run's
 * job lines start, and builds the executor that fits it. ReadExecutorSetting starts from the
 * defaults, fills the fields in turn and stops at the first value it rejects, with a reason that
 * names where the value came from. The numbers are read before the executor's name, so a bad
 * number is refused in a local run too. MakeExecutor takes the finished setting.
 */
#include "engine/executor_setting.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "engine/slurm_executor.h"
#include "engine/submission_places.h"
#include "platform/child_process.h"
#include "platform/registry_number.h"

namespace zeljob {
namespace {

// The match is exact, case included: "Slurm" is refused. `kind` is written only on a match.
bool ParseKind(const std::string& text, ExecutorKind& kind) {
  if (text == "local") {
    kind = ExecutorKind::kLocal;
    return true;
  }
  if (text == "slurm") {
    kind = ExecutorKind::kSlurm;
    return true;
  }
  if (text == "slurm-steps") {
    kind = ExecutorKind::kSlurmSteps;
    return true;
  }
  return false;
}

}  // namespace

// The inverse of ParseKind: each name returned here is one that it reads back to the same kind.
std::string ExecutorSetting::Name() const {
  switch (kind) {
    case ExecutorKind::kSlurm:
      return "slurm";
    case ExecutorKind::kSlurmSteps:
      return "slurm-steps";
    case ExecutorKind::kLocal:
      break;
  }
  return "local";
}

// Blank arguments, and arguments from which CpusPerTaskOf gets no count, both give 1.
int ExecutorSetting::CpusPerLine() const {
  if (srun_arguments.find_first_not_of(" \t") == std::string::npos) return 1;
  return CpusPerTaskOf(SplitCommandLineArguments(srun_arguments)).value_or(1);
}

bool ReadExecutorSetting(const RegistrySnapshot& registry, ExecutorSetting& setting,
                         std::string& reason) {
  // A setting used before must not lend its old values to missing ones. On false the fields read
  // so far stay filled, and `kind` is still local unless the allocation test at the end refused
  // it.
  setting = ExecutorSetting{};
  setting.srun_arguments = registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "SrunArguments");
  setting.tools_folder = registry.UtilsPath();
  const std::string grace =
      registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "StatusFileGrace");
  // An empty value keeps the default of 30 seconds, while "0" is in range and replaces it; "3601"
  // is refused.
  if (!grace.empty()) {
    const std::optional<std::int64_t> seconds = RegistryWholeNumber(grace, 0, kMaxStatusFileGrace);
    if (!seconds) {
      reason = "the value \"" + grace + "\" of the registry value HKEY_LOCAL_MACHINE\\" +
               kClusterKey + "\\StatusFileGrace is not a whole number of seconds from 0 to " +
               std::to_string(kMaxStatusFileGrace);
      return false;
    }
    setting.status_file_grace = static_cast<int>(*seconds);
  }
  const std::optional<std::int32_t> max_submitted = ParseMaxSubmitted(
      registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, kMaxSubmittedValue), reason);
  if (!max_submitted) {
    // The right side is put together before the assignment, so ParseMaxSubmitted's own reason ends
    // up behind the value's name.
    reason = "the registry value HKEY_LOCAL_MACHINE\\" + std::string(kClusterKey) + "\\" +
             kMaxSubmittedValue + ": " + reason;
    return false;
  }
  setting.max_submitted = *max_submitted;
  setting.allocation = CurrentSlurmAllocation();
  const char* env = std::getenv(kExecutorEnv);
  std::string value;
  std::string source;
  // A variable that is set but empty counts as not set. One with an unknown name fails the read;
  // the registry value does not step in for it.
  if (env != nullptr && *env != '\0') {
    value = env;
    source = std::string("the environment variable ") + kExecutorEnv;
  } else {
    value = registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "Executor");
    source = std::string("the registry value HKEY_LOCAL_MACHINE\\") + kClusterKey + "\\Executor";
    if (value.empty()) return true;  // key or value missing: local
  }
  if (!ParseKind(value, setting.kind)) {
    reason = "the executor \"" + value + "\" of " + source +
             " is none of \"local\", \"slurm\" and \"slurm-steps\"";
    return false;
  }
  // Its steps would have no allocation to go into; srun would make each a job of its own.
  if (setting.kind == ExecutorKind::kSlurmSteps && setting.allocation.job_id.empty()) {
    reason = "the executor \"slurm-steps\" of " + source +
             " starts the job lines as steps of the Slurm allocation this program runs in, and "
             "it runs in none (SLURM_JOB_ID is not set: start it with sbatch or salloc)";
    return false;
  }
  return true;
}

std::unique_ptr<Executor> MakeExecutor(const ExecutorSetting& setting, const std::string& run_id,
                                       const std::string& run_folder) {
  if (setting.OnSlurm()) return std::make_unique<SlurmExecutor>(setting, run_id, run_folder);
  return std::make_unique<LocalExecutor>();
}

}  // namespace zeljob
