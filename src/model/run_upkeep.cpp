#include "model/run_upkeep.h"

#include "util/number_text.h"

namespace zeljob {
namespace {

std::optional<std::int32_t> ReadCount(std::string_view text, std::int32_t largest) {
  if (TrimBlanks(text).empty()) return 0;
  const std::optional<std::uint64_t> value = ParseDigits(text);
  if (!value || *value < 1 || *value > static_cast<std::uint64_t>(largest)) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

}  // namespace

std::optional<IfStillRunning> ReadIfStillRunning(std::string_view text) {
  const std::string_view word = TrimBlanks(text);
  if (word.empty() || word == "start") return IfStillRunning::kStart;
  if (word == "skip") return IfStillRunning::kSkip;
  if (word == "wait") return IfStillRunning::kWait;
  return std::nullopt;
}

std::optional<std::int32_t> ReadKeepRuns(std::string_view text) {
  return ReadCount(text, kMaxKeepRuns);
}

std::optional<std::int32_t> ReadKeepDays(std::string_view text) {
  return ReadCount(text, kMaxKeepDays);
}

}  // namespace zeljob
