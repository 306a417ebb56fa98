// Resuming a run from the editor: File, "Resume Run ..." chooses a run record, and the run
// monitor's "Run Failed Lines Again" names its own; either way the job file the record names
// is loaded as saved and the plan says which lines are taken over.
#pragma once

#include <optional>
#include <string>

#include "engine/resume_plan.h"
#include "model/job_document.h"

namespace zeljob {

// The run record (or run folder) to resume, through the file dialog; nothing when cancelled.
std::optional<std::string> ChooseRunToResume(const std::string& start_folder);

// The plan for resuming the run of `path` (a record, or a folder with one) and the job file it
// names as it is saved; false after a message box that says why not.
bool LoadRunToResume(const std::string& path, ResumePlan& plan, JobDocument& job);

}  // namespace zeljob
