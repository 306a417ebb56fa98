// Limits that keep a cluster's controller calm: MaxSubmitted, the most srun jobs of a run that
// may be pending or running at once, and the wait of a line whose submission the cluster
// refused for a per-user limit before it is submitted again.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zeljob {

inline constexpr const char* kMaxSubmittedValue = "MaxSubmitted";
inline constexpr std::int32_t kMaxSubmittedLimit = 100000;
// What the progress lines and the run monitor say of a line that waits for either.
inline constexpr const char* kSubmissionWaitText = "waits for a submission place";

// The value as the registry gives it (text or "&h" DWORD): 0 for none (empty), else 1 to
// kMaxSubmittedLimit; nothing, with the reason, for anything else.
std::optional<std::int32_t> ParseMaxSubmitted(const std::string& value, std::string& reason);

// How long a line waits after its `refusals`-th refused submission (1 for the first): a few
// seconds, doubled each time, at most kLongestResubmitWait.
inline constexpr auto kFirstResubmitWait = std::chrono::seconds(3);
inline constexpr auto kLongestResubmitWait = std::chrono::minutes(5);
std::chrono::milliseconds ResubmitWait(std::int32_t refusals);

}  // namespace zeljob
