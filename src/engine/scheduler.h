// Running the job lines of one run: passes in job order that start every line whose "wait for"
// list is done and finish the lines whose status or process says so, with no pause after a pass
// that changed something and a wait for activity otherwise. A pass takes only the lines that an
// event touched, so a run costs the same per line however wide its job is.
#pragma once

#include "engine/job_run.h"
#include "engine/time_limit.h"
#include "model/cls_job_line.h"

namespace zeljob {

// Longest pause between two passes when nothing happens.
inline constexpr int kPassPauseMs = 10000;
// The pause while the run must poll: a status file could not be read or watched for want of
// descriptors.
inline constexpr int kLookAgainMs = 250;
// After a stop request, how long a second request is waited for while lines still run, before
// the reports are made (one that comes later ends them after the reports; see LeftRunningLines).
inline constexpr int kSecondStopWaitMs = 3000;

// Returns when every line is done, a failed line with stop on error ended the run, or a stop
// was requested (run.stop_request). At a stop request the lines still running are left to
// themselves, unless a second request comes within kSecondStopWaitMs: then their programs are
// ended and the lines are done and failed as stopped.
void RunScheduler(JobRun& run);

// The first line named in the "wait for" list that still holds `line`, or nullptr.
const clsJobLine* FirstBlocker(const clsJobLine& line, const JobRun& run);

// Starts the line's program (the job's cap on parallel lines is the caller's to keep). A line
// without a program, or whose program cannot be started, is done and failed at once ("failed to
// start"): its own lists are not applied.
void StartJobLine(clsJobLine& line, JobRun& run);

}  // namespace zeljob
