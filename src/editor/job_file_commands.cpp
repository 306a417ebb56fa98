/*
 * Carries out New, Open, Save, Save As, close and Execute on one shared JobDocument, reporting
 * what changed to the JobView. Commands that would drop the current job first go through
 * AskToSaveChanges and stop on Cancel. Both ways of opening then meet in Load, and both ways of
 * saving check the header before they write. CurrentJobFile is the bound file: the caption is
 * derived from it, so it is set before each ShowCaption.
 */
#include "editor/job_file_commands.h"

#include <optional>

#include "editor/earlier_run_question.h"
#include "editor/header_rules.h"
#include "engine/job_check.h"
#include "jobfile/job_file.h"
#include "platform/message_box.h"
#include "util/text_rules.h"

namespace zeljob {

std::string CaptionFor(const std::string& current_job_file) {
  if (current_job_file.empty()) return "Tolvaran";
  return "Tolvaran (" + std::string(TrimBlanks(current_job_file)) + ")";
}

void SetHeaderTexts(JobDocument& doc, std::string description, std::string log_file,
                    std::string user_file, std::string log_file_dir) {
  // The comparison must come before the moves below, which put the new values into the document.
  // The flag is only cleared here, so unchanged texts leave it as it was.
  if (description != doc.JobDescription || log_file != doc.LogFile || user_file != doc.UserFile)
    doc.JobSaved = false;
  doc.JobDescription = std::move(description);
  doc.LogFile = std::move(log_file);
  doc.UserFile = std::move(user_file);
  doc.LogFileDir = std::move(log_file_dir);
}

MsgAnswer JobFileCommands::AskToSaveChanges() {
  // A job without lines is never asked about, even when its header texts were changed.
  if (doc_.Table.JobLineCount() < 1 || doc_.JobSaved) return MsgAnswer::Yes;
  switch (ShowMessage("Do you want to save current job ?", "Save Job", MsgButtons::YesNoCancel,
                      MsgIcon::None)) {
    case MsgAnswer::Yes: {
      const bool written = doc_.CurrentJobFile.empty() ? SaveJobAs() : SaveJob();
      // A save that did not write becomes Cancel, so callers need to test only for Cancel to keep
      // unsaved work from being replaced.
      return written ? MsgAnswer::Yes : MsgAnswer::Cancel;
    }
    case MsgAnswer::No:
      return MsgAnswer::No;
    default:
      return MsgAnswer::Cancel;
  }
}

void JobFileCommands::NewJob() {
  if (AskToSaveChanges() == MsgAnswer::Cancel) return;
  doc_.CurrentJobFile.clear();
  view_.ShowCaption(CaptionFor(doc_.CurrentJobFile));
  SetHeaderTexts(doc_, "", "", "", "");
  doc_.MaxParallelLines.clear();
  doc_.NotifyMailTo.clear();
  // The loop goes over pointers because a braced list of strings would hold copies, and clearing
  // those would leave the document unchanged.
  for (std::string* text : {&doc_.IfStillRunning, &doc_.KeepRuns, &doc_.KeepDays}) text->clear();
  view_.ShowHeaderTexts();
  view_.ResetTable([this] { doc_.Table.Reset(); });
  view_.JobReplaced();
  view_.FocusDescription();
}

void JobFileCommands::OpenJob() {
  if (AskToSaveChanges() == MsgAnswer::Cancel) return;
  FileRequest request;
  request.kind = FileDialogKind::Open;
  request.title = "Open Extraction Job";
  request.filter = "Extraction Jobs (*.xml)|*.xml";
  request.default_suffix = "xml";
  request.initial_folder = last_folder_.empty() ? "../Jobs" : last_folder_;
  const std::optional<std::string> chosen = ChooseFile(request);
  // Leaving the dialog without a choice keeps the present job open, since nothing was changed up
  // to here.
  if (!chosen || chosen->empty()) return;
  Load(*chosen);
}

bool JobFileCommands::OpenJobFile(const std::string& path) {
  if (AskToSaveChanges() == MsgAnswer::Cancel) return false;
  return Load(path);
}

// Replaces the job without asking; both callers have put the save question before.
bool JobFileCommands::Load(const std::string& path) {
  bool loaded = false;
  // The result comes back through the captured variable, so ResetTable has to run the change
  // before it returns.
  view_.ResetTable([&] { loaded = Import(doc_, path, false); });
  // After a failed import the binding, the caption and the last folder stay as they were.
  if (!loaded) return false;
  view_.ShowHeaderTexts();
  doc_.CurrentJobFile = path;
  view_.ShowCaption(CaptionFor(doc_.CurrentJobFile));
  view_.JobReplaced();
  Remember(path);
  return true;
}

void JobFileCommands::Remember(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // The folder of "/jobs/a.xml" is "/jobs". For "/a.xml" the slash is at 0 and "/" is stored,
  // because an empty text would mean that no folder was chosen. A path without a slash keeps the
  // earlier folder.
  if (slash != std::string::npos) last_folder_ = slash == 0 ? "/" : path.substr(0, slash);
  view_.FileBound(path);
}

bool JobFileCommands::SaveJob() {
  // Clears the mark of an earlier refusal, so that it does not outlast a header that passes now.
  doc_.SaveFailed = false;
  if (!ValidateJobHeader(doc_)) {
    doc_.SaveFailed = true;
    return false;
  }
  if (doc_.CurrentJobFile.empty()) return SaveJobAs();
  return Export(doc_, doc_.CurrentJobFile, false);
}

bool JobFileCommands::SaveJobAs() {
  doc_.SaveFailed = false;
  // The header is checked before the dialog, so no file name is asked for when the save would be
  // refused anyway.
  if (!ValidateJobHeader(doc_)) {
    doc_.SaveFailed = true;
    return false;
  }
  FileRequest request;
  request.kind = FileDialogKind::Save;
  request.title = "Save Extraction Job";
  request.filter = "Extraction Jobs (*.xml)|*.xml";
  request.default_suffix = "xml";
  request.initial_folder = last_folder_;
  const std::optional<std::string> chosen = ChooseFile(request);
  if (!chosen || chosen->empty()) return false;
  // Blanks at the ends do not make another file: choosing the bound file again is handled as in
  // SaveJob, with false as the last argument of Export.
  const bool same = TrimBlanks(*chosen) == TrimBlanks(doc_.CurrentJobFile);
  const bool written = Export(doc_, *chosen, !same);
  // A declined overwrite, or a failed write to another file, keeps the old binding.
  if (!written && !same) return false;
  doc_.CurrentJobFile = *chosen;
  view_.ShowCaption(CaptionFor(doc_.CurrentJobFile));
  // A failed write to the bound file gets this far too, but does not count as a newly bound file
  // for the view.
  if (written) Remember(*chosen);
  return written;
}

bool JobFileCommands::MayClose() {
  return AskToSaveChanges() != MsgAnswer::Cancel;
}

bool JobFileCommands::ConfirmExecute() {
  const JobLineTable& table = doc_.Table;
  bool any_active = false;
  for (std::int32_t r = 0; r < table.JobLineCount() && !any_active; ++r)
    any_active = table.At(kColActive, r).Text() == "true";
  if (!any_active) {
    ShowMessage("No batchlines to execute", "Execute", MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
  }
  // The save's outcome is not examined: a refused or cancelled save still leads to the question.
  SaveJob();
  Message question{"Execute Job ?", "Execute", MsgButtons::OkCancel, MsgIcon::None, std::nullopt};
  const JobCheck check = CheckJob(doc_, CurrentCheckSetting());
  question.detail = ExecuteCheckDetail(check);
  // A job the check finds errors in would fail: Enter does not start it.
  if (check.errors > 0) question.default_answer = MsgAnswer::Cancel;
  if (ShowMessage(question) != MsgAnswer::Ok) return false;
  // A run that would start nothing, or wait, is started only when the user still wants it.
  const std::optional<Message> earlier = EarlierRunQuestion(doc_);
  // Without a question about an earlier run the answer is true at once; otherwise the user has to
  // accept this second box as well.
  return !earlier || ShowMessage(*earlier) == MsgAnswer::Ok;
}

std::string ExecuteCheckDetail(const JobCheck& check) {
  std::string detail;
  if (check.errors > 0) {
    constexpr int kShown = 12;  // the box stays on the screen; Check Job lists them all
    detail = "Check Job finds " + std::to_string(check.errors) + " error(s):";
    int shown = 0;
    for (const CheckFinding& f : check.findings) {
      // Findings that are not errors are skipped without being counted. With 15 errors, 12 are
      // printed and the line below says "... and 3 more".
      if (!f.error || shown == kShown) continue;
      detail += "\n" + f.Printed();
      ++shown;
    }
    if (check.errors > shown)
      detail += "\n... and " + std::to_string(check.errors - shown) + " more (File, Check Job)";
  }
  // Where the reports and the run folder go is worth a word before the run, error or not.
  for (const CheckFinding& f : check.findings)
    if (f.relative_paths) detail += (detail.empty() ? "" : "\n") + f.Printed();
  return detail;
}

}  // namespace zeljob
