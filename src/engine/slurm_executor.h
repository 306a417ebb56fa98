// Starting the job lines of a run each as one srun process on a Slurm cluster (a job of its own,
// or a step of the allocation this program runs in), and telling from srun's messages whether
// the program ran at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/executor_setting.h"
#include "engine/process_executor.h"

namespace zeljob {

// The argv that starts one job line as an srun step: job name, current folder, no input, the
// step's standard error into `error_file` (when not empty), the extra arguments, then "--" and
// the program with its own argv untouched.
std::vector<std::string> SrunArgv(const std::string& job_name, const std::string& folder,
                                  const std::string& error_file,
                                  const std::vector<std::string>& srun_extra,
                                  const std::vector<std::string>& program_argv);
// The same as a step of the current allocation that takes only its own share of it: --exact,
// one task of `cpus` CPUs, before the rest.
std::vector<std::string> StepSrunArgv(int cpus, const std::string& job_name,
                                      const std::string& folder, const std::string& error_file,
                                      const std::vector<std::string>& srun_extra,
                                      const std::vector<std::string>& program_argv);

// True when srun's own messages show that the program did not run: srun could not submit or
// launch the step. The step's standard error is not looked at here: a program may write
// anything there, "srun: error: ..." included.
bool SrunDidNotRunProgram(const std::string& srun_output);
// The per-user limit on submitted jobs for which the controller did not take the job, as srun
// names it on a line of its own ("srun: error: AssocMaxSubmitJobLimit", or
// QOSMaxSubmitJobPerUserLimit) before "Unable to allocate resources: Job violates
// accounting/QOS policy ..."; empty when srun's messages name none.
std::string SrunSubmitLimit(const std::string& srun_output);
// True when the step's standard error begins with slurmstepd's (or our node helper's) report
// that it could not execute the program on the node: nothing of the program can come before it.
bool StepDidNotRunProgram(const std::string& step_error);

// `path` as a file name pattern of srun's --error: '%' written as "%%" so that no part of a
// folder's name is taken as a replacement symbol (a pattern with a backslash has none).
std::string SrunFilePattern(const std::string& path);

// The program on the node that puts a line's secrets in place (from the step's environment)
// and executes the line's program; it lies in the tools folder, which the nodes share.
inline constexpr const char* kSecretExecProgram = "zeljob-secret-exec";

// srun's prolog, run on this machine just before srun launches a line's step: it writes the
// step's Slurm job and step id ("4711 0") into the file ZELJOB_SLURM_IDS names. It lies in the
// tools folder; srun runs none when it is missing.
inline constexpr const char* kSlurmIdsProgram = "zeljob-slurm-ids";
inline constexpr const char* kSlurmIdsEnv = "ZELJOB_SLURM_IDS";

// Where the prolog leaves the Slurm ids of job line `number`'s step, in the run folder.
std::string SlurmIdsFileOf(const std::string& run_folder, const std::string& run_id,
                           std::int32_t number);

// Where the standard error of job line `number`'s step goes, in the run folder (as the run names
// it) of run `run_id`: what a window shows beside the line's log.
std::string StepErrorFileOf(const std::string& run_folder, const std::string& run_id,
                            std::int32_t number);

// Each job line as one srun process; srun leads the line's process group and hands signals on to
// its step. With `slurm` each line is a Slurm job of its own, also when this program runs inside
// an allocation (srun does not see it); with `slurm-steps` a step of that allocation.
class SlurmExecutor : public ProcessExecutor {
 public:
  // `sacct` asks Slurm's accounting (tests give one of their own).
  SlurmExecutor(const ExecutorSetting& setting, std::string run_id, std::string run_folder,
                SacctCall sacct = RunSacct);

  // A line that names secrets starts through kSecretExecProgram with the values in the step's
  // environment, so that no value is on srun's command line (Slurm's accounting keeps that).
  ProcessHandle Start(const LineRun& line, const LineEnvironment& environment,
                      StartFailure& failure) override;
  // An srun step whose program never ran (no controller, bad partition, no such program) has
  // failed, and a failed step whose program left no log file gets srun's reason as its log
  // (created new, never through a link), for its report block. srun's files are removed when
  // empty only once its process has been reaped, as srun may still write to them.
  bool LineEnded(const LineRun& line, bool failed, bool process_reaped, std::string& why) override;
  void RemoveEmptyFilesOfEndedSteps() override;
  // Slurm's accounting of the lines' steps, asked in batches (SlurmAccounting).
  bool AwaitsStepEnd(const LineRun& line) override;
  std::optional<SlurmStepEnd> StepEnd(const LineRun& line) override;
  void TakeStepEnds(std::vector<AccountedLine>& into, std::string& missing, bool run_end) override;
  // StatusFileGrace, but none for a step whose program srun did not run: no file is coming.
  int StatusFileGraceMs(const LineRun& line) override;
  // The srun processes of ended lines that still go.
  int StillGoingAfterTheirLines() override;
  // As LineEnded found it: a job refused for a per-user limit is no failure of the line, which
  // will be submitted again, so it gets no log of srun's reason.
  std::string RefusedForLimit(const LineRun& line) override;
  // Where srun's own messages go for `line`.
  std::string SrunOutputFile(const LineRun& line) const;
  // Where the standard error of `line`'s step goes.
  std::string StepErrorFile(const LineRun& line) const;

 private:
  bool steps_ = false;
  // Inside an allocation a line's srun is no step of it: the allocation's variables are left
  // out of srun's environment (job-per-line only).
  bool leave_allocation_ = false;
  std::vector<std::string> srun_extra_;
  int status_file_grace_ms_ = 0;
  std::string tools_folder_;
  std::string run_id_;
  std::string run_folder_;
  std::string current_folder_;
  // The srun processes of ended lines that may still write, with their files.
  struct Leftover {
    ProcessHandle handle;
    std::vector<std::string> files;
  };
  std::vector<Leftover> leftovers_;

  // Started line attempts whose srun has not been seen to end yet, with their ids files.
  struct Started {
    AccountingKey key;
    ProcessHandle handle;
    std::string ids_file;
    // Since when a failed line waits for it to end.
    std::optional<SlurmAccounting::Clock::time_point> awaited_since;
  };
  // The attempt's ids go to the accounting once its srun has ended: of started_[index] (true
  // when they did), of the line's attempt, of every started attempt.
  bool NoteIfEnded(std::size_t index);
  void NoteEnded(const LineRun& line);
  void NoteEndedSteps();
  bool SrunEnded(ProcessHandle handle);
  std::vector<Started> started_;
  SlurmAccounting accounting_;
  // The lines (by position) whose last job was refused for a per-user limit, with the limit.
  std::unordered_map<std::size_t, std::string> refused_;
};

}  // namespace zeljob
