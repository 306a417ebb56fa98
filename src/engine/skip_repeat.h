// Applying a finished line's skip and repeat lists to the other lines of the run.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/job_run.h"

namespace zeljob {

// Lines named in `numbers` that are neither done nor running become skipped (done, never run).
void SkipJobLines(const std::vector<std::int16_t>& numbers, JobRun& run);
// A retry copy for every line named in `numbers`, in list order (a line named twice gets two).
void RepeatJobLines(JobRun& run, const std::vector<std::int16_t>& numbers);

}  // namespace zeljob
