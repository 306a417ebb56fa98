#include "engine/run_reports.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "engine/new_file.h"
#include "engine/run_status.h"
#include "engine/tool_arguments.h"
#include "model/job_line_types.h"
#include "platform/event_log.h"
#include "platform/one_line_text.h"
#include "platform/stoppable_run.h"
#include "util/report_time.h"

namespace zeljob {
namespace {

constexpr const char* kEol = "\r\n";

void Put(std::ostream& out, const std::string& text) {
  out << text << kEol;
}

void PutField(std::ostream& out, const char* label, const std::string& value) {
  out << label << "\t: " << value << kEol;
}

// A start and end time line pair, as the head ("Start Time Job") or a block's summary gives it.
struct TimeLabels {
  const char* start;
  const char* end;
};
constexpr TimeLabels kJobTimes{"Start Time Job", "End Time Job  "};
constexpr TimeLabels kLineTimes{"Start Time", "End Time  "};

// The texts alone, as every generator reads them: ours finds the instants they name (a text in
// the hour a daylight-saving change repeats names two) in the run record beside the inputs.
void PutTimes(std::ostream& out, const TimeLabels& labels, const std::string& start,
              const std::string& end) {
  PutField(out, labels.start, start);
  PutField(out, labels.end, end);
}

// The run's start and end as both reports give them; the end is read from the clock once, so
// that the two reports and every block in them agree.
struct RunTimes {
  const ReportStamp& start;
  ReportStamp end;
};

// A failure of the job as a whole, shown like a failed job line without a log file.
void WriteFatalNoteBlock(std::ostream& out, const std::string& note, const RunTimes& times) {
  Put(out, "<Heading>");
  Put(out, note + "  :  FAILED");
  Put(out, "<FileSummary>");
  PutTimes(out, kLineTimes, times.start.text, times.end.text);
  Put(out, "</FileSummary>");
}

std::string AdminText(const std::string& description, JobRun& run, const RunTimes& times,
                      const std::string& folder_note, std::int16_t& run_status) {
  std::ostringstream out;
  Put(out, "<ReportInfo>");
  PutField(out, "Job Description", description);
  PutTimes(out, kJobTimes, times.start.text, times.end.text);
  Put(out, "</ReportInfo>");
  for (const LineRun& line : run.lines) {
    if (!line.copy_of && line.Done()) WriteJobLineReport(out, line, false, run_status);
    if (!line.repeated) continue;
    for (std::size_t pos : line.copies) {
      const LineRun& copy = run.lines.At(pos);
      if (copy.Done() && !copy.Skipped()) WriteJobLineReport(out, copy, true, run_status);
    }
  }
  for (const std::string& note : run.fatal_notes) {
    WriteFatalNoteBlock(out, note, times);
    run_status = kRunFatal;
  }
  if (!folder_note.empty()) {
    WriteFatalNoteBlock(out, folder_note, times);
    run_status = kRunFatal;
  }
  return std::move(out).str();
}

std::string UserText(const std::string& description, const std::string& status_text,
                     const RunTimes& times, const std::string& folder_note) {
  std::ostringstream out;
  Put(out, "<ReportInfo>");
  PutField(out, "Job Description", description);
  PutField(out, "Execution Job", status_text);
  PutTimes(out, kJobTimes, times.start.text, times.end.text);
  if (!folder_note.empty()) PutField(out, "Run Folder", folder_note);
  Put(out, "</ReportInfo>");
  return std::move(out).str();
}

// Both texts into the run folder; on a failure neither stays there.
bool WriteIntoRunFolder(RunFolder& folder, const std::string& run_folder,
                        const std::string& admin_name, const std::string& admin_text,
                        const std::string& user_name, const std::string& user_text,
                        std::string& reason) {
  if (folder.state() != RunFolder::State::kUsable) {
    reason = folder.reason();
    return false;
  }
  std::string why;
  if (folder.WriteNewFile(admin_name, admin_text, why)) {
    if (folder.WriteNewFile(user_name, user_text, why)) return true;
    unlinkat(folder.fd(), admin_name.c_str(), 0);  // made exclusively by us a moment ago
  }
  reason = "the run folder \"" + run_folder + "\" cannot take " + why;
  return false;
}

// Whether two report paths name one file (also one that does not exist yet).
bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ea, eb;
  const std::filesystem::path pa =
      std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const std::filesystem::path pb =
      std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

// One report to be made by the generator.
struct ReportCall {
  const char* which;  // "administrators'" or "end users'"
  std::string input, template_path, report;
};

// Runs the generator for every report at once (they are independent) and waits for all of
// them; a report that cannot be made is named with why. False when one was not made.
bool RunGenerators(const std::string& generator, const std::vector<ReportCall>& reports,
                   JobRun& run, StopWatch& stop) {
  std::vector<std::string> why(reports.size());
  std::vector<ProgramCall> calls;
  std::vector<std::size_t> call_of;  // the report each call makes
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const ReportCall& r = reports[i];
    if (r.input.empty()) {
      why[i] = "its report input could not be written";
    } else {
      calls.push_back({generator, QuoteArgument(r.input) + " " + QuoteArgument(r.template_path) +
                                      " " + QuoteArgument(r.report)});
      call_of.push_back(i);
    }
  }
  const std::vector<StoppableRunResult> results = RunStoppableTogether(calls, stop);
  for (std::size_t k = 0; k < results.size(); ++k) {
    if (!results[k].Succeeded()) why[call_of[k]] = generator + ": " + results[k].FailureText();
  }
  bool all_made = true;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (why[i].empty()) continue;
    all_made = false;
    run.Events().ReportNotMade(reports[i].which, reports[i].report, why[i]);
  }
  return all_made;
}

}  // namespace

std::string AdminInputName(const std::string& run_id) {
  return run_id + "_RepDef.txt";
}

void WriteJobLineReport(std::ostream& out, const LineRun& line, bool retry_copy,
                        std::int16_t& run_status) {
  const std::string& reason = line.failure_note;
  const EarlierRun* earlier = line.earlier ? &*line.earlier : nullptr;
  Put(out, "<Heading>");
  std::string heading =
      retry_copy ? std::string("Retry ") : line.spec.description + " (" + line.spec.type + ")";
  if (line.Skipped()) {
    heading += "  :  SKIPPED";
  } else if (line.Failed()) {
    heading += "  :  FAILED";
    if (run_status == kRunWithoutErrors && !line.repeated) run_status = kRunWithErrors;
    if (line.spec.stop_on_error) run_status = kRunFatal;
  } else {
    heading += "  :  OK";
  }
  Put(out, heading);
  Put(out, "<FileSummary>");
  if (!line.Skipped()) {
    PutTimes(out, kLineTimes, line.start.text, line.stop.text);
    if (!reason.empty()) PutField(out, "Reason", reason);
    if (earlier != nullptr) PutField(out, "Taken From", earlier->note);
  }
  Put(out, "</FileSummary>");
  if (line.Skipped()) return;
  Put(out, "<FileInclude>");
  const std::string& log_file = earlier != nullptr ? earlier->log_file : line.spec.log_file;
  if (line.spec.type == kRunQuillonScript) {
    Put(out, earlier != nullptr ? earlier->summary_file : line.spec.summary_file);
    Put(out, "<FileLink Name=\"Detailed Logfile info can be found here\">");
    Put(out, "\"" + log_file + "\"");
  } else {
    Put(out, log_file);
  }
}

std::int16_t WriteReportInputFiles(RunFolder& folder, const std::string& run_folder,
                                   const std::string& run_id, const std::string& description,
                                   JobRun& run, const ReportStamp& start_time,
                                   ReportInputs& inputs) {
  const std::string admin_name = AdminInputName(run_id);
  const std::string user_name = run_id + "_UserDef.txt";
  std::int16_t run_status = kRunWithoutErrors;
  const RunTimes times{start_time, ReportStamp::Now()};
  std::string admin_text = AdminText(description, run, times, "", run_status);
  std::string user_text = UserText(description, RunStatusText(run_status), times, "");
  std::string problem;
  if (WriteIntoRunFolder(folder, run_folder, admin_name, admin_text, user_name, user_text,
                         problem)) {
    inputs.admin_input = run_folder + admin_name;
    inputs.user_input = run_folder + user_name;
  } else {
    // Both reports are still made, from private copies that say why, so that a failed night
    // never leaves the previous report standing.
    inputs.folder_problem = problem;
    const std::string note = "The run folder could not be used (" + problem +
                             "); the report inputs were written to a private temporary folder";
    run_status = kRunWithoutErrors;
    admin_text = AdminText(description, run, times, note, run_status);
    user_text = UserText(description, RunStatusText(run_status), times, note);
    inputs.fallback = std::make_unique<PrivateTempFolder>();
    std::string reason;
    if (inputs.fallback->Create(reason) && inputs.fallback->Write(admin_name, admin_text, reason) &&
        inputs.fallback->Write(user_name, user_text, reason)) {
      inputs.admin_input = inputs.fallback->path() + admin_name;
      inputs.user_input = inputs.fallback->path() + user_name;
    } else {
      inputs.write_problem = reason;
    }
  }
  run.Events().ReportInputsWritten(times.end);
  const std::string status_text = RunStatusText(run_status);
  // The entry's own line ends only: a description's CR or LF must not make up a line of it.
  const std::string message = std::string(kEol) + "ZelJob : " + status_text + kEol +
                              "Job Description\t: " + OneLineText(description);
  if (run_status == kRunWithoutErrors)
    WriteEventLog(message, kEventTypeInformation, kEventIdRunOk, inputs.event_log_failure);
  else
    WriteEventLog(message, kEventTypeError, kEventIdRunFailed, inputs.event_log_failure);
  if (!inputs.folder_problem.empty()) {
    run.Events().ReportInputsMoved(
        inputs.write_problem.empty()
            ? inputs.folder_problem
            : inputs.folder_problem + "; nor elsewhere: " + inputs.write_problem,
        inputs.fallback && inputs.write_problem.empty() ? inputs.fallback->path() : "");
  }
  run.Events().RunFinished(run_status, status_text);
  return run_status;
}

std::int16_t WriteRunReports(JobRun& run, const std::string& description,
                             const std::string& admin_report, const std::string& user_report,
                             RunFolder& folder, const std::string& run_folder,
                             const std::string& run_id, const ReportStamp& start_time) {
  const std::string tools = run.registry.UtilsPath();
  const std::string generator = tools + "RepBuilder.exe";
  const std::string admin_template = tools + "../Jobs/AdminRepJobTemplate.htm";
  const std::string user_template = tools + "../Jobs/UserRepJobTemplate.htm";
  ReportInputs inputs;
  std::int16_t run_status =
      WriteReportInputFiles(folder, run_folder, run_id, description, run, start_time, inputs);
  // A stop request gives the generator a last grace time, then ends it.
  StopWatch stop;
  if (run.stop_request != nullptr) {
    stop.wake_fd = run.stop_request->WakeDescriptor();
    stop.requested = [&run] { return run.StopRequested(); };
  }
  const ReportCall admin{"administrators'", inputs.admin_input, admin_template, admin_report};
  const ReportCall user{"end users'", inputs.user_input, user_template, user_report};
  bool all_made;
  if (SameFile(admin_report, user_report)) {
    // One file for both: made one after the other, the end users' report is the one left.
    all_made = RunGenerators(generator, {admin}, run, stop);
    all_made = RunGenerators(generator, {user}, run, stop) && all_made;
  } else {
    all_made = RunGenerators(generator, {admin, user}, run, stop);
  }
  run.Events().ReportsMade(inputs.admin_input, inputs.user_input, admin_report, user_report);
  if (!inputs.event_log_failure.empty()) run.Events().EventLogNotWritten(inputs.event_log_failure);
  if (!all_made && run_status == kRunWithoutErrors) run_status = kRunWithErrors;
  return run_status;
}

}  // namespace zeljob
