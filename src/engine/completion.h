// Deciding from a running line's status file and process whether it has finished and whether
// it failed (a status text that is neither ok nor failure names lines to repeat).
#pragma once

#include <optional>
#include <string>

#include "engine/job_run.h"

namespace zeljob {

// Finished when the status text says more than "running" (and was written since the line
// started), else when its process has ended. A status file that cannot be read for want of
// descriptors leaves the line running, to be looked at again soon (run.look_again_soon); so
// does one that the ended program has not been seen to write, for the executor's grace time
// (line.status_due), with the line's time limit disarmed.
bool JobLineFinished(LineRun& line, JobRun& run);

// Whether a finished line's status text (empty for none) makes it a failure: any text but ok,
// unless the line has no status file.
bool StatusTextFails(const LineRun& line, const std::string& text);

// What a finished line's status text and the executor's word on where it ran (see
// Executor::LineEnded) make of it; nothing of the run changes yet.
struct LineOutcome {
  bool failed = false;
  // The status text, when it names lines to repeat.
  std::optional<std::string> repeat_text;
  // The cluster did not take its job for this per-user limit: it never ran, and is no failure.
  std::string refused_for;
};
LineOutcome JobLineOutcome(LineRun& line, JobRun& run);

// The line is done with that outcome, and its end goes out as one event. True for failure;
// `status_named_lines` is set when the status text was taken as a list of lines to repeat
// (their copies are made here, after that event and before the line's own lists are applied).
bool FinishLine(LineRun& line, JobRun& run, const LineOutcome& outcome, bool& status_named_lines);

// Both steps at once.
bool JobLineFailed(LineRun& line, JobRun& run, bool& status_named_lines);

}  // namespace zeljob
