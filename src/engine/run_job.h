// The one entry into the job run: run folder and run id, preparation, scheduler, reports.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "engine/executor.h"
#include "engine/left_running.h"
#include "engine/run_events.h"
#include "engine/run_folder.h"
#include "engine/run_timings.h"
#include "engine/stop_request.h"
#include "model/typed_job.h"
#include "platform/journal.h"

namespace zeljob {

// How the caller follows and controls a run; everything may be left empty.
struct ResumePlan;
struct RunControl {
  RunEvents* events = nullptr;          // not owned
  StopRequest* stop_request = nullptr;  // not owned; a request stops the run
  // Where a stopped run leaves the lines still running after its reports, for a later stop
  // request to end; not owned, may be null (they are then left to themselves).
  LeftRunningLines* left_running = nullptr;
  std::string job_file;                // the job file's absolute path, for the run record
  const ResumePlan* resume = nullptr;  // not owned; the run resumes that run's record
  // What the run goes by; left empty, the executor of the run's setting, the machine's clock
  // and the usual grace times. Not owned.
  Executor* executor = nullptr;
  const RunClock* clock = nullptr;
  RunTimings timings;
  // Where the run's journal entries go; not owned. Null: the system journal.
  JournalSink* journal = nullptr;
};

// Runs `job` and returns the run status (0, 1 or 2, see run_status.h). The run folder is made
// in the job's log folder; `run_folder` is set to it, ending in '/'. A MaxParallelLines text that
// is no valid cap, or a line that cannot be prepared, rejects the run.
std::int16_t RunJob(const JobSpec& job, std::string& run_folder, const RunControl& control = {});

// "yyyymmdd_hhmmss" of a local time.
std::string RunFolderStamp(const std::tm& local_time);
// "TarkJob~" and a number drawn from 0 to 99998.
std::string MakeRunId();

// How many ids ClaimRunId draws at most before it gives up on a free one.
inline constexpr int kRunIdTries = 1000;

// An id from `draw` that no other run in `folder` holds, held by creating its administrators'
// report input now: runs started in one second share the folder, and two of them that drew the
// same number would write each other's files. After kRunIdTries taken ids, or when the folder
// takes no file, the last id drawn, unheld.
std::string ClaimRunId(RunFolder& folder, const std::function<std::string()>& draw);

}  // namespace zeljob
