#include "engine/resume_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/trusted_file.h"

namespace zeljob {
namespace {

// The pid the holder wrote; it writes it just after taking the lock, so a moment may pass, and
// on a loaded machine that moment can last well beyond a scheduler tick or two.
std::string HolderPid(int fd) {
  for (int tries = 0; tries < 500; ++tries) {
    char text[32] = "";
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
      text[n] = '\0';
      std::string pid(text);
      while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
      if (!pid.empty()) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "unknown";
}

}  // namespace

ResumeLock::~ResumeLock() {
  if (fd_ < 0) return;
  // The next holder writes its own pid; until then none is there to be named wrongly.
  [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
  ::close(fd_);
}

bool ResumeLock::Take(const std::string& record_path, std::string& reason) {
  const std::size_t slash = record_path.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : record_path.substr(0, slash);
  const std::string path =
      folder + (folder == "/" ? "" : "/") + "." + record_path.substr(slash + 1) + ".lock";
  // Not inherited by the lines' programs: a line left running must not keep the lock.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    reason = "the lock file " + path + " cannot be opened: " +
             (errno == ELOOP ? std::string("it is a symbolic link") : std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    reason = "the lock file " + path + " is not used: it is no regular file of " +
             OwnerName(::geteuid()) + " or root that only its owner may write";
    ::close(fd);
    return false;
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    if (error == EAGAIN || error == EACCES) {
      reason = "another resume of it is going on (pid " + HolderPid(fd) + ")";
    } else {
      reason = "the lock file " + path + " cannot be locked: " + std::strerror(error);
    }
    ::close(fd);
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    reason = "the lock file " + path + " cannot be written: " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

}  // namespace zeljob
