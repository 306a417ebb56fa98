/*
 * Holds the lines of a stopped run under a mutex and ends their programs on request. EndAll moves
 * the list out under the lock and then signals and waits without it, so Add and StillRunning are
 * not held up during the grace times. AwaitEndsOrRequest loops over StillRunning and hands over to
 * EndAll once a new request is counted.
 */
#include "engine/left_running.h"

#include <chrono>
#include <csignal>

#include "engine/time_limit.h"
#include "platform/activity_waiter.h"
#include "platform/shell_exec_task.h"

namespace zeljob {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so 0.3 ms left gives 1 and 0 comes only once the deadline is reached.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// True while the program runs; an ended one's handle becomes 0.
bool Runs(LeftRunningLines::Line& line) {
  return line.handle != 0 && ProcessStillRunning(line.handle);
}

}  // namespace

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
  {
    std::lock_guard lock(mutex_);
    lines.swap(lines_);
  }
  // Lines that ended by themselves go here, so they get neither a signal nor an event.
  std::erase_if(lines, [](Line& line) { return !Runs(line); });
  if (lines.empty()) return;
  // Copies of the handles: a Runs() that sees an end releases its copy only.
  std::vector<ProcessHandle> handles;
  for (const Line& line : lines) handles.push_back(line.handle);
  for (ProcessHandle handle : handles) SignalProcessGroup(handle, SIGTERM);
  ActivityWaiter waiter;
  auto await_ends = [&] {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kEndLineGraceMs);
    for (;;) {
      bool any = false;
      // The |= does not short-circuit: each handle not yet 0 is probed on every round, and ended
      // ones drop out.
      for (ProcessHandle& handle : handles) any |= handle != 0 && ProcessStillRunning(handle);
      const int left = MsLeft(deadline);
      if (!any || left == 0) return;
      waiter.Wait(left);
    }
  };
  await_ends();
  std::vector<bool> killed(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A handle of 0 ended during the first wait, so its line is reported as ended by SIGTERM.
    if (handles[i] != 0) killed[i] = SignalProcessGroup(handles[i], SIGKILL);
  }
  await_ends();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    events.LeftLineEnded(lines[i].number, lines[i].description,
                         killed[i] ? "SIGKILL, after SIGTERM was not enough" : "SIGTERM");
  }
}

void LeftRunningLines::AwaitEndsOrRequest(StopRequest& stop, int requests_seen, RunEvents& events,
                                          const std::atomic<bool>* abandon) {
  ActivityWaiter waiter;
  waiter.AlsoWakeOn(stop.WakeDescriptor());
  for (;;) {
    stop.Drain();
    // Checked before the count, so an abandon that comes with a request ends no line.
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
