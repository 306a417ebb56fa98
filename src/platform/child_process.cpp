#include "platform/child_process.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/activity_waiter.h"
#include "platform/line_cgroup.h"
#include "platform/program_resolution.h"
#include "platform/spawn_setup.h"

namespace zeljob {
namespace {

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

StartFailure Failure(int error) {
  StartFailure f;
  f.error = error;
  f.text = std::strerror(error);
  // fork's EAGAIN: the user's or the system's process limit, not a passing hitch.
  if (error == EAGAIN) f.text = "the process limit is reached (" + f.text + ")";
  return f;
}

constexpr const char* kHandlesUsedUp = "the process handles of this program run are used up";

// Spawns `args` (args[0] the resolved path) and enters the child into the table; 0 or the
// error number. `shell_fallback`: a file that cannot be executed itself but is text goes to
// the fallback shell.
int Launch(std::vector<std::string> args, const ErrorOutput& error, bool shell_fallback,
           ProcessGroup group, const std::vector<std::string>& environment, ProcessHandle& handle,
           const ChildStart& start = {}) {
  handle = 0;
  if (!process_table::HandlesLeft()) return -1;
  // Children that nobody polls any more (a line done by its status while its program went on)
  // are reaped here at the latest, so that zombies cannot pile up over a long session. It
  // costs only the ends that came in since the last reap.
  process_table::ReapEnded();
  SpawnSetup setup;
  if (!error.file.empty()) setup.ErrorInto(error.file);
  if (error.fd >= 0) setup.ErrorOnto(error.fd);
  if (error.output_too) setup.OutputToo();
  if (!environment.empty()) setup.AddEnvironment(environment);
  if (start.input_fd >= 0) setup.InputFrom(start.input_fd);
  if (start.output_fd >= 0) setup.OutputOnto(start.output_fd);
  if (!start.environment.empty()) setup.Environment(start.environment);
  // A line's program: all it starts can be found and ended with it (line_processes.h).
  std::string cgroup;
  int cgroup_procs = -1;
  if (group == ProcessGroup::kOwn) {
    process_table::AdoptOrphans();
    setup.OwnProcessGroup();
    setup.AdoptOrphans();
    cgroup = line_cgroup::Make();
    cgroup_procs = line_cgroup::OpenProcs(cgroup);
    setup.JoinCgroup(cgroup_procs);
  }
  pid_t pid = 0;
  const std::string path = args.front();
  int rc = setup.Spawn(pid, path, args);
  if (shell_fallback && (rc == EACCES || rc == ENOEXEC) && ShellCanRun(path)) {
    args = ShellArgv(std::move(args));
    rc = setup.Spawn(pid, FallbackShell(), args);
  }
  if (cgroup_procs >= 0) close(cgroup_procs);
  if (rc != 0 || !setup.JoinedCgroup()) {
    line_cgroup::Release(cgroup);
    cgroup.clear();
  }
  if (rc != 0) return rc;
  handle = process_table::Add(pid, cgroup);
  return handle == 0 ? -1 : 0;
}

}  // namespace

ProcessHandle StartProcess(const std::string& program, const std::string& arguments) {
  StartFailure ignored;
  return StartProcess(program, arguments, ignored);
}

ProcessHandle StartProcess(const std::string& program, const std::string& arguments,
                           StartFailure& failure, const ErrorOutput& error, ProcessGroup group) {
  std::vector<std::string> argv;
  if (!IsBlank(arguments)) argv = SplitCommandLineArguments(arguments);
  return StartProcess(program, argv, failure, error, group);
}

ProcessHandle StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                           StartFailure& failure, const ErrorOutput& error, ProcessGroup group,
                           const std::vector<std::string>& environment) {
  failure = {};
  const std::string path = ResolveProgram(program);
  if (path.empty()) {
    failure = Failure(ENOENT);
    return 0;
  }
  std::vector<std::string> args{path};
  args.insert(args.end(), arguments.begin(), arguments.end());
  ProcessHandle handle = 0;
  const int rc = Launch(std::move(args), error, true, group, environment, handle);
  if (rc > 0) failure = Failure(rc);
  if (rc < 0) failure.text = kHandlesUsedUp;
  return handle;
}

ProcessHandle StartProcessArgv(const std::vector<std::string>& argv, const std::string& error_file,
                               ProcessGroup group, const std::vector<std::string>& environment) {
  if (argv.empty() || argv[0].empty()) {
    errno = ENOENT;
    return 0;
  }
  std::vector<std::string> args = argv;
  args.front() = ResolveProgram(args.front());
  ErrorOutput error;
  error.file = error_file;
  ProcessHandle handle = 0;
  const int rc = Launch(std::move(args), error, false, group, environment, handle);
  if (rc != 0) errno = rc > 0 ? rc : EAGAIN;
  return handle;
}

ProcessHandle StartProcessArgv(const std::vector<std::string>& argv, StartFailure& failure,
                               const ErrorOutput& error, ProcessGroup group,
                               const ChildStart& start) {
  failure = {};
  const std::string path = argv.empty() ? std::string() : ResolveProgram(argv.front());
  if (path.empty()) {
    failure = Failure(ENOENT);
    return 0;
  }
  std::vector<std::string> args = argv;
  args.front() = path;
  ProcessHandle handle = 0;
  const int rc = Launch(std::move(args), error, false, group, {}, handle, start);
  if (rc > 0) failure = Failure(rc);
  if (rc < 0) failure.text = kHandlesUsedUp;
  return handle;
}

bool SignalProcess(ProcessHandle handle, int signo) {
  return process_table::Signal(handle, signo);
}

bool ProcessStillRunning(ProcessHandle& handle) {
  return process_table::StillRunning(handle);
}

void RunProcessAndWait(const std::string& program, const std::string& arguments) {
  ActivityWaiter waiter;
  ProcessHandle handle = StartProcess(program, arguments);
  while (ProcessStillRunning(handle)) waiter.Wait(-1);
}

}  // namespace zeljob
