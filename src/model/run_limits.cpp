#include "model/run_limits.h"

#include "util/number_text.h"

namespace zeljob {
namespace {

std::optional<std::int32_t> ReadLimit(std::string_view text, std::int32_t largest) {
  if (TrimBlanks(text).empty()) return 0;
  const std::optional<std::uint64_t> value = ParseDigits(text);
  // Overlong digits arrive as the largest uint64 and so fail the upper bound; a typed 0 is
  // refused, although blank gives 0.
  if (!value || *value < 1 || *value > static_cast<std::uint64_t>(largest)) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

}  // namespace

std::optional<std::int32_t> ReadTimeLimit(std::string_view text) {
  return ReadLimit(text, kMaxTimeLimitSeconds);
}

std::optional<std::int32_t> ReadMaxParallelLines(std::string_view text) {
  return ReadLimit(text, kMaxParallelLinesCap);
}

}  // namespace zeljob
