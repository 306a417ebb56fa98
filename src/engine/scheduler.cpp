#include "engine/scheduler.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <unordered_map>
#include <vector>

#include "engine/completion.h"
#include "engine/skip_repeat.h"
#include "model/number_text.h"
#include "platform/activity_waiter.h"
#include "platform/shell_exec_task.h"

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

// The status files of the lines that run now; process ends wake the waiter by themselves.
void WatchRunningLines(JobRun& run) {
  if (run.waiter == nullptr) return;
  run.waiter->UnwatchAll();
  run.file_unwatched = false;
  for (const clsJobLines::LinePtr& line : run.lines) {
    if (line->IsRunning() && !run.waiter->WatchFile(line->StatusFileName()))
      run.file_unwatched = true;
  }
  run.watch_stale = false;
}

// A finished line: its outcome, then its skip and repeat lists. False when it stops the run.
// `by_limit`: its time limit ended it, so it failed whatever its status file says.
bool CompleteLine(clsJobLine& line, JobRun& run, bool& all_done, bool by_limit) {
  line.SetIsRunning(false);
  --run.running;
  run.watch_stale = true;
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

// A line named in a "wait for" list holds its follower while it is not done, or while a retry
// copy of it is not done.
bool StillBlocks(const clsJobLine& before, const JobRun& run) {
  return !before.AlreadyRun() || (before.Repeated() && run.CopiesNotDone(before.JobLineNr()) > 0);
}

}  // namespace

const clsJobLine* FirstBlocker(const clsJobLine& line, const JobRun& run) {
  for (std::int16_t nr : line.Lists().wait_for) {
    clsJobLines::LinePtr before = run.lines.Line(nr);
    if (before && StillBlocks(*before, run)) return before.get();
  }
  return nullptr;
}

bool CanStartJobLine(const clsJobLine& line, const JobRun& run) {
  return FirstBlocker(line, run) == nullptr;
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

// Waits until every process of `handles` has ended or the time is up; an ended one is set to 0.
void AwaitEnds(std::vector<ProcessHandle>& handles, ActivityWaiter& waiter, int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    bool any = false;
    for (ProcessHandle& handle : handles) {
      if (handle != 0 && ProcessStillRunning(handle)) any = true;
    }
    const int left = MsLeft(deadline);
    if (!any || left == 0) return;
    waiter.Wait(left);
  }
}

// The second stop request: the lines still running are ended (SIGTERM, then SIGKILL for those
// still there after kEndLineGraceMs) and are done and failed as stopped.
void EndRunningLines(JobRun& run, ActivityWaiter& waiter) {
  std::vector<clsJobLine*> lines;
  std::vector<ProcessHandle> handles;  // copies: the stored values stay as they were
  for (const clsJobLines::LinePtr& line : run.lines) {
    if (!line->IsRunning()) continue;
    lines.push_back(line.get());
    handles.push_back(line->ProcessId());
  }
  run.Events().RunStopped("a second stop request: ending the " + std::to_string(lines.size()) +
                          " lines still running");
  for (ProcessHandle handle : handles) SignalProcessGroup(handle, SIGTERM);
  AwaitEnds(handles, waiter, kEndLineGraceMs);
  std::vector<bool> killed(handles.size(), false);
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (handles[i] != 0) killed[i] = SignalProcessGroup(handles[i], SIGKILL);
  }
  // SIGKILL cannot be refused; a process stuck in the kernel is not waited for beyond this.
  AwaitEnds(handles, waiter, kEndLineGraceMs);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    clsJobLine& line = *lines[i];
    line.SetIsRunning(false);
    --run.running;
    DisarmTimeLimit(line, run);
    line.SetErrorOccured(true);
    line.SetStopTime();
    run.MarkDone(line);
    run.failure_notes[&line] =
        "stopped: ended by a second stop request (" +
        std::string(killed[i] ? "SIGKILL, after SIGTERM was not enough" : "SIGTERM") + ")";
    run.finished_status.erase(&line);
    run.process_ended.erase(&line);
    run.Events().LineFinished(line, true);
  }
}

}  // namespace

void RunScheduler(JobRun& run) {
  ActivityWaiter waiter;
  if (run.stop_request != nullptr) waiter.AlsoWakeOn(run.stop_request->WakeDescriptor());
  run.waiter = &waiter;
  // The positions of the lines not yet done, in collection order, so that a pass costs what is
  // left to do. For each waiting line the line that held it last: while that one still holds
  // it, its "wait for" list need not be read again.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> pending;
  std::vector<std::size_t> blocker;  // position of the line that held it last, or kNone
  std::size_t seen = 0;
  auto take_appended = [&](std::vector<std::size_t>& into) {
    const auto count = static_cast<std::size_t>(run.lines.Count());
    run.position_of.reserve(count);
    for (; seen < count; ++seen) {
      run.RegisterPosition(LineAt(run, seen), seen);
      into.push_back(seen);
    }
    blocker.resize(count, kNone);
  };
  // Still held by the line that held it last: that one is not done (the compact flag says so
  // without touching the record), or it is done but has retry copies not done.
  auto still_held = [&](std::size_t pos) {
    const std::size_t b = blocker[pos];
    if (b == kNone) return false;
    return !run.done_at[b] || StillBlocks(LineAt(run, b), run);
  };
  take_appended(pending);

  bool all_done = false;
  bool stop = false;
  std::vector<std::size_t> current;
  while (!all_done && !stop) {
    if (run.StopRequested()) break;
    if (run.watch_stale) WatchRunningLines(run);
    run.progress = false;
    run.look_again_soon = false;
    all_done = true;
    current.swap(pending);
    pending.clear();
    // Once a ready line found no place, no later one may take a place in this pass: ready
    // lines start in job order as places free up.
    bool place_refused = false;
    // The live collection: copies appended during the pass are reached in the same pass, after
    // every line that was there before.
    for (std::size_t i = 0; !stop; ++i) {
      if (i == current.size()) take_appended(current);
      if (i == current.size()) break;
      const std::size_t pos = current[i];
      if (run.done_at[pos]) continue;
      if (still_held(pos)) {  // waiting, and nothing it waits for has changed
        all_done = false;
        if (run.StopRequested()) {
          stop = true;
          break;
        }
        pending.push_back(pos);
        continue;
      }
      clsJobLine& line = LineAt(run, pos);
      if (!line.IsRunning()) {
        all_done = false;
        if (run.StopRequested()) {
          stop = true;
          break;
        }
        const clsJobLine* held_by = FirstBlocker(line, run);
        blocker[pos] = kNone;
        if (held_by != nullptr) {
          // A copy appended in this pass has no position yet: its list is read again next time.
          auto at = run.position_of.find(held_by);
          if (at != run.position_of.end()) blocker[pos] = at->second;
        }
        if (held_by == nullptr) {
          if (run.max_parallel > 0 && (place_refused || run.running >= run.max_parallel)) {
            place_refused = true;
            if (run.told_waiting.insert(&line).second) run.Events().LineWaitsForPlace(line);
          } else {
            StartJobLine(line, run);
          }
        }
        if (!line.AlreadyRun()) pending.push_back(pos);
        continue;
      }
      const LimitState limit = CheckTimeLimit(line, run);
      if (limit == LimitState::kEnding ||
          (limit == LimitState::kWithin && !JobLineFinished(line, run))) {
        all_done = false;
        pending.push_back(pos);
        continue;
      }
      if (!CompleteLine(line, run, all_done, limit == LimitState::kEnded)) stop = true;
    }
    if (all_done || stop) continue;
    if (run.progress) continue;
    if (run.running == 0) {
      FailDeadlockedLines(run);
      continue;
    }
    if (run.StopRequested()) break;
    waiter.Wait(MsUntilNextLimit(
        run, run.look_again_soon || run.file_unwatched ? kLookAgainMs : kPassPauseMs));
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
    if (AwaitSecondStop(run, waiter)) EndRunningLines(run, waiter);
  }
  waiter.UnwatchAll();
  run.waiter = nullptr;
}

}  // namespace zeljob
