// The two limits an operator can put on a run: a job line's time limit in whole seconds and the
// job's cap on lines that run at once. One reading of each for the editor, the check and the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zeljob {

inline constexpr std::int32_t kMaxTimeLimitSeconds = 604800;  // one week
inline constexpr std::int32_t kMaxParallelLinesCap = 32767;

// A limit's text: blank means none (0); digits with blanks around them from 1 to the largest
// value give that value; anything else is no valid limit (std::nullopt).
std::optional<std::int32_t> ReadTimeLimit(std::string_view text);
std::optional<std::int32_t> ReadMaxParallelLines(std::string_view text);

}  // namespace zeljob
