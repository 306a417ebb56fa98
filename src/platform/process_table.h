// The one table of the program's children: never-reused handles, reaping of the ones that
// ended (found from their own descriptors, so each end costs the same however many run), and
// one descriptor that becomes readable when a child ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeljob {
using ProcessHandle = std::int32_t;
}

namespace zeljob::process_table {

// Enters a started child (with the cgroup of its own it was started in, if any); 0 when the
// handles of this program run are used up (the child is then left running, unwatched, and the
// caller should treat the start as failed).
ProcessHandle Add(pid_t pid, const std::string& cgroup = {});
// The pid and cgroup of a child that has not been reaped; false otherwise.
bool Describe(ProcessHandle handle, pid_t& pid, std::string& cgroup);
// True for a child in the table that has not been reaped.
bool IsChild(pid_t pid);

// Makes this program a child subreaper: what the programs it starts leave behind when they end
// becomes its child instead of init's, stays findable, and is reaped here when it ends (by
// every reap, at most every 200 ms). Children of this program's own process group that the
// table does not know are left to the code that started them.
void AdoptOrphans();
// True while some adopted process (a child the table does not know, in another group) is
// there, running or ended and not reaped yet: whoever waits on nothing should reap now and then.
bool AdoptedLeft();
// True while the child runs (and for handles the table does not know); an ended child's
// entry is released and the handle set to 0, its wait status stored in `wait_status` if given
// (-1 when it was reaped elsewhere).
bool StillRunning(ProcessHandle& handle, int* wait_status = nullptr);
// The wait status of a child that has ended, reaping it if it has just ended; its entry stays
// (StillRunning releases it). Nothing while it runs, for a handle the table does not know, and
// when it was reaped elsewhere.
std::optional<int> EndStatus(ProcessHandle handle);
// Sends `signo` to the child while it has not been reaped (so its pid is still its own); false
// when it has ended or the table does not know the handle.
bool Signal(ProcessHandle handle, int signo);
// As Signal, to the child's whole process group (a child that leads a group of its own). A
// child that has ended but is not reaped yet still holds its group's id, so the rest of the
// group is reached too.
bool SignalGroup(ProcessHandle handle, int signo);
// False once the handles of this program run are used up; check before starting a child.
bool HandlesLeft();

// Reaps the children that have ended; returns how many children have ended so far in this
// program run (a counter that only grows).
std::uint64_t ReapEnded();
// For a thread that waits on nothing (the editor's window between runs): reaps the children
// that have ended, so that none stays a zombie, unless a wait is in progress. That wait reaps
// them itself; a reap between its look at the counter and its sleep would hide the end from it.
// False when it left the reaping to such a wait.
bool ReapUnlessWaited();
// Brackets a wait on ActivityDescriptor (ActivityWaiter::Wait), for ReapUnlessWaited.
// `wake_fd` (an eventfd of the wait's own, or -1) is written to whenever any thread reaps an
// end during the wait: a reap by another wait between this one's look at the counter and its
// sleep would otherwise leave the descriptor unreadable and this wait asleep.
void WaitBegins(int wake_fd = -1);
void WaitEnds(int wake_fd = -1);
// Readable while an ended child has not been reaped yet (a pidfd epoll set, or a SIGCHLD
// self-pipe where pidfds are not available); -1 when neither could be set up.
int ActivityDescriptor();
// True when some running child cannot wake ActivityDescriptor, so waits must poll.
bool NeedsPolling();
// A descriptor of the caller's own (close it) that becomes readable when the child has ended,
// for an outside event loop; -1 when the child has none (then ask StillRunning now and then).
int EndDescriptor(ProcessHandle handle);

// Lists of ended children for one consumer each (a scheduler with many children asks for its
// own ends instead of asking every child): a list, then the children whose ends go on it.
std::uint32_t NewEndList();
// Forgets the list and any ends on it.
void DropEndList(std::uint32_t list);
// The child's end goes on `list` when it is reaped (at once when it has been already).
void ReportEndTo(ProcessHandle handle, std::uint32_t list);
// Reaps what has ended, then hands over the ends on `list` since the last call; returns the
// counter of ReapEnded as it stood then (an end reaped later, by any thread, moves it on).
std::uint64_t TakeEnds(std::uint32_t list, std::vector<ProcessHandle>& into);

// Switches to the SIGCHLD self-pipe before the first child starts (for tests of that path).
void UseSignalPipe();

}  // namespace zeljob::process_table
