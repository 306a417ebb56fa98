// Running the job lines of one run: passes in job order that start every line whose "wait for"
// list is done and finish the lines whose status or process says so, with no pause after a pass
// that changed something and a wait for activity otherwise. A pass takes only the lines that an
// event touched, so a run costs the same per line however wide its job is.
#pragma once

#include "engine/job_run.h"

namespace zeljob {

// Returns when every line is done, a failed line with stop on error ended the run, or a stop
// was requested (run.stop_request). At a stop request the lines still running are left to
// themselves, unless a second request comes within the second stop wait: then their programs
// are ended and the lines are done and ended as stopped. Everything outside the run goes
// through run.Exec(), every time through run.Now().
void RunScheduler(JobRun& run);

// The first line named in the "wait for" list that still holds `line`, or nullptr.
const LineRun* FirstBlocker(const LineRun& line, const JobRun& run);

// Starts the line's program (the job's cap on parallel lines is the caller's to keep). A line
// without a program, or whose program cannot be started, is done at once as failed to start:
// its own lists are not applied.
void StartJobLine(LineRun& line, JobRun& run);

}  // namespace zeljob
