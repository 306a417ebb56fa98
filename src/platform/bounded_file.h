// Reading a whole regular file with an upper size limit, without blocking on FIFOs or devices.
#pragma once

#include <cstddef>
#include <string>

namespace zeljob {

// The contents of the regular file `path` into `out`; false (and `out` unspecified) when it
// cannot be opened, is no regular file, cannot be read or holds more than `max_bytes` bytes.
// `why`, when given, then says which.
bool ReadBoundedRegularFile(const std::string& path, std::size_t max_bytes, std::string& out,
                            std::string* why = nullptr);

// The same, for a file whose contents one run carries into the next: only when it belongs to the
// user the program runs as and not everyone may write to it, so that a file another user planted
// or filled cannot speak for an earlier run ("it belongs to uid 1001", "anyone may write to it").
bool ReadOwnRegularFile(const std::string& path, std::size_t max_bytes, std::string& out,
                        std::string* why = nullptr);

// The rest of the open file `fd` (not closed) into `out`, refused as above when it holds more
// than `max_bytes` bytes: for a file opened by other rules (OpenRegularFile: no link followed).
bool ReadBoundedFrom(int fd, std::size_t max_bytes, std::string& out, std::string* why = nullptr);

}  // namespace zeljob
