/*
 * Keeps the record of a running job in memory and its file up to date. Line events change the
 * line's entry under mutex_, mark the record dirty, and are then passed on to the journal and the
 * inner receiver with the lock released. A writer thread turns the dirty record into text and
 * rewrites the file at intervals; without a thread the events do it. Begin has to come before the
 * line events, as it fills index_, through which they find their entries. ReportInputsWritten and
 * Finish end the rewriting and write the settled record themselves, and AddNotifications follows
 * Finish.
 */
#include "engine/run_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/job_run.h"
#include "engine/private_temp_folder.h"
#include "engine/resume_plan.h"
#include "engine/run_folder.h"
#include "engine/run_journal.h"
#include "platform/process_probe.h"
#include "platform/process_table.h"
#include "util/iso_time.h"

namespace zeljob {
namespace {

// A failed line's state: ended from outside (a stop, a time limit), could not start, or failed
// by itself (a line whose executor says it failed although its status said ok included).
LineState FailedState(const LineRun& line) {
  // The line's own state is finer than Failed, so it wins when it is a failure; the fallback keeps
  // a line reported as failed from being recorded with a state of success.
  return line.Failed() ? line.state : LineState::Failed;
}

// A line's stamp in the record: the moment its report text names, so that the two agree to
// the second (the report generator relies on it); now, when the line has none.
std::string StampOf(const std::optional<WallTime>& when) {
  return when ? IsoTime(*when) : IsoTimeNow();
}

// The attempts of the line that have ended, as the record lists them (each kept once).
void KeepAttempts(RecordLine& e, const LineRun& line) {
  // Starts after the attempts already copied, so repeated calls add only the new ones: with 1 in
  // the entry and 3 in the line, those at 1 and 2 are added. This relies on line.attempts growing
  // at its end only; a copied attempt is not refreshed here.
  for (std::size_t i = e.attempts.size(); i < line.attempts.size(); ++i) {
    const LineAttempt& a = line.attempts[i];
    RecordAttempt& r = e.attempts.emplace_back();
    r.attempt = a.number;
    r.start = StampOf(a.start.instant);
    r.end = StampOf(a.stop.instant);
    r.state = a.state;
    r.exit_status = a.exit_status;
    r.signal = a.signal;
    r.reason = a.reason;
    r.log_file = a.log_file;
    r.slurm = a.slurm;
  }
}

}  // namespace

RunRecorder::RunRecorder(JobRun& run, RunEvents* inner, const ResumePlan* resume)
    : run_(run), inner_(inner), resume_(resume) {}

RunRecorder::~RunRecorder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that the writer cannot miss it between testing quit_ and going to
    // sleep; the join below would then wait forever. The thread uses this object's members and has
    // to end before they go.
    quit_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

// The entry a line starts with, before any event. `original` is 0 for a job line and the repeated
// line's number for a retry copy.
RecordLine RunRecorder::MakeEntry(const LineRun& line, std::int32_t original) const {
  RecordLine e;
  e.number = line.spec.number;
  e.original_number = original;
  e.description = line.spec.description;
  e.type = line.spec.type;
  e.log_file = line.spec.log_file;
  e.status_file = line.spec.status_file;
  e.summary_file = line.spec.summary_file;
  if (line.Skipped()) e.state = LineState::Skipped;
  // A line taken over from an earlier run shows that run's stamps and files, not the ones planned
  // for this run, and names the run and record they come from. If the plan does not list it, the
  // entry stays as made above.
  if (line.earlier && resume_) {
    auto it = resume_->reused.find(line.spec.number);
    if (it != resume_->reused.end()) {
      const ReusedLine& r = it->second;
      e.state = LineState::Reused;
      e.start = r.start;
      e.end = r.end;
      e.log_file = r.log_file;
      e.status_file = r.status_file;
      e.summary_file = r.summary_file;
      e.taken_from_run_id = r.from_run_id;
      e.taken_from_record = r.from_record;
    }
  }
  return e;
}

bool RunRecorder::Begin(RunRecord head, std::unique_ptr<RunRecordFile> file, std::string& reason) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    record_ = std::move(head);
    // Set after the head is moved in, which would otherwise overwrite them.
    if (resume_ != nullptr) {
      record_.resumes_run_id = resume_->run_id;
      record_.resumes_record = resume_->record_path;
    }
    for (const LineRun& line : run_.lines) {
      // The size before the push is the place the new entry gets. The key is the line's address,
      // so a LineRun must stay where it is for as long as events name it.
      index_[&line] = record_.lines.size();
      record_.lines.push_back(MakeEntry(line, 0));
    }
    file_ = std::move(file);
    text = RunRecordText(record_);
    last_write_ = std::chrono::steady_clock::now();
  }
  // In place before the first line starts; its flush to disk (two waits on the disk, longer
  // than many a small job's lines) goes on beside the first starts, in the writer thread.
  const bool written = WriteNow(text, false);
  if (!written) {
    // Said once, now; a record that cannot even be placed is not tried again.
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing the problem and dropping the file keeps Finish from reporting the same failure
    // again: without a file WriteNow returns false and notes nothing.
    reason = first_problem_;
    first_problem_.clear();
    file_.reset();
  }
  try {
    // From here until the thread is joined, only it writes the file; the events just change
    // record_. It is started even without a file, and its writes then do nothing.
    writer_ = std::thread([this, written] {
      if (written) file_->Flush();
      Rewrites();
    });
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): the events rewrite it themselves, when due.
    threaded_ = false;
    if (written) file_->Flush();
  }
  return written;
}

// Must be called without mutex_ held, because a failed write takes it to note the problem and a
// std::mutex cannot be locked twice by one thread. Only the first problem is kept, and a later
// write that succeeds does not clear it.
bool RunRecorder::WriteNow(const std::string& text, bool durable) {
  if (!file_) return false;
  std::string why;
  if (file_->Write(text, durable, why)) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (first_problem_.empty()) first_problem_ = "the run record " + file_->path() + ": " + why;
  return false;
}

void RunRecorder::Rewrites() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Both waits go back to this test, so a wake-up without cause does no harm. On quit the loop
  // ends even with changes unsaved; ReportInputsWritten and Finish write the whole record after
  // stopping it.
  while (!quit_) {
    if (!dirty_) {
      wake_.wait(lock);
      continue;
    }
    // Many changes share one write: if the last was at T, ten changes before T + kRecordRewriteGap
    // lead to one rewrite at that time, with all ten in it.
    const auto due = last_write_ + kRecordRewriteGap;
    if (std::chrono::steady_clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    std::string text = RunRecordText(record_);
    // Cleared before the write, not after it: an event that comes while the file is being written
    // marks the record dirty again and gets a rewrite of its own. Clearing it afterwards would
    // lose that change.
    dirty_ = false;
    last_write_ = std::chrono::steady_clock::now();
    // The text is a copy, so the events need not wait for the disk.
    lock.unlock();
    WriteNow(text, false);
    lock.lock();
  }
}

// Call with mutex_ held. Once the record is dirty the writer has been told, and more wake-ups
// would only send it back to waiting for the same due time.
void RunRecorder::Changed() {
  if (dirty_) return;
  dirty_ = true;
  if (threaded_) wake_.notify_one();
}

// Stands in for the writer thread, and takes mutex_ itself, so events call it after their own
// locked block. There is no timer: a change made within the gap stays in memory until an event
// after the gap, or until the record is written at the end.
void RunRecorder::RewriteIfDue() {
  if (threaded_) return;
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!dirty_ || quit_ || now < last_write_ + kRecordRewriteGap) return;
    text = RunRecordText(record_);
    dirty_ = false;
    last_write_ = now;
  }
  WriteNow(text, false);
}

// Call with mutex_ held, and use the pointer only under that lock: a retry copy added to
// record_.lines may move the entries, which is why index_ holds positions. Null for a line that
// Begin or RetryCopyAdded did not enter.
RecordLine* RunRecorder::Entry(const LineRun& line) {
  auto it = index_.find(&line);
  return it == index_.end() ? nullptr : &record_.lines[it->second];
}

// May be called more than once, as ReportInputsWritten and then Finish do: the second call finds
// no thread to join. quit_ stays set, so RewriteIfDue writes nothing afterwards either.
void RunRecorder::StopRewrites() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

// Call with mutex_ held. A second call, with a later `end`, leaves the stamps the first one filled
// in, so lines keep the end the report inputs were given.
void RunRecorder::SettleLines(const std::string& end) {
  // The records have the last word: a state an event did not carry is set from them.
  for (const auto& [line, at] : index_) {
    RecordLine& e = record_.lines[at];
    // A reused line did not run here, so its LineRun must not replace the state taken from the
    // plan.
    if (e.state == LineState::Reused) continue;
    if (line->Running()) {
      e.state = LineState::Running;  // left running by a stop
    } else if (line->Pending()) {
      e.state = LineState::NotRun;
    } else if (line->Failed()) {
      e.state = line->state;
      if (!line->failure_note.empty()) e.reason = line->failure_note;
    } else {
      e.state = line->Skipped() ? LineState::Skipped : LineState::Ok;
    }
  }
  for (RecordLine& e : record_.lines) {
    // These states have no end to fill in; any other line gets both stamps. One with neither is
    // given a start equal to its end, and so a length of zero.
    if (e.state == LineState::Waiting || e.state == LineState::Running ||
        e.state == LineState::NotRun || e.state == LineState::Skipped)
      continue;
    if (e.end.empty()) e.end = end;  // an end no event told of
    if (e.start.empty()) e.start = e.end;
  }
}

void RunRecorder::ReportInputsWritten(const ReportStamp& end) {
  // Written now, whole, for the report generator that starts next: its lines as the inputs
  // give them, and the run's end as they give it. Nothing changes the lines after this.
  StopRewrites();
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    record_.reported_end = end.instant ? IsoTime(*end.instant) : IsoTimeNow();
    SettleLines(record_.reported_end);
    text = RunRecordText(record_);
  }
  // Not forced to disk here: the report generator only has to find the file, and Finish writes the
  // durable version. A failure is kept in first_problem_ and comes out there.
  WriteNow(text, false);
  if (inner_) inner_->ReportInputsWritten(end);
}

bool RunRecorder::Finish(const std::string& state, const std::string& result, int exit_status,
                         std::string& reason) {
  StopRewrites();
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The end of the whole run, reports included, so it can be later than reported_end.
    record_.end = IsoTimeNow();
    SettleLines(record_.end);
    record_.state = state;
    record_.result = result;
    record_.exit_status = exit_status;
    // A report counts as made only if ReportsMade came and ReportNotMade did not name it, in
    // whichever order they came. After ReportsMade and a ReportNotMade for "end users'", the
    // administrators' report is true and the users' false.
    record_.admin_report.made = !admin_not_made_ && record_.admin_report.made;
    record_.user_report.made = !user_not_made_ && record_.user_report.made;
    text = RunRecordText(record_);
  }
  WriteNow(text, true);
  // The problem may come from any write since Begin, so the result can be false although the write
  // just above succeeded.
  reason = first_problem_;
  return first_problem_.empty();
}

bool RunRecorder::AddNotifications(const std::vector<RecordNotification>& notifications,
                                   std::string& reason) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    record_.notifications.insert(record_.notifications.end(), notifications.begin(),
                                 notifications.end());
    text = RunRecordText(record_);
  }
  // Told even when there is no record file, so the event receivers learn what was sent either way.
  for (const RecordNotification& n : notifications) Notified(n.what, n.to, n.sent, n.reason);
  if (!file_) return true;  // a record that could not be written said so before
  std::string why;
  // Written directly, not through WriteNow: Finish has already handed out first_problem_, so a
  // failure here needs a reason of its own.
  if (file_->Write(text, true, why)) return true;
  reason = "the run record " + file_->path() + ": " + why;
  return false;
}

RunRecord RunRecorder::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return record_;
}

void RunRecorder::RunFolderMade(const std::string& run_folder, const std::string& run_id,
                                bool usable) {
  if (inner_) inner_->RunFolderMade(run_folder, run_id, usable);
}

void RunRecorder::JobRejected(const std::string& reason) {
  if (inner_) inner_->JobRejected(reason);
}

void RunRecorder::ExecutorChosen(const std::string& executor, const std::string& srun_arguments) {
  if (inner_) inner_->ExecutorChosen(executor, srun_arguments);
}

void RunRecorder::LineStarted(const LineRun& line) {
  // Every line's program leads a process group of its own: a resume after a crash waits for
  // what is left of it. Recorded only when its leader's start time is known.
  pid_t leader = 0;
  std::string cgroup;
  // Looked up before the lock is taken, so that the writer thread is not held up by it. Without a
  // start time the group could not be told from a later one with the same number.
  const std::optional<std::uint64_t> leader_start =
      process_table::Describe(line.process, leader, cgroup) ? ProcessStartTicks(leader)
                                                            : std::nullopt;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RecordLine* e = Entry(line)) {
      e->state = LineState::Running;
      e->start = StampOf(line.start.instant);
      // The wait before this attempt left the last one's end and reason in the entry. They live on
      // in e->attempts, and keeping them here would show a running line as already ended.
      if (line.attempt > 1) {  // the files and the outcome of the attempt that runs now
        e->end.clear();
        e->reason.clear();
        e->log_file = line.spec.log_file;
        e->status_file = line.spec.status_file;
        e->summary_file = line.spec.summary_file;
        e->slurm.reset();
      }
      e->pgid = leader_start ? leader : 0;
      e->pgid_start = leader_start.value_or(0);
      Changed();
    }
  }
  RewriteIfDue();
  if (journal_) journal_->LineStarted(line);
  if (inner_) inner_->LineStarted(line);
}

void RunRecorder::LineWaitsForAttempt(const LineRun& line, std::chrono::milliseconds delay) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RecordLine* e = Entry(line)) {
      e->state = LineState::Waiting;
      // The end of the attempt that just failed, shown while the line waits; the next LineStarted
      // clears it.
      e->end = StampOf(line.stop.instant);
      if (!line.failure_note.empty()) e->reason = line.failure_note;
      KeepAttempts(*e, line);
      Changed();
    }
  }
  RewriteIfDue();
  // Every attempt that started ends in the journal, also one that another attempt follows.
  if (journal_ && !line.attempts.empty()) journal_->LineEnded(line, line.attempts.back().state);
  if (inner_) inner_->LineWaitsForAttempt(line, delay);
}

void RunRecorder::LineSubmissionRefused(const LineRun& line, const std::string& limit,
                                        std::chrono::milliseconds delay, std::int32_t refusals) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RecordLine* e = Entry(line)) {
      e->state = LineState::Waiting;
      // Nothing was started, so the start and process group that LineStarted may have entered are
      // taken back.
      e->start.clear();
      e->pgid = 0;
      e->pgid_start = 0;
      Changed();
    }
  }
  RewriteIfDue();
  if (journal_) journal_->LineNotSubmitted(line, limit);
  if (inner_) inner_->LineSubmissionRefused(line, limit, delay, refusals);
}

void RunRecorder::LineFailedToStart(const LineRun& line, const std::string& why) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RecordLine* e = Entry(line)) {
      e->state = LineState::FailedToStart;
      e->start = StampOf(line.start.instant);
      e->end = StampOf(line.stop.instant);
      e->reason = why;
      // A line without retries gets no list of attempts, as its own members already say
      // everything.
      if (line.HasRetries()) KeepAttempts(*e, line);
      Changed();
    }
  }
  RewriteIfDue();
  if (journal_) journal_->LineEnded(line, LineState::FailedToStart);
  if (inner_) inner_->LineFailedToStart(line, why);
}

void RunRecorder::LineFinished(const LineRun& line, bool failed) {
  // Worked out once, so that the record, the journal and LineRecordedAs give the same state.
  const LineState state = failed ? FailedState(line) : LineState::Ok;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RecordLine* e = Entry(line)) {
      const std::string& note = line.failure_note;
      e->state = state;
      e->end = StampOf(line.stop.instant);
      if (!note.empty()) e->reason = note;
      e->slurm = line.slurm;
      if (line.HasRetries()) KeepAttempts(*e, line);
      Changed();
    }
  }
  RewriteIfDue();
  if (journal_) journal_->LineEnded(line, state);
  if (inner_) {
    inner_->LineFinished(line, failed);
    inner_->LineRecordedAs(line, std::string(RecordWord(state)));
  }
}

void RunRecorder::LineAccounted(const LineRun& line, std::int32_t attempt,
                                const SlurmStepEnd& end) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RecordLine* e = Entry(line)) {
      // Accounting can arrive late. Figures for attempt 1 that come while attempt 2 runs go only
      // to the kept attempt 1, not to the line itself; those for the current attempt go to the
      // line and, if already kept, to its copy in the list.
      if (attempt == line.attempt) e->slurm = end;
      for (RecordAttempt& a : e->attempts) {
        if (a.attempt == attempt) a.slurm = end;
      }
      Changed();
    }
  }
  RewriteIfDue();
  if (inner_) inner_->LineAccounted(line, attempt, end);
}

void RunRecorder::LineSkipped(const LineRun& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RecordLine* e = Entry(line)) {
      e->state = LineState::Skipped;
      Changed();
    }
  }
  RewriteIfDue();
  if (inner_) inner_->LineSkipped(line);
}

void RunRecorder::RetryCopyAdded(const LineRun& copy, const LineRun& original) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The same pairing as in Begin: the position first, then the entry that takes it.
    index_[&copy] = record_.lines.size();
    record_.lines.push_back(MakeEntry(copy, original.spec.number));
    Changed();
  }
  RewriteIfDue();
  if (inner_) inner_->RetryCopyAdded(copy, original);
}

void RunRecorder::RetryNotPossible(const LineRun& original) {
  if (inner_) inner_->RetryNotPossible(original);
}

void RunRecorder::LineReused(const LineRun& line, const std::string& from) {
  // The record needs no change: MakeEntry entered the reused line from the resume plan when the
  // run began.
  if (inner_) inner_->LineReused(line, from);
}

void RunRecorder::RunStopped(const std::string& reason) {
  if (journal_) journal_->RunStopped(reason);
  if (inner_) inner_->RunStopped(reason);
}

void RunRecorder::RunFolderRemoved(const RecordRemovedRun& folder) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Does not mark the record dirty, so it causes no rewrite; it reaches the file with the next
    // version written, at the latest in Finish.
    record_.removed_runs.push_back(folder);
  }
  if (inner_) inner_->RunFolderRemoved(folder);
}

void RunRecorder::RunFinished(std::int16_t run_status, const std::string& status_text) {
  if (inner_) inner_->RunFinished(run_status, status_text);
}

void RunRecorder::ReportInputsMoved(const std::string& why, const std::string& where) {
  if (inner_) inner_->ReportInputsMoved(why, where);
}

void RunRecorder::ReportNotMade(const std::string& which, const std::string& report,
                                const std::string& why) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Matched by the exact words, apostrophe included; any other text marks neither report.
    if (which == "administrators'") admin_not_made_ = true;
    if (which == "end users'") user_not_made_ = true;
  }
  if (inner_) inner_->ReportNotMade(which, report, why);
}

void RunRecorder::MonitoringFileNotWritten(const std::string& why) {
  if (inner_) inner_->MonitoringFileNotWritten(why);
}

void RunRecorder::ReportsMade(const std::string& admin_input, const std::string& user_input,
                              const std::string& admin_report, const std::string& user_report) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sets both reports; Finish takes back the one ReportNotMade named.
    record_.admin_report.made = true;
    record_.user_report.made = true;
  }
  if (inner_) inner_->ReportsMade(admin_input, user_input, admin_report, user_report);
}

void RunRecorder::EventLogNotWritten(const std::string& why) {
  if (inner_) inner_->EventLogNotWritten(why);
}

RecordPlace::RecordPlace() = default;

RecordPlace::~RecordPlace() {
  // Runs before the members are destroyed, so the descriptor is closed before the
  // PrivateTempFolder object goes.
  if (private_fd >= 0) ::close(private_fd);
}

std::unique_ptr<RunRecordFile> PlaceRunRecord(const RunFolder& folder,
                                              const std::string& run_folder,
                                              const std::string& run_id, RecordPlace& place,
                                              std::string& reason) {
  const std::string name = run_id + kRunRecordSuffix;
  // `place` is left untouched here, and its empty private_folder later tells FinishRunRecord that
  // the record stays and may be named in notifications.
  if (folder.state() == RunFolder::State::kUsable)
    return std::make_unique<RunRecordFile>(folder.fd(), run_folder, name, kRunFileMode);
  place.private_folder = std::make_unique<PrivateTempFolder>();
  if (!place.private_folder->Create(reason)) return nullptr;
  // O_NOFOLLOW makes the open fail if the path has become a symbolic link, and O_CLOEXEC keeps the
  // descriptor out of the programs the job starts.
  place.private_fd =
      ::open(place.private_folder->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (place.private_fd < 0) {
    reason = place.private_folder->path() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<RunRecordFile>(place.private_fd, place.private_folder->path(), name,
                                         0600);
}

}  // namespace zeljob
