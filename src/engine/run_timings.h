// The clock a run goes by and the waits it keeps (grace times, pauses): they come in with the
// run's control, so that a test can run the rules on a clock of its own.
#pragma once

#include <chrono>

#include "platform/line_processes.h"

namespace zeljob {

// How long an ended line's program gets after SIGTERM before SIGKILL.
inline constexpr int kEndLineGraceMs = 10000;
// Longest pause between two passes when nothing happens.
inline constexpr int kPassPauseMs = 10000;
// The pause while the run must poll: a status file could not be read or watched for want of
// descriptors.
inline constexpr int kLookAgainMs = 250;
// After a stop request, how long a second request is waited for while lines still run, before
// the reports are made (one that comes later ends them after the reports; see LeftRunningLines).
inline constexpr int kSecondStopWaitMs = 3000;

// The monotonic time of the run: the time limits, the grace times and the pauses.
class RunClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~RunClock() = default;
  virtual TimePoint Now() const = 0;
};

// The steady clock of the machine.
class SteadyRunClock : public RunClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};
const RunClock& MachineClock();

struct RunTimings {
  int end_line_grace_ms = kEndLineGraceMs;  // a second stop: SIGTERM to SIGKILL
  int limit_grace_ms = kEndLineGraceMs;     // a time limit: SIGTERM to SIGKILL, and after it
  int second_stop_wait_ms = kSecondStopWaitMs;
  int pass_pause_ms = kPassPauseMs;
  int look_again_ms = kLookAgainMs;
  int ending_look_ms = kEndingLookMs;  // how often a line being ended is looked at
};

}  // namespace zeljob
