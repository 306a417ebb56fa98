// Deciding from a running line's status file and process whether it has finished and whether
// it failed (a status text that is neither ok nor failure names lines to repeat).
#pragma once

#include "engine/job_run.h"

namespace zeljob {

// Finished when the status text says more than "running" (and was written since the line
// started), else when its process has ended. A status file that cannot be read for want of
// descriptors leaves the line running, to be looked at again soon (run.look_again_soon).
bool JobLineFinished(LineRun& line, JobRun& run);

// True for failure, from the status text that JobLineFinished found and the executor's word on
// where the line ran (see Executor::LineEnded); the line is done with its state, and its end
// goes out as one event, after both. `status_named_lines` is set when the status text was
// taken as a list of lines to repeat (their copies are made here, after that event and before
// the line's own lists are applied).
bool JobLineFailed(LineRun& line, JobRun& run, bool& status_named_lines);

}  // namespace zeljob
