// Creating a run's file inside a folder that is held open: the name must not exist yet and a
// link in its place is never followed, so a planted link cannot redirect what the run writes.
#pragma once

#include <sys/types.h>
#include <string>

namespace zeljob {

// Creates `name` in the folder open as `dir_fd` (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, `mode`
// less the umask) for writing: its descriptor, or -1 with errno set.
int CreateNewFileAt(int dir_fd, const std::string& name, mode_t mode);

// Writes `bytes` to `fd`, a file `name` that CreateNewFileAt made, and closes it. On a failure
// the half-written file is removed again. False with the reason ("TarkJob~7_RepDef.txt: No
// space left on device").
bool WriteAndCloseNewFile(int dir_fd, const std::string& name, int fd, const std::string& bytes,
                          std::string& reason);

// CreateNewFileAt and WriteAndCloseNewFile in one.
bool WriteNewFileAt(int dir_fd, const std::string& name, const std::string& bytes, mode_t mode,
                    std::string& reason);

}  // namespace zeljob
