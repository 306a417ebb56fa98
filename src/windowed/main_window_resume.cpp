// The window's resume commands: File, "Resume Run ...", the run monitor's "Run Failed Lines
// Again" and Run History's "Resume Run". None saves anything: the job file the record names is
// run as it is saved, after the question that names it and the run.
#include <filesystem>
#include <memory>

#include "editor/resume_run.h"
#include "windowed/main_window.h"
#include "windowed/run_session.h"

namespace zeljob {

void MainWindow::ResumeChosenRun() {
  // The job's log file directory holds its run folders.
  const std::optional<std::string> chosen = ChooseRunToResume(doc_.LogFileDir);
  if (chosen) ResumeRun(*chosen);
}

void MainWindow::ResumeRun(const std::string& record_or_folder) {
  auto plan = std::make_shared<ResumePlan>();
  JobDocument job;
  if (!LoadRunToResume(record_or_folder, *plan, job) || !AskToResume(*plan)) return;
  RunInput input = RunInput::Of(job);
  input.resume = std::move(plan);
  StartRun(std::move(input));
}

void MainWindow::ResumeListedRun(const HistoryRun& listed) {
  auto plan = std::make_shared<ResumePlan>();
  JobDocument job;
  if (!LoadListedRunToResume(listed, *plan, job) || !AskToResume(*plan)) return;
  RunInput input = RunInput::Of(job);
  input.resume = std::move(plan);
  StartRun(std::move(input));
}

}  // namespace zeljob
