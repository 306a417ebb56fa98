// Resuming a run from the editor: File, "Resume Run ..." chooses a run record, the run
// monitor's "Run Failed Lines Again" names its own and Run History's "Resume Run" the one it
// listed; each way the record must pass the record rule, the job file it names is loaded as
// saved, and the plan says which lines are taken over.
#pragma once

#include <optional>
#include <string>

#include "editor/run_history.h"
#include "engine/resume_plan.h"
#include "model/job_document.h"

namespace zeljob {

// The run record (or run folder) to resume, through the file dialog; nothing when cancelled.
std::optional<std::string> ChooseRunToResume(const std::string& start_folder);

// The plan for resuming the run of `path` (a record, or a folder with one) and the job file it
// names as it is saved; false after a message box that says why not (also when the record fails
// the record rule of the run history).
bool LoadRunToResume(const std::string& path, ResumePlan& plan, JobDocument& job);

// The same for a run that Run History listed: refused when its record is no longer the one the
// listing read, so the job file run is exactly the one listed.
bool LoadListedRunToResume(const HistoryRun& listed, ResumePlan& plan, JobDocument& job);

// Asks before a resume, as Execute does, naming the job file and the run; true for OK.
bool AskToResume(const ResumePlan& plan);

}  // namespace zeljob
