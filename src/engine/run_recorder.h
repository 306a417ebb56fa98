// Keeps the run record of one run up to date: it sits between the engine and the run's own
// event receiver, follows every line's state, and rewrites the record at the start, at most
// once a second while lines change state (on a thread of its own, so a quiet scheduler still
// gets its last changes written), and at the end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/run_events.h"
#include "engine/run_record.h"
#include "engine/run_record_file.h"

namespace zeljob {

struct JobRun;
struct ResumePlan;
class RunJournal;

inline constexpr auto kRecordRewriteGap = std::chrono::seconds(1);

class RunRecorder : public RunEvents {
 public:
  // `inner` (may be null) gets every event as before; `resume` (may be null) is the plan the
  // run follows. Neither is owned; both and `run` outlive the recorder.
  RunRecorder(JobRun& run, RunEvents* inner, const ResumePlan* resume);
  ~RunRecorder() override;
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  // Takes the head and the lines of the run as prepared, puts the first version in place as
  // `file` and starts the rewriting, whose first step flushes that version to disk. False with
  // the reason when the record cannot be written.
  bool Begin(RunRecord head, std::unique_ptr<RunRecordFile> file, std::string& reason);
  // The last version, after the reports: the run's state ("finished" or "stopped"), result
  // text and exit status. False with the reason of the first failed write, if any.
  bool Finish(const std::string& state, const std::string& result, int exit_status,
              std::string& reason);
  // After Finish: the notifications of the run's end go into the record, which is written again
  // (to disk), and each is told to the inner receiver. False with the reason when the write
  // fails.
  bool AddNotifications(const std::vector<RecordNotification>& notifications, std::string& reason);
  // Removes the record file (one in a private folder, when the run is over).
  void RemoveRecord() {
    if (file_) file_->Remove();
  }
  // The journal (not owned; may be null) is told of every line's start and end as the record
  // has them.
  void TellJournal(RunJournal* journal) { journal_ = journal; }
  // The record as it stands (for tests and the metrics).
  RunRecord Snapshot() const;
  std::string path() const { return file_ ? file_->path() : std::string(); }

  void RunFolderMade(const std::string& run_folder, const std::string& run_id,
                     bool usable) override;
  void JobRejected(const std::string& reason) override;
  void ExecutorChosen(const std::string& executor, const std::string& srun_arguments) override;
  void ParallelCapChosen(std::int32_t cap, const std::string& why) override {
    if (inner_) inner_->ParallelCapChosen(cap, why);
  }
  void LineStarted(const LineRun& line) override;
  // Handed on as they are; the record keeps a line's outcome when it finishes.
  void LineWaitsForPlace(const LineRun& line) override {
    if (inner_) inner_->LineWaitsForPlace(line);
  }
  void LineWaitsForPool(const LineRun& line, const std::string& text) override {
    if (inner_) inner_->LineWaitsForPool(line, text);
  }
  void LineWaitsForSubmission(const LineRun& line) override {
    if (inner_) inner_->LineWaitsForSubmission(line);
  }
  // The line waits again, as before its start.
  void LineSubmissionRefused(const LineRun& line, const std::string& limit,
                             std::chrono::milliseconds delay, std::int32_t refusals) override;
  void LineTimeLimitReached(const LineRun& line, const std::string& reason) override {
    if (inner_) inner_->LineTimeLimitReached(line, reason);
  }
  void LineWaitsForStatusFile(const LineRun& line, int seconds) override {
    if (inner_) inner_->LineWaitsForStatusFile(line, seconds);
  }
  void LeftLineEnded(std::int16_t number, const std::string& description,
                     const std::string& how) override {
    if (inner_) inner_->LeftLineEnded(number, description, how);
  }
  void LineProcessesLeft(std::int16_t number, const std::string& description, int count) override {
    if (inner_) inner_->LineProcessesLeft(number, description, count);
  }
  void LineWaitsForAttempt(const LineRun& line, std::chrono::milliseconds delay) override;
  void LineFailedToStart(const LineRun& line, const std::string& why) override;
  void LineFinished(const LineRun& line, bool failed) override;
  void LineSkipped(const LineRun& line) override;
  void LineAccounted(const LineRun& line, std::int32_t attempt, const SlurmStepEnd& end) override;
  void AccountingMissing(const std::string& why) override {
    if (inner_) inner_->AccountingMissing(why);
  }
  void RetryCopyAdded(const LineRun& copy, const LineRun& original) override;
  void RetryNotPossible(const LineRun& original) override;
  void LineReused(const LineRun& line, const std::string& from) override;
  void LineNotReused(const LineRun& line, const std::string& from,
                     const std::string& why) override {
    if (inner_) inner_->LineNotReused(line, from, why);
  }
  void RunStopped(const std::string& reason) override;
  void WaitsForEarlierRun(const std::string& holder) override {
    if (inner_) inner_->WaitsForEarlierRun(holder);
  }
  void RunNotStarted(const std::string& why) override {
    if (inner_) inner_->RunNotStarted(why);
  }
  // Kept in the record, which the last version names.
  void RunFolderRemoved(const RecordRemovedRun& folder) override;
  // Settles the lines and writes the record at once, with the run's end as the report inputs
  // give it; no rewrites follow but the last one (Finish).
  void ReportInputsWritten(const ReportStamp& end) override;
  void RunFinished(std::int16_t run_status, const std::string& status_text) override;
  void ReportInputsMoved(const std::string& why, const std::string& where) override;
  void ReportNotMade(const std::string& which, const std::string& report,
                     const std::string& why) override;
  void MonitoringFileNotWritten(const std::string& why) override;
  void ReportsMade(const std::string& admin_input, const std::string& user_input,
                   const std::string& admin_report, const std::string& user_report) override;
  void EventLogNotWritten(const std::string& why) override;
  void Notified(const std::string& what, const std::string& to, bool sent,
                const std::string& why) override {
    if (inner_) inner_->Notified(what, to, sent, why);
  }

 private:
  RecordLine* Entry(const LineRun& line);  // under the lock
  RecordLine MakeEntry(const LineRun& line, std::int32_t original) const;
  void Changed();       // under the lock
  void StopRewrites();  // ends the writer thread
  // Sets each line's state from its record, and an end no event told of to `end`; under the
  // lock.
  void SettleLines(const std::string& end);
  void Rewrites();
  void RewriteIfDue();  // without a writer thread
  bool WriteNow(const std::string& text, bool durable);

  JobRun& run_;
  RunEvents* inner_;
  RunJournal* journal_ = nullptr;
  const ResumePlan* resume_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  RunRecord record_;
  std::unordered_map<const LineRun*, std::size_t> index_;
  bool dirty_ = false;
  bool quit_ = false;
  bool threaded_ = true;
  bool admin_not_made_ = false, user_not_made_ = false;
  std::chrono::steady_clock::time_point last_write_;
  std::unique_ptr<RunRecordFile> file_;
  std::string first_problem_;
  std::thread writer_;
};

// Where a run's record lives: its run folder, or a private folder of its own when the run
// folder cannot be used (removed again, record and all, when the run is over).
class RunFolder;
class PrivateTempFolder;
struct RecordPlace {
  RecordPlace();
  ~RecordPlace();
  RecordPlace(const RecordPlace&) = delete;
  RecordPlace& operator=(const RecordPlace&) = delete;
  std::unique_ptr<PrivateTempFolder> private_folder;
  int private_fd = -1;
};

// The file for the record of `run_id`: in the run folder when it is usable, else in `place`'s
// private folder; nullptr with the reason when neither can be had.
std::unique_ptr<RunRecordFile> PlaceRunRecord(const RunFolder& folder,
                                              const std::string& run_folder,
                                              const std::string& run_id, RecordPlace& place,
                                              std::string& reason);

}  // namespace zeljob
