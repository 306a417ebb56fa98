#include "platform/shell_exec_task.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/process_table.h"
#include "platform/spawn_internal.h"
#include "platform/spawn_setup.h"
#include "platform/wait_hook.h"

namespace zeljob {
namespace {

constexpr int kWaitStepMs = 100;

std::string& ShellPath() {
  static std::string path = "/bin/sh";
  return path;
}

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name without a folder is looked for along PATH, then in the current folder (where the
// original platform looked first: a file dropped into the current folder must not shadow a
// program of the PATH, but a job naming a file there still runs it).
std::string ResolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path_env = std::getenv("PATH");
  const std::string path = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;  // an empty entry would mean the current folder: see below
    const std::string candidate = dir + "/" + program;
    if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "./" + program;
}

// A text file is handed to the shell; a binary one (a NUL in its first block) is not, since
// the shell would only read garbage commands from it.
bool ShellCanRun(const std::string& path) {
  if (!IsRegularFile(path)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char block[512];
  const ssize_t n = read(fd, block, sizeof block);
  close(fd);
  return n >= 0 && std::memchr(block, '\0', static_cast<std::size_t>(n)) == nullptr;
}

}  // namespace

namespace spawn_internal {
void SetFallbackShell(const std::string& path) {
  ShellPath() = path.empty() ? "/bin/sh" : path;
}
const std::string& FallbackShell() {
  return ShellPath();
}
}  // namespace spawn_internal

namespace {

StartFailure Failure(int error) {
  StartFailure f;
  f.error = error;
  f.text = std::strerror(error);
  // fork's EAGAIN: the user's or the system's process limit, not a passing hitch.
  if (error == EAGAIN) f.text = "the process limit is reached (" + f.text + ")";
  return f;
}

}  // namespace

ProcessHandle StartProcess(const std::string& program, const std::string& arguments) {
  StartFailure ignored;
  return StartProcess(program, arguments, ignored);
}

ProcessHandle StartProcess(const std::string& program, const std::string& arguments,
                           StartFailure& failure) {
  failure = {};
  std::string path = program;
  // A caller that quotes the program (as it must where blanks would split it) gets the quotes
  // taken off, as the original command-line parsing did.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  if (path.empty()) {
    failure = Failure(ENOENT);
    return 0;
  }
  if (!process_table::HandlesLeft()) {
    failure.text = "the process handles of this program run are used up";
    return 0;
  }
  // Children that nobody polls any more (a line done by its status while its program went on)
  // are reaped here at the latest, so that zombies cannot pile up over a long session.
  process_table::ReapEnded();
  path = ResolveProgram(path);

  std::vector<std::string> args;
  args.push_back(path);
  if (!IsBlank(arguments)) {
    for (std::string& a : SplitCommandLineArguments(arguments)) args.push_back(std::move(a));
  }

  SpawnSetup setup;
  pid_t pid = 0;
  int rc = setup.Spawn(pid, path, args);
  if ((rc == EACCES || rc == ENOEXEC) && ShellCanRun(path)) {
    std::vector<std::string> shell_args;
    shell_args.push_back(ShellPath());
    for (std::string& a : args) shell_args.push_back(std::move(a));
    rc = setup.Spawn(pid, ShellPath(), shell_args);
  }
  if (rc != 0) {
    failure = Failure(rc);
    return 0;
  }
  const ProcessHandle handle = process_table::Add(pid);
  if (handle == 0) failure.text = "the process handles of this program run are used up";
  return handle;
}

bool SignalProcess(ProcessHandle handle, int signo) {
  return process_table::Signal(handle, signo);
}

bool ProcessStillRunning(ProcessHandle& handle) {
  return process_table::StillRunning(handle);
}

void RunProcessAndWait(const std::string& program, const std::string& arguments) {
  ProcessHandle handle = StartProcess(program, arguments);
  std::uint64_t ended = process_table::ReapEnded();
  while (ProcessStillRunning(handle)) {
    CallWaitHook();
    const int fd = process_table::ActivityDescriptor();
    const int step = process_table::NeedsPolling() ? kWaitStepMs / 4 : kWaitStepMs;
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      // Wakes as soon as a child ends; EINTR just asks again.
      if (poll(&p, 1, step) > 0) {
        // The end of another child (a job line still going) keeps the descriptor readable:
        // take it in, or this wait would spin until our own child ends. The engine's waits
        // count ends, so they still see it.
        const std::uint64_t now = process_table::ReapEnded();
        if (now == ended) usleep(step * 1000);  // readable with nothing to take in
        ended = now;
      }
    } else {
      usleep(step * 1000);
    }
  }
}

}  // namespace zeljob
