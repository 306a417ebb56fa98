// Applying a finished line's skip and repeat lists to the other lines of the run.
#pragma once

#include <string>

#include "engine/job_run.h"

namespace zeljob {

// Lines named in `list` that are neither done nor running become skipped (done, never run).
void SkipJobLines(const std::string& list, JobRun& run);
// `repeated` is set when the list is not blank; each named line then gets a retry copy.
void ApplyRepeatList(const std::string& list, JobRun& run, bool& repeated);
// A retry copy for every line named in `list`, in list order (a line named twice gets two).
void RepeatJobLines(JobRun& run, const std::string& list);

}  // namespace zeljob
