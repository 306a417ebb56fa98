#include "engine/scheduler.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/completion.h"
#include "engine/line_attempts.h"
#include "engine/second_stop.h"
#include "engine/skip_repeat.h"
#include "engine/step_accounting.h"
#include "engine/submission_places.h"
#include "engine/time_limit.h"
#include "engine/wait_counts.h"
#include "util/number_text.h"

namespace zeljob {
namespace {

void FailStart(LineRun& line, JobRun& run, const std::string& why) {
  line.failure_note = "failed to start: " + why;
  line.start = ReportStamp::Now();
  line.stop = ReportStamp::Now();
  KeepFailedStart(line);
  run.MarkDone(line, LineState::FailedToStart);
  run.Events().LineFailedToStart(line, why);
}

// A line whose job the cluster did not take for a per-user limit: it waits again as it did
// before its start, holding nothing, and nothing of its end applies.
void BackToWaiting(LineRun& line, JobRun& run) {
  line.state = LineState::Waiting;
  line.failure_note.clear();
  line.wait_status.reset();
  if (run.pools != nullptr) run.pools->Release(line);
}

// A finished line: its outcome, then, unless it waits for another attempt, its skip and repeat
// lists. False when it stops the run. `by_limit`: its time limit ended it, so it failed
// whatever its status file says. `refused_for` is set when the cluster did not take its job
// for a per-user limit: the line waits to be submitted again.
bool CompleteLine(LineRun& line, JobRun& run, bool& all_done, bool by_limit,
                  std::string& refused_for) {
  --run.running;
  line.start_stamp.reset();
  DisarmTimeLimit(line);
  line.stop = ReportStamp::Now();
  bool named = false;
  bool failed = false;
  AttemptEnd end;
  end.by_limit = by_limit;
  LineOutcome outcome;
  if (by_limit) {
    line.finished_status.reset();
    line.process_ended = false;
    std::string not_run;  // the limit is the reason, whatever srun says
    end.failed = run.Exec().LineEnded(line, true, true, not_run);
    end.state = LineState::Ended;
    line.wait_status = run.Exec().WaitStatus(line.process);
  } else {
    outcome = JobLineOutcome(line, run);
    if (!outcome.refused_for.empty()) {
      refused_for = outcome.refused_for;
      BackToWaiting(line, run);
      return true;
    }
    end.failed = outcome.failed;
    end.state = outcome.failed ? LineState::Failed : LineState::Ok;
  }
  end.wait_status = line.wait_status;
  ApplyExitFailure(line, end);
  line.slurm = run.Exec().StepEnd(line);
  // A line its own time limit ended keeps that as its reason.
  if (!by_limit) ApplySlurmEnd(line, end);
  if (WaitForNextAttempt(line, run, end)) return true;
  if (by_limit) {
    run.MarkDone(line, LineState::Ended);
    failed = end.failed;
    run.Events().LineFinished(line, failed);
  } else {
    outcome.failed = end.failed;
    failed = FinishLine(line, run, outcome, named);
  }
  const LineList* repeat = &line.spec.repeat_on_success;
  if (!failed) {
    SkipJobLines(line.spec.skip_on_success.numbers, run);
  } else {
    if (line.spec.stop_on_error) {
      run.Events().RunStopped("job line " + std::to_string(line.spec.number) +
                              " failed and has stop on error");
      return false;
    }
    if (named) all_done = false;
    SkipJobLines(line.spec.skip_on_error.numbers, run);
    repeat = &line.spec.repeat_on_error;
  }
  // A list that is not blank keeps the run going, also when it names no line.
  if (!TrimBlanks(repeat->text).empty()) {
    RepeatJobLines(run, repeat->numbers);
    all_done = false;
  }
  return true;
}

// The waiting line that holds `line` back: its first blocker, or, when that one is done but
// has retry copies not done, the first of those copies. nullptr when nothing holds it.
LineRun* WaitingBlocker(const LineRun& line, JobRun& run) {
  const LineRun* before = FirstBlocker(line, run);
  if (before == nullptr) return nullptr;
  if (!before->Done()) return &run.lines.At(before->position);
  for (std::size_t pos : before->copies) {
    if (!run.lines.At(pos).Done()) return &run.lines.At(pos);
  }
  return nullptr;
}

// When nothing runs and nothing can start while lines still wait, those lines wait for each
// other. Following each waiting line to the line that holds it back must end in a cycle: the
// lines on the cycles fail as failed to start, so that the lines that merely wait for them go
// on like followers of any failed line, and the run goes on to its end.
void FailDeadlockedLines(JobRun& run) {
  enum class Mark { OnPath, Done };
  std::unordered_map<const LineRun*, Mark> marks;
  std::vector<LineRun*> cycle_lines;
  std::vector<LineRun*> path;
  for (LineRun& start : run.lines) {
    if (!start.Pending() || marks.count(&start)) continue;
    path.clear();
    LineRun* line = &start;
    while (line != nullptr && line->Pending()) {
      auto mark = marks.find(line);
      if (mark != marks.end()) {
        if (mark->second == Mark::OnPath) {
          auto first = std::find(path.begin(), path.end(), line);
          cycle_lines.insert(cycle_lines.end(), first, path.end());
        }
        break;
      }
      marks.emplace(line, Mark::OnPath);
      path.push_back(line);
      line = WaitingBlocker(*line, run);
    }
    for (LineRun* on_path : path) marks[on_path] = Mark::Done;
  }
  if (cycle_lines.empty()) {  // cannot happen when nothing can start; never hang all the same
    for (LineRun& line : run.lines) {
      if (line.Pending()) cycle_lines.push_back(&line);
    }
  }
  for (LineRun* line : cycle_lines)
    FailStart(*line, run, "it waits for lines that can never be done");
}

}  // namespace

const LineRun* FirstBlocker(const LineRun& line, const JobRun& run) {
  for (std::int16_t nr : line.spec.wait_for.numbers) {
    const LineRun* before = run.lines.Find(nr);
    if (before != nullptr && StillBlocks(*before, run)) return before;
  }
  return nullptr;
}

void StartJobLine(LineRun& line, JobRun& run) {
  if (line.spec.program.empty()) {
    FailStart(line, run, "it has no program");
    return;
  }
  Executor& executor = run.Exec();
  // Watched and stamped before the program can write its status file.
  if (!executor.WatchFile(line.spec.status_file)) run.file_unwatched = true;
  std::optional<FileStamp> stamp = executor.StampStatus(line.spec.status_file);
  StartFailure failure;
  const LineEnvironment environment{run.run_id, run.run_folder, line.spec.number, line.attempt};
  line.process = executor.Start(line, environment, failure);
  line.status_wait_from.reset();
  if (line.process > 0) {
    line.start = ReportStamp::Now();
    line.state = LineState::Running;
    line.start_stamp = stamp;
    ++run.running;
    ArmTimeLimit(line, run);
    run.Events().LineStarted(line);
  } else {
    FailStart(line, run, "its program cannot be started: " + failure.text);
  }
}

namespace {

// The scheduler's view of a run, kept per event: the lines that may start (no wait holds
// them), the running lines with news (their process ended, their status file was written,
// their time limit is due), so that a pass costs what happened since the last one. A pass
// takes them in job order, as a walk over every line would.
class Passes {
 public:
  explicit Passes(JobRun& run) : run_(run), executor_(run.Exec()) {
    run_.changed_numbers.clear();  // the counts start from the lines as they are now
    TakeAppended();
  }

  bool AllDone() const { return run_.done_lines >= run_.lines.Size(); }
  // Some running line must be looked at soon although nothing may announce it.
  bool LookSoon() const { return !again_.empty() || !polled_.empty() || !settling_.empty(); }
  // Lines wait for their next attempt or submission: the run goes on without any line running.
  bool AttemptsWaiting() const { return !attempt_waits_.empty() || !resubmits_.empty(); }
  // A line of the last pass found no submission place: the run waits for srun jobs of lines
  // already done to end, not a deadlock.
  bool WaitsForSubmission() const { return submission_full_; }
  // The run ends while lines wait for their next attempt: none starts after this.
  void EndAttemptWaits() {
    if (attempt_waits_.empty()) return;
    const std::string why = run_.StopRequested()
                                ? "no further attempt: the run was stopped"
                                : "no further attempt: the run ended before it was due";
    for (std::size_t pos : attempt_waits_) EndAttemptWait(run_.lines.At(pos), run_, why);
    attempt_waits_.clear();
  }
  // Lines whose program has ended wait for their status text: once the run ends, no longer.
  // What their ends do to the run no longer matters: it ends.
  void EndStatusWaits() {
    for (std::size_t pos : std::set<std::size_t>(status_waits_)) {
      LineRun& line = run_.lines.At(pos);
      if (!line.Running()) continue;
      line.status_due = run_.Now();
      (void)LookAt(pos, line);
    }
  }
  // Milliseconds until the next limit, SIGKILL, attempt or status wait is due, at most
  // `longest`.
  int MsUntilNextLimit(int longest) const {
    const RunClock::TimePoint now = run_.Now();
    auto ms = static_cast<long long>(longest);
    auto until = [&](RunClock::TimePoint due) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
      ms = std::min(ms, std::max(0LL, static_cast<long long>(left)));
    };
    for (std::size_t pos : limited_) until(run_.lines.At(pos).limit.next);
    for (std::size_t pos : attempt_waits_) until(run_.lines.At(pos).next_attempt);
    for (std::size_t pos : status_waits_) until(run_.lines.At(pos).status_due);
    for (const auto& [pos, due] : resubmits_) until(due);
    return static_cast<int>(ms);
  }

  // The running lines to look at in the next pass; `all`: every one of them.
  void Gather(bool all) {
    ended_.clear();
    executor_.TakeEnded(ended_);
    for (ProcessHandle handle : ended_) {
      if (auto it = by_handle_.find(handle); it != by_handle_.end()) active_.insert(it->second);
    }
    files_.clear();
    if (executor_.TakeChangedFiles(files_)) all = true;
    for (const std::string& file : files_) {
      if (auto it = by_status_.find(file); it != by_status_.end())
        active_.insert(it->second.begin(), it->second.end());
    }
    if (all) {
      for (const auto& [handle, pos] : by_handle_) active_.insert(pos);
    }
    active_.insert(polled_.begin(), polled_.end());
    active_.insert(again_.begin(), again_.end());
    active_.insert(settling_.begin(), settling_.end());
    again_.clear();
    const RunClock::TimePoint now = run_.Now();
    for (std::size_t pos : limited_) {
      if (run_.lines.At(pos).limit.next <= now) active_.insert(pos);
    }
    if (!attempt_waits_.empty()) TakeDueAttempts(now);
    if (!resubmits_.empty()) TakeDueResubmits(now);
  }

  // One pass in job order. False when it ended the run: a failed line with stop on error, or a
  // stop request seen before a start.
  bool Pass() {
    // Once a ready line found no place, no later one may take a place in this pass: ready
    // lines start in job order as places free up.
    bool place_refused = false;
    bool submission_refused = false;  // the same for submission places
    submission_full_ = false;
    full_pools_.clear();
    if (run_.pools != nullptr) run_.pools->DrainWakes();  // this pass tries again
    std::size_t cursor = 0;  // lines released behind it wait for the next pass
    for (;;) {
      std::set<std::size_t>& startable = place_refused || submission_refused ? untold_ : ready_;
      auto next_start = startable.lower_bound(cursor);
      auto next_look = active_.lower_bound(cursor);
      if (next_start == startable.end() && next_look == active_.end()) return true;
      const bool look =
          next_start == startable.end() || (next_look != active_.end() && *next_look < *next_start);
      const std::size_t pos = look ? *next_look : *next_start;
      cursor = pos + 1;
      LineRun& line = run_.lines.At(pos);
      if (look) {
        active_.erase(next_look);
        if (line.Running() && !LookAt(pos, line)) return false;
      } else {
        if (!line.Pending() || waits_.Held(pos)) {
          ready_.erase(pos);
          untold_.erase(pos);
          continue;
        }
        if (run_.StopRequested()) return false;
        if (run_.max_parallel > 0 && (place_refused || run_.running >= run_.max_parallel)) {
          place_refused = true;
          untold_.erase(pos);
          if (line.state != LineState::WaitingForPlace) {
            line.state = LineState::WaitingForPlace;
            run_.Events().LineWaitsForPlace(line);
          }
          continue;
        }
        if (run_.max_submitted > 0 && (submission_refused || Submitted() >= run_.max_submitted)) {
          submission_refused = submission_full_ = true;
          untold_.erase(pos);
          if (told_submission_.insert(pos).second) run_.Events().LineWaitsForSubmission(line);
          continue;
        }
        if (!line.spec.pool.empty() && !TakeSlot(line)) {
          if (line.Pending()) continue;  // it waits for its pool
        } else {
          Start(pos, line);
        }
        ready_.erase(pos);
        untold_.erase(pos);
      }
      TakeAppended();
      TakeChanges();
    }
  }

  // A line of the last pass found its pool full: the run waits for a slot, not a deadlock.
  bool WaitsForPool() const { return !full_pools_.empty(); }
  // Whether the run's wait wakes when a slot is given back.
  bool WokenBySlots() const { return run_.pools != nullptr && run_.pools->WakeDescriptor() >= 0; }

  // The retry copies made and the lines made done outside a pass.
  void TakeAppended() {
    const std::size_t from = waits_.Known();
    const std::size_t count = run_.lines.Size();
    if (from == count) return;
    waits_.AddLines(run_);
    for (std::size_t pos = from; pos < count; ++pos) {
      if (!waits_.Held(pos)) MayStart(pos);
    }
  }
  void TakeChanges() {
    if (run_.changed_numbers.empty()) return;
    waits_.Update(run_, run_.changed_numbers, [this](std::size_t pos) { MayStart(pos); });
  }

 private:
  // Lines whose next attempt is due wait to start like any line, in job order.
  void TakeDueAttempts(RunClock::TimePoint now) {
    for (auto it = attempt_waits_.begin(); it != attempt_waits_.end();) {
      LineRun& line = run_.lines.At(*it);
      if (line.next_attempt > now) {
        ++it;
        continue;
      }
      BeginNextAttempt(line);
      told_pool_.erase(*it);  // an attempt that waits for its pool is told so, as any start
      if (!waits_.Held(*it)) MayStart(*it);
      it = attempt_waits_.erase(it);
    }
  }

  // The line's job was not taken: it is submitted again once its wait is over.
  void WaitToResubmit(std::size_t pos, const LineRun& line, const std::string& limit) {
    const std::int32_t refusals = ++refusals_[pos];
    const std::chrono::milliseconds delay = ResubmitWait(refusals);
    resubmits_[pos] = run_.Now() + delay;
    run_.Events().LineSubmissionRefused(line, limit, delay, refusals);
  }
  void TakeDueResubmits(RunClock::TimePoint now) {
    for (auto it = resubmits_.begin(); it != resubmits_.end();) {
      if (it->second > now) {
        ++it;
        continue;
      }
      const std::size_t pos = it->first;
      it = resubmits_.erase(it);
      if (!waits_.Held(pos)) MayStart(pos);
    }
  }
  // The srun jobs of the run that are pending or running: one per running line, and those of
  // lines done whose srun still winds up.
  std::int32_t Submitted() { return run_.running + executor_.StillGoingAfterTheirLines(); }

  void MayStart(std::size_t pos) {
    const LineRun& line = run_.lines.At(pos);
    // A line between attempts starts when its attempt is due, not when a wait lets it; one
    // between submissions when its wait is over.
    if (!line.Pending() || line.state == LineState::WaitingForAttempt || resubmits_.count(pos))
      return;
    ready_.insert(pos);
    if (line.state != LineState::WaitingForPlace) untold_.insert(pos);
  }

  // True when the line holds a slot of its pool now; false when it waits for one (its pool's
  // lines take slots in job order) or has failed to start for its pool.
  bool TakeSlot(LineRun& line) {
    if (full_pools_.count(line.spec.pool) == 0) {
      RunPools& pools = run_.Pools();
      std::string why;
      const SlotLocks::Take take = pools.TryTake(line, why);
      if (!pool_wake_set_ && pools.WakeDescriptor() >= 0) {
        executor_.WakeOn(pools.WakeDescriptor());
        pool_wake_set_ = true;
      }
      if (take == SlotLocks::Take::kTaken) return true;
      if (take == SlotLocks::Take::kRefused) {
        FailStart(line, run_, why);
        return false;
      }
      full_pools_.insert(line.spec.pool);
    }
    if (told_pool_.insert(line.position).second)
      run_.Events().LineWaitsForPool(line, run_.Pools().WaitText(line));
    return false;
  }

  void Start(std::size_t pos, LineRun& line) {
    run_.file_unwatched = false;
    StartJobLine(line, run_);
    const std::string& status = line.spec.status_file;
    if (!line.Running()) {
      if (!status.empty() && by_status_.count(status) == 0) executor_.UnwatchFile(status);
      return;
    }
    if (line.limit.Armed()) limited_.insert(pos);
    by_handle_[line.process] = pos;
    executor_.WatchProcess(line.process);
    if (!status.empty()) by_status_[status].push_back(pos);
    if (run_.file_unwatched) polled_.insert(pos);  // looked at in every pass
  }

  // A failed line whose srun has ended waits a moment for what Slurm's accounting tells of its
  // step (its reason, and whether retry_on names it); it is looked at again soon.
  bool AwaitsStepEnd(std::size_t pos, const LineRun& line) {
    if (line.finished_status && StatusTextFails(line, *line.finished_status) &&
        executor_.AwaitsStepEnd(line)) {
      settling_.insert(pos);
      limited_.erase(pos);  // it has ended: no limit is due for it
      return true;
    }
    settling_.erase(pos);
    return false;
  }

  // A running line with news; false when its end stopped the run.
  bool LookAt(std::size_t pos, LineRun& line) {
    // A line that waits for its accounting has finished already.
    const bool settling = settling_.count(pos) > 0;
    const LimitState limit = settling ? LimitState::kWithin : CheckTimeLimit(line, run_);
    if (limit == LimitState::kEnding) return true;
    if (limit == LimitState::kWithin) {
      run_.look_again_soon = false;
      if (!settling && !JobLineFinished(line, run_)) {
        if (run_.look_again_soon) again_.insert(pos);
        if (line.status_wait_from) {
          status_waits_.insert(pos);
          limited_.erase(pos);  // disarmed: the program has ended
        }
        return true;
      }
      if (AwaitsStepEnd(pos, line)) return true;
    }
    status_waits_.erase(pos);
    by_handle_.erase(line.process);
    polled_.erase(pos);
    again_.erase(pos);
    limited_.erase(pos);
    const std::string& status = line.spec.status_file;
    if (auto it = by_status_.find(status); it != by_status_.end()) {
      std::erase(it->second, pos);
      if (it->second.empty()) {
        by_status_.erase(it);
        executor_.UnwatchFile(status);  // no running line uses it any more
      }
    }
    bool more_to_do = false;  // AllDone says so
    std::string refused_for;
    const bool go_on =
        CompleteLine(line, run_, more_to_do, limit == LimitState::kEnded, refused_for);
    if (line.state == LineState::WaitingForAttempt) attempt_waits_.insert(pos);
    if (!refused_for.empty()) WaitToResubmit(pos, line, refused_for);
    return go_on;
  }

  JobRun& run_;
  Executor& executor_;
  WaitCounts waits_;
  std::set<std::size_t> ready_;     // not done, not running, no wait holds it
  std::set<std::size_t> untold_;    // of those, the ones not told yet that they wait for a place
  std::set<std::size_t> active_;    // running lines to look at in this pass
  std::set<std::size_t> polled_;    // running lines whose status file could not be watched
  std::set<std::size_t> again_;     // running lines whose status file could not be read just now
  std::set<std::size_t> settling_;  // finished lines that wait for their Slurm accounting
  std::set<std::size_t> limited_;   // running lines with a time limit
  std::set<std::size_t> attempt_waits_;  // lines waiting for their next attempt
  std::set<std::size_t> status_waits_;   // running lines whose ended program's status is awaited
  std::unordered_map<ProcessHandle, std::size_t> by_handle_;             // the running lines
  std::unordered_map<std::string, std::vector<std::size_t>> by_status_;  // by status file
  std::vector<ProcessHandle> ended_;
  std::vector<std::string> files_;
  std::set<std::string> full_pools_;       // found full in this pass
  std::set<std::size_t> told_pool_;        // lines told that they wait for their pool
  std::set<std::size_t> told_submission_;  // lines told that they wait for a submission place
  bool submission_full_ = false;           // a line of the last pass found no submission place
  // Lines whose job the cluster did not take, with when each is submitted again, and how
  // often each was refused.
  std::map<std::size_t, RunClock::TimePoint> resubmits_;
  std::unordered_map<std::size_t, std::int32_t> refusals_;
  bool pool_wake_set_ = false;
};

}  // namespace

void RunScheduler(JobRun& run) {
  Executor& executor = run.Exec();
  if (run.stop_request != nullptr) executor.WakeOn(run.stop_request->WakeDescriptor());
  Passes passes(run);
  bool look_at_all = false;
  while (!passes.AllDone() && !run.StopRequested()) {
    run.progress = false;
    passes.Gather(look_at_all);
    look_at_all = false;
    const bool go_on = passes.Pass();
    TakeStepEnds(run, false);
    if (!go_on || passes.AllDone()) break;
    if (run.progress) continue;
    if (run.running == 0 && !passes.AttemptsWaiting() && !passes.WaitsForPool() &&
        !passes.WaitsForSubmission()) {
      FailDeadlockedLines(run);
      passes.TakeAppended();
      passes.TakeChanges();
      continue;
    }
    if (run.StopRequested()) break;
    // Without a wake-up for given-back slots, a line waiting for its pool looks again soon.
    const bool poll = passes.LookSoon() || (passes.WaitsForPool() && !passes.WokenBySlots());
    const int pause = poll ? run.timings.look_again_ms : run.timings.pass_pause_ms;
    const int ms = passes.MsUntilNextLimit(pause);
    // A long quiet spell: every running line is looked at, whatever announced it or not.
    look_at_all = !executor.Wait(ms) && ms == run.timings.pass_pause_ms;
  }
  // A stop request or a line with stop on error ends the run: a line whose program has ended
  // is judged by what its status file says now, not left as running (and its next attempt, if
  // it has one, is no longer made).
  passes.EndStatusWaits();
  passes.EndAttemptWaits();
  if (run.StopRequested()) {
    const std::string why =
        "stopped by " + run.stop_request->Reason() + " before all lines were done";
    std::string event = why;
    if (run.running > 0) {
      event += "; " + std::to_string(run.running) +
               " line(s) still running are left alone until a second stop request ends them";
    }
    run.Events().RunStopped(event);
    run.fatal_notes.push_back("The run was " + why);
    if (AwaitSecondStop(run)) EndRunningLines(run);
  }
  TakeStepEnds(run, true);
  executor.UnwatchAll();
}

}  // namespace zeljob
