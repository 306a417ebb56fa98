// A request from outside to stop a run: a signal in command-line mode, the Stop button of the
// editor's run monitor. Made from a signal handler or any thread; the run's waits wake at once.
#pragma once

#include <atomic>
#include <string>

namespace zeljob {

class StopRequest {
 public:
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Async-signal-safe: only atomics and a write(2) to the wake descriptor.
  void RequestBySignal(int signo) noexcept;
  // From any thread: the user asked for it.
  void RequestByUser() noexcept;

  bool Requested() const noexcept { return count_.load(std::memory_order_acquire) > 0; }
  // Requests so far; a second request asks for more than the first.
  int Count() const noexcept { return count_.load(std::memory_order_acquire); }
  // The signal of the first request, 0 when the first came from the user.
  int Signal() const noexcept { return first_signal_.load(std::memory_order_acquire); }
  // What made the first request, for the run's events and its report: "SIGTERM", "the user".
  std::string Reason() const;

  // Readable after every request until Drain; -1 when no descriptor could be had (waits then
  // notice a request at their next step).
  int WakeDescriptor() const noexcept { return wake_fd_; }
  void Drain() noexcept;

 private:
  void Count(int signo) noexcept;

  std::atomic<int> count_{0};
  std::atomic<int> first_signal_{0};
  int wake_fd_ = -1;
};

// "SIGINT", "SIGTERM", "SIGHUP" or "signal N".
std::string SignalName(int signo);

}  // namespace zeljob
