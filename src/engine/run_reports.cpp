#include "engine/run_reports.h"

#include <fstream>

#include "engine/run_status.h"
#include "engine/tool_arguments.h"
#include "model/job_line_types.h"
#include "model/report_time.h"
#include "platform/event_log.h"
#include "platform/registry.h"
#include "platform/shell_exec_task.h"

namespace zeljob {
namespace {

constexpr const char* kEol = "\r\n";

void Put(std::ostream& out, const std::string& text) {
  out << text << kEol;
}

void PutField(std::ostream& out, const char* label, const std::string& value) {
  out << label << "\t: " << value << kEol;
}

// A failure of the job as a whole, shown like a failed job line without a log file.
void WriteFatalNoteBlock(std::ostream& out, const std::string& note, const std::string& start) {
  Put(out, "<Heading>");
  Put(out, note + "  :  FAILED");
  Put(out, "<FileSummary>");
  PutField(out, "Start Time", start);
  PutField(out, "End Time  ", ReportTimeNow());
  Put(out, "</FileSummary>");
}

void RunGenerator(const std::string& generator, const std::string& input,
                  const std::string& template_path, const std::string& report) {
  RunProcessAndWait(generator, QuoteArgument(input) + " " + QuoteArgument(template_path) + " " +
                                   QuoteArgument(report));
}

}  // namespace

void WriteJobLineReport(std::ostream& out, const clsJobLine& line, bool retry_copy,
                        std::int16_t& run_status, const std::string& reason) {
  Put(out, "<Heading>");
  std::string heading =
      retry_copy ? std::string("Retry ") : line.JobDescription() + " (" + line.ProgramType() + ")";
  if (line.IsSkipped()) {
    heading += "  :  SKIPPED";
  } else if (line.ErrorOccured()) {
    heading += "  :  FAILED";
    if (run_status == kRunWithoutErrors && !line.Repeated()) run_status = kRunWithErrors;
    if (line.StopOnError()) run_status = kRunFatal;
  } else {
    heading += "  :  OK";
  }
  Put(out, heading);
  Put(out, "<FileSummary>");
  if (!line.IsSkipped()) {
    PutField(out, "Start Time", line.StartingTime());
    PutField(out, "End Time  ", line.StopTime());
    if (!reason.empty()) PutField(out, "Reason", reason);
  }
  Put(out, "</FileSummary>");
  if (line.IsSkipped()) return;
  Put(out, "<FileInclude>");
  if (line.ProgramType() == kRunQuillonScript) {
    Put(out, line.SummayFileName());
    Put(out, "<FileLink Name=\"Detailed Logfile info can be found here\">");
    Put(out, "\"" + line.LogFileName() + "\"");
  } else {
    Put(out, line.LogFileName());
  }
}

std::int16_t WriteReportInputFiles(const std::string& admin_input, const std::string& user_input,
                                   const std::string& description, JobRun& run,
                                   const std::string& start_time) {
  std::int16_t run_status = kRunWithoutErrors;
  {
    std::ofstream out(admin_input, std::ios::binary | std::ios::trunc);
    Put(out, "<ReportInfo>");
    PutField(out, "Job Description", description);
    PutField(out, "Start Time Job", start_time);
    PutField(out, "End Time Job  ", ReportTimeNow());
    Put(out, "</ReportInfo>");
    for (const clsJobLines::LinePtr& line : run.lines) {
      if (!run.IsRetryCopy(*line) && line->AlreadyRun())
        WriteJobLineReport(out, *line, false, run_status, run.FailureNote(*line));
      if (!line->Repeated()) continue;
      auto copies = run.copies.find(line->JobLineNr());
      if (copies == run.copies.end()) continue;
      for (const clsJobLines::LinePtr& copy : copies->second.made) {
        if (copy->AlreadyRun() && !copy->IsSkipped())
          WriteJobLineReport(out, *copy, true, run_status, run.FailureNote(*copy));
      }
    }
    for (const std::string& note : run.fatal_notes) {
      WriteFatalNoteBlock(out, note, start_time);
      run_status = kRunFatal;
    }
  }
  const std::string status_text = RunStatusText(run_status);
  {
    std::ofstream out(user_input, std::ios::binary | std::ios::trunc);
    Put(out, "<ReportInfo>");
    PutField(out, "Job Description", description);
    PutField(out, "Execution Job", status_text);
    PutField(out, "Start Time Job", start_time);
    PutField(out, "End Time Job  ", ReportTimeNow());
    Put(out, "</ReportInfo>");
  }
  const std::string message =
      std::string(kEol) + "ZelJob : " + status_text + kEol + "Job Description\t: " + description;
  if (run_status == kRunWithoutErrors)
    WriteEventLog(message, kEventTypeInformation, kEventIdRunOk);
  else
    WriteEventLog(message, kEventTypeError, kEventIdRunFailed);
  run.Events().RunFinished(run_status, status_text);
  return run_status;
}

std::int16_t WriteRunReports(JobRun& run, const std::string& description,
                             const std::string& admin_report, const std::string& user_report,
                             const std::string& run_folder, const std::string& run_id,
                             const std::string& start_time) {
  const std::string tools = GetUtilsPath();
  const std::string generator = tools + "RepBuilder.exe";
  const std::string admin_template = tools + "../Jobs/AdminRepJobTemplate.htm";
  const std::string user_template = tools + "../Jobs/UserRepJobTemplate.htm";
  const std::string admin_input = run_folder + run_id + "_RepDef.txt";
  const std::string user_input = run_folder + run_id + "_UserDef.txt";
  const std::int16_t run_status =
      WriteReportInputFiles(admin_input, user_input, description, run, start_time);
  RunGenerator(generator, admin_input, admin_template, admin_report);
  RunGenerator(generator, user_input, user_template, user_report);
  run.Events().ReportsMade(admin_input, user_input, admin_report, user_report);
  return run_status;
}

}  // namespace zeljob
