/*
 * Checks the MaxSubmitted setting and computes the growing wait after refused submissions.
 */
#include "engine/submission_places.h"

#include <algorithm>

#include "platform/registry_number.h"

namespace zeljob {

std::optional<std::int32_t> ParseMaxSubmitted(const std::string& value, std::string& reason) {
  if (value.empty()) return 0;
  const std::optional<std::int64_t> number = RegistryWholeNumber(value, 1, kMaxSubmittedLimit);
  if (number) return static_cast<std::int32_t>(*number);
  reason = "MaxSubmitted \"" + value + "\" is not a whole number from 1 to " +
           std::to_string(kMaxSubmittedLimit);
  return std::nullopt;
}

std::chrono::milliseconds ResubmitWait(std::int32_t refusals) {
  std::chrono::milliseconds wait = kFirstResubmitWait;
  // Doubles once per refusal after the first, so the third waits 12 s; stopping at the limit keeps
  // a large count from overflowing.
  for (std::int32_t k = 1; k < refusals && wait < kLongestResubmitWait; ++k) wait *= 2;
  // The last doubling can overshoot: 192 s becomes 384 s, cut here to 300 s.
  return std::min<std::chrono::milliseconds>(wait, kLongestResubmitWait);
}

}  // namespace zeljob
