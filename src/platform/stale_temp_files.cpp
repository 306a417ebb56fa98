#include "platform/stale_temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zeljob {
namespace {

constexpr std::size_t kRandomChars = 6;

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool Removable(const struct stat& st, uid_t owner) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 &&
         (st.st_uid == owner || st.st_uid == ::geteuid());
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer holds its temporary locked from creation to rename, and the lock ends with the
// writer however it ends; so a temporary we can lock is one whose writer is gone. We unlink it
// while we hold the lock: a writer that had just made it sees that (no link left) and makes
// another.
bool RemoveIfStale(int dir_fd, const std::string& name, uid_t owner) {
  struct stat listed {};
  if (::fstatat(dir_fd, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!Removable(listed, owner)) return false;
  const int fd =
      ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {
  }, now{};
  if (::fstat(fd, &held) == 0 && SameFile(held, listed) && Removable(held, owner) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(dir_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, held)) {
    removed = ::unlinkat(dir_fd, name.c_str(), 0) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::string TempNamePrefix(std::string_view target_name, std::string_view tag) {
  std::string prefix = ".";
  prefix.append(target_name).append(".").append(tag).append(".");
  return prefix;
}

bool IsTempName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomChars || name.substr(0, prefix.size()) != prefix) {
    return false;
  }
  for (const char c : name.substr(prefix.size())) {
    if (!IsAsciiAlnum(c)) return false;
  }
  return true;
}

std::size_t RemoveStaleTempFiles(int dir_fd, std::string_view prefix, uid_t owner) {
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return 0;
  DIR* dir = ::fdopendir(list_fd);
  if (!dir) {
    ::close(list_fd);
    return 0;
  }
  std::vector<std::string> names;  // listed first: removing while reading may skip entries
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTempName(entry->d_name, prefix)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::size_t removed = 0;
  for (const std::string& name : names) removed += RemoveIfStale(dir_fd, name, owner) ? 1 : 0;
  return removed;
}

}  // namespace zeljob
