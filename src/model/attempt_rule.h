// A job line's attempts: how many more times a failed line is tried, after what delays, and
// which failures count. One reading of its four cells for the editor, the check and the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeljob {

inline constexpr std::int32_t kMaxRetries = 100;
inline constexpr std::int32_t kMaxRetryDelaySeconds = 86400;
inline constexpr double kMaxRetryBackoff = 10.0;

// Which failures are tried again.
struct RetryOn {
  enum class Kind {
    kFailure,    // any FAILED outcome but a program that could not start
    kTimeLimit,  // only a line its time limit ended
    kExit,       // only a program that ended with one of `exit_statuses`
    kSlurm,      // only a Slurm step that ended in one of `slurm_states`
  } kind = Kind::kFailure;
  std::vector<int> exit_statuses;
  std::vector<std::string> slurm_states;  // of kSlurmRetryStates, in the text's order

  bool operator==(const RetryOn&) const = default;
};

// The states of Slurm's accounting that a failed line's reason names and retry_on may ask for.
inline constexpr std::string_view kSlurmRetryStates[] = {"OUT_OF_MEMORY", "TIMEOUT", "NODE_FAIL",
                                                         "PREEMPTED", "CANCELLED"};

struct AttemptRule {
  std::int32_t retries = 0;  // attempts after the first
  std::int32_t delay_s = 0;  // before the second attempt
  double backoff = 1.0;      // each further delay is the one before times this
  RetryOn retry_on;

  std::int32_t Attempts() const { return retries + 1; }
  // The wait before attempt `attempt` (2 for the second), to the millisecond.
  std::chrono::milliseconds DelayBefore(std::int32_t attempt) const;

  bool operator==(const AttemptRule&) const = default;
};

// Each cell's text: blank gives the default (0 retries, no delay, a factor of 1, "failure");
// any text outside the ranges (retries 0 to 100, delay 0 to 86400 whole seconds, factor 1 to 10)
// or forms is no valid value (std::nullopt).
std::optional<std::int32_t> ReadRetries(std::string_view text);
std::optional<std::int32_t> ReadRetryDelay(std::string_view text);
std::optional<double> ReadRetryBackoff(std::string_view text);
// "failure", "time limit", "exit" followed by exit statuses (0 to 255), or "slurm" followed by
// states of kSlurmRetryStates (all of them when none is named), separated by blanks.
std::optional<RetryOn> ReadRetryOn(std::string_view text);

}  // namespace zeljob
