/*
 * Creates a file relative to an open folder and fills it, removing the name again if writing
 * fails. WriteNewFileAt chains the two steps; a caller that takes them apart hands its descriptor
 * to WriteAndCloseNewFile, which closes it on success and failure alike.
 */
#include "engine/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeljob {

int CreateNewFileAt(int dir_fd, const std::string& name, mode_t mode) {
  return openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool WriteAndCloseNewFile(int dir_fd, const std::string& name, int fd, const std::string& bytes,
                          std::string& reason) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  int error = 0;
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes 0 bytes sets no errno, so it counts as EIO instead of looping on.
      error = n < 0 ? errno : EIO;
      break;
    }
    // write may take only part of the bytes; the next round goes on behind them.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // A network file system may tell of a full disk only now.
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0) return true;
  unlinkat(dir_fd, name.c_str(), 0);  // ours: created exclusively a moment ago
  reason = name + ": " + std::strerror(error);
  return false;
}

bool WriteNewFileAt(int dir_fd, const std::string& name, const std::string& bytes, mode_t mode,
                    std::string& reason) {
  const int fd = CreateNewFileAt(dir_fd, name, mode);
  if (fd < 0) {
    reason = name + ": " + std::strerror(errno);
    return false;
  }
  return WriteAndCloseNewFile(dir_fd, name, fd, bytes, reason);
}

}  // namespace zeljob
