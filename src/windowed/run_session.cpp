/*
 * Runs one job on a worker thread and carries its events over to the session's own thread. Start()
 * launches the worker, RunJob calls the Poster there, and each handler queues a closure that
 * updates progress_ and then emits a signal, so progress_ is touched on one thread and needs no
 * lock. Both threads share stop_, left_running_ and closing_. A run that leaves lines running
 * emits Ended first and Finished once the wait for them is over; otherwise Finish() emits both.
 * Destroying the session early requests a stop and joins the worker.
 */
#include "windowed/run_session.h"

#include <QDateTime>
#include <QMetaObject>
#include <cctype>
#include <utility>

#include "editor/run_paths.h"
#include "engine/run_events.h"
#include "engine/run_job.h"
#include "engine/run_notification.h"
#include "engine/run_record.h"
#include "platform/line_processes.h"
#include "util/report_time.h"

namespace zeljob {

// Runs on the worker thread: every event is copied and handed to the window's thread.
class RunSession::Poster : public RunEvents {
 public:
  explicit Poster(RunSession* session) : session_(session) {}

  void RunFolderMade(const std::string& run_folder, const std::string& run_id,
                     bool usable) override {
    Post([run_folder, run_id, usable](RunSession& s) {
      s.progress_.RunFolderMade(run_folder);
      s.run_id_ = run_id;
      // The path is joined without a separator, so run_folder has to end in one. With an unusable
      // folder record_path_ stays empty, though run_id_ is set all the same.
      if (usable) s.record_path_ = run_folder + run_id + kRunRecordSuffix;
      if (!usable) s.progress_.Note("The run folder " + run_folder + " could not be made");
      emit s.Changed();
    });
  }
  void JobRejected(const std::string& reason) override { PostNote(reason); }
  void WaitsForEarlierRun(const std::string& holder) override {
    PostNote("Waiting for " + holder + " of this job to end (If Still Running: wait)");
  }
  void RunNotStarted(const std::string& why) override { PostNote("Not started: " + why); }
  void AccountingMissing(const std::string& why) override {
    PostNote("No Slurm accounting for this run: " + why);
  }
  void RunFolderRemoved(const RecordRemovedRun& folder) override {
    PostNote(folder.removed
                 ? "Removed the run folder " + folder.run_folder + " (" + folder.reason + ")"
                 : "The run folder " + folder.run_folder + " was not removed: " + folder.reason);
  }
  // Said in the monitor as in the report: where the run's files went instead, and why.
  void ReportInputsMoved(const std::string& why, const std::string& where) override {
    PostNote("The report inputs are not in the run folder: " + why +
             (where.empty() ? std::string() : " (they are in " + where + ")"));
  }
  void ExecutorChosen(const std::string& executor, const std::string& srun_arguments) override {
    Post([executor, srun_arguments](RunSession& s) {
      s.progress_.ExecutorChosen(executor, srun_arguments);
      emit s.Changed();
    });
  }
  void ParallelCapChosen(std::int32_t cap, const std::string& why) override {
    PostNote("MaxParallelLines is not set: at most " + std::to_string(cap) +
             " line(s) at once, as the allocation holds (" + why + ")");
  }
  // The pattern of the line events: change the progress first, then emit, since a receiver reads
  // the entry back from Progress(). The row is looked up by line number when the queued call runs,
  // because retry copies inserted meanwhile can shift it.
  void LineStarted(const LineRun& line) override {
    Post([line](RunSession& s) {
      s.progress_.LineStarted(line);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void LineWaitsForPlace(const LineRun& line) override {
    Post([line](RunSession& s) {
      s.progress_.LineWaitsForPlace(line);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void LineWaitsForAttempt(const LineRun& line, std::chrono::milliseconds delay) override {
    // Taken on the worker thread when the wait begins; read inside the queued call, it would be
    // late by however long the window was busy.
    const auto now = std::chrono::system_clock::now();
    Post([line, delay, now](RunSession& s) {
      s.progress_.LineWaitsForAttempt(line, delay, now);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void LineWaitsForPool(const LineRun& line, const std::string& text) override {
    Post([line, text](RunSession& s) {
      s.progress_.LineWaitsForPool(line, text);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void LineWaitsForSubmission(const LineRun& line) override {
    Post([line](RunSession& s) {
      s.progress_.LineWaitsForSubmission(line);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void LineSubmissionRefused(const LineRun& line, const std::string& limit,
                             std::chrono::milliseconds, std::int32_t) override {
    Post([line, limit](RunSession& s) {
      s.progress_.LineWaitsForSubmission(line, limit);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void LineTimeLimitReached(const LineRun& line, const std::string& reason) override {
    Post([line, reason](RunSession& s) {
      s.progress_.LineTimeLimitReached(line, reason);
      s.progress_.Note("Job line " + std::to_string(line.spec.number) + ": " + reason);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
      emit s.Changed();
    });
  }
  void LeftLineEnded(std::int16_t number, const std::string&, const std::string& how) override {
    const ReportStamp when = ReportStamp::Now();
    Post([number, how, when](RunSession& s) {
      s.progress_.LeftLineEnded(number, when);
      s.progress_.Note("Job line " + std::to_string(number) + " was ended after the run (" + how +
                       ")");
      emit s.LineChanged(s.progress_.Find(number));
      emit s.Changed();
    });
  }
  void LineProcessesLeft(std::int16_t number, const std::string&, int count) override {
    PostNote("Job line " + std::to_string(number) + ": " + LeftAfterKillText(count));
  }
  void LineFailedToStart(const LineRun& line, const std::string& why) override {
    Post([line, why](RunSession& s) {
      s.progress_.LineFailedToStart(line, why);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void LineFinished(const LineRun& line, bool failed) override {
    Post([line, failed](RunSession& s) {
      s.progress_.LineFinished(line, failed);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void LineRecordedAs(const LineRun& line, const std::string& state) override {
    Post([number = line.spec.number, state](RunSession& s) {
      s.progress_.LineRecordedAs(number, state);
      // A retry copy that ended OK changes how its line and the copies before it are shown.
      const auto& lines = s.progress_.Lines();
      const int at = s.progress_.Find(number);
      if (at < 0) return;
      // The line and its retry copies share one root. If rows 2, 3 and 4 do, a state recorded for
      // row 4 emits LineChanged for all three.
      const std::int32_t root = lines[static_cast<std::size_t>(at)].root;
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].root == root) emit s.LineChanged(static_cast<int>(i));
    });
  }
  void LineSkipped(const LineRun& line) override {
    Post([line](RunSession& s) {
      s.progress_.LineSkipped(line);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void RetryCopyAdded(const LineRun& copy, const LineRun& original) override {
    Post([copy, original](RunSession& s) {
      s.progress_.RetryCopyAdded(copy, original);
      // Has a signal of its own, as the copy pushes the rows below it down by one; Find gives the
      // place the copy has after the insertion.
      emit s.LineInserted(s.progress_.Find(copy.spec.number));
    });
  }
  void RetryNotPossible(const LineRun& original) override {
    PostNote("Job line " + std::to_string(original.spec.number) + " could not be repeated");
  }
  void LineReused(const LineRun& line, const std::string& from) override {
    Post([line, from](RunSession& s) {
      s.progress_.LineReused(line, from);
      emit s.LineChanged(s.progress_.Find(line.spec.number));
    });
  }
  void RunStopped(const std::string& reason) override {
    Post([reason](RunSession& s) {
      // "... left alone until a second stop request ends them" holds until that request.
      const std::size_t left = reason.find("; ");
      if (reason.find("left alone") != std::string::npos && left != std::string::npos) {
        s.progress_.NoteWhileLinesLeft("The run was " + reason,
                                       "The run was " + reason.substr(0, left) +
                                           "; the lines it left running were ended later");
      } else {
        s.progress_.LinesLeftEnded();
        s.progress_.Note("The run was " + reason);
      }
      emit s.Changed();
    });
  }
  void RunFinished(std::int16_t status, const std::string& status_text) override {
    Post([status, status_text](RunSession& s) {
      s.progress_.RunFinished(status, status_text);
      emit s.Changed();
    });
  }
  void ReportsMade(const std::string&, const std::string&, const std::string& admin_report,
                   const std::string& user_report) override {
    Post([admin_report, user_report](RunSession& s) {
      s.progress_.ReportsMade(admin_report, user_report);
      emit s.Changed();
    });
  }

  // On the worker thread: never a box from here, which would wait on the window's thread.
  void Notified(const std::string& what, const std::string& to, bool sent,
                const std::string& why) override {
    PostNote(NotificationText(what, to, sent, why));
  }
  void EventLogNotWritten(const std::string& why) override {
    std::string note = why;
    // Guards note[0] against an empty text. The cast is needed because bytes of non-ASCII text can
    // be negative as plain char, which toupper does not accept.
    if (!note.empty())
      note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    PostNote(note);
  }

  // Returns at once; Qt runs f later on the thread the session lives in, in the order posted.
  // Closures therefore have to capture by value, as a handler's references may be gone by then.
  // The session is the context object too, so calls still pending when it is destroyed are
  // discarded.
  template <typename F>
  void Post(F&& f) {
    RunSession* s = session_;
    QMetaObject::invokeMethod(
        s, [s, f = std::forward<F>(f)]() mutable { f(*s); }, Qt::QueuedConnection);
  }

 private:
  void PostNote(const std::string& text) {
    Post([text](RunSession& s) {
      s.progress_.Note(text);
      emit s.Changed();
    });
  }

  RunSession* session_;
};

// The resume plan and the timings are not taken from the job; they keep their defaults unless the
// caller fills them in before the session is made.
RunInput RunInput::Of(const JobDocument& job) {
  RunInput input;
  input.description = job.JobDescription;
  input.log_file = job.LogFile;
  input.user_file = job.UserFile;
  input.log_file_dir = job.LogFileDir;
  input.max_parallel_lines = job.MaxParallelLines;
  input.notify_mail_to = job.NotifyMailTo;
  input.if_still_running = job.IfStillRunning;
  input.keep_runs = job.KeepRuns;
  input.keep_days = job.KeepDays;
  input.table = job.Table;
  input.row_count = job.Table.JobLineCount();
  input.job_file = job.CurrentJobFile;
  return input;
}

RunSession::RunSession(RunInput input, QObject* parent)
    : QObject(parent), input_(std::move(input)) {
  // Reads input_ because the parameter has been moved from. Seeding here lets a view show the
  // lines before Start().
  progress_.Seed(input_.table, input_.row_count);
}

RunSession::~RunSession() {
  if (worker_.joinable()) {
    // Set before the request, so that a worker that notices the request already finds the session
    // closing. The join then blocks until the run is over, and Finished is not emitted on this
    // path.
    closing_ = true;
    stop_.RequestByUser();
    worker_.join();
  }
}

void RunSession::Start() {
  if (started_) return;
  started_ = true;
  // A steady clock, so that setting the system time during the run does not distort Elapsed().
  start_ = std::chrono::steady_clock::now();
  progress_.SetWorkingFolder(CurrentWorkingFolder());
  progress_.SetRunStart(ReportTimeText(std::chrono::system_clock::now()));
  start_text_ =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  worker_ = std::thread([this] {
    Poster poster(this);
    RunControl control;
    // Pointers to locals of this thread and to members: the locals share the scope of the RunJob
    // call, and the members last because the destructor joins the worker first.
    control.events = &poster;
    control.stop_request = &stop_;
    control.left_running = &left_running_;
    control.job_file = input_.job_file;
    control.timings = input_.timings;
    if (input_.resume) {
      // As --resume does: a tool the resumed run left running is waited for first.
      control.resume = input_.resume.get();
      FindLeftoverTools(*input_.resume);
      AwaitLeftoverTools(*input_.resume, &stop_, [&poster](const LeftoverTool& tool) {
        poster.Post([tool](RunSession& s) {
          s.progress_.Note("Job line " + std::to_string(tool.number) +
                           ": its tool from the resumed run still runs (pid " +
                           std::to_string(tool.pid) + "); waiting for it to end");
          emit s.Changed();
        });
      });
    }
    // RunJob sets its own string to the run folder; the editor's field is never touched.
    JobSpec job = BuildJobSpec(
        input_.table, input_.row_count,
        {input_.description, input_.log_file, input_.user_file, input_.log_file_dir,
         input_.max_parallel_lines, input_.if_still_running, input_.keep_runs, input_.keep_days});
    job.notify_mail_to = input_.notify_mail_to;
    std::string run_folder;
    RunJob(job, run_folder, control);
    const std::vector<std::int16_t> left = left_running_.StillRunning();
    if (!left.empty()) {
      // The run has ended; the lines it left running can still be ended from the monitor.
      poster.Post([left](RunSession& s) {
        s.progress_.LeftRunning(left);
        // Comes before progress_.Ended(), because Elapsed() switches to end_ as soon as the
        // progress has ended. From here Running() is false while Busy() stays true until Finish().
        s.end_ = std::chrono::steady_clock::now();
        s.progress_.Ended();
        emit s.Ended();
      });
      left_running_.AwaitEndsOrRequest(stop_, 1, poster, &closing_);
      poster.Post([](RunSession& s) {
        s.progress_.LeftRunning({});
        emit s.Changed();
      });
    }
    // The resumed record is free for another resume once this one is over.
    if (input_.resume) input_.resume->lock.reset();
    // Has to stay the worker's last step: Finish() joins this thread from the session's thread,
    // and work added after it would hold up the window.
    poster.Post([](RunSession& s) { s.Finish(); });
  });
}

void RunSession::Stop() {
  // Does nothing after the run's end, even with lines left running; EndRunningLines() and
  // StopAndEndLines() reach those.
  if (Running()) stop_.RequestByUser();
}

void RunSession::EndRunningLines() {
  // Needs an earlier request, or this one would count as the first and merely stop the run. With
  // no line running it is dropped.
  if (stop_.Requested() && progress_.AnyLineRunning()) stop_.RequestByUser();
}

// Tops the requests up to two: none so far gives two, one gives one more, and a repeated call adds
// nothing. It asks Busy() rather than Running(), so that lines left after the run are reached too.
void RunSession::StopAndEndLines() {
  if (!Busy()) return;
  // A second request ends the lines that still run, during the run or after it.
  while (stop_.Count() < 2) stop_.RequestByUser();
}

void RunSession::Finish() {
  // The worker's last act was posting this call: it ends at once.
  if (worker_.joinable()) worker_.join();
  // Set before the signals, so that a slot asking Busy() gets false.
  finished_ = true;
  if (!progress_.HasEnded()) {  // else told already; only lines left running were waited for
    end_ = std::chrono::steady_clock::now();
    progress_.Ended();
    emit Ended();
  }
  emit Finished();
}

std::chrono::milliseconds RunSession::Elapsed() const {
  if (!started_) return std::chrono::milliseconds(0);
  // A run started at 10 s and ended at 75 s stays at 65000 ms, however long the lines it left
  // running go on.
  const auto until = progress_.HasEnded() ? end_ : std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(until - start_);
}

}  // namespace zeljob
