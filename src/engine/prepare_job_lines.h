// Turning the active lines of the job into the run's lines, each with its program, its argv and
// its log, status and summary file names.
#pragma once

#include <string>

#include "engine/job_run.h"
#include "model/typed_job.h"

namespace zeljob {

// Fills run.lines from the job's lines whose active cell is exactly "true", the tools from
// `tools_folder`. `run_folder` and `tools_folder` end in '/'. When a line cannot be prepared (its
// number is no number or does not fit 16 bits, its number is already taken by an active row, its
// stop_on_error is neither true nor false, its time limit is no limit) no line is kept, the
// reason goes to run.fatal_notes and the result is false.
bool PrepareJobLines(const JobSpec& job, const std::string& run_folder, const std::string& run_id,
                     const std::string& tools_folder, JobRun& run);

}  // namespace zeljob
