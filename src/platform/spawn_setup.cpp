#include "platform/spawn_setup.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>

extern char** environ;

namespace zeljob {
namespace {

// A child inherits the descriptors below this number: those the program's own parent handed on
// without close-on-exec (a make jobserver's pipe, say), as found at the first start. Every
// descriptor the program opens itself is close-on-exec, and a wide run holds one per running
// line: the child's table is made without them rather than copied whole and closed at exec.
int InheritedBelow() {
  static int below = 3;
  static std::once_flag once;
  std::call_once(once, [] {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end == entry->d_name || *end != '\0' || fd == own || fd < 3) continue;
      const int flags = fcntl(static_cast<int>(fd), F_GETFD);
      if (flags >= 0 && !(flags & FD_CLOEXEC) && fd + 1 > below) below = static_cast<int>(fd) + 1;
    }
    closedir(dir);
  });
  return below;
}

constexpr std::size_t kChildStack = 128 * 1024;

// One stack per thread for its children's first steps, kept: a start costs no map and unmap.
struct ChildStack {
  void* base = MAP_FAILED;
  ~ChildStack() {
    if (base != MAP_FAILED) munmap(base, kChildStack);
  }
  char* Top() {
    if (base == MAP_FAILED)
      base = mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    return base == MAP_FAILED ? nullptr : static_cast<char*>(base) + kChildStack;
  }
};

struct ChildPlan {
  const char* path;
  char* const* argv;
  char* const* envp;
  const char* error_path;  // or nullptr
  int error_fd;            // or -1
  int input_fd;            // or -1 for /dev/null
  int output_fd;           // or -1 for the program's own
  bool output_too;         // standard output goes where standard error goes
  bool own_group;
  bool adopts;    // a child subreaper of its own
  int cgroup_fd;  // the cgroup.procs it moves into, or -1
  int inherited_below;
  bool close_range;            // the kernel has close_range with CLOSE_RANGE_UNSHARE
  bool joined_cgroup = false;  // set by the child
  int error = 0;               // set by the child when it cannot start the program
};

// Raw system calls only: the child runs in the program's memory on a stack of its own, with the
// parent thread stopped until it has called execve or ended.
#define ZELJOB_CHILD_CODE __attribute__((no_sanitize("address", "undefined")))

[[noreturn]] ZELJOB_CHILD_CODE void Fail(ChildPlan& plan) {
  plan.error = errno != 0 ? errno : ECHILD;
  syscall(SYS_exit, 127);
  __builtin_unreachable();
}

// The size of this process's descriptor table (every descriptor is below it), from the FDSize
// line of /proc/self/status, or -1.
ZELJOB_CHILD_CODE long TableSize() {
  const long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[4096];
  const long size = syscall(SYS_read, fd, text, sizeof text - 1);
  syscall(SYS_close, fd);
  if (size <= 0) return -1;
  text[size] = '\0';
  static constexpr char kName[] = "\nFDSize:";
  for (const char* at = text; *at != '\0'; ++at) {
    std::size_t n = 0;
    while (kName[n] != '\0' && at[n] == kName[n]) ++n;
    if (kName[n] != '\0') continue;
    at += n;
    while (*at == ' ' || *at == '\t') ++at;
    long value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + (*at - '0');
    return value;
  }
  return -1;
}

// Closes every descriptor from `from` on; without close_range (kernels before 5.9, or a filter
// that refuses it) each number up to the end of the table.
ZELJOB_CHILD_CODE bool CloseFrom(int from, bool close_range) {
  if (close_range && syscall(SYS_close_range, static_cast<unsigned>(from), ~0U, 0) == 0)
    return true;
  const long size = TableSize();
  if (size < 0) return false;
  for (long fd = from; fd < size; ++fd) syscall(SYS_close, fd);
  return true;
}

// A copy of the whole table, less what is not kept. Standard input goes first (it is replaced
// anyway), so that a table at its limit has a place to read its size.
ZELJOB_CHILD_CODE bool CopiedTable(int keep, bool close_range) {
  if (syscall(SYS_unshare, CLONE_FILES) != 0) return false;
  syscall(SYS_close, STDIN_FILENO);
  return CloseFrom(keep, close_range);
}

ZELJOB_CHILD_CODE int ChildMain(void* arg) {
  ChildPlan& plan = *static_cast<ChildPlan*>(arg);
  // Before anything else, while the descriptor is still shared: all the child starts from now
  // on is in the cgroup too. Without it the line is ended as elsewhere.
  if (plan.cgroup_fd >= 0) plan.joined_cgroup = syscall(SYS_write, plan.cgroup_fd, "0", 1) == 1;
  // A table of its own with only the descriptors it keeps: the kernel copies those few, not
  // the whole table (the program's table is shared with the child until now).
  int keep = plan.error_fd >= plan.inherited_below ? plan.error_fd + 1 : plan.inherited_below;
  if (plan.input_fd >= keep) keep = plan.input_fd + 1;
  if (plan.output_fd >= keep) keep = plan.output_fd + 1;
  if ((!plan.close_range ||
       syscall(SYS_close_range, static_cast<unsigned>(keep), ~0U, CLOSE_RANGE_UNSHARE) != 0) &&
      !CopiedTable(keep, plan.close_range))
    Fail(plan);
  struct {
    void* handler;
    unsigned long flags;
    void* restorer;
    unsigned long mask;
  } default_action{};  // SIG_DFL, the kernel's layout
  for (int signo = 1; signo < 65; ++signo) {
    if (signo != SIGKILL && signo != SIGSTOP)
      syscall(SYS_rt_sigaction, signo, &default_action, nullptr, sizeof(unsigned long));
  }
  if (plan.own_group && syscall(SYS_setpgid, 0, 0) != 0) Fail(plan);
  // Kept across execve: what the program's children leave behind stays below the program while
  // it runs, so that ending the program can find it.
  if (plan.adopts) syscall(SYS_prctl, PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  // Standard input and error are closed first: they are replaced anyway, and with every other
  // descriptor of the table kept (a program at its descriptor limit) the open needs their place.
  if (plan.input_fd > STDERR_FILENO) {
    if (syscall(SYS_dup3, plan.input_fd, STDIN_FILENO, 0) < 0) Fail(plan);
  } else {
    syscall(SYS_close, STDIN_FILENO);
    const long in = syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || (in != STDIN_FILENO && syscall(SYS_dup3, in, STDIN_FILENO, 0) < 0)) Fail(plan);
    if (in == STDIN_FILENO) syscall(SYS_fcntl, STDIN_FILENO, F_SETFD, 0);
  }
  if (plan.output_fd > STDERR_FILENO && syscall(SYS_dup3, plan.output_fd, STDOUT_FILENO, 0) < 0)
    Fail(plan);
  if (plan.error_path != nullptr) {
    syscall(SYS_close, STDERR_FILENO);
    const long fd = syscall(SYS_openat, AT_FDCWD, plan.error_path,
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 || (fd != STDERR_FILENO && syscall(SYS_dup3, fd, STDERR_FILENO, 0) < 0)) Fail(plan);
    if (fd == STDERR_FILENO) syscall(SYS_fcntl, STDERR_FILENO, F_SETFD, 0);
  }
  if (plan.error_fd >= 0) {
    if (plan.error_fd == STDERR_FILENO) {
      syscall(SYS_fcntl, STDERR_FILENO, F_SETFD, 0);
    } else if (syscall(SYS_dup3, plan.error_fd, STDERR_FILENO, 0) < 0) {
      Fail(plan);
    }
  }
  if (plan.output_too && syscall(SYS_dup3, STDERR_FILENO, STDOUT_FILENO, 0) < 0) Fail(plan);
  // What was kept only to be copied onto standard error goes.
  if (keep > plan.inherited_below) CloseFrom(plan.inherited_below, plan.close_range);
  const unsigned long none = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
  syscall(SYS_execve, plan.path, plan.argv, plan.envp);
  Fail(plan);
}

}  // namespace

SpawnSetup::SpawnSetup() = default;
SpawnSetup::~SpawnSetup() = default;

void SpawnSetup::ErrorInto(const std::string& path) {
  error_path_ = path;
  has_error_path_ = true;
}

void SpawnSetup::ErrorOnto(int fd) {
  error_fd_ = fd;
}

void SpawnSetup::OutputToo() {
  output_too_ = true;
}

void SpawnSetup::InputFrom(int fd) {
  input_fd_ = fd;
}

void SpawnSetup::OutputOnto(int fd) {
  output_fd_ = fd;
}

void SpawnSetup::Environment(std::vector<std::string> environment) {
  environment_ = std::move(environment);
  has_environment_ = true;
}

void SpawnSetup::OwnProcessGroup() {
  own_group_ = true;
}

void SpawnSetup::AdoptOrphans() {
  adopts_ = true;
}

void SpawnSetup::JoinCgroup(int procs_fd) {
  cgroup_fd_ = procs_fd;
}

void SpawnSetup::AddEnvironment(const std::vector<std::string>& entries) {
  added_environment_.insert(added_environment_.end(), entries.begin(), entries.end());
}

namespace {

// The environment `base` (null-terminated) with `extra` put in: an entry of the same name is
// replaced.
std::vector<char*> EnvironmentWith(char* const* base, const std::vector<std::string>& extra) {
  std::vector<char*> envp;
  for (char* const* entry = base; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& e : extra)
      replaced = replaced || (e.size() > name.size() && e.compare(0, name.size(), name) == 0 &&
                              e[name.size()] == '=');
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& e : extra) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  return envp;
}

}  // namespace

int SpawnSetup::Spawn(pid_t& pid, const std::string& path, const std::vector<std::string>& args) {
  return Spawn(pid, path, args, true);
}

int SpawnSetup::Spawn(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
                      bool close_range) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (has_environment_) {
    envp.reserve(environment_.size() + 1);
    for (const std::string& e : environment_) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  char* const* base = has_environment_ ? envp.data() : environ;
  std::vector<char*> with_added;
  if (!added_environment_.empty()) with_added = EnvironmentWith(base, added_environment_);
  ChildPlan plan{path.c_str(),
                 argv.data(),
                 with_added.empty() ? base : with_added.data(),
                 has_error_path_ ? error_path_.c_str() : nullptr,
                 error_fd_,
                 input_fd_,
                 output_fd_,
                 output_too_,
                 own_group_,
                 adopts_,
                 cgroup_fd_,
                 InheritedBelow(),
                 close_range};
  thread_local ChildStack stack;
  char* top = stack.Top();
  if (top == nullptr) return ENOMEM;
  // Every signal blocked while the child still runs in our memory with our handlers; the
  // child sets them to their defaults before it unblocks them.
  // The C library's own signals too, which pthread_sigmask leaves alone.
  const unsigned long all = ~0UL;
  unsigned long before = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &before, sizeof all);
  const int saved = errno;
  const pid_t child = clone(ChildMain, top, CLONE_VM | CLONE_VFORK | CLONE_FILES | SIGCHLD, &plan);
  const int clone_error = errno;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, sizeof before);
  errno = saved;
  if (child < 0) return clone_error;
  if (plan.error != 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return plan.error;
  }
  pid = child;
  joined_cgroup_ = plan.joined_cgroup;
  return 0;
}

}  // namespace zeljob
