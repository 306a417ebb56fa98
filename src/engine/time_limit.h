// A job line's time limit while it runs: when it has passed, the program and all it started
// get SIGTERM, SIGKILL after kEndLineGraceMs (LineProcesses), and the line ends FAILED whatever
// its status file says from then on.
#pragma once

#include <string>

#include "engine/job_run.h"
#include "model/cls_job_line.h"

namespace zeljob {

// How long an ended line's program gets after SIGTERM before SIGKILL.
inline constexpr int kEndLineGraceMs = 10000;

// "time limit of <n> s reached"
std::string TimeLimitReason(std::int32_t seconds);

// At the line's start: its limit runs from now (a retry copy gets the whole limit again).
void ArmTimeLimit(const clsJobLine& line, JobRun& run);
// At the line's end, however it came.
void DisarmTimeLimit(const clsJobLine& line, JobRun& run);

enum class LimitState {
  kWithin,  // no limit, or it has not passed
  kEnding,  // passed: the program is being ended; the line is not finished yet
  kEnded,   // passed and all of the program has ended (or will not be waited for any longer)
};
// Looks at a running line's limit, sending the signals that are due.
LimitState CheckTimeLimit(clsJobLine& line, JobRun& run);

// Milliseconds until the next limit or SIGKILL is due, at most `longest`.
int MsUntilNextLimit(const JobRun& run, int longest);

}  // namespace zeljob
