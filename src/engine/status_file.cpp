#include "engine/status_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/regular_file.h"

namespace zeljob {
namespace {

// Errors of our own resources, not of the file: the next look may well succeed.
bool Transient(int error) {
  return error == EMFILE || error == ENFILE || error == EINTR || error == ENOMEM ||
         error == EAGAIN || error == ENOBUFS;
}

StatusRead Failed(int error) {
  StatusRead r;
  r.state = Transient(error) ? StatusRead::State::TryAgain : StatusRead::State::NoStatus;
  r.error = error;
  return r;
}

}  // namespace

StatusRead ReadStatusFile(const std::string& path) {
  if (path.empty()) return {};
  // No link is followed and nothing blocks: a status path that names a FIFO, a device or a
  // link planted in a shared folder cannot hold the run or make it read another file.
  int fd;
  do {
    fd = OpenRegularFile(path);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(errno);
  StatusRead r;
  r.state = StatusRead::State::Text;
  char buf[4096];
  while (r.text.size() < kStatusLineLimit) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return Failed(error);
    }
    if (n == 0) break;
    std::size_t take = static_cast<std::size_t>(n);
    bool ended = false;
    for (std::size_t i = 0; i < take; ++i) {
      if (buf[i] == '\r' || buf[i] == '\n') {
        take = i;
        ended = true;
        break;
      }
    }
    take = std::min(take, kStatusLineLimit - r.text.size());
    r.text.append(buf, take);
    if (ended) break;
  }
  ::close(fd);
  return r;
}

std::string ReadStatusLine(const std::string& path) {
  StatusRead r = ReadStatusFile(path);
  return r.state == StatusRead::State::Text ? std::move(r.text) : std::string();
}

std::optional<FileStamp> StampFile(const std::string& path) {
  struct stat st {};
  // The file itself, not what a link names: a link is never read as a status file.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

}  // namespace zeljob
