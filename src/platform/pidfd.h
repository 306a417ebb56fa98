// A descriptor that becomes readable when a child process ends (Linux 5.3 and later), so that a
// wait can sleep in poll instead of looking again and again.
#pragma once

#include <sys/types.h>

namespace zeljob {

// The pidfd of `pid` (close-on-exec), or -1 with errno set where the system has none.
int OpenPidfd(pid_t pid);

}  // namespace zeljob
