// Where the job lines of a run are started: on this machine, each as a Slurm job of its own, or
// each as a step of the Slurm allocation this program runs in. The setting belongs to the
// installation (registry) and may be overridden for one run (ZELJOB_EXECUTOR); the report generator
// and the options editor always run here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/executor.h"
#include "engine/slurm_allocation.h"
#include "platform/registry.h"

namespace zeljob {

inline constexpr const char* kClusterKey = "SOFTWARE\\ZelJob\\Cluster";
inline constexpr const char* kExecutorEnv = "ZELJOB_EXECUTOR";

enum class ExecutorKind { kLocal, kSlurm, kSlurmSteps };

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
  std::string tools_folder;    // ends in '/'; the nodes find our helper programs there too
  SlurmAllocation allocation;  // the one this program runs in, if any
  std::string Name() const;
  bool OnSlurm() const { return kind != ExecutorKind::kLocal; }
  // The CPUs a line's step asks for when its own arguments do not say: SrunArguments' count,
  // else 1.
  int CpusPerLine() const;
};

// The setting of this run: ZELJOB_EXECUTOR when set and not empty, else the value in the run's
// registry snapshot, else local. False, with the reason, for any value other than "local",
// "slurm" or "slurm-steps", for "slurm-steps" outside an allocation (no SLURM_JOB_ID), for a
// MaxSubmitted that is no whole number in its range (whatever the executor: a broken
// installation value is told, not left for the day it is used), and for a StatusFileGrace that
// is no whole number from 0 to kMaxStatusFileGrace (decimal text or DWORD; missing or empty: the
// default).
bool ReadExecutorSetting(const RegistrySnapshot& registry, ExecutorSetting& setting,
                         std::string& reason);

// The executor of the setting for one run.
std::unique_ptr<Executor> MakeExecutor(const ExecutorSetting& setting, const std::string& run_id,
                                       const std::string& run_folder);

}  // namespace zeljob
