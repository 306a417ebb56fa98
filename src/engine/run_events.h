// What a job run reports while it goes: the engine calls these hooks, command-line mode prints
// them on standard error and the editor can show them in its own way. The run recorder
// (run_recorder.h) passes every hook on: a new hook is added there too.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/line_run.h"
#include "engine/run_record.h"

namespace zeljob {

class RunEvents {
 public:
  virtual ~RunEvents() = default;
  virtual void RunFolderMade(const std::string& /*run_folder*/, const std::string& /*run_id*/,
                             bool /*usable*/) {}
  // A run of the same job file still goes (`holder` names it: run id, pid, start); this run
  // waits for it to end before it makes its run folder (IfStillRunning "wait").
  virtual void WaitsForEarlierRun(const std::string& /*holder*/) {}
  // The run starts nothing, makes no run folder and no reports, for `why` (IfStillRunning, or a
  // stop while it waited); its log entry and RunFinished follow.
  virtual void RunNotStarted(const std::string& /*why*/) {}
  // After the reports: a run folder of the same job file beyond KeepRuns or KeepDays was
  // removed, or could not be (`folder.reason` says why).
  virtual void RunFolderRemoved(const RecordRemovedRun& /*folder*/) {}
  // The job cannot run at all (a row that cannot be prepared); no line is started.
  virtual void JobRejected(const std::string& /*reason*/) {}
  // Where the job lines run: "local", "slurm" or "slurm-steps", with the extra srun arguments of
  // the setting.
  virtual void ExecutorChosen(const std::string& /*executor*/,
                              const std::string& /*srun_arguments*/) {}
  // The job sets no MaxParallelLines and its lines run as steps of an allocation: at most
  // `cap` run at once, what the allocation holds (`why` says how that was found).
  virtual void ParallelCapChosen(std::int32_t /*cap*/, const std::string& /*why*/) {}
  virtual void LineStarted(const LineRun& /*line*/) {}
  // The line could start but the job's cap on parallel lines is reached: it waits for a place
  // (once per line).
  virtual void LineWaitsForPlace(const LineRun& /*line*/) {}
  // The line could start but every slot of its pool is in use: `text` says so ("waits for
  // pool ERP (2 of 2 in use)"); once per line.
  virtual void LineWaitsForPool(const LineRun& /*line*/, const std::string& /*text*/) {}
  // The line could start but MaxSubmitted srun jobs of the run are pending or running: it waits
  // for a submission place (once per line).
  virtual void LineWaitsForSubmission(const LineRun& /*line*/) {}
  // The cluster did not take the line's job for the per-user limit `limit`: the line waits
  // again, to be submitted in `delay` (its `refusals`-th refusal; 1 for the first).
  virtual void LineSubmissionRefused(const LineRun& /*line*/, const std::string& /*limit*/,
                                     std::chrono::milliseconds /*delay*/,
                                     std::int32_t /*refusals*/) {}
  // The line's time limit has passed: its program and all it started get SIGTERM now (SIGKILL
  // after its grace time); the line ends FAILED with `reason`.
  virtual void LineTimeLimitReached(const LineRun& /*line*/, const std::string& /*reason*/) {}
  // The line's program has ended without a status text of its own: the line waits up to
  // `seconds` for its status file before it is judged (StatusFileGrace).
  virtual void LineWaitsForStatusFile(const LineRun& /*line*/, int /*seconds*/) {}
  // An attempt of the line failed (its last entry in line.attempts) and the next one starts in
  // `delay`; the line holds no place meanwhile.
  virtual void LineWaitsForAttempt(const LineRun& /*line*/, std::chrono::milliseconds /*delay*/) {}
  virtual void LineFailedToStart(const LineRun& /*line*/, const std::string& /*why*/) {}
  virtual void LineFinished(const LineRun& /*line*/, bool /*failed*/) {}
  // After LineFinished: the run record's word for the line's state ("ok", "failed", "ended"
  // for one ended from outside), so that every view names it as the record does.
  virtual void LineRecordedAs(const LineRun& /*line*/, const std::string& /*state*/) {}
  // Slurm's accounting told how the step of the line's attempt `attempt` ended, after the line
  // ended (what a failed line waited for is in line.slurm when it finishes).
  virtual void LineAccounted(const LineRun& /*line*/, std::int32_t /*attempt*/,
                             const SlurmStepEnd& /*end*/) {}
  // The run has no Slurm accounting, for `why` (sacct failed, or knew nothing); told once.
  virtual void AccountingMissing(const std::string& /*why*/) {}
  virtual void LineSkipped(const LineRun& /*line*/) {}
  virtual void RetryCopyAdded(const LineRun& /*copy*/, const LineRun& /*original*/) {}
  virtual void RetryNotPossible(const LineRun& /*original*/) {}
  // A resumed run takes the line over, done and OK, from the run named in `from`.
  virtual void LineReused(const LineRun& /*line*/, const std::string& /*from*/) {}
  // The line ended OK in the run named in `from`, but is run again: `why` names the file of
  // that run that the new run may not take over.
  virtual void LineNotReused(const LineRun& /*line*/, const std::string& /*from*/,
                             const std::string& /*why*/) {}
  virtual void RunStopped(const std::string& /*reason*/) {}
  // A line that a stopped run left running was ended after the run's reports, by a further
  // stop request: `how` says which signal ended it.
  virtual void LeftLineEnded(std::int16_t /*number*/, const std::string& /*description*/,
                             const std::string& /*how*/) {}
  // Ending the line (a time limit, a stop) left `count` of its processes that SIGKILL did not
  // end within its grace time (stuck in the kernel, or beyond this program's reach).
  virtual void LineProcessesLeft(std::int16_t /*number*/, const std::string& /*description*/,
                                 int /*count*/) {}
  // The report inputs are written, or could not be: `end` is the run's end as they give it.
  // The report generator starts next.
  virtual void ReportInputsWritten(const ReportStamp& /*end*/) {}
  virtual void RunFinished(std::int16_t /*run_status*/, const std::string& /*status_text*/) {}
  // The run folder could not take the report inputs (`why`); they are in the private folder
  // `where` instead (empty when they could not be written at all).
  virtual void ReportInputsMoved(const std::string& /*why*/, const std::string& /*where*/) {}
  // `which` is "administrators'" or "end users'": that report could not be made, for `why`.
  virtual void ReportNotMade(const std::string& /*which*/, const std::string& /*report*/,
                             const std::string& /*why*/) {}
  // The run record or the metrics file could not be written, for `why`; the run goes on.
  virtual void MonitoringFileNotWritten(const std::string& /*why*/) {}
  // The report step is over; the reports not named by ReportNotMade were made.
  virtual void ReportsMade(const std::string& /*admin_input*/, const std::string& /*user_input*/,
                           const std::string& /*admin_report*/,
                           const std::string& /*user_report*/) {}
  // The run's system log entry could not be sent, for `why` (what failed, the system's reason
  // and its number). Told after the reports, so that showing it can hold nothing up.
  virtual void EventLogNotWritten(const std::string& /*why*/) {}
  // After the run's end and its record: a notification went out to `to` (`sent`), or not, for
  // `why`. `what` is "mail", "webhook" or "command", or "setting" for a Notification value that
  // is none the program knows.
  virtual void Notified(const std::string& /*what*/, const std::string& /*to*/, bool /*sent*/,
                        const std::string& /*why*/) {}
};

}  // namespace zeljob
