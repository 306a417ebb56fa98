#include "platform/stoppable_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/shell_exec_task.h"
#include "platform/wait_hook.h"

extern char** environ;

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
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The program starts with default signal handling and nothing blocked.
  sigset_t all, none;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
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
  StoppableRunResult result;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    result.start_error = std::strerror(errno);
    return result;
  }
  pid_t pid = 0;
  const int rc = Spawn(program, arguments, pipe_fds[1], pid);
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    result.start_error = std::strerror(rc);
    return result;
  }
  result.started = true;
  int out_fd = pipe_fds[0];
  bool termed = false;
  Clock::time_point term_at{}, output_end{};
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      if (r == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
      if (r == pid && WIFSIGNALED(status)) result.end_signal = WTERMSIG(status);
      break;
    }
    if (!stop.deadline && stop.requested && stop.requested())
      stop.deadline = Clock::now() + stop.grace;
    const Clock::time_point now = Clock::now();
    // Its output ends as it exits, a moment before it can be reaped: look again soon.
    int step = out_fd < 0 && now - output_end < std::chrono::milliseconds(200) ? 5 : kWaitStepMs;
    if (stop.deadline) {
      if (!termed && now >= *stop.deadline) {
        kill(pid, SIGTERM);
        termed = true;
        result.ended_by_us = true;
        term_at = now;
      } else if (termed && now >= term_at + kKillAfterTerm) {
        kill(pid, SIGKILL);
      }
      const Clock::time_point next = termed ? term_at + kKillAfterTerm : *stop.deadline;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
      if (left < step) step = left > 0 ? static_cast<int>(left) : 10;
    }
    CallWaitHook();
    pollfd fds[2];
    nfds_t count = 0;
    if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
    // Once the request is seen its descriptor stays readable: no more waking on it.
    if (stop.wake_fd >= 0 && !stop.deadline) fds[count++] = {stop.wake_fd, POLLIN, 0};
    // The end of its output is the usual sign of its end; a child that handed its standard
    // error on to one of its own is still polled every step.
    if (poll(fds, count, step) > 0 && out_fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
      if (!TakeOutput(out_fd, result.error_output)) {
        close(out_fd);
        out_fd = -1;
        output_end = Clock::now();
      }
    }
  }
  if (out_fd >= 0) {
    while (TakeOutput(out_fd, result.error_output) && !result.ended_by_us) {
      pollfd p{out_fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
    }
    close(out_fd);
  }
  return result;
}

}  // namespace zeljob
