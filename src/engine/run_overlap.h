// What a run does while an earlier run of its job file still goes, as the job's IfStillRunning
// says: start as always, start nothing (skip), or wait for that run to end first (wait).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/job_run_lock.h"
#include "model/typed_job.h"

namespace zeljob {

class RunEvents;
class StopRequest;

// Before anything of the run is made. Nothing: the run goes on, holding `lock` where the job
// asks for one. Else the run's status (kRunNotStarted when skipped, kRunFatal when the lock
// cannot be used or a stop request ended the wait): it started nothing, made no folder and no
// reports; its log entry is written and `events` told why.
std::optional<std::int16_t> KeepOffEarlierRun(const JobSpec& job, const std::string& job_file,
                                              RunEvents& events, StopRequest* stop,
                                              JobRunLock& lock);

}  // namespace zeljob
