/*
 * Reads the four cells that steer a line's further attempts and works out the wait before an
 * attempt. Each reader stands alone: blank text gives a default, while an empty optional means the
 * text is refused. The delay calculation does no range check of its own on the rule's fields
 * beyond capping the result.
 */
#include "model/attempt_rule.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "util/number_text.h"

namespace zeljob {
namespace {

// The comparison is made in 64 bits before narrowing, so the cast cannot change the value.
std::optional<std::int32_t> ReadWhole(std::string_view text, std::int32_t largest) {
  if (TrimBlanks(text).empty()) return 0;
  const std::optional<std::uint64_t> value = ParseDigits(text);
  if (!value || *value > static_cast<std::uint64_t>(largest)) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

// The words of a text split at blanks and tabs.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // The last word has no blank after it; the minimum turns npos into the text's end.
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

std::chrono::milliseconds AttemptRule::DelayBefore(std::int32_t attempt) const {
  double ms = static_cast<double>(delay_s) * 1000.0;
  // Starts at 3 because the second attempt waits the plain delay: with 10 s and a factor of 2,
  // attempts 2, 3 and 4 wait 10, 20 and 40 s.
  for (std::int32_t k = 3; k <= attempt; ++k) ms *= backoff;
  // 100 attempts at a factor of 10 would pass any clock: no delay is longer than a day.
  ms = std::min(ms, static_cast<double>(kMaxRetryDelaySeconds) * 1000.0);
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(ms)));
}

std::optional<std::int32_t> ReadRetries(std::string_view text) {
  return ReadWhole(text, kMaxRetries);
}

std::optional<std::int32_t> ReadRetryDelay(std::string_view text) {
  return ReadWhole(text, kMaxRetryDelaySeconds);
}

std::optional<double> ReadRetryBackoff(std::string_view text) {
  if (TrimBlanks(text).empty()) return 1.0;
  const std::optional<double> value = ParseDecimalNumber(text);
  // Stated as a negated range so that a NaN, which fails both comparisons, would be refused too.
  if (!value || !(*value >= 1.0 && *value <= kMaxRetryBackoff)) return std::nullopt;
  return *value;
}

std::optional<RetryOn> ReadRetryOn(std::string_view text) {
  const std::vector<std::string_view> words = Words(text);
  RetryOn on;
  if (words.empty() || (words.size() == 1 && words[0] == "failure")) return on;
  if (words.size() == 2 && words[0] == "time" && words[1] == "limit") {
    on.kind = RetryOn::Kind::kTimeLimit;
    return on;
  }
  if (!words.empty() && words[0] == "slurm") {
    on.kind = RetryOn::Kind::kSlurm;
    for (std::size_t i = 1; i < words.size(); ++i) {
      // The match is exact, case included: "slurm timeout" is refused, and one unknown state
      // refuses the whole cell.
      if (std::find(std::begin(kSlurmRetryStates), std::end(kSlurmRetryStates), words[i]) ==
          std::end(kSlurmRetryStates))
        return std::nullopt;
      on.slurm_states.emplace_back(words[i]);
    }
    // Storing the full list makes a bare "slurm" compare equal to a text naming all the states in
    // this order.
    if (on.slurm_states.empty())
      on.slurm_states.assign(std::begin(kSlurmRetryStates), std::end(kSlurmRetryStates));
    return on;
  }
  // A bare "exit" is refused, unlike a bare "slurm", as it names no status to match.
  if (words.size() < 2 || words[0] != "exit") return std::nullopt;
  on.kind = RetryOn::Kind::kExit;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::optional<std::uint64_t> status = ParseDigits(words[i]);
    if (!status || *status > 255) return std::nullopt;
    on.exit_statuses.push_back(static_cast<int>(*status));
  }
  return on;
}

}  // namespace zeljob
