// Looking at processes that are not our children, through /proc: whether a pid is still the
// process it was (pid and start time), and which processes were started with a given argument.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeljob {

// The start time of `pid` in clock ticks since boot (field 22 of /proc/<pid>/stat); nothing
// when there is no such process (or it is a zombie: it has ended).
std::optional<std::uint64_t> ProcessStartTicks(pid_t pid);

// This boot's id (/proc/sys/kernel/random/boot_id); empty when unknown.
std::string BootId();

// The host name; empty when unknown.
std::string HostName();

// One live process and the element of its argv that was asked for.
struct ProcessWithArgument {
  pid_t pid = 0;
  std::uint64_t start_ticks = 0;
  std::string argument;
  uid_t uid = 0;  // its real user
};
// Every live process (but this one) with an argv element that `wanted` accepts, with the first
// such element, lowest pid first. One pass over /proc, however many arguments are wanted.
std::vector<ProcessWithArgument> ProcessesWithArgument(
    const std::function<bool(std::string_view)>& wanted);

// One live process of a process group that was asked for.
struct GroupMember {
  pid_t pid = 0;
  pid_t pgid = 0;
  std::uint64_t start_ticks = 0;
  uid_t uid = 0;  // its real user
};
// Every live process (but this one) whose process group `wanted` accepts, lowest pid first.
// One pass over /proc, however many groups are wanted.
std::vector<GroupMember> ProcessesInGroups(const std::function<bool(pid_t)>& wanted);

}  // namespace zeljob
