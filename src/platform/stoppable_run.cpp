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

#include "platform/pidfd.h"
#include "platform/shell_exec_task.h"
#include "platform/spawn_setup.h"
#include "platform/wait_hook.h"

namespace zeljob {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWaitStepMs = 100;
constexpr std::size_t kKeptOutput = 4096;
constexpr std::chrono::seconds kKillAfterTerm{1};

// Starts the child with its standard error on `err_fd`; 0 or the error number.
int Spawn(const std::string& program, const std::string& arguments, int err_fd, pid_t& pid) {
  std::string path = program;
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  std::vector<std::string> args{path};
  if (arguments.find_first_not_of(" \t") != std::string::npos) {
    for (std::string& a : SplitCommandLineArguments(arguments)) args.push_back(std::move(a));
  }
  SpawnSetup setup;
  setup.ErrorOnto(err_fd);
  const int rc = setup.Spawn(pid, path, args);
  return rc;
}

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
  pid_t pid = 0;
  bool running = false;
  int out_fd = -1;  // its standard error, until that ends
  int pidfd = -1;   // readable at its end; -1 where the system has none
  bool termed = false;
  Clock::time_point term_at{}, output_end{};
};

void Start(const ProgramCall& call, Child& child, StoppableRunResult& result) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    result.start_error = std::strerror(errno);
    return;
  }
  const int rc = Spawn(call.program, call.arguments, pipe_fds[1], child.pid);
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    result.start_error = std::strerror(rc);
    return;
  }
  result.started = true;
  child.running = true;
  child.out_fd = pipe_fds[0];
  child.pidfd = OpenPidfd(child.pid);
}

// False while the child still runs; otherwise how it ended is in `result`.
bool Reap(Child& child, StoppableRunResult& result) {
  int status = 0;
  const pid_t r = waitpid(child.pid, &status, WNOHANG);
  if (r == 0 || (r < 0 && errno == EINTR)) return false;
  if (r == child.pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (r == child.pid && WIFSIGNALED(status)) result.end_signal = WTERMSIG(status);
  child.running = false;
  if (child.pidfd >= 0) close(child.pidfd);
  child.pidfd = -1;
  return true;
}

// After the deadline: SIGTERM, and SIGKILL a second later. Gives the time to look again.
Clock::time_point EndAfterDeadline(Child& child, StoppableRunResult& result,
                                   Clock::time_point deadline, Clock::time_point now) {
  if (!child.termed && now >= deadline) {
    kill(child.pid, SIGTERM);
    child.termed = true;
    result.ended_by_us = true;
    child.term_at = now;
  } else if (child.termed && now >= child.term_at + kKillAfterTerm) {
    kill(child.pid, SIGKILL);
  }
  return child.termed ? child.term_at + kKillAfterTerm : deadline;
}

// What is left of the output of an ended child (or of a child of its own that holds it).
void TakeRest(Child& child, StoppableRunResult& result) {
  if (child.out_fd < 0) return;
  while (TakeOutput(child.out_fd, result.error_output) && !result.ended_by_us) {
    pollfd p{child.out_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
  }
  close(child.out_fd);
  child.out_fd = -1;
}

}  // namespace

std::string StoppableRunResult::FailureText() const {
  if (!started) return "it cannot be started: " + start_error;
  std::string said = error_output;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
    said.pop_back();
  if (const std::size_t nl = said.rfind('\n'); nl != std::string::npos) said.erase(0, nl + 1);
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
  std::vector<StoppableRunResult> results(calls.size());
  std::vector<Child> children(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) Start(calls[i], children[i], results[i]);
  std::vector<pollfd> fds;
  std::vector<Child*> output_of;  // per entry of fds: the child whose output it is, or null
  for (;;) {
    bool any_running = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i].running && !Reap(children[i], results[i])) any_running = true;
    }
    if (!any_running) break;
    if (!stop.deadline && stop.requested && stop.requested())
      stop.deadline = Clock::now() + stop.grace;
    const Clock::time_point now = Clock::now();
    int step = kWaitStepMs;
    fds.clear();
    output_of.clear();
    for (std::size_t i = 0; i < children.size(); ++i) {
      Child& child = children[i];
      if (!child.running) continue;
      // Its output ends as it exits, a moment before it can be reaped: without a pidfd to
      // tell that moment, look again soon.
      if (child.out_fd < 0 && child.pidfd < 0 &&
          now - child.output_end < std::chrono::milliseconds(200))
        step = std::min(step, 5);
      if (stop.deadline) {
        const Clock::time_point next = EndAfterDeadline(child, results[i], *stop.deadline, now);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        if (left < step) step = left > 0 ? static_cast<int>(left) : 10;
      }
      if (child.out_fd >= 0) {
        fds.push_back({child.out_fd, POLLIN, 0});
        output_of.push_back(&child);
      }
      if (child.pidfd >= 0) {
        fds.push_back({child.pidfd, POLLIN, 0});
        output_of.push_back(nullptr);
      }
    }
    CallWaitHook();
    // Once the request is seen its descriptor stays readable: no more waking on it.
    if (stop.wake_fd >= 0 && !stop.deadline) {
      fds.push_back({stop.wake_fd, POLLIN, 0});
      output_of.push_back(nullptr);
    }
    // The end of its output or its pidfd is the usual sign of its end; a child that handed its
    // standard error on to one of its own and has no pidfd is still polled every step.
    if (poll(fds.data(), fds.size(), step) <= 0) continue;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      Child* child = output_of[k];
      if (child == nullptr || (fds[k].revents & (POLLIN | POLLHUP)) == 0) continue;
      const std::size_t i = static_cast<std::size_t>(child - children.data());
      if (!TakeOutput(child->out_fd, results[i].error_output)) {
        close(child->out_fd);
        child->out_fd = -1;
        child->output_end = Clock::now();
      }
    }
  }
  for (std::size_t i = 0; i < children.size(); ++i) TakeRest(children[i], results[i]);
  return results;
}

}  // namespace zeljob
