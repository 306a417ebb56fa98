// The editor's question before Execute starts a run that would start nothing or wait, because
// the job says IfStillRunning skip or wait and a run of its job file still goes.
#pragma once

#include <optional>

#include "model/job_document.h"
#include "platform/message_box.h"

namespace zeljob {

// The question to ask, or nothing when the job starts as always, has no saved file, or no run
// of that file goes now.
std::optional<Message> EarlierRunQuestion(const JobDocument& doc);

}  // namespace zeljob
