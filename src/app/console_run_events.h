// Command-line mode's view of a run: one time-stamped line per event on standard error.
#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/run_events.h"

namespace zeljob {

class ConsoleRunEvents : public RunEvents {
 public:
  void RunFolderMade(const std::string& run_folder, const std::string& run_id,
                     bool usable) override;
  void JobRejected(const std::string& reason) override;
  void WaitsForEarlierRun(const std::string& holder) override;
  void RunNotStarted(const std::string& why) override;
  void RunFolderRemoved(const RecordRemovedRun& folder) override;
  void ExecutorChosen(const std::string& executor, const std::string& srun_arguments) override;
  void ParallelCapChosen(std::int32_t cap, const std::string& why) override;
  void LineStarted(const LineRun& line) override;
  void LineWaitsForPlace(const LineRun& line) override;
  void LineWaitsForAttempt(const LineRun& line, std::chrono::milliseconds delay) override;
  void LineWaitsForPool(const LineRun& line, const std::string& text) override;
  void LineWaitsForSubmission(const LineRun& line) override;
  // Told at the first refusal of a line only; its later ones wait as quietly.
  void LineSubmissionRefused(const LineRun& line, const std::string& limit,
                             std::chrono::milliseconds delay, std::int32_t refusals) override;
  void LineTimeLimitReached(const LineRun& line, const std::string& reason) override;
  void LineWaitsForStatusFile(const LineRun& line, int seconds) override;
  void LineFailedToStart(const LineRun& line, const std::string& why) override;
  void LineFinished(const LineRun& line, bool failed) override;
  void LineRecordedAs(const LineRun& line, const std::string& state) override;
  void AccountingMissing(const std::string& why) override;
  void LineSkipped(const LineRun& line) override;
  void RetryCopyAdded(const LineRun& copy, const LineRun& original) override;
  void RetryNotPossible(const LineRun& original) override;
  void LineReused(const LineRun& line, const std::string& from) override;
  void LineNotReused(const LineRun& line, const std::string& from, const std::string& why) override;
  void RunStopped(const std::string& reason) override;
  void LineProcessesLeft(std::int16_t number, const std::string& description, int count) override;
  void LeftLineEnded(std::int16_t number, const std::string& description,
                     const std::string& how) override;
  void RunFinished(std::int16_t run_status, const std::string& status_text) override;
  void ReportInputsMoved(const std::string& why, const std::string& where) override;
  void MonitoringFileNotWritten(const std::string& why) override;
  void ReportNotMade(const std::string& which, const std::string& report,
                     const std::string& why) override;
  void ReportsMade(const std::string& admin_input, const std::string& user_input,
                   const std::string& admin_report, const std::string& user_report) override;
  // The message of the log entry's failure: a box with a display, a line on standard error.
  void EventLogNotWritten(const std::string& why) override;
  void Notified(const std::string& what, const std::string& to, bool sent,
                const std::string& why) override;

 private:
  std::set<std::string> not_made_;                     // "administrators'", "end users'"
  std::map<std::int16_t, std::string> limit_reached_;  // by job line number: the reason
};

// "yyyy-mm-dd hh:mm:ss.mmm text" as one write, so lines of parallel writers do not mix. The
// text is one line whatever it holds (see platform/one_line_text.h).
void PrintEventLine(const std::string& text);

}  // namespace zeljob
