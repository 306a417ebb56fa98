#include "util/duration_text.h"

#include <cmath>
#include <cstdio>

namespace zeljob {

std::string DurationText(const std::optional<double>& seconds) {
  if (!seconds) return {};
  char buf[64];
  const double v = *seconds;
  if (v < 60) {
    std::snprintf(buf, sizeof buf, "%.1f s", v);
  } else if (v < 3600) {
    const auto whole = static_cast<long>(std::lround(v));
    std::snprintf(buf, sizeof buf, "%ld min %02ld s", whole / 60, whole % 60);
  } else {
    const auto whole = static_cast<long>(std::lround(v / 60));
    std::snprintf(buf, sizeof buf, "%ld h %02ld min", whole / 60, whole % 60);
  }
  return buf;
}

}  // namespace zeljob
