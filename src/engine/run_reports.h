// The end of every run: the two report input files in the run folder, the run's overall
// result with its system log entry, and the report generator run on each input file.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "engine/job_run.h"
#include "engine/private_temp_folder.h"
#include "engine/run_folder.h"
#include "util/report_time.h"

namespace zeljob {

// Where the report inputs of a run went.
struct ReportInputs {
  std::string admin_input;  // paths for the generator; empty when the file could not be written
  std::string user_input;
  // Why the run folder did not take them (they are then in `fallback`); empty when it did.
  std::string folder_problem;
  std::string write_problem;                    // why they could not be written at all
  std::unique_ptr<PrivateTempFolder> fallback;  // holds the private copies while they are used
  // Why the run's system log entry could not be sent; told after the reports are made.
  std::string event_log_failure;
};

// Writes both input files and the log entry, then runs "RepBuilder.exe" from the tools folder
// for both reports (administrators, end users) at the same time and waits for both; a log entry
// that could not be sent is told only then (RunEvents::EventLogNotWritten). Returns the run
// status; a report that could not be made, or a stop request, raise it.
std::int16_t WriteRunReports(JobRun& run, const std::string& description,
                             const std::string& admin_report, const std::string& user_report,
                             RunFolder& folder, const std::string& run_folder,
                             const std::string& run_id, const ReportStamp& start_time);

// "<run id>_RepDef.txt", the administrators' report input of a run.
std::string AdminInputName(const std::string& run_id);

// Writes both input files into the run folder, created exclusively (or into the file the run
// claimed for its id); when the folder cannot
// take them, into a private temporary folder, with a note of why in both. Then the log entry.
std::int16_t WriteReportInputFiles(RunFolder& folder, const std::string& run_folder,
                                   const std::string& run_id, const std::string& description,
                                   JobRun& run, const ReportStamp& start_time,
                                   ReportInputs& inputs);

// One job line block of the administrators' input; a failed line raises `run_status`. Its
// failure note (why it failed to start or was stopped) is given in the block's summary. A line
// taken over from an earlier run says so there and includes that run's files.
void WriteJobLineReport(std::ostream& out, const LineRun& line, bool retry_copy,
                        std::int16_t& run_status);

}  // namespace zeljob
