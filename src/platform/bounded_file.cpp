#include "platform/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeljob {
namespace {

bool Refuse(int fd, std::string* why, const std::string& reason) {
  if (fd >= 0) ::close(fd);
  if (why != nullptr) *why = reason;
  return false;
}

std::string TooLarge(std::size_t max_bytes) {
  return "it is larger than " + std::to_string(max_bytes) + " bytes";
}

bool ReadBounded(const std::string& path, std::size_t max_bytes, bool own_only, std::string& out,
                 std::string* why) {
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Refuse(-1, why, std::string("it cannot be opened: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Refuse(fd, why, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refuse(fd, why, "it is no regular file");
  if (own_only && st.st_uid != ::geteuid())
    return Refuse(fd, why, "it belongs to uid " + std::to_string(st.st_uid));
  if (own_only && (st.st_mode & S_IWOTH) != 0) return Refuse(fd, why, "anyone may write to it");
  const bool read = ReadBoundedFrom(fd, max_bytes, out, why);
  ::close(fd);
  return read;
}

}  // namespace

bool ReadBoundedRegularFile(const std::string& path, std::size_t max_bytes, std::string& out,
                            std::string* why) {
  return ReadBounded(path, max_bytes, false, out, why);
}

bool ReadOwnRegularFile(const std::string& path, std::size_t max_bytes, std::string& out,
                        std::string* why) {
  return ReadBounded(path, max_bytes, true, out, why);
}

bool ReadBoundedFrom(int fd, std::size_t max_bytes, std::string& out, std::string* why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Refuse(-1, why, std::strerror(errno));
  if (static_cast<unsigned long long>(st.st_size) > max_bytes)
    return Refuse(-1, why, TooLarge(max_bytes));
  out.clear();
  out.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  // The file may grow while it is read; the limit holds for what is read, not what stat said.
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Refuse(-1, why, std::string("it cannot be read: ") + std::strerror(errno));
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > max_bytes)
      return Refuse(-1, why, TooLarge(max_bytes));
    out.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace zeljob
