// The shell that runs a file which exists but cannot be executed itself (a script without its
// run bit); replaceable so that a missing shell can be tested.
#pragma once

#include <string>

namespace zeljob::spawn_internal {

void SetFallbackShell(const std::string& path);  // empty restores /bin/sh
const std::string& FallbackShell();

}  // namespace zeljob::spawn_internal
