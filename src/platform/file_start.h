// The first part of a file that others could have placed or replaced (a job line's log), for a
// window to show: never through a link in its place, never from a FIFO or device, and never
// waiting for data that a kernel file (/proc/kmsg) has not got yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zeljob {

struct FileStart {
  std::string bytes;       // at most the bytes asked for, from the start
  std::uint64_t size = 0;  // the whole file's size when it was opened
};

// At most `max_bytes` bytes from the start of the regular file `path`. False when it cannot be
// opened or read or is no regular file itself, with the reason in `why` ("it is a symbolic
// link", "it is no regular file", or the system's text).
bool ReadFileStart(const std::string& path, std::size_t max_bytes, FileStart& out,
                   std::string& why);

}  // namespace zeljob
