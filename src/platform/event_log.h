// One entry in the system log per run: identity "ZelJob", severity from the event type, the
// event ID carried in the entry.
#pragma once

#include <cstdint>
#include <string>

namespace zeljob {

inline constexpr std::int16_t kEventTypeError = 1;
inline constexpr std::int16_t kEventTypeInformation = 4;

void WriteEventLog(const std::string& message, std::int16_t type, std::int32_t id);

}  // namespace zeljob
