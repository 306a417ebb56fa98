// The word every view shows for a job line's state in a run (the run monitor, Run History): the
// run record's words, with the outcomes in capitals as the reports write them.
#pragma once

#include <string_view>

#include "engine/line_state.h"

namespace zeljob {

// "waiting", "waiting for a place", "running", "OK", "FAILED", "SKIPPED", "not run",
// "failed to start", "ended", "reused".
const char* LineStateText(LineState state);

// The state of a run record's word; Waiting for a word it does not know.
LineState LineStateOfRecord(std::string_view word);

}  // namespace zeljob
