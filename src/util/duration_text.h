// A duration as the editor and `zeljob --history` show it: whole hours and minutes, minutes
// and seconds, or seconds to a tenth.
#pragma once

#include <optional>
#include <string>

namespace zeljob {

// "1 h 02 min", "4 min 05 s", "12.3 s"; empty for nothing.
std::string DurationText(const std::optional<double>& seconds);

}  // namespace zeljob
