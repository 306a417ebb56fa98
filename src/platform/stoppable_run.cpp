#include "platform/stoppable_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/activity_waiter.h"
#include "platform/child_process.h"
#include "platform/process_table.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kKeptOutput = 4096;
constexpr std::chrono::seconds kKillAfterTerm{1};
constexpr int kLookForStopMs = 100;

// Takes what the child wrote; false at its end (or an error).
bool TakeOutput(int fd, std::string& kept) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  // Passed on as before, so its warnings still reach whoever reads ours.
  [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
  kept.append(buffer, static_cast<std::size_t>(n));
  if (kept.size() > kKeptOutput) kept.erase(0, kept.size() - kKeptOutput);
  return true;
}

// One started program while the step waits for it.
struct Child {
  ProcessHandle handle = 0;  // 0 once it has ended
  int out_fd = -1;           // its standard error, until that ends
  bool termed = false;
  Clock::time_point term_at{};
};

void Start(const ProgramCall& call, Child& child, StoppableRunResult& result,
           ActivityWaiter& waiter) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    result.start_error = std::strerror(errno);
    return;
  }
  StartFailure failure;
  ErrorOutput error;
  error.fd = pipe_fds[1];
  child.handle = StartProcess(call.program, call.arguments, failure, error);
  close(pipe_fds[1]);
  if (child.handle == 0) {
    close(pipe_fds[0]);
    result.start_error = failure.text;
    return;
  }
  result.started = true;
  child.out_fd = pipe_fds[0];
  waiter.AlsoWakeOn(child.out_fd);
}

// False while the child still runs; otherwise how it ended is in `result`.
bool Reap(Child& child, StoppableRunResult& result) {
  int status = 0;
  if (process_table::StillRunning(child.handle, &status)) return false;
  if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (status != -1 && WIFSIGNALED(status)) result.end_signal = WTERMSIG(status);
  return true;
}

// After the deadline: SIGTERM, and SIGKILL a second later. Gives the time to look again.
Clock::time_point EndAfterDeadline(Child& child, StoppableRunResult& result,
                                   Clock::time_point deadline, Clock::time_point now) {
  if (!child.termed && now >= deadline) {
    SignalProcess(child.handle, SIGTERM);
    child.termed = true;
    result.ended_by_us = true;
    child.term_at = now;
  } else if (child.termed && now >= child.term_at + kKillAfterTerm) {
    SignalProcess(child.handle, SIGKILL);
  }
  return child.termed ? child.term_at + kKillAfterTerm : deadline;
}

void CloseOutput(Child& child, ActivityWaiter& waiter) {
  waiter.StopWakingOn(child.out_fd);
  close(child.out_fd);
  child.out_fd = -1;
}

// What is left of the output of an ended child (or of a child of its own that holds it).
void TakeRest(Child& child, StoppableRunResult& result, ActivityWaiter& waiter) {
  if (child.out_fd < 0) return;
  while (TakeOutput(child.out_fd, result.error_output) && !result.ended_by_us) {
    pollfd p{child.out_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
  }
  CloseOutput(child, waiter);
}

}  // namespace

std::string StoppableRunResult::FailureText() const {
  if (!started) return "it cannot be started: " + start_error;
  const std::string said = LastLineOf(error_output);
  std::string how;
  if (ended_by_us) {
    how = "it was ended after the run was stopped";
  } else if (end_signal != 0) {
    how = "it was ended by signal " + std::to_string(end_signal);
  } else {
    how = "it ended with exit status " + std::to_string(exit_code);
  }
  return said.empty() ? how : how + ": " + said;
}

StoppableRunResult RunStoppable(const std::string& program, const std::string& arguments,
                                StopWatch& stop) {
  return RunStoppableTogether({ProgramCall{program, arguments}}, stop).front();
}

std::vector<StoppableRunResult> RunStoppableTogether(const std::vector<ProgramCall>& calls,
                                                     StopWatch& stop) {
  ActivityWaiter waiter;
  std::vector<StoppableRunResult> results(calls.size());
  std::vector<Child> children(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) Start(calls[i], children[i], results[i], waiter);
  bool watching_stop = stop.wake_fd >= 0 && !stop.deadline;
  if (watching_stop) waiter.AlsoWakeOn(stop.wake_fd);
  for (;;) {
    bool any_running = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i].handle != 0 && !Reap(children[i], results[i])) any_running = true;
    }
    if (!any_running) break;
    if (!stop.deadline && stop.requested && stop.requested())
      stop.deadline = Clock::now() + stop.grace;
    // Once the request is seen its descriptor stays readable: no more waking on it.
    if (watching_stop && stop.deadline) {
      waiter.StopWakingOn(stop.wake_fd);
      watching_stop = false;
    }
    const Clock::time_point now = Clock::now();
    // The end of a child, its output or a stop request wakes the wait; a request that has no
    // descriptor to tell it is looked for now and then.
    int timeout = stop.requested && stop.wake_fd < 0 && !stop.deadline ? kLookForStopMs : -1;
    for (std::size_t i = 0; i < children.size() && stop.deadline; ++i) {
      if (children[i].handle == 0) continue;
      const Clock::time_point next = EndAfterDeadline(children[i], results[i], *stop.deadline, now);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
      const int ms = left > 0 ? static_cast<int>(left) : 10;
      if (timeout < 0 || ms < timeout) timeout = ms;
    }
    waiter.Wait(timeout);
    for (std::size_t i = 0; i < children.size(); ++i) {
      Child& child = children[i];
      if (child.out_fd >= 0 && !TakeOutput(child.out_fd, results[i].error_output))
        CloseOutput(child, waiter);
    }
  }
  for (std::size_t i = 0; i < children.size(); ++i) TakeRest(children[i], results[i], waiter);
  return results;
}

}  // namespace zeljob
