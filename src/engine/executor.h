// Everything the scheduler needs from outside it: starting a line's program, learning that
// programs ended or status files changed (and waiting for that), reading a line's status file,
// ending lines. The local and the Slurm executor are the real ones (process_executor.h); tests
// give the scheduler one of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_run.h"
#include "engine/slurm_accounting.h"
#include "engine/status_file.h"
#include "platform/child_process.h"
#include "platform/line_processes.h"

namespace zeljob {

// What a line's program finds in its environment besides the program's own: ZELJOB_RUN_ID,
// ZELJOB_RUN_FOLDER, ZELJOB_LINE and ZELJOB_ATTEMPT (1 for the first), in place of any value
// of those names the program has.
struct LineEnvironment {
  std::string_view run_id, run_folder;
  std::int16_t line = 0;
  std::int32_t attempt = 1;

  // "NAME=value" each, in that order.
  std::vector<std::string> Entries() const;
};

class Executor {
 public:
  virtual ~Executor() = default;

  // The line's process handle; 0 when it cannot be started (why in `failure`).
  virtual ProcessHandle Start(const LineRun& line, const LineEnvironment& environment,
                              StartFailure& failure) = 0;
  // Called when a started line has ended; returns whether it failed. `why` is set when the
  // program never ran at all; `process_reaped`: its process is known to have ended.
  virtual bool LineEnded(const LineRun& line, bool failed, bool process_reaped, std::string& why) {
    (void)line, (void)process_reaped, (void)why;
    return failed;
  }
  // How long, in ms, a line whose program has ended without a status text of its own (none yet,
  // "running", or the file as it was at the start) waits for one before it is judged: a file
  // written on another machine may be seen here late. 0: judged at once.
  virtual int StatusFileGraceMs(const LineRun& line) {
    (void)line;
    return 0;
  }
  // How the line's program ended (its wait status), once it has ended; nothing while it runs or
  // where that is not known.
  virtual std::optional<int> WaitStatus(ProcessHandle handle) {
    (void)handle;
    return std::nullopt;
  }
  // A failed line whose process has ended: true while its end waits for what Slurm's
  // accounting tells of its step (within bounds, see SlurmAccounting); the caller looks again
  // soon. Where there is no accounting, never.
  virtual bool AwaitsStepEnd(const LineRun& line) {
    (void)line;
    return false;
  }
  // What the accounting knows of the step of the line's attempt that has just ended; nothing
  // where it knows nothing (yet).
  virtual std::optional<SlurmStepEnd> StepEnd(const LineRun& line) {
    (void)line;
    return std::nullopt;
  }
  // The step ends that became known since the last call, of lines by position and attempt, and
  // (once) why the run has no accounting. `run_end`: the run's last call.
  virtual void TakeStepEnds(std::vector<AccountedLine>& into, std::string& missing, bool run_end) {
    (void)into, (void)missing, (void)run_end;
  }
  // Cleans up after processes that outlived their lines (the run's end).
  virtual void RemoveEmptyFilesOfEndedSteps() {}
  // How many programs of lines already done still go (an srun that winds its job up after the
  // line's status file ended the line): they count as submitted jobs (MaxSubmitted).
  virtual int StillGoingAfterTheirLines() { return 0; }
  // After LineEnded: the per-user limit on submitted jobs (Slurm's reason, such as
  // AssocMaxSubmitJobLimit) for which the cluster did not take the line's job, so that its
  // program never ran and it may be submitted again; empty when it was not refused so.
  virtual std::string RefusedForLimit(const LineRun& line) {
    (void)line;
    return {};
  }
  // False once the process has ended (and has been reaped).
  virtual bool StillRunning(ProcessHandle handle) = 0;

  // Wait wakes for readable `fd` too (a stop request's descriptor).
  virtual void WakeOn(int fd) = 0;
  // False when the file cannot be watched: the caller must look at it by itself now and then.
  virtual bool WatchFile(const std::string& path) = 0;
  virtual void UnwatchFile(const std::string& path) = 0;
  virtual void WatchProcess(ProcessHandle handle) = 0;
  virtual void UnwatchAll() = 0;
  // The watched processes ended since the last call.
  virtual void TakeEnded(std::vector<ProcessHandle>& into) = 0;
  // The watched files written since the last call; true when any may have been.
  virtual bool TakeChangedFiles(std::vector<std::string>& into) = 0;
  // Returns when something above happened or after timeout_ms; true when woken before it.
  virtual bool Wait(int timeout_ms) = 0;

  virtual StatusRead ReadStatus(const std::string& path) = 0;
  virtual std::optional<FileStamp> StampStatus(const std::string& path) = 0;

  // Begins ending the line of `handle` with all it started (signals come from the caller).
  virtual std::unique_ptr<LineEnding> EndingOf(ProcessHandle handle) = 0;
  // Ends the lines together: SIGTERM, SIGKILL after `grace_ms` (see EndLines).
  virtual std::vector<LineEndResult> EndLinesNow(const std::vector<ProcessHandle>& handles,
                                                 int grace_ms) = 0;
};

}  // namespace zeljob
