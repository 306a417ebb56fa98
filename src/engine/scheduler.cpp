#include "engine/scheduler.h"

#include <algorithm>
#include <csignal>
#include <unordered_map>
#include <vector>

#include "engine/completion.h"
#include "engine/line_list.h"
#include "engine/skip_repeat.h"
#include "platform/activity_waiter.h"
#include "platform/shell_exec_task.h"
#include "platform/wait_hook.h"

namespace zeljob {
namespace {

void FailStart(clsJobLine& line, JobRun& run, const std::string& why) {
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
  for (const clsJobLines::LinePtr& line : run.lines) {
    if (line->IsRunning() && !line->StatusFileName().empty())
      run.waiter->WatchFile(line->StatusFileName());
  }
  run.watch_stale = false;
}

// A finished line: its outcome, then its skip and repeat lists. False when it stops the run.
bool CompleteLine(clsJobLine& line, JobRun& run, bool& all_done) {
  line.SetIsRunning(false);
  --run.running;
  run.watch_stale = true;
  run.start_stamps.erase(&line);
  run.MarkDone(line);
  line.SetStopTime();
  bool named = false;
  const bool failed = run.executor.LineEnded(line, JobLineFailed(line, run, named));
  const std::string* repeat_list = &line.RepeatOnSuccess();
  if (!failed) {
    SkipJobLines(line.SkipOnSuccess(), run);
  } else {
    line.SetErrorOccured(true);
    if (line.StopOnError()) {
      run.Events().RunStopped("job line " + std::to_string(line.JobLineNr()) +
                              " failed and has stop on error");
      return false;
    }
    if (named) all_done = false;
    SkipJobLines(line.SkipOnError(), run);
    repeat_list = &line.RepeatOnError();
  }
  bool repeated = false;
  ApplyRepeatList(*repeat_list, run, repeated);
  if (repeated) all_done = false;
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
  for (std::int16_t nr : ReadJobLineList(line.Precedence())) {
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
  if (run.waiter != nullptr && !line.StatusFileName().empty())
    run.waiter->WatchFile(line.StatusFileName());
  std::optional<FileStamp> stamp = StampFile(line.StatusFileName());
  line.SetProcessId(run.executor.Start(line));
  if (line.ProcessId() > 0) {
    line.SetStartingTime();
    line.SetIsRunning(true);
    run.start_stamps[&line] = stamp;
    ++run.running;
    run.Events().LineStarted(line);
  } else {
    FailStart(line, run, "its program cannot be started");
  }
}

namespace {

clsJobLine& LineAt(const JobRun& run, std::size_t pos) {
  return *(*clsJobLines::iterator(&run.lines, pos));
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
    all_done = true;
    current.swap(pending);
    pending.clear();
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
        if (held_by == nullptr) StartJobLine(line, run);
        if (!line.AlreadyRun()) pending.push_back(pos);
        continue;
      }
      if (!JobLineFinished(line, run)) {
        all_done = false;
        pending.push_back(pos);
        continue;
      }
      if (!CompleteLine(line, run, all_done)) stop = true;
    }
    if (all_done || stop) continue;
    if (run.progress) {
      CallWaitHook();  // no pause follows, but a window still gets its turn once per pass
      continue;
    }
    if (run.running == 0) {
      FailDeadlockedLines(run);
      continue;
    }
    if (run.StopRequested()) break;
    waiter.Wait(kPassPauseMs);
  }
  if (run.StopRequested()) {
    const std::string why =
        "stopped by " + run.stop_request->Reason() + " before all lines were done";
    run.Events().RunStopped(why);
    run.fatal_notes.push_back("The run was " + why);
  }
  waiter.UnwatchAll();
  run.waiter = nullptr;
}

}  // namespace zeljob
