#include "platform/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace zeljob {

std::string ReadSmallFile(const std::string& path, std::size_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > max_bytes) break;
  }
  ::close(fd);
  return text;
}

std::optional<ProcessState> ReadProcessState(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  // "pid (comm) state ppid pgrp session ...": the name may hold blanks and parentheses.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
  ProcessState s;
  s.state = stat[close + 2];
  char* at = const_cast<char*>(stat.c_str()) + close + 3;
  s.parent = static_cast<pid_t>(std::strtol(at, &at, 10));
  s.group = static_cast<pid_t>(std::strtol(at, &at, 10));
  s.session = static_cast<pid_t>(std::strtol(at, &at, 10));
  // Fields 7 to 21 (terminal, flags, faults, times, priority, nice, threads, ...), then field 22.
  for (int field = 7; field < 22; ++field) std::strtoll(at, &at, 10);
  s.start_ticks = std::strtoull(at, &at, 10);
  return s;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return children;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string text = ReadSmallFile(tasks + "/" + entry->d_name + "/children");
    const char* at = text.c_str();
    for (;;) {
      char* end = nullptr;
      const long child = std::strtol(at, &end, 10);
      if (end == at) break;
      children.push_back(static_cast<pid_t>(child));
      at = end;
    }
  }
  ::closedir(dir);
  return children;
}

}  // namespace zeljob
