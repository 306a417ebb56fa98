// What a job says about the runs around its own: whether it starts while an earlier run of the
// same job file still goes, and how many of its run folders the log file directory keeps. One
// reading of each text for the editor, the check and the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zeljob {

// IfStillRunning: "start" (also blank, the default) starts as always; "skip" starts nothing and
// ends with exit status 5; "wait" waits for the earlier run to end.
enum class IfStillRunning { kStart, kSkip, kWait };

inline constexpr std::int32_t kMaxKeepRuns = 100000;
inline constexpr std::int32_t kMaxKeepDays = 36500;

// Nothing for a text that is none of the three words (compared exactly, blanks around allowed).
std::optional<IfStillRunning> ReadIfStillRunning(std::string_view text);
// Blank means no limit (0); digits with blanks around them from 1 to the largest value give that
// value; anything else is no valid limit (std::nullopt).
std::optional<std::int32_t> ReadKeepRuns(std::string_view text);
std::optional<std::int32_t> ReadKeepDays(std::string_view text);

}  // namespace zeljob
