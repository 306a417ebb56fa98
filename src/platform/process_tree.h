// Reading the tree of processes below this program through /proc: a process's parent, group,
// session, state and start time, and its children (those of every thread).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeljob {

struct ProcessState {
  char state = '?';  // 'R', 'S', 'D', 'Z', ... as /proc/<pid>/stat gives it
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
  std::uint64_t start_ticks = 0;  // clock ticks since boot
};
// Nothing when there is no such process.
std::optional<ProcessState> ReadProcessState(pid_t pid);

// The children of `pid`, of all its threads; empty when it has none or has gone.
std::vector<pid_t> ChildrenOf(pid_t pid);

// The whole of a small file (of /proc or /sys), or its first `max_bytes` and a little more;
// empty when it cannot be read.
std::string ReadSmallFile(const std::string& path, std::size_t max_bytes = SIZE_MAX);

}  // namespace zeljob
