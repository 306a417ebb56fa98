/*
 * Looks through /proc for the processes and descriptors a test may have left behind, and parses
 * the report file of a probe program. Both process searches walk the numeric folders of /proc: one
 * keeps entries by parent and state, the other by text in the command line, and the kill helper
 * acts on what the latter finds. Results are snapshots, so a listed process may be gone by the
 * time a caller uses its id.
 */
#include "support/process_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace zeljob::test {

bool WaitForFile(const std::string& path, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    // On failure file_size returns the largest value, which is above 0, so a missing file passes
    // the first test and only the error code rules it out.
    if (std::filesystem::file_size(path, ec) > 0 && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

namespace {

// Children of this process in `state` ("" for any).
std::vector<int> Children(const std::string& wanted) {
  std::vector<int> children;
  const std::string me = std::to_string(getpid());
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": comm may hold blanks, so read after the last ')'.
    const std::size_t close = line.rfind(')');
    // A process that ends between readdir and the open yields an empty line without ')', and is
    // passed over.
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if ((wanted.empty() || state == wanted) && ppid == me)
      children.push_back(std::atoi(entry->d_name));
  }
  closedir(proc);
  return children;
}

}  // namespace

std::vector<int> ZombieChildren() {
  return Children("Z");
}

std::vector<int> UnreapedChildren() {
  return Children("");
}

std::vector<int> ProcessesMarked(const std::string& marker) {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    // The arguments are separated by NUL bytes here, so a marker that spans two arguments with a
    // blank between them is not found.
    const std::string argv = ReadFile(std::string("/proc/") + entry->d_name + "/cmdline");
    if (argv.find(marker) != std::string::npos) found.push_back(std::atoi(entry->d_name));
  }
  closedir(proc);
  return found;
}

void EndProcessesMarked(const std::string& marker) {
  // The search does not leave out the calling process, so the marker must not occur in the test
  // program's own command line.
  for (const int pid : ProcessesMarked(marker)) ::kill(pid, SIGKILL);
}

std::vector<int> InheritableDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    // The listing includes the descriptor opendir itself holds, which closes with the folder; 0 to
    // 2 are the standard streams.
    if (fd <= 2 || fd == own) continue;
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) fds.push_back(fd);
  }
  closedir(dir);
  return fds;
}

ProbeReport ReadProbeReport(const std::string& path) {
  ProbeReport report;
  const std::string text = ReadFile(path);
  std::size_t line_end = text.find('\n');
  if (line_end == std::string::npos) return report;
  std::istringstream fds(text.substr(4, line_end - 4));
  for (int fd; fds >> fd;) report.fds.push_back(fd);
  const std::size_t second_end = text.find('\n', line_end + 1);
  if (second_end == std::string::npos) return report;
  report.stdin_null = text.substr(line_end + 1, second_end - line_end - 1) == "stdin=null";
  std::size_t start = second_end + 1;
  // From the third line on only NUL ends an argument, so arguments may hold newlines or be empty:
  // "a\0\0b\0" gives "a", "" and "b". Text after the last NUL is dropped.
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    if (end == std::string::npos) break;
    report.args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return report;
}

}  // namespace zeljob::test
