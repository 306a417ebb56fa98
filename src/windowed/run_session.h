// One run started from the editor: RunJob on a worker thread of its own, with copies of the
// header texts and the table and its own stop request; the run's events come back to the
// window's thread as queued calls and update the run's progress there.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "editor/run_progress.h"
#include "engine/left_running.h"
#include "engine/resume_plan.h"
#include "engine/run_timings.h"
#include "engine/stop_request.h"
#include "model/job_document.h"
#include "model/job_line_table.h"

namespace zeljob {

// What a run is given: copies, so that editing the job during the run changes nothing of it.
struct RunInput {
  std::string description;
  std::string log_file;
  std::string user_file;
  std::string log_file_dir;
  std::string max_parallel_lines;
  std::string notify_mail_to;
  std::string if_still_running, keep_runs, keep_days;
  JobLineTable table;
  std::int16_t row_count = 0;
  std::string job_file;                // as saved, for the run record
  std::shared_ptr<ResumePlan> resume;  // the run this one resumes, if any
  RunTimings timings;                  // grace times and pauses

  // The job's header texts and its rows in use, copied.
  static RunInput Of(const JobDocument& job);
};

class RunSession : public QObject {
  Q_OBJECT

 public:
  explicit RunSession(RunInput input, QObject* parent = nullptr);
  // Stops a run that still goes on and waits for its end.
  ~RunSession() override;

  void Start();
  // As SIGTERM does in command-line mode: no new line starts, the reports are still made.
  void Stop();
  bool Running() const { return started_ && !progress_.HasEnded(); }
  // Running, or past its end still watching lines a stop left running: the session must stay.
  bool Busy() const { return started_ && !finished_; }
  bool StopRequested() const { return stop_.Requested(); }
  // After Stop: a further request ends the lines of the run that still run, during the run or
  // left running after it (their process groups: SIGTERM, SIGKILL 10 s later).
  void EndRunningLines();
  // Stop and End Running Lines at once, as the editor's Exit needs: the run ends its running
  // lines (SIGTERM, SIGKILL after their grace time), as do lines an earlier Stop left running,
  // and the record is finished with them; Finished follows.
  void StopAndEndLines();
  const RunProgress& Progress() const { return progress_; }
  const std::string& Description() const { return input_.description; }
  // The run's id once it has its folder ("TarkJob~123"), and when it started, local time.
  const std::string& RunId() const { return run_id_; }
  const std::string& StartText() const { return start_text_; }
  // The run's record, once the run has its folder and id.
  const std::string& RecordPath() const { return record_path_; }
  // Since the start; frozen at the end.
  std::chrono::milliseconds Elapsed() const;

 signals:
  void LineChanged(int index);
  void LineInserted(int index);
  void Changed();  // anything else: run folder, notes, result, reports
  void Ended();
  void Finished();  // the run and the lines it left running are over: the session may go

 private:
  class Poster;
  void Finish();

  RunInput input_;
  RunProgress progress_;
  StopRequest stop_;
  LeftRunningLines left_running_;
  std::atomic<bool> closing_{false};  // the session goes away: lines left running stay so
  std::string record_path_;
  std::string run_id_;
  std::string start_text_;
  bool finished_ = false;
  std::thread worker_;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point end_;
};

}  // namespace zeljob
