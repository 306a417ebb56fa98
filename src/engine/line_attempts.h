// A job line tried again after a delay: which failed attempts get another one, the files each
// attempt writes ("_Att<k>" before the extension from the second on), and the line back among
// the lines to start once its next attempt is due. Attempts are the same line again: its skip,
// repeat and stop-on-error rules wait for its last attempt.
#pragma once

#include <optional>
#include <string>

#include "engine/job_run.h"

namespace zeljob {

// "x_10_log.txt", 2 -> "x_10_log_Att2.txt"; a name without an extension gets the part at its end.
std::string AttemptFileName(const std::string& name, std::int32_t attempt);

// How an attempt of a line ended, as the completion rules found it.
struct AttemptEnd {
  bool failed = false;
  LineState state = LineState::Ok;  // Ok, Failed or Ended
  bool by_limit = false;            // its time limit ended it
  std::optional<int> wait_status;   // its program's, when it has ended
  std::string slurm_state;          // its Slurm step's final state, when the accounting told it
};

// A failure the line's retry_on names ("exit 75"): an attempt whose program ended with one of
// those statuses failed, whatever its status file says. Sets the note and `end` accordingly.
void ApplyExitFailure(LineRun& line, AttemptEnd& end);

// A failed attempt whose Slurm step ended as OUT_OF_MEMORY, TIMEOUT, NODE_FAIL, PREEMPTED or
// CANCELLED has that as its reason (before a note it has already). Sets end.slurm_state.
void ApplySlurmEnd(LineRun& line, AttemptEnd& end);

// The attempt that has just ended: kept in line.attempts when the line has retries. Then, when
// it failed in a way retry_on names and attempts are left (and no stop was asked for), the line
// waits for its next attempt (WaitingForAttempt, due at line.next_attempt) and true is returned;
// the line is not done and nothing of its rules applies.
bool WaitForNextAttempt(LineRun& line, JobRun& run, const AttemptEnd& end);

// The attempt that has just ended, kept in line.attempts when the line has retries (a start
// that failed, a line a second stop ended: its last attempt).
void KeepAttempt(LineRun& line, const AttemptEnd& end);
void KeepFailedStart(LineRun& line);

// The line's next attempt is due: its attempt number and files move on and it waits to start
// like any line.
void BeginNextAttempt(LineRun& line);

// The run ends while the line waits for its next attempt (`why`): it is done as its last attempt
// ended, its rules not applied.
void EndAttemptWait(LineRun& line, JobRun& run, const std::string& why);

// "attempt 2 of 4"
std::string AttemptText(const LineRun& line);

}  // namespace zeljob
