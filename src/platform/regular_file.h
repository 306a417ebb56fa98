// Opening a file the program reads from a folder others may write (a status file, a report input,
// an included log) only when it is a regular file itself: a link in its place is not followed,
// and a FIFO or device can neither block the reader nor feed it.
#pragma once

#include <string>

namespace zeljob {

// A descriptor for reading (close-on-exec, blocking), or -1 with errno set: the system's reason,
// ELOOP for a symbolic link, EISDIR for a folder, EINVAL for any other file that is no regular
// file.
int OpenRegularFile(const std::string& path);

// The reason of a failed OpenRegularFile for a reader: "it is a symbolic link", "it is a folder",
// "it is no regular file", or the system's text.
std::string RegularFileProblem(int error);

}  // namespace zeljob
