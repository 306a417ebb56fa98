/*
 * Keeps the lines that outlive their run and ends them on request. A mutex guards the list, the
 * record path and the grace time. EndAll takes the list over, ends what still runs, reports each
 * end and then updates the record. AwaitEndsOrRequest watches until the lines are gone or a stop
 * request leads it to EndAll.
 */
#include "engine/left_running.h"

#include "engine/left_lines_record.h"
#include "platform/activity_waiter.h"
#include "platform/child_process.h"
#include "platform/line_processes.h"

namespace zeljob {
namespace {

// True while the program runs; an ended one's handle becomes 0.
bool Runs(LeftRunningLines::Line& line) {
  return line.handle != 0 && ProcessStillRunning(line.handle);
}

}  // namespace

void LeftRunningLines::SetRecord(const std::string& record_path) {
  std::lock_guard lock(mutex_);
  record_path_ = record_path;
}

void LeftRunningLines::SetGrace(int grace_ms) {
  std::lock_guard lock(mutex_);
  grace_ms_ = grace_ms;
}

void LeftRunningLines::Add(Line line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::int16_t> LeftRunningLines::StillRunning() {
  std::lock_guard lock(mutex_);
  std::vector<std::int16_t> numbers;
  for (Line& line : lines_) {
    if (Runs(line)) numbers.push_back(line.number);
  }
  return numbers;
}

void LeftRunningLines::EndAll(RunEvents& events) {
  std::vector<Line> lines;
  std::string record;
  int grace_ms = 0;
  {
    std::lock_guard lock(mutex_);
    // Taking the list out under the lock means two callers cannot both end the same lines, and the
    // lock is not held through the grace time. From here on StillRunning no longer reports these
    // lines.
    lines.swap(lines_);
    record = record_path_;
    grace_ms = grace_ms_;
  }
  // Programs that ended by themselves are dropped, so they get no signal, event or change in the
  // record.
  std::erase_if(lines, [](Line& line) { return !Runs(line); });
  if (lines.empty()) return;
  std::vector<ProcessHandle> handles;
  for (const Line& line : lines) handles.push_back(line.handle);
  const std::vector<LineEndResult> ends = EndLines(handles, grace_ms);
  std::vector<EndedLeftLine> ended;
  // The results are matched to the lines by position, so handles must keep the order of lines.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (ends[i].left > 0)
      events.LineProcessesLeft(lines[i].number, lines[i].description, ends[i].left);
    events.LeftLineEnded(lines[i].number, lines[i].description, ends[i].Text());
    ended.push_back({lines[i].number, ends[i].Text()});
  }
  std::string why;
  if (!record.empty() && !RecordLeftLinesEnded(record, ended, why))
    events.MonitoringFileNotWritten(why);
}

void LeftRunningLines::AwaitEndsOrRequest(StopRequest& stop, int requests_seen, RunEvents& events,
                                          const std::atomic<bool>* abandon) {
  ActivityWaiter waiter;
  waiter.AlsoWakeOn(stop.WakeDescriptor());
  for (;;) {
    // Drained before the checks, so that a request arriving during them can still wake the wait
    // below.
    stop.Drain();
    // Looked at before the request count: a request that comes with abandon set must return
    // without ending the lines.
    if (abandon != nullptr && abandon->load()) return;
    if (stop.Count() > requests_seen) {
      EndAll(events);
      return;
    }
    if (StillRunning().empty()) return;
    // Process ends and requests wake the wait; the time-out only guards a missed wake.
    waiter.Wait(1000);
  }
}

}  // namespace zeljob
