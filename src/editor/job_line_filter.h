// The grid's filter: whether a job line holds the text typed into "Filter job lines". It looks
// at what the grid shows of a line (the options masked) and at its lists, never at a password.
#pragma once

#include <cstdint>
#include <string>

#include "model/job_line_table.h"

namespace zeljob {

// True when `filter`, ignoring ASCII letter case, occurs in the row's number, description, type,
// masked options, or its wait, skip or repeat lists; an empty filter matches every row.
bool JobLineMatchesFilter(const JobLineTable& table, std::int32_t row, const std::string& filter);

}  // namespace zeljob
