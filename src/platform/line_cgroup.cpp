/*
 * Keeps a cgroup v2 folder for a job line and drives it through the kernel's files in that folder.
 * DelegatedFolder settles once where such folders may go, Make creates one below it, and the path
 * Make returned is what callers hand back to the other functions. An empty path stands for no
 * cgroup. Release removes the folder, or parks it in g_not_removed while it is busy, and later
 * Make and Release calls try the parked ones again.
 */
#include "platform/line_cgroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/process_tree.h"

namespace zeljob::line_cgroup {
namespace {

// Opened without O_CREAT, so a missing control file gives false instead of being created; a short
// write counts as failure too.
bool WriteSmallFile(const std::string& path, const char* text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t length = std::char_traits<char>::length(text);
  const bool ok = ::write(fd, text, length) == static_cast<ssize_t>(length);
  ::close(fd);
  return ok;
}

// mountinfo writes blanks and the like in paths as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash needs three more characters after it: "/a\040b" has octal 040, which is 32, and
    // becomes "/a b". Anything shorter or not octal is copied as it stands.
    const std::string octal = i + 3 < field.size() ? field.substr(i + 1, 3) : std::string();
    if (field[i] == '\\' && octal.size() == 3 &&
        octal.find_first_not_of("01234567") == std::string::npos) {
      out += static_cast<char>(std::strtol(octal.c_str(), nullptr, 8));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

bool MarkedDelegated(const std::string& folder) {
  for (const char* name : {"trusted.delegate", "user.delegate"}) {
    char value[8] = {};
    // Only the exact one-byte value "1" counts; a value too long for the buffer makes getxattr
    // fail and so does not match.
    const ssize_t n = ::getxattr(folder.c_str(), name, value, sizeof value - 1);
    if (n == 1 && value[0] == '1') return true;
  }
  return false;
}

// Guards g_not_removed; g_made is atomic and is counted without it.
std::mutex g_mutex;
std::vector<std::string> g_not_removed;  // made by us, still populated when released
std::atomic<unsigned> g_made{0};

// The caller holds g_mutex. A folder that is already gone leaves the list as well; any other
// failure keeps it for the next try.
void RemoveEmptiedLocked() {
  std::erase_if(g_not_removed, [](const std::string& folder) {
    return ::rmdir(folder.c_str()) == 0 || errno == ENOENT;
  });
}

}  // namespace

std::string FindDelegated(const std::string& own_cgroups, const std::string& mount_info) {
  // The unified hierarchy's line reads "0::<path>".
  std::string own;
  std::istringstream cgroups(own_cgroups);
  for (std::string line; std::getline(cgroups, line);) {
    if (line.rfind("0::", 0) == 0) own = line.substr(3);
  }
  // A path with "/.." lies outside the cgroup namespace's root, so no folder below the mount point
  // matches it.
  if (own.empty() || own.find("/..") != std::string::npos) return {};
  std::istringstream mounts(mount_info);
  for (std::string line; std::getline(mounts, line);) {
    // "<id> <parent> <dev> <root> <mount point> <options> [optional...] - <type> <source> ..."
    std::istringstream fields(line);
    std::string id, parent, dev, root, point, word;
    fields >> id >> parent >> dev >> root >> point;
    // The number of optional fields varies, so the type can only be found after the lone "-".
    while (fields >> word && word != "-") {
    }
    std::string type;
    fields >> type;
    if (type != "cgroup2") continue;
    root = Unescape(root);
    point = Unescape(point);
    // The added "/" keeps a root of "/a" from matching "/ab".
    if (root != "/" && own != root && own.rfind(root + "/", 0) != 0) continue;
    // With own "/a/b", root "/a" and mount point "/sys/fs/cgroup", below is "/b" and the folder
    // "/sys/fs/cgroup/b".
    const std::string below = root == "/" ? own : own.substr(root.size());
    const std::string folder = point + (below == "/" ? std::string() : below);
    struct stat info {};
    // The root cgroup and older kernels have no cgroup.kill, without which KillAll could not work.
    if (::stat((folder + "/cgroup.kill").c_str(), &info) != 0) continue;
    if (::access(folder.c_str(), W_OK) != 0 ||
        ::access((folder + "/cgroup.procs").c_str(), W_OK) != 0)
      continue;
    if (!MarkedDelegated(folder)) continue;
    return folder;
  }
  return {};
}

const std::string& DelegatedFolder() {
  static const std::string folder =
      FindDelegated(ReadSmallFile("/proc/self/cgroup"), ReadSmallFile("/proc/self/mountinfo"));
  return folder;
}

std::string Make() {
  const std::string& base = DelegatedFolder();
  if (base.empty()) return {};
  {
    std::lock_guard lock(g_mutex);
    RemoveEmptiedLocked();
  }
  // The pid and the counter keep names apart between running programs and between lines: process
  // 4711 makes "zeljob-4711-1" first. mkdir refuses a name that exists, so a leftover folder is
  // never shared.
  const std::string folder = base + "/zeljob-" + std::to_string(::getpid()) + "-" +
                             std::to_string(g_made.fetch_add(1) + 1);
  if (::mkdir(folder.c_str(), 0755) != 0) return {};
  return folder;
}

int OpenProcs(const std::string& folder) {
  if (folder.empty()) return -1;
  return ::open((folder + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
}

std::vector<pid_t> Members(const std::string& folder) {
  std::vector<pid_t> pids;
  if (folder.empty()) return pids;
  std::istringstream text(ReadSmallFile(folder + "/cgroup.procs"));
  for (long pid = 0; text >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

bool Populated(const std::string& folder) {
  if (folder.empty()) return false;
  const std::string events = ReadSmallFile(folder + "/cgroup.events");
  // A folder that is gone holds nobody.
  return events.find("populated 1") != std::string::npos;
}

bool Holds(const std::string& folder, pid_t pid) {
  std::istringstream cgroups(ReadSmallFile("/proc/" + std::to_string(pid) + "/cgroup"));
  for (std::string line; std::getline(cgroups, line);) {
    if (line.rfind("0::", 0) != 0) continue;
    const std::string path = line.substr(3);
    // The path from /proc lacks the mount point, so it is compared with the end of the folder:
    // "/a/x" matches "/sys/fs/cgroup/a/x". A bare "/" is ruled out.
    return path.size() > 1 && folder.size() >= path.size() &&
           folder.compare(folder.size() - path.size(), path.size(), path) == 0;
  }
  return false;
}

bool KillAll(const std::string& folder) {
  return !folder.empty() && WriteSmallFile(folder + "/cgroup.kill", "1");
}

void Release(const std::string& folder) {
  if (folder.empty()) return;
  std::lock_guard lock(g_mutex);
  // The kernel answers EBUSY while processes or child cgroups remain; only then is another try
  // worth keeping.
  if (::rmdir(folder.c_str()) != 0 && errno == EBUSY) g_not_removed.push_back(folder);
  RemoveEmptiedLocked();
}

}  // namespace zeljob::line_cgroup
