/*
 * Reads facts about this machine and its processes from /proc. The two searches share one walk
 * over the numeric folders, which leaves out the calling process, and keep only processes whose
 * state and real user can both still be read. A process may end between two reads; it is then
 * dropped without an error.
 */
#include "platform/process_probe.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/process_tree.h"

namespace zeljob {
namespace {

// The whole of a small /proc file; empty when it cannot be read. An argv beyond 1 MiB names no
// run file of ours.
std::string ReadProcFile(const std::string& path) {
  return ReadSmallFile(path, 1u << 20);
}

// A live process's state; nothing for a zombie or a process that has gone.
std::optional<ProcessState> LiveProcess(pid_t pid) {
  std::optional<ProcessState> state = ReadProcessState(pid);
  // A zombie still has its /proc entry and start time, so it has to be ruled out by its state
  // letter.
  if (!state || state->state == 'Z' || state->state == 'X') return std::nullopt;
  return state;
}

// The real user of a process ("Uid:" in /proc/<pid>/status); nothing when it has gone.
std::optional<uid_t> RealUser(const std::string& pid) {
  const std::string status = ReadProcFile("/proc/" + pid + "/status");
  // The leading newline ties the match to the start of a line. The 5 skips "\nUid:"; strtoul then
  // passes the tab and stops after the first number, the real user.
  const std::size_t at = status.find("\nUid:");
  if (at == std::string::npos) return std::nullopt;
  return static_cast<uid_t>(std::strtoul(status.c_str() + at + 5, nullptr, 10));
}

// The pids in /proc but this process's own.
template <typename Each>
void ForEachProcess(const Each& each) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Names such as "self" or "sys" give 0 or leave characters unread, so only all-numeric folders
    // pass.
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    each(static_cast<pid_t>(pid), std::string(entry->d_name));
  }
  ::closedir(proc);
}

}  // namespace

// A pid can be reused after its process ends; together with the start ticks it tells one process
// from a later one within the same boot.
std::optional<std::uint64_t> ProcessStartTicks(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::optional<ProcessState> state = LiveProcess(pid);
  if (!state) return std::nullopt;
  return state->start_ticks;
}

std::string BootId() {
  std::string id = ReadProcFile("/proc/sys/kernel/random/boot_id");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

std::string HostName() {
  // Zero-filled and offered one byte short, so the name stays terminated even when it is cut.
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::vector<ProcessWithArgument> ProcessesWithArgument(
    const std::function<bool(std::string_view)>& wanted) {
  std::vector<ProcessWithArgument> found;
  ForEachProcess([&](pid_t pid, const std::string& name) {
    const std::string argv = ReadProcFile("/proc/" + name + "/cmdline");
    const std::string_view all(argv);
    std::size_t at = 0;
    while (at < all.size()) {
      // Arguments are separated by NUL bytes: "a\0b\0" gives "a" at 0 and "b" at 2, and ends with
      // at = 4. A last argument without its NUL runs to the end.
      std::size_t nul = all.find('\0', at);
      if (nul == std::string_view::npos) nul = all.size();
      const std::string_view arg = all.substr(at, nul - at);
      if (wanted(arg)) {
        const std::optional<ProcessState> state = LiveProcess(pid);
        const std::optional<uid_t> uid = RealUser(name);
        if (state && uid) found.push_back({pid, state->start_ticks, std::string(arg), *uid});
        // The first wanted argument settles it, so a process is listed at most once.
        break;
      }
      at = nul + 1;
    }
  });
  // readdir promises no order; sorting by pid makes the result steady.
  std::sort(
      found.begin(), found.end(),
      [](const ProcessWithArgument& a, const ProcessWithArgument& b) { return a.pid < b.pid; });
  return found;
}

std::vector<GroupMember> ProcessesInGroups(const std::function<bool(pid_t)>& wanted) {
  std::vector<GroupMember> found;
  ForEachProcess([&](pid_t pid, const std::string& name) {
    const std::optional<ProcessState> state = LiveProcess(pid);
    // The group is tested before the status file is read, which spares that read for processes
    // outside the wanted groups.
    if (!state || !wanted(state->group)) return;
    if (const std::optional<uid_t> uid = RealUser(name))
      found.push_back({pid, state->group, state->start_ticks, *uid});
  });
  std::sort(found.begin(), found.end(),
            [](const GroupMember& a, const GroupMember& b) { return a.pid < b.pid; });
  return found;
}

}  // namespace zeljob
