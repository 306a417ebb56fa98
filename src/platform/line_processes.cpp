#include "platform/line_processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <unordered_set>
#include <utility>

#include "platform/activity_waiter.h"
#include "platform/line_cgroup.h"
#include "platform/pidfd.h"
#include "platform/process_tree.h"

namespace zeljob {
namespace {

bool SendThrough(int pidfd, int signo) {
#ifdef SYS_pidfd_send_signal
  return syscall(SYS_pidfd_send_signal, pidfd, signo, nullptr, 0) == 0;
#else
  (void)pidfd;
  (void)signo;
  errno = ENOSYS;
  return false;
#endif
}

// A pidfd is readable once its process has ended (whether or not it was reaped).
bool HasEnded(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

// Reaped, by this program or by the parent it had: nothing of it is left at all.
bool Reaped(int pidfd) {
  siginfo_t info{};
  if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) ==
          0 &&
      info.si_pid != 0)
    return true;  // it was a child of ours: reaped now
  return !SendThrough(pidfd, 0) && errno == ESRCH;
}

}  // namespace

LineProcesses::LineProcesses(ProcessHandle handle) {
  std::string cgroup;
  if (!process_table::Describe(handle, leader_, cgroup)) return;
  handle_ = handle;
  cgroup_ = cgroup;
  leader_fd_ = OpenPidfd(leader_);  // not reaped: the pid is still the program's
}

LineProcesses::~LineProcesses() {
  Close();
}

LineProcesses::LineProcesses(LineProcesses&& other) noexcept {
  *this = std::move(other);
}

LineProcesses& LineProcesses::operator=(LineProcesses&& other) noexcept {
  if (this == &other) return *this;
  Close();
  handle_ = std::exchange(other.handle_, 0);
  leader_ = std::exchange(other.leader_, 0);
  leader_fd_ = std::exchange(other.leader_fd_, -1);
  cgroup_ = std::move(other.cgroup_);
  signo_ = other.signo_;
  members_ = std::move(other.members_);
  other.members_.clear();
  left_ = other.left_;
  return *this;
}

void LineProcesses::Close() {
  ReapEnded();
  for (const Member& m : members_) close(m.pidfd);
  members_.clear();
  if (leader_fd_ >= 0) close(leader_fd_);
  leader_fd_ = -1;
}

bool LineProcesses::Knows(pid_t pid) const {
  if (pid == leader_) return true;
  return std::any_of(members_.begin(), members_.end(),
                     [pid](const Member& m) { return m.pid == pid; });
}

// Found below `parent`: held from now on, if it still is the process that was found there.
void LineProcesses::Take(pid_t pid, pid_t parent) {
  const int fd = OpenPidfd(pid);
  if (fd < 0) return;
  const std::optional<ProcessState> state = ReadProcessState(pid);
  if (!state || (state->parent != parent && state->group != leader_)) {
    close(fd);
    return;
  }
  members_.push_back({pid, fd});
}

// Everything below the program and below the processes found so far; once the program has
// ended, also this program's children of its group that nobody took in before (what the program
// left behind comes here, the program being a subreaper no more).
void LineProcesses::Find() {
  if (!cgroup_.empty() || leader_ == 0) return;
  std::vector<pid_t> roots;
  const bool program_runs = leader_fd_ >= 0 && !HasEnded(leader_fd_);
  if (program_runs) roots.push_back(leader_);
  for (const Member& m : members_) {
    if (!HasEnded(m.pidfd)) roots.push_back(m.pid);
  }
  if (!program_runs) {
    const pid_t self = getpid();
    for (const pid_t child : ChildrenOf(self)) {
      if (Knows(child) || process_table::IsChild(child)) continue;
      const std::optional<ProcessState> state = ReadProcessState(child);
      if (state && state->group == leader_) {
        Take(child, self);
        if (Knows(child)) roots.push_back(child);
      }
    }
  }
  std::unordered_set<pid_t> seen;
  while (!roots.empty()) {
    const pid_t parent = roots.back();
    roots.pop_back();
    if (!seen.insert(parent).second) continue;
    for (const pid_t child : ChildrenOf(parent)) {
      if (!Knows(child)) Take(child, parent);
      if (Knows(child)) roots.push_back(child);
    }
  }
}

void LineProcesses::SignalFrom(std::size_t first) {
  if (signo_ == 0) return;
  for (std::size_t i = first; i < members_.size(); ++i) {
    if (!HasEnded(members_[i].pidfd)) SendThrough(members_[i].pidfd, signo_);
  }
}

void LineProcesses::Signal(int signo) {
  signo_ = signo;
  if (!cgroup_.empty()) {
    if (signo == SIGKILL && line_cgroup::KillAll(cgroup_)) return;
    for (const pid_t pid : line_cgroup::Members(cgroup_)) {
      const int fd = OpenPidfd(pid);
      if (fd < 0) continue;
      if (line_cgroup::Holds(cgroup_, pid)) SendThrough(fd, signo);
      close(fd);
    }
    return;
  }
  Find();
  // The group as a whole while the program is not reaped (its id cannot be taken over then);
  // the processes found one by one, those of the group again, which does no harm.
  if (handle_ != 0) process_table::SignalGroup(handle_, signo);
  SignalFrom(0);
}

void LineProcesses::ReapEnded() {
  std::erase_if(members_, [](const Member& m) {
    if (!HasEnded(m.pidfd) || !Reaped(m.pidfd)) return false;
    close(m.pidfd);
    return true;
  });
}

bool LineProcesses::Ended() {
  const bool program_runs = handle_ != 0 && process_table::StillRunning(handle_);
  if (!cgroup_.empty()) {
    const bool populated = line_cgroup::Populated(cgroup_);
    left_ =
        populated ? std::max<int>(1, static_cast<int>(line_cgroup::Members(cgroup_).size())) : 0;
    return !program_runs && !populated;
  }
  const std::size_t known = members_.size();
  Find();
  SignalFrom(known);
  left_ = program_runs ? 1 : 0;
  for (const Member& m : members_) left_ += HasEnded(m.pidfd) ? 0 : 1;
  // Ended ones that are zombies of a process of the line are handed to this program when that
  // process ends; reaped here then.
  ReapEnded();
  return left_ == 0;
}

std::vector<LineEndResult> EndLines(const std::vector<ProcessHandle>& handles, int grace_ms) {
  using Clock = std::chrono::steady_clock;
  std::vector<LineProcesses> lines;
  lines.reserve(handles.size());
  for (const ProcessHandle handle : handles) lines.emplace_back(handle);
  std::vector<LineEndResult> results(lines.size());
  std::vector<bool> ended(lines.size(), false);
  ActivityWaiter waiter;
  // Until every line has ended or the time is up; true when all have ended.
  auto await_ends = [&] {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(grace_ms);
    for (;;) {
      bool all = true;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!ended[i]) ended[i] = lines[i].Ended();
        all = all && ended[i];
      }
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (all || left <= 0) return all;
      waiter.Wait(static_cast<int>(std::min<long long>(left, kEndingLookMs)));
    }
  };
  for (LineProcesses& line : lines) line.Signal(SIGTERM);
  if (!await_ends()) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (ended[i]) continue;
      results[i].killed = true;
      lines[i].Signal(SIGKILL);
    }
    // SIGKILL cannot be refused; a process stuck in the kernel is not waited for beyond this.
    await_ends();
  }
  for (std::size_t i = 0; i < lines.size(); ++i) results[i].left = ended[i] ? 0 : lines[i].Left();
  return results;
}

std::string LineEndResult::Text() const {
  std::string text = killed ? "SIGKILL, after SIGTERM was not enough" : "SIGTERM";
  if (left > 0) text += "; " + LeftAfterKillText(left);
  return text;
}

std::string LeftAfterKillText(int left) {
  return std::to_string(left) + " process(es) of it did not end after SIGKILL";
}

}  // namespace zeljob
