// Opening a file the generator reads (its input, an included log) only when it is a regular
// file itself: a link in its place is not followed, and a FIFO or device can neither block the
// generator nor feed it.
#pragma once

#include <string>

namespace zeljob::repbuilder {

// A descriptor for reading (close-on-exec, blocking), or -1 with `problem` set: the system's
// reason, "it is a symbolic link", "it is a folder" or "it is no regular file".
int OpenRegularFile(const std::string& path, std::string& problem);

}  // namespace zeljob::repbuilder
