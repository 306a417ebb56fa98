#include "platform/process_table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/line_cgroup.h"
#include "platform/pidfd.h"
#include "platform/process_tree.h"

namespace zeljob::process_table {
namespace {

enum class Notifier { Unset, Pidfd, SignalPipe, None };

constexpr int kNoPidfd = -1;      // polled: nothing wakes a wait at its end
constexpr int kSignalWakes = -2;  // the SIGCHLD pipe wakes a wait at its end

struct Child {
  pid_t pid = 0;
  int pidfd = kNoPidfd;
  bool ended = false;
  int wait_status = 0;
  std::uint32_t end_list = 0;  // where its end is told; 0 for nowhere
  std::string cgroup;          // a line's own cgroup, or empty
};

struct Table {
  std::mutex mutex;
  std::unordered_map<ProcessHandle, Child> children;
  // Running children whose end no pidfd tells: looked at by every reap.
  std::unordered_set<ProcessHandle> looked_at;
  std::int32_t unwatched = 0;  // running children that nothing wakes a wait for
  ProcessHandle next = 1;
  std::uint64_t ended = 0;
  Notifier notifier = Notifier::Unset;
  bool want_signal_pipe = false;
  int activity_fd = -1;         // epoll set of pidfds, or the read end of the self-pipe
  int pidfds = 0;               // pidfds open now
  int waits = 0;                // waits in progress on activity_fd
  std::vector<int> wait_wakes;  // their own eventfds, told of every end reaped
  std::unordered_map<std::uint32_t, std::vector<ProcessHandle>> end_lists;
  std::uint32_t next_list = 1;
  std::unordered_map<pid_t, ProcessHandle> by_pid;  // the children not reaped yet
  bool adopting = false;  // a child subreaper: orphans below it become its children
  std::chrono::steady_clock::time_point next_adopted_look{};
};

// Ended orphans are looked for at most this often: the look walks the kernel's list of all
// children, which a wide run makes long.
constexpr auto kAdoptedLookGap = std::chrono::milliseconds(200);

// Pidfds may take at most half of the descriptors: the rest stay free for starting programs
// (the child needs one to open its standard input) and for reading status files. Children
// beyond that are polled instead.
bool PidfdAllowed(const Table& t) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return static_cast<rlim_t>(t.pidfds) < limit.rlim_cur / 2;
}

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: children may outlive static teardown
  return *table;
}

int g_pipe_write = -1;
struct sigaction g_previous_sigchld {};

void OnSigchld(int signo, siginfo_t* info, void* context) {
  const int saved = errno;
  if (g_pipe_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_pipe_write, &byte, 1);
  }
  // Somebody else's handler (a toolkit's own process watcher) still gets its signal.
  if (g_previous_sigchld.sa_flags & SA_SIGINFO) {
    if (g_previous_sigchld.sa_sigaction) g_previous_sigchld.sa_sigaction(signo, info, context);
  } else if (g_previous_sigchld.sa_handler != SIG_DFL && g_previous_sigchld.sa_handler != SIG_IGN) {
    g_previous_sigchld.sa_handler(signo);
  }
  errno = saved;
}

bool SetUpSignalPipe(Table& t) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_pipe_write = fds[1];
  struct sigaction action {};
  action.sa_sigaction = OnSigchld;
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGCHLD, &action, &g_previous_sigchld) != 0) {
    close(fds[0]);
    close(fds[1]);
    g_pipe_write = -1;
    return false;
  }
  t.activity_fd = fds[0];
  t.notifier = Notifier::SignalPipe;
  return true;
}

// Called with the mutex held.
void EnsureNotifier(Table& t) {
  if (t.notifier != Notifier::Unset) return;
  if (!t.want_signal_pipe) {
    const int probe = OpenPidfd(getpid());
    if (probe >= 0) {
      close(probe);
      const int epoll = epoll_create1(EPOLL_CLOEXEC);
      if (epoll >= 0) {
        t.activity_fd = epoll;
        t.notifier = Notifier::Pidfd;
        return;
      }
    }
  }
  if (!SetUpSignalPipe(t)) t.notifier = Notifier::None;
}

// Called with the mutex held.
void ReapOneLocked(Table& t, ProcessHandle handle, Child& child) {
  if (child.ended) return;
  int status = 0;
  const pid_t r = waitpid(child.pid, &status, WNOHANG);
  // ECHILD: reaped behind our back (SIGCHLD ignored, or a waitpid(-1) elsewhere): it ended.
  if (r != child.pid && !(r < 0 && errno == ECHILD)) return;
  child.ended = true;
  child.wait_status = r == child.pid ? status : -1;
  t.by_pid.erase(child.pid);
  ++t.ended;
  if (child.end_list != 0) {
    auto list = t.end_lists.find(child.end_list);
    if (list != t.end_lists.end()) list->second.push_back(handle);
  }
  if (child.pidfd >= 0) {
    // Taken out of the set first: a copy handed to an outside loop keeps the file open.
    epoll_ctl(t.activity_fd, EPOLL_CTL_DEL, child.pidfd, nullptr);
    close(child.pidfd);
    --t.pidfds;
  } else {
    t.looked_at.erase(handle);
    if (child.pidfd == kNoPidfd) --t.unwatched;
  }
  child.pidfd = kNoPidfd;
}

void ReapHandleLocked(Table& t, ProcessHandle handle) {
  auto it = t.children.find(handle);
  if (it != t.children.end()) ReapOneLocked(t, handle, it->second);
}

// Called with the mutex held. The children that ended are those whose pidfds are ready; only
// children without one are looked at one by one.
void ReapHandlesLocked(Table& t) {
  if (t.notifier == Notifier::SignalPipe) {
    char buffer[64];
    while (read(t.activity_fd, buffer, sizeof buffer) > 0) {
    }
  } else if (t.notifier == Notifier::Pidfd && t.pidfds > 0) {
    constexpr int kBatch = 256;
    epoll_event events[kBatch];
    for (;;) {
      const int n = epoll_wait(t.activity_fd, events, kBatch, 0);
      for (int i = 0; i < n; ++i)
        ReapHandleLocked(t, static_cast<ProcessHandle>(events[i].data.u32));
      if (n < kBatch) break;
    }
  }
  if (t.looked_at.empty()) return;
  // Copied: a reap erases from the set.
  const std::vector<ProcessHandle> handles(t.looked_at.begin(), t.looked_at.end());
  for (ProcessHandle handle : handles) ReapHandleLocked(t, handle);
}

// Called with the mutex held. The orphans this program adopted that have ended are reaped (a
// child of the table that the kernel names first is reaped as it would be anyway). A child of
// this program's own group that the table does not know was started by other code of the
// program, which reaps it itself.
void ReapAdoptedLocked(Table& t) {
  if (!t.adopting) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < t.next_adopted_look) return;
  t.next_adopted_look = now + kAdoptedLookGap;
  const pid_t own_group = getpgrp();
  for (int bound = 0; bound < 4096; ++bound) {
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return;
    const pid_t pid = info.si_pid;
    if (auto known = t.by_pid.find(pid); known != t.by_pid.end()) {
      ReapHandleLocked(t, known->second);
      continue;
    }
    const std::optional<ProcessState> state = ReadProcessState(pid);
    if (!state || state->group == own_group) return;
    waitpid(pid, nullptr, WNOHANG);
  }
}

// As above; then every wait in progress is told that ends were reaped, also the ends of
// children it never looked at (the counter it compares has moved).
void ReapLocked(Table& t) {
  const std::uint64_t before = t.ended;
  ReapHandlesLocked(t);
  ReapAdoptedLocked(t);
  if (t.ended == before) return;
  const std::uint64_t one = 1;
  for (const int fd : t.wait_wakes) {
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
  }
}

}  // namespace

ProcessHandle Add(pid_t pid, const std::string& cgroup) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  EnsureNotifier(t);
  if (t.next <= 0) return 0;
  const ProcessHandle handle = t.next;
  t.next = handle == std::numeric_limits<ProcessHandle>::max() ? 0 : handle + 1;
  Child child;
  child.pid = pid;
  child.cgroup = cgroup;
  if (t.notifier == Notifier::Pidfd && PidfdAllowed(t)) {
    // Close-on-exec by definition. When none can be had (no descriptor left), the child is
    // polled: slower to notice, never lost.
    child.pidfd = OpenPidfd(pid);
    if (child.pidfd >= 0) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u32 = static_cast<std::uint32_t>(handle);
      if (epoll_ctl(t.activity_fd, EPOLL_CTL_ADD, child.pidfd, &event) != 0) {
        close(child.pidfd);
        child.pidfd = kNoPidfd;
      } else {
        ++t.pidfds;
      }
    }
  } else if (t.notifier == Notifier::SignalPipe) {
    child.pidfd = kSignalWakes;
  }
  if (child.pidfd < 0) t.looked_at.insert(handle);
  if (child.pidfd == kNoPidfd) ++t.unwatched;
  // Not reaped here: an end must stay visible on the activity descriptor until a wait or a
  // poll takes it in.
  t.children.emplace(handle, child);
  t.by_pid[pid] = handle;
  return handle;
}

bool Signal(ProcessHandle handle, int signo) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.children.find(handle);
  if (it == t.children.end()) return false;
  ReapOneLocked(t, handle, it->second);
  if (it->second.ended) return false;
  return kill(it->second.pid, signo) == 0;
}

bool SignalGroup(ProcessHandle handle, int signo) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.children.find(handle);
  if (it == t.children.end() || it->second.ended) return false;
  return kill(-it->second.pid, signo) == 0;
}

bool Describe(ProcessHandle handle, pid_t& pid, std::string& cgroup) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.children.find(handle);
  if (it == t.children.end() || it->second.ended) return false;
  pid = it->second.pid;
  cgroup = it->second.cgroup;
  return true;
}

bool IsChild(pid_t pid) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  return t.by_pid.count(pid) != 0;
}

void AdoptOrphans() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  if (!t.adopting) t.adopting = prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

bool AdoptedLeft() {
  const pid_t own_group = getpgrp();
  for (const pid_t child : ChildrenOf(getpid())) {
    if (IsChild(child)) continue;
    const std::optional<ProcessState> state = ReadProcessState(child);
    if (state && state->group != own_group) return true;
  }
  return false;
}

bool HandlesLeft() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  return t.next > 0;
}

bool StillRunning(ProcessHandle& handle, int* wait_status) {
  if (handle == 0) return false;
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.children.find(handle);
  if (it == t.children.end()) return true;  // a failed wait counts as still running
  // Only the child asked about: a pass over N running lines stays N system calls.
  ReapOneLocked(t, handle, it->second);
  if (!it->second.ended) return true;
  if (wait_status != nullptr) *wait_status = it->second.wait_status;
  // What the line left in its cgroup keeps it until that has ended too.
  line_cgroup::Release(it->second.cgroup);
  t.children.erase(it);
  handle = 0;
  return false;
}

std::optional<int> EndStatus(ProcessHandle handle) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.children.find(handle);
  if (it == t.children.end()) return std::nullopt;
  ReapOneLocked(t, handle, it->second);
  if (!it->second.ended || it->second.wait_status == -1) return std::nullopt;
  return it->second.wait_status;
}

std::uint64_t ReapEnded() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  ReapLocked(t);
  return t.ended;
}

bool ReapUnlessWaited() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  if (t.waits > 0) return false;
  ReapLocked(t);
  return true;
}

void WaitBegins(int wake_fd) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  ++t.waits;
  if (wake_fd >= 0) t.wait_wakes.push_back(wake_fd);
}

void WaitEnds(int wake_fd) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  --t.waits;
  if (wake_fd >= 0) std::erase(t.wait_wakes, wake_fd);
}

int ActivityDescriptor() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  EnsureNotifier(t);
  return t.activity_fd;
}

bool NeedsPolling() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  return t.unwatched > 0;
}

int EndDescriptor(ProcessHandle handle) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.children.find(handle);
  if (it == t.children.end()) return -1;
  // A pidfd stays readable after its child is reaped, so a copy answers either way.
  if (it->second.pidfd >= 0) return fcntl(it->second.pidfd, F_DUPFD_CLOEXEC, 0);
  if (it->second.ended) return -1;
  const int fd = OpenPidfd(it->second.pid);  // not reaped: the pid is still the child's
  return fd;
}

std::uint32_t NewEndList() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  const std::uint32_t list = t.next_list++;
  t.end_lists.emplace(list, std::vector<ProcessHandle>());
  return list;
}

void DropEndList(std::uint32_t list) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  t.end_lists.erase(list);
}

void ReportEndTo(ProcessHandle handle, std::uint32_t list) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.children.find(handle);
  if (it == t.children.end()) return;
  it->second.end_list = list;
  if (!it->second.ended) return;
  auto ends = t.end_lists.find(list);
  if (ends != t.end_lists.end()) ends->second.push_back(handle);
}

std::uint64_t TakeEnds(std::uint32_t list, std::vector<ProcessHandle>& into) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  ReapLocked(t);
  auto ends = t.end_lists.find(list);
  if (ends != t.end_lists.end()) {
    into.insert(into.end(), ends->second.begin(), ends->second.end());
    ends->second.clear();
  }
  return t.ended;
}

void UseSignalPipe() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  if (t.notifier == Notifier::Unset) t.want_signal_pipe = true;
}

}  // namespace zeljob::process_table
