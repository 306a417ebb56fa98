// How the grid's columns share its width while the user has not sized them: the design's widths
// when they fit, what is left over to the Description and Options columns, and less than the
// design to every column, down to what its caption needs, when the grid is narrower; and which
// remembered widths the grid takes again.
#pragma once

#include <vector>

namespace zeljob {

// Widths in pixels, one per grid column, for a grid `available` wide. `grow` names the columns
// that take the room beyond the design, shared equally (the first takes a remainder). Below the
// design's sum every column gives up the same share of what it has above its minimum; below the
// sum of the minimums, the minimums (the grid scrolls).
std::vector<int> FitGridColumns(const std::vector<int>& design, const std::vector<int>& minimum,
                                const std::vector<int>& grow, int available);

// The remembered widths while each still fits: one per column, and every column but the last (it
// takes what the grid has left) at least as wide as the fit would make it, the lesser of its
// `design` width and its `minimum`, what its caption needs, both in today's font and scale.
// Otherwise none: widths sized at a smaller font or scale would cut the captions, and the grid
// fits its columns as at a first start.
std::vector<int> RememberedGridColumns(const std::vector<int>& remembered,
                                       const std::vector<int>& design,
                                       const std::vector<int>& minimum);

}  // namespace zeljob
