// Where the job lines of a run are started: on this machine, or each as one srun step on a
// Slurm cluster. The setting belongs to the installation (registry) and may be overridden for
// one run (ZELJOB_EXECUTOR); the report generator and the options editor always run here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/executor.h"
#include "platform/registry.h"

namespace zeljob {

inline constexpr const char* kClusterKey = "SOFTWARE\\ZelJob\\Cluster";
inline constexpr const char* kExecutorEnv = "ZELJOB_EXECUTOR";

enum class ExecutorKind { kLocal, kSlurm };

// StatusFileGrace: how long, in whole seconds, a line whose srun has ended waits for a status
// file that it has not seen written yet (storage shared with the nodes shows files late).
inline constexpr int kDefaultStatusFileGrace = 30;
inline constexpr int kMaxStatusFileGrace = 3600;

struct ExecutorSetting {
  ExecutorKind kind = ExecutorKind::kLocal;
  std::string srun_arguments;  // the SrunArguments text as stored
  // MaxSubmitted: the most srun jobs of the run pending or running at once (slurm); 0 for none.
  std::int32_t max_submitted = 0;
  int status_file_grace = kDefaultStatusFileGrace;  // seconds
  std::string tools_folder;  // ends in '/'; the nodes find our helper programs there too
  std::string Name() const { return kind == ExecutorKind::kSlurm ? "slurm" : "local"; }
};

// The setting of this run: ZELJOB_EXECUTOR when set and not empty, else the value in the run's
// registry snapshot, else local. False, with the reason, for any value other than "local" or
// "slurm", for a MaxSubmitted that is no whole number in its range (whatever the executor: a
// broken installation value is told, not left for the day it is used), and for a
// StatusFileGrace that is no whole number from 0 to kMaxStatusFileGrace (decimal text or DWORD;
// missing or empty: the default).
bool ReadExecutorSetting(const RegistrySnapshot& registry, ExecutorSetting& setting,
                         std::string& reason);

// The executor of the setting for one run.
std::unique_ptr<Executor> MakeExecutor(const ExecutorSetting& setting, const std::string& run_id,
                                       const std::string& run_folder);

}  // namespace zeljob
