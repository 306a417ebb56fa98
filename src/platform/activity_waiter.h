// Waits for "a started process ended, or a watched file was written, or a time-out" on file
// descriptors that an event loop can watch too. All descriptors are close-on-exec.
#pragma once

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
  void UnwatchAll();

  // Also wakes Wait when `fd` is readable (a stop request's descriptor); the owner of `fd`
  // drains it. A negative fd is passed over.
  void AlsoWakeOn(int fd);

  // Returns when a child process started with StartProcess has ended since the last Wait (or
  // since construction), a watched file changed, or timeout_ms passed; true when woken before
  // the time-out. Also returns true, at once, when a signal handler interrupts the wait
  // (EINTR), so that the caller can look at the flag its SIGINT/SIGTERM handler sets. Calls the
  // wait hook once per wait step (at most 100 ms). A negative timeout_ms waits without limit.
  bool Wait(int timeout_ms);

  // Descriptors that become readable on activity, for an outside event loop: a child's end
  // (readable until a Wait or ProcessStillRunning reaps it) and the watched files. When one
  // is readable, call Wait(0); it reports whether anything happened since the last Wait.
  std::vector<int> Descriptors() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace zeljob
