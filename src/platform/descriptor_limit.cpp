/*
 * Lifts the soft descriptor limit as far as a process may without privileges; when it already
 * equals the hard limit, that counts as success without a setrlimit call.
 */
#include "platform/descriptor_limit.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace zeljob {

bool RaiseDescriptorLimit(std::string& why) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (limit.rlim_cur == limit.rlim_max) return true;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zeljob
