/*
 * Reads process facts from /proc as text and identifies a process by its pid together with its
 * start time, since a pid alone can be reused. The argument search walks the numeric folders of
 * /proc, splits each command line at its NUL bytes and takes the start time only for a process
 * that matched. Processes may end at any point in between, so an unreadable file is treated as
 * empty, not as an error.
 */
#include "platform/process_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zeljob {
namespace {

// The whole of a small /proc file; empty when it cannot be read.
std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // End of file and a read error both stop here, keeping what was read so far.
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > (1u << 20)) break;  // an argv beyond this names no run file of ours
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<std::uint64_t> ProcessStartTicks(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name in parentheses may hold blanks and parentheses: fields follow the last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Skips the parenthesis and the blank after it, landing on the state letter.
  std::size_t pos = close + 2;
  if (pos >= stat.size() || stat[pos] == 'Z' || stat[pos] == 'X') return std::nullopt;
  // Field 3 is the state; the start time is field 22.
  for (int field = 3; field < 22; ++field) {
    pos = stat.find(' ', pos);
    if (pos == std::string::npos) return std::nullopt;
    ++pos;
  }
  // After 19 blanks, from field 3 on, `pos` is at field 22; strtoull stops at the next blank.
  return std::strtoull(stat.c_str() + pos, nullptr, 10);
}

std::string BootId() {
  std::string id = ReadProcFile("/proc/sys/kernel/random/boot_id");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

std::string HostName() {
  // The zeroed last byte is withheld from the call, so the name stays terminated even when it is
  // cut.
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::vector<ProcessWithArgument> ProcessesWithArgument(
    const std::function<bool(std::string_view)>& wanted) {
  std::vector<ProcessWithArgument> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Entries such as "self" or "meminfo" are not wholly numeric and drop out here.
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    const std::string argv = ReadProcFile("/proc/" + std::string(entry->d_name) + "/cmdline");
    const std::string_view all(argv);
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t nul = all.find('\0', at);
      if (nul == std::string_view::npos) nul = all.size();
      const std::string_view arg = all.substr(at, nul - at);
      if (wanted(arg)) {
        // A process that ended since its command line was read has no start time and is left out.
        if (auto ticks = ProcessStartTicks(static_cast<pid_t>(pid)))
          found.push_back({static_cast<pid_t>(pid), *ticks, std::string(arg)});
        break;
      }
      at = nul + 1;
    }
  }
  ::closedir(proc);
  std::sort(
      found.begin(), found.end(),
      [](const ProcessWithArgument& a, const ProcessWithArgument& b) { return a.pid < b.pid; });
  return found;
}

}  // namespace zeljob
