#include "engine/run_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/new_file.h"

namespace zeljob {
namespace {

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// Why an existing entry at `path` is not a folder the run may use; empty when it is.
std::string WhyNotOurs(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return "it is no folder";
  if (st.st_uid != geteuid())
    return "it belongs to user id " + std::to_string(st.st_uid) + ", not to the user of the run";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "others may write to it";
  return {};
}

}  // namespace

RunFolder::~RunFolder() {
  if (claimed_fd_ >= 0) close(claimed_fd_);
  if (fd_ >= 0) close(fd_);
}

bool RunFolder::Claim(const std::string& name) {
  if (fd_ < 0 || claimed_fd_ >= 0) {
    errno = EBADF;
    return false;
  }
  claimed_fd_ = CreateNewFileAt(fd_, name, kRunFileMode);
  if (claimed_fd_ < 0) return false;
  claimed_name_ = name;
  return true;
}

bool RunFolder::WriteNewFile(const std::string& name, const std::string& bytes,
                             std::string& reason) {
  if (claimed_fd_ >= 0 && name == claimed_name_) {
    const int fd = claimed_fd_;
    claimed_fd_ = -1;
    return WriteAndCloseNewFile(fd_, name, fd, bytes, reason);
  }
  return WriteNewFileAt(fd_, name, bytes, kRunFileMode, reason);
}

RunFolder::State RunFolder::Open(const std::string& path) {
  // A trailing '/' would make the kernel follow a link in the folder's place.
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  bool made = ::mkdir(bare.c_str(), kRunFolderMode) == 0;
  if (!made && errno != EEXIST) {
    reason_ = "the run folder " + Quoted(path) + " cannot be created: " + std::strerror(errno);
    return state_ = State::kNotCreated;
  }
  // Checked even when made just now: in a shared folder it may have been swapped meanwhile.
  fd_ = ::open(bare.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0) {
    const int error = errno;
    std::string why = std::strerror(error);
    if (::lstat(bare.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      why = "it is a symbolic link";
    else if (error == ENOTDIR)
      why = "it is no folder";
    reason_ = "the run folder " + Quoted(path) + " cannot be used: " + why;
    return state_ = State::kUnsafe;
  }
  std::string why = ::fstat(fd_, &st) == 0 ? WhyNotOurs(st) : std::strerror(errno);
  if (!why.empty()) {
    ::close(fd_);
    fd_ = -1;
    reason_ = "the run folder " + Quoted(path) + " cannot be used: " + why;
    return state_ = State::kUnsafe;
  }
  (void)made;
  return state_ = State::kUsable;
}

}  // namespace zeljob
