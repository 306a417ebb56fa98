// Where the job lines of a run are started: on this machine, or each as one srun step on a
// Slurm cluster. The setting belongs to the installation (registry) and may be overridden for
// one run (ZELJOB_EXECUTOR); the report generator and the options editor always run here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/cls_job_line.h"
#include "platform/child_process.h"
#include "platform/registry.h"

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
// step's standard error into `error_file` (when not empty), the extra arguments, then "--" and
// the program with its own argv untouched.
std::vector<std::string> SrunArgv(const std::string& job_name, const std::string& folder,
                                  const std::string& error_file,
                                  const std::vector<std::string>& srun_extra,
                                  const std::vector<std::string>& program_argv);

// True when srun's own messages show that the program did not run: srun could not submit or
// launch the step. The step's standard error is not looked at here: a program may write
// anything there, "srun: error: ..." included.
bool SrunDidNotRunProgram(const std::string& srun_output);
// True when the step's standard error begins with slurmstepd's report that it could not
// execute the program on the node: nothing of the program can come before it.
bool StepDidNotRunProgram(const std::string& step_error);

// `path` as a file name pattern of srun's --error: '%' written as "%%" so that no part of a
// folder's name is taken as a replacement symbol (a pattern with a backslash has none).
std::string SrunFilePattern(const std::string& path);

// Starts the job lines of one run by its setting.
class Executor {
 public:
  Executor() = default;  // local
  Executor(ExecutorSetting setting, std::string run_id, std::string run_folder);

  // The line's process handle; 0 when it cannot be started.
  ProcessHandle Start(const clsJobLine& line, StartFailure& failure) const;
  // Called when a started line has ended; returns whether it failed. An srun step whose
  // program never ran (no controller, bad partition, no such program) has failed, and a failed
  // step whose program left no log file gets srun's reason as its log (created new, never
  // through a link), for its report block. `why` is set when srun says that the program never
  // ran. `process_reaped`: the line's process is known to have ended and been reaped; srun's
  // files are removed when empty only after that, as srun may still write to them.
  bool LineEnded(const clsJobLine& line, bool failed, bool process_reaped, std::string& why);
  // Removes the empty files of the srun processes that have ended since their lines did.
  void RemoveEmptyFilesOfEndedSteps();
  // Where srun's own messages go for `line`.
  std::string SrunOutputFile(const clsJobLine& line) const;
  // Where the standard error of `line`'s step goes.
  std::string StepErrorFile(const clsJobLine& line) const;

 private:
  ExecutorSetting setting_;
  std::vector<std::string> srun_extra_;
  std::string run_id_;
  std::string run_folder_;
  std::string current_folder_;
  // The srun processes of ended lines that may still write, with their files.
  struct Leftover {
    ProcessHandle handle;
    std::vector<std::string> files;
  };
  std::vector<Leftover> leftovers_;
};

}  // namespace zeljob
