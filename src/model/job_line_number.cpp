/*
 * Reads a cell in two ways, both through ParseDecimalNumber: "2.7" gives 2 when floored and 3 when
 * rounded.
 */
#include "model/job_line_number.h"

#include <cmath>

namespace zeljob {

std::optional<double> JobLineNumberFloor(const Cell& cell) {
  if (!cell.IsText()) return std::nullopt;
  std::optional<double> v = ParseDecimalNumber(cell.Text());
  if (!v) return std::nullopt;
  return std::floor(*v);
}

std::optional<std::int32_t> JobLineNumberRounded(const Cell& cell) {
  if (!cell.IsText()) return std::nullopt;
  std::optional<double> v = ParseDecimalNumber(cell.Text());
  if (!v) return std::nullopt;
  double r = std::nearbyint(*v);  // default rounding mode: halves to even
  // Tested before the cast, because converting a double outside the target's range is undefined
  // behaviour.
  if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

}  // namespace zeljob
