// The end of every run: the two report input files in the run folder, the run's overall
// result with its system log entry, and the report generator run on each input file.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/job_run.h"

namespace zeljob {

// Writes both input files and the log entry, then runs "RepBuilder.exe" from the tools folder
// twice (administrators, then end users) and waits for it. Returns the run status.
std::int16_t WriteRunReports(JobRun& run, const std::string& description,
                             const std::string& admin_report, const std::string& user_report,
                             const std::string& run_folder, const std::string& run_id,
                             const std::string& start_time);

// A file that cannot be written is passed over; the status and the log entry still are made.
std::int16_t WriteReportInputFiles(const std::string& admin_input, const std::string& user_input,
                                   const std::string& description, JobRun& run,
                                   const std::string& start_time);

// One job line block of the administrators' input; a failed line raises `run_status`. A
// `reason` (why a line failed to start or was stopped) is given in the block's summary.
void WriteJobLineReport(std::ostream& out, const clsJobLine& line, bool retry_copy,
                        std::int16_t& run_status, const std::string& reason = {});

}  // namespace zeljob
