/*
 * Turns a chosen run record into a resume plan and the job document it names. The record is found
 * first, the plan read from it, and the job file imported last, so a refused plan leaves `job`
 * untouched.
 */
#include "editor/resume_run.h"

#include "jobfile/job_file.h"
#include "platform/message_box.h"

namespace zeljob {

std::optional<std::string> ChooseRunToResume(const std::string& start_folder) {
  FileRequest request;
  request.kind = FileDialogKind::Open;
  request.title = "Resume Run";
  request.filter = "Run records (*_Run.json)|*_Run.json|All files (*)|*";
  request.initial_folder = start_folder;
  std::optional<std::string> chosen = ChooseFile(request);
  // An empty choice counts as cancelled, so the caller does not have to test for an empty path.
  if (chosen && chosen->empty()) return std::nullopt;
  return chosen;
}

bool LoadRunToResume(const std::string& path, ResumePlan& plan, JobDocument& job) {
  std::string record;
  std::string why;
  if (!FindRunRecord(path, record, why) ||
      LoadResumePlan(record, plan, why) != ResumeRefusal::kNone) {
    ShowMessage("The run cannot be resumed: " + why, "Resume Run", MsgButtons::Ok,
                MsgIcon::Critical);
    return false;
  }
  if (!Import(job, plan.job_file, false)) return false;  // it has said why
  job.CurrentJobFile = plan.job_file;
  return true;
}

}  // namespace zeljob
