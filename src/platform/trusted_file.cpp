#include "platform/trusted_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/bounded_file.h"
#include "platform/write_target.h"

namespace zeljob {
namespace {

bool OwnedByUsOrRoot(uid_t uid) {
  return uid == ::geteuid() || uid == 0;
}

bool OthersMayWrite(mode_t mode) {
  return (mode & (S_IWGRP | S_IWOTH)) != 0;
}

// "not to root" or "not to alice (uid 1000) or root": whom the file would have to belong to.
std::string WhoIsTrusted() {
  const uid_t me = ::geteuid();
  return me == 0 ? std::string("not to root") : "not to " + OwnerName(me) + " or root";
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

int Refuse(int fd, std::string& reason, std::string text) {
  if (fd >= 0) ::close(fd);
  reason = std::move(text);
  return -1;
}

// One folder on the way: ours or root's, and when others may write to it, sticky (the folder
// checked itself must not be writable by others at all).
bool FolderPasses(const std::string& folder, bool innermost, std::string& reason) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    reason = "the folder " + folder + " cannot be read: " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    reason = folder + " is no folder";
    return false;
  }
  if (!OwnedByUsOrRoot(st.st_uid)) {
    reason = "the folder " + folder + " belongs to " + OwnerName(st.st_uid) + ", " + WhoIsTrusted();
    return false;
  }
  if (OthersMayWrite(st.st_mode) && (innermost || (st.st_mode & S_ISVTX) == 0)) {
    reason = "others may write to the folder " + folder;
    return false;
  }
  return true;
}

bool ResolvedTrustedFolder(const std::string& folder, std::string& resolved, std::string& reason) {
  if (!ResolveWriteTarget(folder, resolved, reason)) return false;
  if (!FolderPasses(resolved, true, reason)) return false;
  for (std::string up = resolved; up != "/";) {
    up = Parent(up);
    if (!FolderPasses(up, false, reason)) return false;
  }
  return true;
}

}  // namespace

std::string OwnerName(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  const std::string number = "uid " + std::to_string(uid);
  return found != nullptr ? std::string(found->pw_name) + " (" + number + ")" : number;
}

bool IsTrustedFolder(const std::string& folder, std::string& reason) {
  std::string resolved;
  return ResolvedTrustedFolder(folder, resolved, reason);
}

int OpenTrustedFile(const std::string& path, std::string& reason) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string resolved;
  if (name.empty() || name == "." || name == "..")
    return Refuse(-1, reason, path + " names no file");
  if (!ResolvedTrustedFolder(folder, resolved, reason)) return -1;
  const std::string at = resolved == "/" ? "/" + name : resolved + "/" + name;
  // No link in the file's own place, and a FIFO must not wait for a writer.
  const int fd = ::open(at.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    return Refuse(
        -1, reason,
        path + (error == ELOOP ? std::string(" is a symbolic link")
                               : std::string(" cannot be opened: ") + std::strerror(error)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Refuse(fd, reason, path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refuse(fd, reason, path + " is no regular file");
  if (!OwnedByUsOrRoot(st.st_uid))
    return Refuse(fd, reason, path + " belongs to " + OwnerName(st.st_uid) + ", " + WhoIsTrusted());
  if (OthersMayWrite(st.st_mode)) return Refuse(fd, reason, "others may write to " + path);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return Refuse(fd, reason, path + ": " + std::strerror(errno));
  return fd;
}

bool ReadTrustedFile(const std::string& path, std::size_t max_bytes, std::string& out,
                     std::string& reason) {
  const int fd = OpenTrustedFile(path, reason);
  if (fd < 0) return false;
  std::string why;
  const bool read = ReadBoundedFrom(fd, max_bytes, out, &why);
  ::close(fd);
  // "<file> is larger than ... bytes", "<file> cannot be read: ...": the file first.
  if (!read) reason = path + (why.starts_with("it ") ? why.substr(2) : ": " + why);
  return read;
}

}  // namespace zeljob
