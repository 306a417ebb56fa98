#include "engine/scheduler.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/completion.h"
#include "engine/skip_repeat.h"
#include "engine/wait_counts.h"
#include "platform/activity_waiter.h"
#include "platform/child_process.h"
#include "platform/line_processes.h"
#include "util/number_text.h"

namespace zeljob {
namespace {

void FailStart(clsJobLine& line, JobRun& run, const std::string& why) {
  run.failure_notes[&line] = "failed to start: " + why;
  line.SetErrorOccured(true);
  line.SetIsRunning(false);
  line.SetStartingTime();
  line.SetStopTime();
  run.MarkDone(line);
  run.Events().LineFailedToStart(line, why);
}

// A finished line: its outcome, then its skip and repeat lists. False when it stops the run.
// `by_limit`: its time limit ended it, so it failed whatever its status file says.
bool CompleteLine(clsJobLine& line, JobRun& run, bool& all_done, bool by_limit) {
  line.SetIsRunning(false);
  --run.running;
  run.start_stamps.erase(&line);
  DisarmTimeLimit(line, run);
  run.MarkDone(line);
  line.SetStopTime();
  bool named = false;
  bool failed = false;
  if (by_limit) {
    run.finished_status.erase(&line);
    run.process_ended.erase(&line);
    std::string not_run;  // the limit is the reason, whatever srun says
    failed = run.executor.LineEnded(line, true, true, not_run);
    run.Events().LineFinished(line, failed);
  } else {
    failed = JobLineFailed(line, run, named);
  }
  const std::string* repeat_list = &line.RepeatOnSuccess();
  const std::vector<std::int16_t>* repeat_numbers = &line.Lists().repeat_on_success;
  if (!failed) {
    SkipJobLines(line.Lists().skip_on_success, run);
  } else {
    line.SetErrorOccured(true);
    if (line.StopOnError()) {
      run.Events().RunStopped("job line " + std::to_string(line.JobLineNr()) +
                              " failed and has stop on error");
      return false;
    }
    if (named) all_done = false;
    SkipJobLines(line.Lists().skip_on_error, run);
    repeat_list = &line.RepeatOnError();
    repeat_numbers = &line.Lists().repeat_on_error;
  }
  // A list that is not blank keeps the run going, also when it names no line.
  if (!TrimBlanks(*repeat_list).empty()) {
    RepeatJobLines(run, *repeat_numbers);
    all_done = false;
  }
  return true;
}

// The waiting line that holds `line` back: its first blocker, or, when that one is done but
// has retry copies not done, the first of those copies. nullptr when nothing holds it.
clsJobLine* WaitingBlocker(const clsJobLine& line, const JobRun& run) {
  const clsJobLine* before = FirstBlocker(line, run);
  if (before == nullptr) return nullptr;
  if (!before->AlreadyRun()) return run.lines.Line(before->JobLineNr()).get();
  auto copies = run.copies.find(before->JobLineNr());
  if (copies == run.copies.end()) return nullptr;
  for (const clsJobLines::LinePtr& copy : copies->second.made) {
    if (!copy->AlreadyRun()) return copy.get();
  }
  return nullptr;
}

// When nothing runs and nothing can start while lines still wait, those lines wait for each
// other. Following each waiting line to the line that holds it back must end in a cycle: the
// lines on the cycles fail as failed to start, so that the lines that merely wait for them go
// on like followers of any failed line, and the run goes on to its end.
void FailDeadlockedLines(JobRun& run) {
  enum class Mark { OnPath, Done };
  std::unordered_map<const clsJobLine*, Mark> marks;
  std::vector<clsJobLine*> cycle_lines;
  std::vector<clsJobLine*> path;
  for (const clsJobLines::LinePtr& start : run.lines) {
    if (start->AlreadyRun() || start->IsRunning() || marks.count(start.get())) continue;
    path.clear();
    clsJobLine* line = start.get();
    while (line != nullptr && !line->AlreadyRun() && !line->IsRunning()) {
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
    for (clsJobLine* on_path : path) marks[on_path] = Mark::Done;
  }
  if (cycle_lines.empty()) {  // cannot happen when nothing can start; never hang all the same
    for (const clsJobLines::LinePtr& line : run.lines) {
      if (!line->AlreadyRun() && !line->IsRunning()) cycle_lines.push_back(line.get());
    }
  }
  for (clsJobLine* line : cycle_lines)
    FailStart(*line, run, "it waits for lines that can never be done");
}

}  // namespace

const clsJobLine* FirstBlocker(const clsJobLine& line, const JobRun& run) {
  for (std::int16_t nr : line.Lists().wait_for) {
    clsJobLines::LinePtr before = run.lines.Line(nr);
    if (before && StillBlocks(*before, run)) return before.get();
  }
  return nullptr;
}

void StartJobLine(clsJobLine& line, JobRun& run) {
  if (line.ProgramExecuter().empty()) {
    FailStart(line, run, "it has no program");
    return;
  }
  // Watched and stamped before the program can write its status file.
  if (run.waiter != nullptr && !run.waiter->WatchFile(line.StatusFileName()))
    run.file_unwatched = true;
  std::optional<FileStamp> stamp = StampFile(line.StatusFileName());
  StartFailure failure;
  line.SetProcessId(run.executor.Start(line, failure));
  if (line.ProcessId() > 0) {
    line.SetStartingTime();
    line.SetIsRunning(true);
    run.start_stamps[&line] = stamp;
    ++run.running;
    ArmTimeLimit(line, run);
    run.Events().LineStarted(line);
  } else {
    FailStart(line, run, "its program cannot be started: " + failure.text);
  }
}

namespace {

clsJobLine& LineAt(const JobRun& run, std::size_t pos) {
  return *(*clsJobLines::iterator(&run.lines, pos));
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// After the first stop request, with lines still running: true when a second one comes (or has
// come already) within kSecondStopWaitMs. The run's reports wait for that long, so that a second
// request sent right after the first is not lost to a run that has already ended.
bool AwaitSecondStop(JobRun& run, ActivityWaiter& waiter) {
  if (run.running == 0) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSecondStopWaitMs);
  for (;;) {
    // Emptied first, so that the first request no longer wakes every wait; a request made
    // since is counted already.
    run.stop_request->Drain();
    if (run.stop_request->Count() >= 2) return true;
    const int left = MsLeft(deadline);
    if (left == 0) return false;
    waiter.Wait(left);
  }
}

// The second stop request: the lines still running are ended (SIGTERM, then SIGKILL for those
// still there after kEndLineGraceMs) and are done and failed as stopped.
void EndRunningLines(JobRun& run) {
  std::vector<clsJobLine*> lines;
  std::vector<ProcessHandle> handles;  // copies: the stored values stay as they were
  for (const clsJobLines::LinePtr& line : run.lines) {
    if (!line->IsRunning()) continue;
    lines.push_back(line.get());
    handles.push_back(line->ProcessId());
  }
  run.Events().RunStopped("a second stop request: ending the " + std::to_string(lines.size()) +
                          " lines still running");
  const std::vector<LineEndResult> ends = EndLines(handles, kEndLineGraceMs);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    clsJobLine& line = *lines[i];
    line.SetIsRunning(false);
    --run.running;
    DisarmTimeLimit(line, run);
    line.SetErrorOccured(true);
    line.SetStopTime();
    run.MarkDone(line);
    if (ends[i].left > 0)
      run.Events().LineProcessesLeft(line.JobLineNr(), line.JobDescription(), ends[i].left);
    run.failure_notes[&line] = "stopped: ended by a second stop request (" + ends[i].Text() + ")";
    run.finished_status.erase(&line);
    run.process_ended.erase(&line);
    run.Events().LineFinished(line, true);
  }
}

// The scheduler's view of a run, kept per event: the lines that may start (no wait holds
// them), the running lines with news (their process ended, their status file was written,
// their time limit is due), so that a pass costs what happened since the last one. A pass
// takes them in job order, as a walk over every line would.
class Passes {
 public:
  Passes(JobRun& run, ActivityWaiter& waiter) : run_(run), waiter_(waiter) {
    run_.changed_numbers.clear();  // the counts start from the lines as they are now
    TakeAppended();
  }

  bool AllDone() const { return run_.done_lines >= static_cast<std::size_t>(run_.lines.Count()); }
  // Some running line must be looked at soon although nothing may announce it.
  bool LookSoon() const { return !again_.empty() || !polled_.empty(); }

  // The running lines to look at in the next pass; `all`: every one of them.
  void Gather(bool all) {
    ended_.clear();
    waiter_.TakeEnded(ended_);
    for (ProcessHandle handle : ended_) {
      if (auto it = by_handle_.find(handle); it != by_handle_.end()) active_.insert(it->second);
    }
    files_.clear();
    if (waiter_.TakeChangedFiles(files_)) all = true;
    for (const std::string& file : files_) {
      if (auto it = by_status_.find(file); it != by_status_.end())
        active_.insert(it->second.begin(), it->second.end());
    }
    if (all) {
      for (const auto& [handle, pos] : by_handle_) active_.insert(pos);
    }
    active_.insert(polled_.begin(), polled_.end());
    active_.insert(again_.begin(), again_.end());
    again_.clear();
    const JobRun::Clock::time_point now = JobRun::Clock::now();
    for (const auto& [line, limit] : run_.limits) {
      if (limit.next > now) continue;
      if (auto it = run_.position_of.find(line); it != run_.position_of.end())
        active_.insert(it->second);
    }
  }

  // One pass in job order. False when it ended the run: a failed line with stop on error, or a
  // stop request seen before a start.
  bool Pass() {
    // Once a ready line found no place, no later one may take a place in this pass: ready
    // lines start in job order as places free up.
    bool place_refused = false;
    std::size_t cursor = 0;  // lines released behind it wait for the next pass
    for (;;) {
      std::set<std::size_t>& startable = place_refused ? untold_ : ready_;
      auto next_start = startable.lower_bound(cursor);
      auto next_look = active_.lower_bound(cursor);
      if (next_start == startable.end() && next_look == active_.end()) return true;
      const bool look =
          next_start == startable.end() || (next_look != active_.end() && *next_look < *next_start);
      const std::size_t pos = look ? *next_look : *next_start;
      cursor = pos + 1;
      clsJobLine& line = LineAt(run_, pos);
      if (look) {
        active_.erase(next_look);
        if (line.IsRunning() && !LookAt(pos, line)) return false;
      } else {
        if (line.AlreadyRun() || line.IsRunning() || waits_.Held(pos)) {
          ready_.erase(pos);
          untold_.erase(pos);
          continue;
        }
        if (run_.StopRequested()) return false;
        if (run_.max_parallel > 0 && (place_refused || run_.running >= run_.max_parallel)) {
          place_refused = true;
          untold_.erase(pos);
          if (run_.told_waiting.insert(&line).second) run_.Events().LineWaitsForPlace(line);
          continue;
        }
        ready_.erase(pos);
        untold_.erase(pos);
        Start(pos, line);
      }
      TakeAppended();
      TakeChanges();
    }
  }

  // The retry copies made and the lines made done outside a pass.
  void TakeAppended() {
    const std::size_t from = waits_.Known();
    const auto count = static_cast<std::size_t>(run_.lines.Count());
    if (from == count) return;
    run_.position_of.reserve(count);
    for (std::size_t pos = from; pos < count; ++pos) run_.position_of[&LineAt(run_, pos)] = pos;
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
  void MayStart(std::size_t pos) {
    const clsJobLine& line = LineAt(run_, pos);
    if (line.AlreadyRun() || line.IsRunning()) return;
    ready_.insert(pos);
    if (run_.told_waiting.count(&line) == 0) untold_.insert(pos);
  }

  void Start(std::size_t pos, clsJobLine& line) {
    run_.file_unwatched = false;
    StartJobLine(line, run_);
    const std::string& status = line.StatusFileName();
    if (!line.IsRunning()) {
      if (!status.empty() && by_status_.count(status) == 0) waiter_.UnwatchFile(status);
      return;
    }
    by_handle_[line.ProcessId()] = pos;
    waiter_.WatchProcess(line.ProcessId());
    if (!status.empty()) by_status_[status].push_back(pos);
    if (run_.file_unwatched) polled_.insert(pos);  // looked at in every pass
  }

  // A running line with news; false when its end stopped the run.
  bool LookAt(std::size_t pos, clsJobLine& line) {
    const LimitState limit = CheckTimeLimit(line, run_);
    if (limit == LimitState::kEnding) return true;
    if (limit == LimitState::kWithin) {
      run_.look_again_soon = false;
      if (!JobLineFinished(line, run_)) {
        if (run_.look_again_soon) again_.insert(pos);
        return true;
      }
    }
    by_handle_.erase(line.ProcessId());
    polled_.erase(pos);
    again_.erase(pos);
    const std::string& status = line.StatusFileName();
    if (auto it = by_status_.find(status); it != by_status_.end()) {
      std::erase(it->second, pos);
      if (it->second.empty()) {
        by_status_.erase(it);
        waiter_.UnwatchFile(status);  // no running line uses it any more
      }
    }
    bool more_to_do = false;  // AllDone says so
    return CompleteLine(line, run_, more_to_do, limit == LimitState::kEnded);
  }

  JobRun& run_;
  ActivityWaiter& waiter_;
  WaitCounts waits_;
  std::set<std::size_t> ready_;   // not done, not running, no wait holds it
  std::set<std::size_t> untold_;  // of those, the ones not told yet that they wait for a place
  std::set<std::size_t> active_;  // running lines to look at in this pass
  std::set<std::size_t> polled_;  // running lines whose status file could not be watched
  std::set<std::size_t> again_;   // running lines whose status file could not be read just now
  std::unordered_map<ProcessHandle, std::size_t> by_handle_;             // the running lines
  std::unordered_map<std::string, std::vector<std::size_t>> by_status_;  // by status file
  std::vector<ProcessHandle> ended_;
  std::vector<std::string> files_;
};

}  // namespace

void RunScheduler(JobRun& run) {
  ActivityWaiter waiter;
  if (run.stop_request != nullptr) waiter.AlsoWakeOn(run.stop_request->WakeDescriptor());
  run.waiter = &waiter;
  Passes passes(run, waiter);
  bool look_at_all = false;
  while (!passes.AllDone() && !run.StopRequested()) {
    run.progress = false;
    passes.Gather(look_at_all);
    look_at_all = false;
    if (!passes.Pass() || passes.AllDone()) break;
    if (run.progress) continue;
    if (run.running == 0) {
      FailDeadlockedLines(run);
      passes.TakeAppended();
      passes.TakeChanges();
      continue;
    }
    if (run.StopRequested()) break;
    const int pause = passes.LookSoon() ? kLookAgainMs : kPassPauseMs;
    const int ms = MsUntilNextLimit(run, pause);
    // A long quiet spell: every running line is looked at, whatever announced it or not.
    look_at_all = !waiter.Wait(ms) && ms == kPassPauseMs;
  }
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
    if (AwaitSecondStop(run, waiter)) EndRunningLines(run);
  }
  waiter.UnwatchAll();
  run.waiter = nullptr;
}

}  // namespace zeljob
