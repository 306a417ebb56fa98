// How the grid's columns share its width while the user has not sized them: the design's widths
// when they fit, what is left over to the Description and Options columns, and less than the
// design to every column, down to what its caption needs, when the grid is narrower.
#pragma once

#include <vector>

namespace zeljob {

// Widths in pixels, one per grid column, for a grid `available` wide. `grow` names the columns
// that take the room beyond the design, shared equally (the first takes a remainder). Below the
// design's sum every column gives up the same share of what it has above its minimum; below the
// sum of the minimums, the minimums (the grid scrolls).
std::vector<int> FitGridColumns(const std::vector<int>& design, const std::vector<int>& minimum,
                                const std::vector<int>& grow, int available);

}  // namespace zeljob
