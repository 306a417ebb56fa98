// The process's own descriptor limit: a run of many parallel lines needs more descriptors than
// a login shell's default soft limit gives.
#pragma once

#include <string>

namespace zeljob {

// Raises the soft RLIMIT_NOFILE to the hard limit. False, with the reason, when it cannot.
bool RaiseDescriptorLimit(std::string& why);

}  // namespace zeljob
