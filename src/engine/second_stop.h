// A stopped run and the second stop request: waiting a moment for it, and ending the lines
// still running when it comes.
#pragma once

#include "engine/job_run.h"

namespace zeljob {

// After the first stop request, with lines still running: true when a second one comes (or has
// come already) within the run's second_stop_wait_ms.
bool AwaitSecondStop(JobRun& run);

// The second stop request: the lines still running are ended (SIGTERM, then SIGKILL for those
// still there after the grace time) and are done and failed as stopped.
void EndRunningLines(JobRun& run);

}  // namespace zeljob
