// How the table reads a job line number out of a column-0 cell: decimal text with blanks around
// it allowed; anything else (nothing, null, empty, letters, out of range) has no number.
#pragma once

#include <cstdint>
#include <optional>

#include "model/cell.h"
#include "util/number_text.h"

namespace zeljob {

// The highest job line number a run can run (its numbers are 16-bit); the editor accepts 1 to
// this, so that a job it saves never fails for its numbers.
inline constexpr std::int32_t kHighestJobLineNumber = 32767;

// The job line number of a column-0 cell cut to its integer part (rounded towards minus
// infinity), or std::nullopt when the cell holds no number.
std::optional<double> JobLineNumberFloor(const Cell& cell);

// The cell's number rounded to the nearest integer (halves to even), or std::nullopt when the
// cell holds no number or the result does not fit 32 bits.
std::optional<std::int32_t> JobLineNumberRounded(const Cell& cell);

}  // namespace zeljob
