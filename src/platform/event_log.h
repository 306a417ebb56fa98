// One entry in the system log per run: identity "ZelJob", severity from the event type, the
// event ID carried in the entry. A message too long for one datagram is cut to what the socket
// takes, marked "[message cut to N of M bytes]" before the text.
#pragma once

#include <cstdint>
#include <string>

namespace zeljob {

inline constexpr std::int16_t kEventTypeError = 1;
inline constexpr std::int16_t kEventTypeInformation = 4;

void WriteEventLog(const std::string& message, std::int16_t type, std::int32_t id);

}  // namespace zeljob
