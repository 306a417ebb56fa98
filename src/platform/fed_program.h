// Runs outside programs that this program feeds (a mail command reading its message, a
// notification command) to their end or to a deadline: no shell, their standard input from a
// text, their environment as given, and a request to give up that ends them at once.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zeljob {

inline constexpr std::size_t kKeptStandardOutput = 16u << 20;

struct FedProgramCall {
  std::vector<std::string> argv;         // argv[0] the program, found as StartProcess finds it
  std::string input;                     // its whole standard input
  std::vector<std::string> environment;  // "NAME=value" each; empty: the program's own
  bool output_too = false;               // its standard output is kept with its standard error
  bool keep_output = false;  // its standard output is kept apart (else it is the program's own)
};

struct FedProgramResult {
  bool started = false;
  std::string start_error;
  int exit_code = -1;
  int end_signal = 0;
  bool timed_out = false;    // ended by us at the deadline
  bool given_up = false;     // ended by us on a request to give up
  std::string error_output;  // its standard error (and output, if asked), the last 4 KiB
  // With keep_output: its standard output, the first kKeptStandardOutput bytes.
  std::string output;

  bool Succeeded() const { return started && exit_code == 0 && !timed_out && !given_up; }
  // Why it did not succeed, for a message: how it ended and its last line on standard error.
  std::string FailureText() const;
};

// How long the programs may take, and how a request to give up reaches the wait: a descriptor
// that becomes readable then (or -1), and the question whether it has come.
struct FedProgramLimits {
  std::chrono::steady_clock::time_point deadline;
  int wake_fd = -1;
  std::function<bool()> give_up;
};

// Starts every call at once, each leading a process group of its own, and waits until all have
// ended. At the deadline or on a request to give up, those still running get SIGTERM (the whole
// group) and SIGKILL a second later. Results in the calls' order.
std::vector<FedProgramResult> RunFedPrograms(const std::vector<FedProgramCall>& calls,
                                             const FedProgramLimits& limits);

// The program's environment with each "NAME=value" of `extra` in place of NAME's own value.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);

}  // namespace zeljob
