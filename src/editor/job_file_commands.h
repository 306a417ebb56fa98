// The decisions of the job file commands and of Execute over the job being edited, without
// widgets: the save question, New, Open, Save, Save As, closing, and Execute's checks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/job_document.h"
#include "platform/message_box.h"

namespace zeljob {

// What the commands need from the window that shows the job.
class JobView {
 public:
  virtual ~JobView() = default;
  // Runs `change` on the table as its one writer, then shows all rows again.
  virtual void ResetTable(const std::function<void()>& change) = 0;
  // The header texts of the document changed: show them.
  virtual void ShowHeaderTexts() = 0;
  virtual void ShowCaption(const std::string& caption) = 0;
  virtual void FocusDescription() {}
  // New or Open replaced the job: what was done to the old one cannot be undone on it.
  virtual void JobReplaced() {}
  // The editor is bound to this file now (opened, or saved under this name).
  virtual void FileBound(const std::string& /*path*/) {}
};

// "Tolvaran", or "Tolvaran (" + the bound file trimmed + ")".
std::string CaptionFor(const std::string& current_job_file);

// Sets the header texts as a command does: a change of the description or either report file
// marks the job unsaved; the log file directory does not.
void SetHeaderTexts(JobDocument& doc, std::string description, std::string log_file,
                    std::string user_file, std::string log_file_dir);

class JobFileCommands {
 public:
  JobFileCommands(JobDocument& doc, JobView& view) : doc_(doc), view_(view) {}

  // Yes: go on (saved, or nothing to save); No: go on without saving; Cancel: stop. After Yes, a
  // job that was not written (header refused, dialog cancelled, overwrite declined, write failed)
  // stops.
  MsgAnswer AskToSaveChanges();
  void NewJob();
  void OpenJob();
  // Open without the dialog (a recent job, a dropped file): the save question, then Import.
  // True when the file was loaded.
  bool OpenJobFile(const std::string& path);
  // The folder the Open and Save As dialogs start in when the user chose one before; empty for
  // the dialogs' own start.
  void SetLastFolder(std::string folder) { last_folder_ = std::move(folder); }
  const std::string& LastFolder() const { return last_folder_; }
  // True when the job file was written.
  bool SaveJob();
  bool SaveJobAs();
  // The window may close (the save question did not end in Cancel).
  bool MayClose();
  // Execute's checks, the Save command and the confirmation; true when the run should start.
  bool ConfirmExecute();

 private:
  bool Load(const std::string& path);
  void Remember(const std::string& path);

  JobDocument& doc_;
  JobView& view_;
  std::string last_folder_;
};

struct JobCheck;
// The detail of Execute's question: the errors the check finds, as `zeljob --check` prints them
// (the first few), and the warning that the report and log paths are taken elsewhere than beside
// the job file; empty for a job without either.
std::string ExecuteCheckDetail(const JobCheck& check);

}  // namespace zeljob
