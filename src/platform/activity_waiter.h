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

  // Wakes Wait when this file is created, written and closed, or moved into place. Watching a
  // path twice is harmless; a path whose folder does not exist is passed over.
  void WatchFile(const std::string& path);
  void UnwatchAll();

  // Returns when a child process started with StartProcess has ended since the last Wait, a
  // watched file changed, or timeout_ms passed; true when woken before the time-out. Calls the
  // wait hook once per wait step.
  bool Wait(int timeout_ms);

  // Descriptors that become readable on activity, for an outside event loop.
  std::vector<int> Descriptors() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace zeljob
