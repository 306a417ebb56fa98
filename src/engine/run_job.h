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
#include "model/job_line_table.h"

namespace zeljob {

// How the caller follows and controls a run; everything may be left empty.
struct ResumePlan;
struct RunControl {
  RunEvents* events = nullptr;          // not owned
  StopRequest* stop_request = nullptr;  // not owned; a request stops the run
  // The job's MaxParallelLines text (empty: no cap); a text that is no valid cap rejects the
  // run.
  std::string max_parallel_lines;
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
};

// Runs the job of rows 0..row_count-1 of `table` (only read) and returns the run status
// (0, 1 or 2, see run_status.h). `log_dir` is set to the run folder, ending in '/'.
std::int16_t RunJob(const std::string& description, const std::string& admin_report,
                    const std::string& user_report, std::string& log_dir, const JobLineTable& table,
                    std::int16_t row_count, const RunControl& control = {});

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
