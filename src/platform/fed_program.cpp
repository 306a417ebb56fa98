#include "platform/fed_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/activity_waiter.h"
#include "platform/child_process.h"
#include "platform/process_table.h"
#include "util/text_rules.h"

extern char** environ;

namespace zeljob {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kKeptOutput = 4096;
constexpr std::chrono::seconds kKillAfterTerm{1};

struct Child {
  ProcessHandle handle = 0;  // 0 once it has ended
  int out_fd = -1;           // its standard error
  int stdout_fd = -1;        // its standard output, when kept
  std::optional<Clock::time_point> termed_at;
};

// A pipe that already holds all of `input` and its end, for the child's standard input: the
// child never waits on us, and we never wait on it.
int InputPipe(const std::string& input, std::string& error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (input.size() > 65536) fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(input.size()));
  const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
  if (capacity < 0 || static_cast<std::size_t>(capacity) < input.size()) {
    error = "its input of " + std::to_string(input.size()) + " bytes does not fit into a pipe";
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = write(fds[1], input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(errno);
      close(fds[0]);
      close(fds[1]);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  close(fds[1]);
  return fds[0];
}

void Start(const FedProgramCall& call, Child& child, FedProgramResult& result,
           ActivityWaiter& waiter) {
  const int in = InputPipe(call.input, result.start_error);
  if (in < 0) return;
  int err[2];
  // Only our end does not block: the program's writes wait for us to read, as to any pipe.
  if (pipe2(err, O_CLOEXEC) != 0) {
    result.start_error = std::strerror(errno);
    close(in);
    return;
  }
  if (fcntl(err[0], F_SETFL, O_NONBLOCK) != 0) {
    result.start_error = std::strerror(errno);
    close(in);
    close(err[0]);
    close(err[1]);
    return;
  }
  int out[2] = {-1, -1};
  if (call.keep_output && (pipe2(out, O_CLOEXEC) != 0 || fcntl(out[0], F_SETFL, O_NONBLOCK) != 0)) {
    result.start_error = std::strerror(errno);
    if (out[0] >= 0) {
      close(out[0]);
      close(out[1]);
    }
    close(in);
    close(err[0]);
    close(err[1]);
    return;
  }
  StartFailure failure;
  ErrorOutput error;
  error.fd = err[1];
  error.output_too = call.output_too;
  ChildStart start;
  start.input_fd = in;
  start.output_fd = out[1];
  start.environment = call.environment;
  child.handle = StartProcessArgv(call.argv, failure, error, ProcessGroup::kOwn, start);
  close(in);
  close(err[1]);
  if (out[1] >= 0) close(out[1]);
  if (child.handle == 0) {
    close(err[0]);
    if (out[0] >= 0) close(out[0]);
    result.start_error = failure.text;
    return;
  }
  result.started = true;
  child.out_fd = err[0];
  waiter.AlsoWakeOn(child.out_fd);
  child.stdout_fd = out[0];
  if (child.stdout_fd >= 0) waiter.AlsoWakeOn(child.stdout_fd);
}

// False at the output's end (or an error). Standard error keeps its end, standard output its
// beginning.
bool TakeOutput(int fd, std::string& kept, bool standard_output = false) {
  char buffer[16384];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  if (standard_output) {
    const std::size_t room = kKeptStandardOutput - std::min(kept.size(), kKeptStandardOutput);
    kept.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    return true;
  }
  kept.append(buffer, static_cast<std::size_t>(n));
  if (kept.size() > kKeptOutput) kept.erase(0, kept.size() - kKeptOutput);
  return true;
}

void ClosePipe(int& fd, ActivityWaiter& waiter) {
  if (fd < 0) return;
  waiter.StopWakingOn(fd);
  close(fd);
  fd = -1;
}

void CloseOutput(Child& child, ActivityWaiter& waiter) {
  ClosePipe(child.out_fd, waiter);
  ClosePipe(child.stdout_fd, waiter);
}

// Reads what is there now of both pipes; a pipe at its end is closed.
void TakeBoth(Child& child, FedProgramResult& result, ActivityWaiter& waiter) {
  if (child.out_fd >= 0 && !TakeOutput(child.out_fd, result.error_output))
    ClosePipe(child.out_fd, waiter);
  if (child.stdout_fd >= 0 && !TakeOutput(child.stdout_fd, result.output, true))
    ClosePipe(child.stdout_fd, waiter);
}

bool Reap(Child& child, FedProgramResult& result) {
  int status = 0;
  if (process_table::StillRunning(child.handle, &status)) return false;
  if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (status != -1 && WIFSIGNALED(status)) result.end_signal = WTERMSIG(status);
  return true;
}

}  // namespace

std::string FedProgramResult::FailureText() const {
  if (!started) return "it cannot be started: " + start_error;
  const std::string said = LastLineOf(error_output);
  std::string how;
  if (given_up)
    how = "it was ended on a stop request";
  else if (timed_out)
    how = "it did not end in time and was ended";
  else if (end_signal != 0)
    how = "it was ended by signal " + std::to_string(end_signal);
  else
    how = "it ended with exit status " + std::to_string(exit_code);
  return said.empty() ? how : how + ": " + said;
}

std::vector<FedProgramResult> RunFedPrograms(const std::vector<FedProgramCall>& calls,
                                             const FedProgramLimits& limits) {
  ActivityWaiter waiter;
  std::vector<FedProgramResult> results(calls.size());
  std::vector<Child> children(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) Start(calls[i], children[i], results[i], waiter);
  waiter.AlsoWakeOn(limits.wake_fd);
  bool giving_up = false;
  for (;;) {
    bool any_running = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i].handle != 0 && !Reap(children[i], results[i])) any_running = true;
    }
    if (!any_running) break;
    const Clock::time_point now = Clock::now();
    if (!giving_up && limits.give_up && limits.give_up()) {
      giving_up = true;
      waiter.StopWakingOn(limits.wake_fd);  // stays readable from now on
    }
    const bool late = now >= limits.deadline;
    Clock::time_point next = limits.deadline;
    for (std::size_t i = 0; i < children.size(); ++i) {
      Child& child = children[i];
      if (child.handle == 0) continue;
      if (!child.termed_at && (giving_up || late)) {
        process_table::SignalGroup(child.handle, SIGTERM);
        child.termed_at = now;
        (giving_up ? results[i].given_up : results[i].timed_out) = true;
      } else if (child.termed_at && now >= *child.termed_at + kKillAfterTerm) {
        process_table::SignalGroup(child.handle, SIGKILL);
      }
      if (child.termed_at) next = *child.termed_at + kKillAfterTerm;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    // A request without a descriptor to tell it is looked for now and then.
    int timeout = left > 0 ? static_cast<int>(std::min<long long>(left, 60000)) : 10;
    if (limits.wake_fd < 0 && limits.give_up) timeout = std::min(timeout, 100);
    waiter.Wait(timeout);
    for (std::size_t i = 0; i < children.size(); ++i) TakeBoth(children[i], results[i], waiter);
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    Child& child = children[i];
    // What an ended program left in its pipes; a child of its own may still hold them open.
    for (int* fd : {&child.out_fd, &child.stdout_fd}) {
      std::string& kept = fd == &child.out_fd ? results[i].error_output : results[i].output;
      while (*fd >= 0 && TakeOutput(*fd, kept, fd == &child.stdout_fd)) {
        pollfd p{*fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
      }
    }
    CloseOutput(child, waiter);
  }
  return results;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = name_of(entry);
    if (std::none_of(extra.begin(), extra.end(),
                     [&](const std::string& x) { return name_of(x) == name; }))
      out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

}  // namespace zeljob
