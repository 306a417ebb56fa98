// The one vocabulary for a job line's state in a run: the run record's words (its file format),
// and the word every view shows for each (the run monitor, Run History), the same words with
// the outcomes in capitals as the reports write them.
#pragma once

#include <string_view>

namespace zeljob {

enum class LineState {
  Waiting,          // record "waiting"
  WaitingForPlace,  // the monitor's own: ready, but the cap is reached; "waiting" in the record
  Running,          // "running"
  Ok,               // "ok"
  Failed,           // "failed": ended without success by itself
  Skipped,          // "skipped"
  NotRun,           // "not run": the run ended before it could start
  FailedToStart,    // "failed to start"
  Ended,            // "ended": ended from outside (a stop, its time limit)
  Reused,           // "reused": ended OK in the run a resume took it from
};

// "waiting", "waiting for a place", "running", "OK", "FAILED", "SKIPPED", "not run",
// "failed to start", "ended", "reused".
const char* LineStateText(LineState state);

// The state of a run record's word; Waiting for a word it does not know.
LineState LineStateOfRecord(std::string_view word);

// The shown word of a run record's word (the word itself when it is not one of the record's).
std::string_view RecordStateText(std::string_view word);

}  // namespace zeljob
