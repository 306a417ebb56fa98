// What the run monitor shows of one run, without widgets: each job line of the run with its
// state and times (retry copies under their line), and the run's result once it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/line_states.h"
#include "engine/line_run.h"
#include "model/job_line_table.h"
#include "util/report_time.h"

namespace zeljob {

struct MonitorLine {
  std::int32_t number = 0;
  std::int32_t root = 0;  // the job line a retry copy repeats; its own number otherwise
  bool retry = false;
  std::string description;
  std::string type;
  LineState state = LineState::Waiting;
  std::string start_time;
  std::string end_time;
  // The same instants, when known: the line's duration comes from them.
  std::optional<std::chrono::system_clock::time_point> start_instant;
  std::optional<std::chrono::system_clock::time_point> end_instant;
  std::string note;       // why it failed to start, or that its time limit was reached
  std::string waits_for;  // while it waits for its pool: "waits for pool ERP (2 of 2 in use)"
  std::string log_file;   // the log file the line's program writes, once it was started
  // It failed, but a retry copy of it ended OK: the run took its failure back.
  bool retried_ok = false;
  // A line with retries: the attempt that runs or is due next, of how many, and when it is due
  // while the line waits for it.
  std::int32_t attempt = 1, attempts = 1;
  std::optional<std::chrono::system_clock::time_point> next_attempt;
};

// The monitor's state text: "attempt 2 of 4, next in 3 min" for a line between attempts,
// "running (attempt 2 of 4)" for a later attempt, else the state's own (LineStateText).
std::string MonitorStateText(const MonitorLine& line, std::chrono::system_clock::time_point now);

class RunProgress {
 public:
  // The active rows of the table, in table order, all waiting.
  void Seed(const JobLineTable& table, std::int16_t row_count);

  void LineStarted(const LineRun& line);
  void LineWaitsForPlace(const LineRun& line);
  // An attempt failed; the next one is due `delay` after `now`.
  void LineWaitsForAttempt(const LineRun& line, std::chrono::milliseconds delay,
                           std::chrono::system_clock::time_point now);
  void LineWaitsForPool(const LineRun& line, const std::string& text);
  // MaxSubmitted is reached, or the cluster did not take the line's job (`limit`): it waits.
  void LineWaitsForSubmission(const LineRun& line, const std::string& limit = {});
  void LineTimeLimitReached(const LineRun& line, const std::string& reason);
  // The lines a stopped run left running when it ended; each one ended later is "ended".
  void LeftRunning(const std::vector<std::int16_t>& numbers);
  void LeftLineEnded(std::int16_t number, const ReportStamp& end);
  // True while a line of the run still runs: during the run, or left running after it.
  bool AnyLineRunning() const;
  void LineFailedToStart(const LineRun& line, const std::string& why);
  void LineFinished(const LineRun& line, bool failed);
  // The run record's word for a line that has ended ("ended" for one stopped or timed out).
  void LineRecordedAs(std::int32_t number, const std::string& record_state);
  void LineSkipped(const LineRun& line);
  void RetryCopyAdded(const LineRun& copy, const LineRun& original);
  // Done and OK without starting: taken over by a resumed run from the run `from` names.
  void LineReused(const LineRun& line, const std::string& from);
  void RunFolderMade(const std::string& run_folder) { run_folder_ = run_folder; }
  // The folder the run was started in: the job's relative paths are taken from it.
  void SetWorkingFolder(const std::string& folder) { working_folder_ = folder; }
  // The report time the run started at: times on its day are shown without their date.
  void SetRunStart(const std::string& report_time);
  // "2026 Sep 30" of the run's start, empty before it started.
  const std::string& RunDay() const { return run_day_; }
  void ExecutorChosen(const std::string& executor, const std::string& srun_arguments);
  void Note(const std::string& text) { notes_.push_back(text); }
  // A note that holds only while the lines a stop left running run: once they have ended
  // (after the run, or by a second stop within it) it says `afterwards` instead.
  void NoteWhileLinesLeft(const std::string& text, const std::string& afterwards);
  void LinesLeftEnded();
  void RunFinished(std::int16_t status, const std::string& status_text);
  void ReportsMade(const std::string& admin_report, const std::string& user_report);
  // The run is over: a line still waiting never ran.
  void Ended();

  const std::vector<MonitorLine>& Lines() const { return lines_; }
  const std::string& RunFolder() const { return run_folder_; }
  const std::string& WorkingFolder() const { return working_folder_; }
  // Where the job lines run, for the monitor's header: empty until the run has chosen.
  const std::string& ExecutorText() const { return executor_text_; }
  // The lines run as srun steps, each with a standard error file of its own in the run folder.
  bool OnSlurm() const { return on_slurm_; }
  const std::vector<std::string>& Notes() const { return notes_; }
  std::optional<std::int16_t> Status() const { return status_; }
  const std::string& StatusText() const { return status_text_; }
  const std::string& AdminReport() const { return admin_report_; }
  const std::string& UserReport() const { return user_report_; }
  bool HasEnded() const { return ended_; }
  // "12 of 40 lines done, 2 running": done are the lines (and retry copies) that will not run
  // any more; the count grows by the retry copies as they are added.
  std::string ProgressText() const;
  // Index into Lines() of the entry with this job line number, or -1.
  int Find(std::int32_t number) const;
  // Index into Lines() of the first line that runs, or -1.
  int FirstRunning() const;

 private:
  MonitorLine& Entry(const LineRun& line);

  std::vector<MonitorLine> lines_;
  std::string run_folder_;
  std::string working_folder_;
  std::string run_day_;
  std::string executor_text_;
  bool on_slurm_ = false;
  std::vector<std::string> notes_;
  std::optional<std::int16_t> status_;
  std::string status_text_;
  std::string admin_report_;
  std::string user_report_;
  bool ended_ = false;
  std::vector<std::int16_t> left_running_;
  std::optional<std::size_t> left_note_;  // into notes_
  std::string left_note_afterwards_;
};

}  // namespace zeljob
