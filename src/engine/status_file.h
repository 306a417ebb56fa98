// Reading a job line's status file: its first line, and whether the file has changed since the
// line was started (a status file left from an earlier run or attempt says nothing yet).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zeljob {

// A first line is read to at most this many bytes; the rest of a longer line is not read.
inline constexpr std::size_t kStatusLineLimit = 64 * 1024;

// What one look at a status file found. Only a file that is not there, or that can never be a
// status file (a link, a FIFO, a folder, no read permission), counts as no status; a read that
// failed for want of resources (no descriptor left, interrupted, no memory) says nothing about
// the line and must be tried again.
struct StatusRead {
  enum class State { Text, NoStatus, TryAgain };
  State state = State::NoStatus;
  std::string text;  // the first line when state is Text (may be empty)
  int error = 0;     // the errno of a failed read
};

// Reads the first line, ending at the first CR or LF, of a regular file, opened without following
// a link and without blocking.
StatusRead ReadStatusFile(const std::string& path);

// The first line; empty when the file cannot be read or is empty.
std::string ReadStatusLine(const std::string& path);

// What identifies one version of a file; nothing when it does not exist.
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long size = 0, mtime_ns = 0, ctime_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> StampFile(const std::string& path);

}  // namespace zeljob
