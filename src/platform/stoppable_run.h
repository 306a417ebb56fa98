// Runs a program to its end, as RunProcessAndWait does, but tells how it ended and what it said
// on standard error, and ends it when a stop request's grace time has passed. For the report
// generator, whose failure the run must name and whose hang must not keep a stopped run alive.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeljob {

struct StoppableRunResult {
  bool started = false;
  std::string start_error;   // why it could not be started
  int exit_code = -1;        // when it exited
  int end_signal = 0;        // when a signal ended it
  bool ended_by_us = false;  // the grace time after a stop passed
  std::string error_output;  // its standard error (also passed on to ours), the last 4 KiB

  bool Succeeded() const { return started && exit_code == 0; }
  // Why it did not succeed, for a message: the start error, the program's last words on
  // standard error, or how it ended.
  std::string FailureText() const;
};

// How a stop reaches the wait: a descriptor that becomes readable on a request, the request
// itself, and the shared time by which a stopped run's programs must have ended.
struct StopWatch {
  int wake_fd = -1;
  std::function<bool()> requested;
  std::chrono::milliseconds grace{10000};
  // Set to now + grace when a request is first seen; kept for the next program of the step.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// Starts `program` as StartProcess does, standard error into a pipe of ours, and waits for its
// end, asleep until it ends, writes, or a stop request or deadline comes. After the deadline it
// gets SIGTERM, one second later SIGKILL.
StoppableRunResult RunStoppable(const std::string& program, const std::string& arguments,
                                StopWatch& stop);

struct ProgramCall {
  std::string program;
  std::string arguments;
};

// Starts all programs at once and waits until every one has ended, each as RunStoppable would
// run it alone; a stop request gives them all the same deadline. Results in the calls' order.
std::vector<StoppableRunResult> RunStoppableTogether(const std::vector<ProgramCall>& calls,
                                                     StopWatch& stop);

}  // namespace zeljob
