#include "engine/run_job.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <random>

#include "engine/executor_setting.h"
#include "engine/job_run.h"
#include "engine/prepare_job_lines.h"
#include "engine/resume_plan.h"
#include "engine/run_folder.h"
#include "engine/run_folder_cleanup.h"
#include "engine/run_journal.h"
#include "engine/run_overlap.h"
#include "engine/run_record_start.h"
#include "engine/run_reports.h"
#include "engine/run_status.h"
#include "engine/scheduler.h"
#include "util/local_time.h"
#include "util/report_time.h"

namespace zeljob {

std::string RunFolderStamp(const std::tm& t) {
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &t);
  return buf;
}

std::string MakeRunId() {
  // Seeded from the clock at every run.
  std::mt19937 random(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> draw(0, 99998);
  return "TarkJob~" + std::to_string(draw(random));
}

std::string ClaimRunId(RunFolder& folder, const std::function<std::string()>& draw) {
  std::string id;
  for (int tries = 0; tries < kRunIdTries; ++tries) {
    id = draw();
    if (folder.Claim(AdminInputName(id))) return id;
    // Anything but a taken name: the folder takes no file, and the report step says why.
    if (errno != EEXIST) break;
  }
  return id;
}

std::int16_t RunJob(const JobSpec& job, std::string& log_dir, const RunControl& control) {
  const std::string& description = job.description;
  const std::string& admin_report = job.admin_report;
  const std::string& user_report = job.user_report;
  JobRun run;
  run.events = control.events;
  run.stop_request = control.stop_request;
  run.registry = RegistrySnapshot::Take();  // read once for the whole run
  run.clock = control.clock;
  run.timings = control.timings;
  // Held from before the run folder until the run is over.
  JobRunLock overlap;
  if (const std::optional<std::int16_t> status =
          KeepOffEarlierRun(job, control.job_file, run.Events(), run.stop_request, overlap))
    return *status;

  log_dir = job.log_folder + "/" + RunFolderStamp(LocalTimeNow()) + "/";
  const std::string run_folder = log_dir;
  // One level only. An existing folder (two runs in one second) is used only when it is the
  // run's own; one that could not be made leaves the lines to fail, as they write there.
  RunFolder folder;
  const RunFolder::State state = folder.Open(run_folder);
  const std::string run_id =
      state == RunFolder::State::kUsable ? ClaimRunId(folder, MakeRunId) : MakeRunId();
  overlap.Publish(run_id);
  run.Events().RunFolderMade(run_folder, run_id, state == RunFolder::State::kUsable);
  bool rejected = false;
  ExecutorSetting executor;
  std::string executor_problem;
  if (state == RunFolder::State::kUnsafe) {
    // Its reason is the report's note on the run folder; no line is started.
    rejected = true;
    run.Events().JobRejected("The job cannot be run: " + folder.reason());
  } else if (!ReadExecutorSetting(run.registry, executor, executor_problem)) {
    // A bad executor setting rejects the run: its lines must never run somewhere unexpected.
    rejected = true;
    run.fatal_notes.push_back("The job cannot be run: " + executor_problem);
    run.Events().JobRejected(run.fatal_notes.back());
  } else if (const std::optional<std::int32_t> cap = job.max_parallel_lines; !cap) {
    rejected = true;
    run.fatal_notes.push_back("The job cannot be run: MaxParallelLines \"" +
                              job.max_parallel_lines_text +
                              "\" is not a whole number from 1 to 32767");
    run.Events().JobRejected(run.fatal_notes.back());
  } else if (const std::vector<std::string> problems = RunUpkeepProblems(job); !problems.empty()) {
    rejected = true;
    run.fatal_notes.push_back("The job cannot be run: " + problems.front());
    run.Events().JobRejected(run.fatal_notes.back());
  } else {
    run.max_parallel = *cap;
    if (executor.kind == ExecutorKind::kSlurm) run.max_submitted = executor.max_submitted;
    if (control.executor != nullptr) {
      run.executor = control.executor;
    } else {
      run.own_executor = MakeExecutor(executor, run_id, run_folder);
      run.executor = run.own_executor.get();
    }
    run.Events().ExecutorChosen(executor.Name(), executor.srun_arguments);
    if (!PrepareJobLines(job, run_folder, run_id, run.registry.UtilsPath(), run)) {
      rejected = true;
      run.Events().JobRejected(run.fatal_notes.back());
    }
  }
  if (!rejected && control.resume != nullptr) ApplyResumePlan(*control.resume, run);
  RunRecorder recorder(run, run.events, control.resume);
  RecordPlace record_place;
  // One reading of the clock for the record and the reports: the report generator finds the
  // instant of the reports' start text in the record.
  const ReportStamp start_time = ReportStamp::Now();
  StartRunRecord(recorder, record_place, folder, run_folder, run_id,
                 {description, admin_report, user_report, control.job_file, executor.Name(),
                  *start_time.instant});
  RunJournal journal(run, control.journal, run_id, control.job_file);
  journal.RunStarted(description, run_folder);
  recorder.TellJournal(&journal);
  run.events = &recorder;
  if (!rejected) RunScheduler(run);
  if (control.left_running != nullptr && run.StopRequested()) {
    control.left_running->SetGrace(control.timings.end_line_grace_ms);
    for (const LineRun& line : run.lines) {
      if (line.Running())
        control.left_running->Add({line.spec.number, line.spec.description, line.process});
    }
  }
  std::int16_t status = WriteRunReports(run, description, admin_report, user_report, folder,
                                        run_folder, run_id, start_time);
  // srun processes that outlived their lines have had the report step to end in.
  run.Exec().RemoveEmptyFilesOfEndedSteps();
  // After the reports, so that a run that fails to clean up has made them all the same.
  if (!control.job_file.empty() && job.keep_runs && job.keep_days)
    CleanUpRunFolders({job.log_folder, control.job_file, run_folder, *job.keep_runs, *job.keep_days,
                       std::chrono::system_clock::now()},
                      run.Events());
  // However far the run got, a stopped run ends as a fatal one.
  if (run.StopRequested()) status = kRunFatal;
  FinishRunRecord(recorder, record_place, run, status, job.notify_mail_to);
  std::string end_reason;
  if (!run.fatal_notes.empty())
    end_reason = run.fatal_notes.front();
  else if (state == RunFolder::State::kUnsafe)
    end_reason = "The job cannot be run: " + folder.reason();
  journal.RunEnded(run.StopRequested(), status, end_reason);
  // The lines left running may still be ended after the run: their record is kept up to date.
  if (control.left_running != nullptr && !record_place.private_folder)
    control.left_running->SetRecord(recorder.path());
  run.lines.Clear();
  return status;
}

}  // namespace zeljob
