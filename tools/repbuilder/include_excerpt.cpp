/*
 * Reads a file for inclusion in a report, whole when it fits the limit and otherwise as a head and
 * a tail with a count of the bytes between them. ReadIncludeExcerpt opens and measures the file,
 * ReadAt fetches the pieces, and HeadCut and TailCut move the cuts to tidy places before the bytes
 * are sanitized. A failure is returned as text in problem, with readable not set.
 */
#include "repbuilder/include_excerpt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"
#include "repbuilder/html_text.h"

namespace zeljob::repbuilder {

namespace {

// Reads up to `count` bytes at `offset`; short only at the end of the file or on an error.
bool ReadAt(int fd, std::uintmax_t offset, std::size_t count, std::string& out) {
  out.resize(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(fd, out.data() + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A file that shrank after it was measured gives a shorter piece, not an error.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return true;
}

// A cut is moved to a line end when one lies in the outer quarter of the piece.
std::size_t HeadCut(const std::string& head) {
  const std::size_t nl = head.rfind('\n');
  // In a head of 400 bytes, a last line end at index 299 or later is used; an earlier one would
  // throw away too much.
  if (nl != std::string::npos && nl + 1 >= head.size() - head.size() / 4) return nl + 1;
  return Utf8SafePrefix(head, head.size());  // the next bytes are not read
}

std::size_t TailCut(const std::string& tail) {
  const std::size_t nl = tail.find('\n');
  if (nl != std::string::npos && nl < tail.size() / 4) return nl + 1;
  std::size_t cut = 0;
  // The tail may begin inside a character, so up to three continuation bytes are skipped.
  while (cut < tail.size() && cut < 3 && (static_cast<unsigned char>(tail[cut]) & 0xC0) == 0x80) {
    ++cut;
  }
  return cut;
}

}  // namespace

IncludeExcerpt ReadIncludeExcerpt(const std::string& path, std::size_t limit) {
  IncludeExcerpt excerpt;
  if (path.empty()) {
    excerpt.problem = "no file named";
    return excerpt;
  }
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    excerpt.problem = RegularFileProblem(errno);
    return excerpt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    excerpt.problem = std::strerror(errno);
    ::close(fd);
    return excerpt;
  }
  excerpt.file_size = static_cast<std::uintmax_t>(st.st_size);
  std::string head, tail;
  bool ok;
  if (excerpt.file_size <= limit) {
    ok = ReadAt(fd, 0, static_cast<std::size_t>(excerpt.file_size), head);
  } else {
    // With limit 1000 and a file of 5000 bytes, this reads bytes 0 to 499 and 4500 to 4999. The
    // pieces cannot overlap, because the file is larger than both halves together.
    const std::size_t half = limit / 2;
    ok = ReadAt(fd, 0, half, head) && ReadAt(fd, excerpt.file_size - half, half, tail);
  }
  // close may change errno, so it is saved first.
  const int read_errno = errno;
  ::close(fd);
  if (!ok) {
    excerpt.problem = std::strerror(read_errno);
    return excerpt;
  }
  excerpt.readable = true;
  if (tail.empty()) {
    excerpt.head = SanitizedUtf8(head);
    return excerpt;
  }
  const std::size_t head_len = HeadCut(head);
  const std::size_t tail_from = TailCut(tail);
  // Counted in raw bytes before sanitizing, which can change lengths. A head cut at 480 and a
  // 500-byte tail cut at 30 show 950, so 4050 of 5000 are left out.
  const std::uintmax_t shown = head_len + (tail.size() - tail_from);
  excerpt.left_out = excerpt.file_size > shown ? excerpt.file_size - shown : 0;
  excerpt.head = SanitizedUtf8(std::string_view(head).substr(0, head_len));
  excerpt.tail = SanitizedUtf8(std::string_view(tail).substr(tail_from));
  return excerpt;
}

}  // namespace zeljob::repbuilder
