#include "platform/file_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace zeljob {

bool ReadFileStart(const std::string& path, std::size_t max_bytes, FileStart& out,
                   std::string& why) {
  out = {};
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    why = RegularFileProblem(errno);
    return false;
  }
  // Reads that do not wait: a regular file on a disk is not held up by it, a kernel file that
  // looks regular but waits for data ends the read with what it has.
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat st {};
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return false;
  }
  out.size = static_cast<std::uint64_t>(st.st_size);
  char chunk[65536];
  while (out.bytes.size() < max_bytes) {
    const std::size_t want = std::min(sizeof chunk, max_bytes - out.bytes.size());
    const ssize_t n = ::read(fd, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n < 0) {
      why = std::string("it cannot be read: ") + std::strerror(errno);
      ::close(fd);
      out.bytes.clear();
      return false;
    }
    if (n == 0) break;
    out.bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace zeljob
