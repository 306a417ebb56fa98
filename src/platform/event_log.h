// One entry in the system log per run: identity "ZelJob", severity from the event type, the
// event ID carried in the entry. A message too long for one datagram is cut to what the socket
// takes, marked "[message cut to N of M bytes]" before the text.
#pragma once

#include <cstdint>
#include <string>

namespace zeljob {

inline constexpr std::int16_t kEventTypeError = 1;
inline constexpr std::int16_t kEventTypeInformation = 4;

// Sends the entry. False when it could not be sent, with `why` saying what failed and the
// system's reason with its number ("the system log entry was not written: /dev/log: No such
// file or directory (2)"). Nothing is shown here: the caller says when (a run does it after its
// reports, so that no message can hold them up).
bool WriteEventLog(const std::string& message, std::int16_t type, std::int32_t id,
                   std::string& why);

// The message of a failed entry through the message seam: `why` in a box titled "ZelJob", with
// only an OK button and no icon.
void ShowEventLogFailure(const std::string& why);

}  // namespace zeljob
