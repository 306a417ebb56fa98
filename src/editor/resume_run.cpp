#include "editor/resume_run.h"

#include <memory>

#include "jobfile/job_file.h"
#include "platform/message_box.h"

namespace zeljob {
namespace {

bool Refuse(const std::string& why) {
  ShowMessage("The run cannot be resumed: " + why, "Resume Run", MsgButtons::Ok, MsgIcon::Critical);
  return false;
}

// The plan of `record`, which the run record reader takes only when it passes the record rule,
// and the record's lock, which the plan holds until the resumed run is over.
bool LoadPlan(const std::string& record, ResumePlan& plan) {
  std::string why;
  if (LoadResumePlan(record, plan, why) != ResumeRefusal::kNone) return Refuse(why);
  auto lock = std::make_shared<ResumeLock>();
  if (!lock->Take(plan.record_path, why))
    return Refuse("the run " + plan.run_id + " of \"" + plan.record_path + "\": " + why);
  plan.lock = std::move(lock);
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
  // An empty choice counts as cancelled, so the caller does not have to test for an empty path.
  if (chosen && chosen->empty()) return std::nullopt;
  return chosen;
}

bool LoadRunToResume(const std::string& path, ResumePlan& plan, JobDocument& job) {
  std::string record;
  std::string why;
  if (!FindRunRecord(path, record, why)) return Refuse(why);
  return LoadPlan(record, plan) && LoadJob(plan, job);
}

bool LoadListedRunToResume(const HistoryRun& listed, ResumePlan& plan, JobDocument& job) {
  // What the listing read, compared with the record as it is now; then the plan, from a read of
  // its own, must name the same job file and run.
  std::string text, why;
  if (!ReadListedRecord(listed.record_path, text, why)) return Refuse(why);
  const bool same =
      text.size() == listed.record_size && RecordFingerprint(text) == listed.record_fingerprint;
  if (same && !LoadPlan(listed.record_path, plan)) return false;
  if (!same || plan.job_file != listed.job_file || plan.run_id != listed.run_id)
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
