// A cgroup of each job line's own, where this program runs in a cgroup v2 that was delegated to
// it (a systemd unit with Delegate=yes): cgroup.kill then ends everything the line's program
// started, whatever group or session it moved to. Elsewhere there is none and the lines' processes
// are found through /proc instead (line_processes.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zeljob::line_cgroup {

// The folder of this program's own cgroup when it may make cgroups below it: cgroup v2, marked
// as delegated (the trusted.delegate or user.delegate attribute is "1"), writable by this
// program, with cgroup.kill. Empty otherwise. Decided once.
const std::string& DelegatedFolder();
// The same decision over the texts of /proc/self/cgroup and /proc/self/mountinfo.
std::string FindDelegated(const std::string& own_cgroups, const std::string& mount_info);

// A new cgroup for one line below DelegatedFolder(); empty when there is none or it cannot be
// made (the line then goes without).
std::string Make();
// Its cgroup.procs opened for writing (close-on-exec), so that a child can move itself in; -1.
int OpenProcs(const std::string& folder);
// The processes in it now.
std::vector<pid_t> Members(const std::string& folder);
// True while some process is in it (or below it).
bool Populated(const std::string& folder);
// True when `pid` is in it (a pid read from it may have been taken over since).
bool Holds(const std::string& folder, pid_t pid);
// SIGKILL to every process in it, by the kernel; false when that cannot be asked.
bool KillAll(const std::string& folder);
// Removes it once empty: at once, or at a later Make or Release.
void Release(const std::string& folder);

}  // namespace zeljob::line_cgroup
