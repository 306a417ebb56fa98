// A job line's time limit while it runs: when it has passed, the program and all it started
// get SIGTERM, SIGKILL after the limit's grace time, and the line ends FAILED whatever its
// status file says from then on.
#pragma once

#include <string>

#include "engine/job_run.h"

namespace zeljob {

// "time limit of <n> s reached"
std::string TimeLimitReason(std::int32_t seconds);

// At the line's start: its limit runs from now (a retry copy gets the whole limit again).
void ArmTimeLimit(LineRun& line, const JobRun& run);
// At the line's end, however it came.
void DisarmTimeLimit(LineRun& line);

enum class LimitState {
  kWithin,  // no limit, or it has not passed
  kEnding,  // passed: the program is being ended; the line is not finished yet
  kEnded,   // passed and all of the program has ended (or will not be waited for any longer)
};
// Looks at a running line's limit, sending the signals that are due.
LimitState CheckTimeLimit(LineRun& line, JobRun& run);

}  // namespace zeljob
