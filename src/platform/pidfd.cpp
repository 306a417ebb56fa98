#include "platform/pidfd.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace zeljob {

// Through the system call itself: older C libraries have no wrapper (and 2.36's header lacks
// C linkage for C++).
int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace zeljob
