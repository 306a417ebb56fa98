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
// Live processes (zombies have no argv) with `marker` in their argv: a test's own scratch folder
// in the path of the programs it started finds exactly those.
std::vector<int> ProcessesMarked(const std::string& marker);
// SIGKILL to them: a failed test leaves nothing of its own running.
void EndProcessesMarked(const std::string& marker);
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
