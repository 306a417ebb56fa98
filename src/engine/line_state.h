// Where a job line or retry copy stands in a run, and the run record's word for each state (the
// record's file format): the run, the record, the resume and every view share these.
#pragma once

#include <optional>
#include <string_view>

namespace zeljob {

enum class LineState {
  Waiting,          // record "waiting"
  WaitingForPlace,  // ready, but the cap is reached; "waiting" in the record
  // An attempt failed and the next one is due later; "waiting" in the record, whose attempts
  // list tells the rest.
  WaitingForAttempt,
  Running,        // "running"
  Ok,             // "ok"
  Failed,         // "failed": ended without success by itself
  Skipped,        // "skipped"
  NotRun,         // "not run": the run ended before it could start
  FailedToStart,  // "failed to start"
  Ended,          // "ended": ended from outside (a stop, its time limit)
  Reused,         // "reused": ended OK in the run a resume took it from
};

// The run record's word for the state.
std::string_view RecordWord(LineState state);

// The state of a run record's word; nothing for a word the record never writes.
std::optional<LineState> LineStateOfRecordWord(std::string_view word);

}  // namespace zeljob
