// The one wait of the program: "a started process ended, or a watched file was written, or a
// descriptor became readable, or a time-out", asleep in one poll until then. All descriptors
// are close-on-exec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeljob {

class ActivityWaiter {
 public:
  ActivityWaiter();
  ~ActivityWaiter();
  ActivityWaiter(const ActivityWaiter&) = delete;
  ActivityWaiter& operator=(const ActivityWaiter&) = delete;

  // Wakes Wait when this file is created, written (closed or not), or moved into place. Watching a
  // path twice is harmless. False when the file cannot be watched (its folder does not exist, no
  // descriptor or watch was left): the caller must then look at it by itself now and then.
  bool WatchFile(const std::string& path);
  // Stops waking for this file (its folder stays watched for the others).
  void UnwatchFile(const std::string& path);
  void UnwatchAll();

  // Also wakes Wait while `fd` is readable or at its end (a stop request's descriptor, a
  // child's output); the owner of `fd` drains it. A negative fd is passed over.
  void AlsoWakeOn(int fd);
  void StopWakingOn(int fd);

  // Tells this waiter's TakeEnded of the child's end (it wakes Wait either way).
  void WatchProcess(std::int32_t handle);
  // Adds the children given to WatchProcess that have ended since the last call.
  void TakeEnded(std::vector<std::int32_t>& into);
  // Adds the watched paths (as given to WatchFile) written since the last call; true when
  // events were lost, so that any watched file may have changed.
  bool TakeChangedFiles(std::vector<std::string>& into);

  // Returns when a child process started with StartProcess has ended since the last Wait (or
  // since construction), a watched file changed, a descriptor given to AlsoWakeOn is readable,
  // or timeout_ms passed; true when woken before the time-out. Also returns true, at once, when
  // a signal handler interrupts the wait (EINTR), so that the caller can look at the flag its
  // SIGINT/SIGTERM handler sets. A negative timeout_ms waits without limit.
  bool Wait(int timeout_ms);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace zeljob
