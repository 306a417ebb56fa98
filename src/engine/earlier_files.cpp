#include "engine/earlier_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/trusted_file.h"

namespace zeljob {
namespace {

// An absolute path without "." or ".." parts or empty ones: what it names does not depend on
// the links on its way going one way or another.
bool IsPlainAbsolute(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  std::size_t at = 1;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = slash + 1;
  }
  return true;
}

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool MayTakeEarlierFile(const std::string& path, const std::string& run_folder,
                        std::string& reason) {
  if (path.empty()) return true;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  if (!IsPlainAbsolute(path) || !SameFolder(folder, run_folder)) {
    reason = path + " is not in that run's folder " + run_folder;
    return false;
  }
  // A file that is not there (a tool that wrote no summary) leaks nothing, and no one else can
  // put one in its place later: the folder must be trusted all the same.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return IsTrustedFolder(folder, reason);
  const int fd = OpenTrustedFile(path, reason);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace zeljob
