// The overall result of a run: 0 without errors, 1 with errors, anything else fatal.
#pragma once

#include <cstdint>
#include <string>

namespace zeljob {

inline constexpr std::int16_t kRunWithoutErrors = 0;
inline constexpr std::int16_t kRunWithErrors = 1;
inline constexpr std::int16_t kRunFatal = 2;
// Started nothing: a run of the same job file still goes and the job says skip (exit status 5).
inline constexpr std::int16_t kRunNotStarted = 5;

inline constexpr std::int32_t kEventIdRunOk = 8103;
inline constexpr std::int32_t kEventIdRunFailed = 8101;

std::string RunStatusText(std::int16_t run_status);

}  // namespace zeljob
