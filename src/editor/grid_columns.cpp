/*
 * Works out the grid's column widths with plain integer arithmetic, either fitted to the room
 * there is or taken from an earlier session if they still suit.
 */
#include "editor/grid_columns.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace zeljob {

std::vector<int> FitGridColumns(const std::vector<int>& design, const std::vector<int>& minimum,
                                const std::vector<int>& grow, int available) {
  std::vector<int> widths = design;
  const int total = std::accumulate(design.begin(), design.end(), 0);
  if (available >= total) {
    const int extra = available - total;
    const auto shares = static_cast<int>(grow.size());
    for (int i = 0; i < shares; ++i) {
      const auto column = static_cast<std::size_t>(grow[static_cast<std::size_t>(i)]);
      // With 7 pixels over and two growing columns, the first gets 3 + 1 and the second 3. An
      // empty `grow` skips the loop and so the division.
      if (column < widths.size()) widths[column] += extra / shares + (i == 0 ? extra % shares : 0);
    }
    return widths;
  }
  std::vector<int> floor(design.size());
  int spare = 0;  // what the columns have above their minimums
  for (std::size_t c = 0; c < design.size(); ++c) {
    // A minimum above the design width does not count, so `spare` never gets a negative part.
    floor[c] = std::min(design[c], c < minimum.size() ? minimum[c] : design[c]);
    spare += design[c] - floor[c];
  }
  const int give = total - available;  // what the columns must give up
  // This also keeps the division below from a `spare` of 0, since `give` is above 0 here.
  if (give >= spare) return floor;
  int given = 0;
  for (std::size_t c = 0; c < design.size(); ++c) {
    // Design 100 and 200, minimums 80 and 100, room for 250: 50 to give out of 120 spare. The
    // shares round down to 8 and 41, and the missing pixel comes from the first column: 91 and
    // 159. The product is taken in 64 bits so that it cannot overflow an int.
    const int share = static_cast<int>(static_cast<long long>(design[c] - floor[c]) * give / spare);
    widths[c] -= share;
    given += share;
  }
  // What the rounding left: one pixel each from the first columns that can still give.
  for (std::size_t c = 0; c < widths.size() && given < give; ++c) {
    if (widths[c] > floor[c]) {
      --widths[c];
      ++given;
    }
  }
  return widths;
}

std::vector<int> RememberedGridColumns(const std::vector<int>& remembered,
                                       const std::vector<int>& design,
                                       const std::vector<int>& minimum) {
  if (remembered.empty() || remembered.size() != design.size() ||
      remembered.size() != minimum.size())
    return {};
  for (std::size_t c = 0; c + 1 < remembered.size(); ++c)
    if (remembered[c] < std::min(design[c], minimum[c])) return {};
  return remembered;
}

}  // namespace zeljob
