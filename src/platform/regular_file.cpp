/*
 * Opens first and then judges the open descriptor with fstat, so the file that was checked is the
 * one read, even if the path is replaced meanwhile.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeljob {
namespace {

int Refuse(int fd, int error) {
  ::close(fd);
  // Set after close, which may change errno itself.
  errno = error;
  return -1;
}

}  // namespace

int OpenRegularFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Refuse(fd, errno);
  if (S_ISDIR(st.st_mode)) return Refuse(fd, EISDIR);
  if (!S_ISREG(st.st_mode)) return Refuse(fd, EINVAL);
  const int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK was needed only for the open; readers get a blocking descriptor, with the other
  // flags kept.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Refuse(fd, errno);
  return fd;
}

std::string RegularFileProblem(int error) {
  switch (error) {
    case ELOOP:
      return "it is a symbolic link";
    case EISDIR:
      return "it is a folder";
    case EINVAL:
      return "it is no regular file";
    default:
      return std::strerror(error);
  }
}

}  // namespace zeljob
