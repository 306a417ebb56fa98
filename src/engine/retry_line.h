// Making a retry copy of a job line: numbered 10 above the highest number so far, with its
// own "_RptN" file names for tool lines.
#pragma once

#include "engine/job_run.h"

namespace zeljob {

// The copy, appended to run.lines; nullptr when its number would pass 32767 (no copy is made).
// `line` is a line of run.lines.
LineRun* CreateRetryLine(JobRun& run, LineRun& line);

}  // namespace zeljob
