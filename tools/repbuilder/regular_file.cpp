/*
 * Opens a path for reading and then judges the opened descriptor, not the path, so the check and
 * the later reads concern the same file. The caller owns the returned descriptor and has to close
 * it.
 */
#include "repbuilder/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeljob::repbuilder {

int OpenRegularFile(const std::string& path, std::string& problem) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    problem = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = S_ISDIR(st.st_mode) ? "it is a folder" : "it is no regular file";
    ::close(fd);
    return -1;
  }
  // Non-blocking mode served only the open; it is taken off again for the caller's reads.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    problem = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace zeljob::repbuilder
