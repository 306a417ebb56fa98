// Ends a job line's program with everything it started: its process group, the processes that
// left the group or the session (a child that called setsid), and what its processes left
// behind when they ended. In a cgroup of the line's own (line_cgroup.h) the kernel knows them
// all. Elsewhere they are found through /proc below the line's program and below this program,
// both child subreapers, so that nothing of the line is handed to init; each is held by a pidfd
// once found, so that a signal never reaches a process that merely took over a pid.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/process_table.h"

namespace zeljob {

// How often a line being ended is looked at: the ends of the processes it started wake no wait.
inline constexpr int kEndingLookMs = 100;

class LineProcesses {
 public:
  // The line whose program has `handle` (started with ProcessGroup::kOwn); a program that has
  // been reaped already leaves nothing to find.
  explicit LineProcesses(ProcessHandle handle);
  ~LineProcesses();
  LineProcesses(LineProcesses&& other) noexcept;
  LineProcesses& operator=(LineProcesses&& other) noexcept;
  LineProcesses(const LineProcesses&) = delete;
  LineProcesses& operator=(const LineProcesses&) = delete;

  // Sends `signo` to every process of the line; those found later get it when Ended finds them.
  void Signal(int signo);
  // True once none of the line's processes is left, the program reaped; looks for processes it
  // did not know yet, and reaps those that ended as children of this program.
  bool Ended();
  // How many of the line's processes were still there when Ended last said false.
  int Left() const { return left_; }

 private:
  struct Member {
    pid_t pid = 0;
    int pidfd = -1;
  };
  void Find();
  void Take(pid_t pid, pid_t parent);
  bool Knows(pid_t pid) const;
  void SignalFrom(std::size_t first);
  void ReapEnded();
  void Close();

  ProcessHandle handle_ = 0;  // 0 once the program has been reaped
  pid_t leader_ = 0;          // the program, whose pid is also its group's id
  int leader_fd_ = -1;
  std::string cgroup_;
  int signo_ = 0;
  std::vector<Member> members_;  // the others found so far
  int left_ = 0;
};

// What ending a line took: SIGKILL, and how many of its processes it did not end.
struct LineEndResult {
  bool killed = false;
  int left = 0;
  // "SIGTERM" or "SIGKILL, after SIGTERM was not enough", and what was left, if anything.
  std::string Text() const;
};
// Ends the lines together: SIGTERM to every process of theirs, SIGKILL after `grace_ms` to the
// lines not ended by then, and after another `grace_ms` waits no longer. Results in their order.
std::vector<LineEndResult> EndLines(const std::vector<ProcessHandle>& handles, int grace_ms);

// "<n> process(es) of it did not end after SIGKILL"
std::string LeftAfterKillText(int left);

}  // namespace zeljob
