// The local calendar time of an instant under the zone rules in force (TZ): the one place the
// program turns the clock into local time, for every stamp it writes or shows.
#pragma once

#include <ctime>

namespace zeljob {

// The local time of `when`, with its offset from UTC in tm_gmtoff and tm_isdst set.
std::tm LocalTime(std::time_t when);
// The local time of the current second.
std::tm LocalTimeNow();

}  // namespace zeljob
