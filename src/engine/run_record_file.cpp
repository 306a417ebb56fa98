#include "engine/run_record_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/new_file.h"

namespace zeljob {

RunRecordFile::RunRecordFile(int dir_fd, std::string folder, std::string name, mode_t mode)
    : dir_fd_(dir_fd), folder_(std::move(folder)), name_(std::move(name)), mode_(mode) {}

bool RunRecordFile::Write(const std::string& text, bool durable, std::string& reason) {
  if (dir_fd_ < 0) {
    reason = "no folder for the run record";
    return false;
  }
  // Unique in the folder: the name holds the record's name, our pid and a count.
  std::string temp;
  int fd = -1;
  for (int tries = 0; tries < 100 && fd < 0; ++tries) {
    temp = "." + name_ + "." + std::to_string(::getpid()) + "." + std::to_string(++counter_);
    fd = CreateNewFileAt(dir_fd_, temp, mode_);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = temp + ": " + std::strerror(errno);
    return false;
  }
  if (durable) {
    // Written in full first; WriteAndCloseNewFile closes, so sync through a second descriptor.
    if (!WriteAndCloseNewFile(dir_fd_, temp, fd, text, reason)) return false;
    const int again = openat(dir_fd_, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (again >= 0) {
      ::fsync(again);
      ::close(again);
    }
  } else if (!WriteAndCloseNewFile(dir_fd_, temp, fd, text, reason)) {
    return false;
  }
  int done;
  if (!placed_) {
    // The first version is created exclusively: a record (or link) of that name already there
    // is not ours and is left alone.
    done = renameat2(dir_fd_, temp.c_str(), dir_fd_, name_.c_str(), RENAME_NOREPLACE);
    if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
      done = linkat(dir_fd_, temp.c_str(), dir_fd_, name_.c_str(), 0);
      if (done == 0) unlinkat(dir_fd_, temp.c_str(), 0);
    }
  } else {
    done = renameat(dir_fd_, temp.c_str(), dir_fd_, name_.c_str());
  }
  if (done != 0) {
    const int error = errno;
    unlinkat(dir_fd_, temp.c_str(), 0);
    reason = name_ + ": " + std::strerror(error);
    return false;
  }
  placed_ = true;
  if (durable) ::fsync(dir_fd_);
  return true;
}

void RunRecordFile::Flush() {
  if (!placed_ || dir_fd_ < 0) return;
  const int fd = openat(dir_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  ::fsync(dir_fd_);
}

void RunRecordFile::Remove() {
  if (placed_ && dir_fd_ >= 0) unlinkat(dir_fd_, name_.c_str(), 0);
  placed_ = false;
}

}  // namespace zeljob
