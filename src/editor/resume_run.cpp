#include "editor/resume_run.h"

#include "jobfile/job_file.h"
#include "platform/message_box.h"

namespace zeljob {
namespace {

bool Refuse(const std::string& why) {
  ShowMessage("The run cannot be resumed: " + why, "Resume Run", MsgButtons::Ok, MsgIcon::Critical);
  return false;
}

// The plan of `record` once its text has passed the record rule (`text` is what was read).
bool LoadPlan(const std::string& record, ResumePlan& plan, std::string& text) {
  std::string why;
  if (!ReadListedRecord(record, text, why)) return Refuse(why);
  if (LoadResumePlan(record, plan, why) != ResumeRefusal::kNone) return Refuse(why);
  return true;
}

bool LoadJob(const ResumePlan& plan, JobDocument& job) {
  if (!Import(job, plan.job_file, false)) return false;  // it has said why
  job.CurrentJobFile = plan.job_file;
  return true;
}

}  // namespace

std::optional<std::string> ChooseRunToResume(const std::string& start_folder) {
  FileRequest request;
  request.kind = FileDialogKind::Open;
  request.title = "Resume Run";
  request.filter = "Run records (*_Run.json)|*_Run.json|All files (*)|*";
  request.initial_folder = start_folder;
  std::optional<std::string> chosen = ChooseFile(request);
  if (chosen && chosen->empty()) return std::nullopt;
  return chosen;
}

bool LoadRunToResume(const std::string& path, ResumePlan& plan, JobDocument& job) {
  std::string record;
  std::string why;
  if (!FindRunRecord(path, record, why)) return Refuse(why);
  std::string text;
  return LoadPlan(record, plan, text) && LoadJob(plan, job);
}

bool LoadListedRunToResume(const HistoryRun& listed, ResumePlan& plan, JobDocument& job) {
  std::string text;
  if (!LoadPlan(listed.record_path, plan, text)) return false;
  if (text.size() != listed.record_size || RecordFingerprint(text) != listed.record_fingerprint ||
      plan.job_file != listed.job_file)
    return Refuse("the run record " + listed.record_path +
                  " has changed since Run History listed it; refresh the list (F5) and look "
                  "again");
  return LoadJob(plan, job);
}

bool AskToResume(const ResumePlan& plan) {
  return ShowMessage("Run the job file " + plan.job_file + " again, without the lines that ended " +
                         "OK in its run " + plan.run_id + " ?",
                     "Resume Run", MsgButtons::OkCancel, MsgIcon::None) == MsgAnswer::Ok;
}

}  // namespace zeljob
