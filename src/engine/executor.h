// Where the job lines of a run are started: on this machine, or each as one srun step on a
// Slurm cluster. The setting belongs to the installation (registry) and may be overridden for
// one run (ZELJOB_EXECUTOR); the report generator and the options editor always run here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/cls_job_line.h"
#include "platform/registry.h"
#include "platform/shell_exec_task.h"

namespace zeljob {

inline constexpr const char* kClusterKey = "SOFTWARE\\ZelJob\\Cluster";
inline constexpr const char* kExecutorEnv = "ZELJOB_EXECUTOR";

enum class ExecutorKind { kLocal, kSlurm };

struct ExecutorSetting {
  ExecutorKind kind = ExecutorKind::kLocal;
  std::string srun_arguments;  // the SrunArguments text as stored
  std::string Name() const { return kind == ExecutorKind::kSlurm ? "slurm" : "local"; }
};

// The setting of this run: ZELJOB_EXECUTOR when set and not empty, else the value in the run's
// registry snapshot, else local. False, with the reason, for any value other than "local" or
// "slurm".
bool ReadExecutorSetting(const RegistrySnapshot& registry, ExecutorSetting& setting,
                         std::string& reason);

// The argv that starts one job line as an srun step: job name, current folder, no input, the
// extra arguments, then "--" and the program with its own argv untouched.
std::vector<std::string> SrunArgv(const std::string& job_name, const std::string& folder,
                                  const std::vector<std::string>& srun_extra,
                                  const std::vector<std::string>& program_argv);

// True when srun's standard error shows that the program did not run: srun could not submit
// or launch the step, or the node could not execute the program.
bool SrunDidNotRunProgram(const std::string& srun_output);

// Starts the job lines of one run by its setting.
class Executor {
 public:
  Executor() = default;  // local
  Executor(ExecutorSetting setting, std::string run_id, std::string run_folder);

  const ExecutorSetting& Setting() const { return setting_; }
  // The line's process handle; 0 when it cannot be started.
  ProcessHandle Start(const clsJobLine& line, StartFailure& failure) const;
  // Called when a started line has ended; returns whether it failed. An srun step whose
  // program never ran (no controller, bad partition, no such program) has failed, and a failed
  // step whose program left no log file gets srun's reason as its log, for its report block.
  // `why` is set when srun says that the program never ran.
  bool LineEnded(const clsJobLine& line, bool failed, std::string& why) const;
  // Where srun's own messages and the step's standard error go for `line`.
  std::string SrunOutputFile(const clsJobLine& line) const;

 private:
  ExecutorSetting setting_;
  std::vector<std::string> srun_extra_;
  std::string run_id_;
  std::string run_folder_;
  std::string current_folder_;
};

}  // namespace zeljob
