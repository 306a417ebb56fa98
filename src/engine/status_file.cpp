#include "engine/status_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zeljob {

std::string ReadStatusLine(const std::string& path) {
  std::string line;
  if (path.empty()) return line;
  // Non-blocking, so that a status path naming a FIFO cannot hold the run.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return line;
  char buf[4096];
  while (line.size() < kStatusLineLimit) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::size_t take = static_cast<std::size_t>(n);
    bool ended = false;
    for (std::size_t i = 0; i < take; ++i) {
      if (buf[i] == '\r' || buf[i] == '\n') {
        take = i;
        ended = true;
        break;
      }
    }
    take = std::min(take, kStatusLineLimit - line.size());
    line.append(buf, take);
    if (ended) break;
  }
  ::close(fd);
  return line;
}

std::optional<FileStamp> StampFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

}  // namespace zeljob
