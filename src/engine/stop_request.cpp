/*
 * Counts stop requests in atomics and announces each through an eventfd, so that a wait on the
 * descriptor wakes. Both request methods go through Count, which keeps the signal of the first
 * request for Reason; Drain resets the descriptor while the count stays.
 */
#include "engine/stop_request.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

namespace zeljob {

StopRequest::StopRequest() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopRequest::~StopRequest() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

void StopRequest::Count(int signo) noexcept {
  int expected = 0;
  // A user's request passes 0 and leaves the field at 0; the count then keeps later signals out.
  if (count_.load(std::memory_order_acquire) == 0)
    first_signal_.compare_exchange_strong(expected, signo, std::memory_order_acq_rel);
  // Raised before the write, so a woken waiter already finds Requested() true.
  count_.fetch_add(1, std::memory_order_acq_rel);
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  }
}

void StopRequest::RequestBySignal(int signo) noexcept {
  Count(signo);
}

void StopRequest::RequestByUser() noexcept {
  Count(0);
}

std::string StopRequest::Reason() const {
  const int signo = Signal();
  return signo != 0 ? SignalName(signo) : "the user";
}

void StopRequest::Drain() noexcept {
  if (wake_fd_ < 0) return;
  std::uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = read(wake_fd_, &value, sizeof value);
}

std::string SignalName(int signo) {
  switch (signo) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signo);
  }
}

}  // namespace zeljob
