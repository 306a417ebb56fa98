// Reading a list of job line numbers ("wait for", skip, repeat, a status text naming lines):
// comma-separated items read leniently, in list order, duplicates kept.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zeljob {

// An empty (blank) list names nothing. An item beyond the 16-bit range names no line (job line
// numbers never exceed it) and is left out, like any number that names no line.
std::vector<std::int16_t> ReadJobLineList(std::string_view list);

}  // namespace zeljob
