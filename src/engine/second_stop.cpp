#include "engine/second_stop.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/line_attempts.h"
#include "engine/time_limit.h"

namespace zeljob {
namespace {

int MsLeft(const JobRun& run, RunClock::TimePoint deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - run.Now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// After the first stop request, with lines still running: true when a second one comes (or has
// come already) within kSecondStopWaitMs. The run's reports wait for that long, so that a second
// request sent right after the first is not lost to a run that has already ended.
bool AwaitSecondStop(JobRun& run) {
  if (run.running == 0) return false;
  const RunClock::TimePoint deadline =
      run.Now() + std::chrono::milliseconds(run.timings.second_stop_wait_ms);
  for (;;) {
    // Emptied first, so that the first request no longer wakes every wait; a request made
    // since is counted already.
    run.stop_request->Drain();
    if (run.stop_request->Count() >= 2) return true;
    const int left = MsLeft(run, deadline);
    if (left == 0) return false;
    run.Exec().Wait(left);
  }
}

// The second stop request: the lines still running are ended (SIGTERM, then SIGKILL for those
// still there after kEndLineGraceMs) and are done and failed as stopped.
void EndRunningLines(JobRun& run) {
  std::vector<LineRun*> lines;
  std::vector<ProcessHandle> handles;
  for (LineRun& line : run.lines) {
    if (!line.Running()) continue;
    lines.push_back(&line);
    handles.push_back(line.process);
  }
  run.Events().RunStopped("a second stop request: ending the " + std::to_string(lines.size()) +
                          " lines still running");
  const std::vector<LineEndResult> ends =
      run.Exec().EndLinesNow(handles, run.timings.end_line_grace_ms);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineRun& line = *lines[i];
    --run.running;
    DisarmTimeLimit(line);
    line.stop = ReportStamp::Now();
    run.MarkDone(line, LineState::Ended);
    if (ends[i].left > 0)
      run.Events().LineProcessesLeft(line.spec.number, line.spec.description, ends[i].left);
    line.failure_note = "stopped: ended by a second stop request (" + ends[i].Text() + ")";
    line.finished_status.reset();
    line.process_ended = false;
    KeepAttempt(line, {true, LineState::Ended, false, std::nullopt, ""});
    run.Events().LineFinished(line, true);
  }
}

}  // namespace zeljob
