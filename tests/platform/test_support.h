// Helpers of the platform tests: a private temporary folder, small file helpers, and the
// children of this test process that are zombies.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace zeljob::test {

// Waits (up to timeout_ms) until the file exists and is not empty; false otherwise.
bool WaitForFile(const std::string& path, int timeout_ms);

// Process ids of this process's children that have ended but are not reaped.
std::vector<int> ZombieChildren();
// Process ids of all children of this process that are not reaped, running or ended.
std::vector<int> UnreapedChildren();
// Descriptors of this process that a started program would inherit.
std::vector<int> InheritableDescriptors();

// What probe_child reported: its extra descriptors, whether stdin was /dev/null, its argv.
struct ProbeReport {
  std::vector<int> fds;
  bool stdin_null = false;
  std::vector<std::string> args;
};
ProbeReport ReadProbeReport(const std::string& path);

}  // namespace zeljob::test
