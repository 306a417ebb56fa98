// What Slurm's accounting told of the steps of a run's lines, taken from the executor into the
// lines and their attempts, and told on as events.
#pragma once

#include "engine/job_run.h"

namespace zeljob {

// What became known since the last call; `run_end`: the run's last call (see
// Executor::TakeStepEnds). The run is told once why it has no accounting.
void TakeStepEnds(JobRun& run, bool run_end);

}  // namespace zeljob
