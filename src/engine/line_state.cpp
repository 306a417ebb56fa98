/*
 * Translates between line states and the run record's words through one table, read in both
 * directions.
 */
#include "engine/line_state.h"

#include <utility>

namespace zeljob {
namespace {

constexpr std::pair<std::string_view, LineState> kRecordWords[] = {
    {"waiting", LineState::Waiting},
    {"running", LineState::Running},
    {"ok", LineState::Ok},
    {"failed", LineState::Failed},
    {"skipped", LineState::Skipped},
    {"not run", LineState::NotRun},
    {"failed to start", LineState::FailedToStart},
    {"ended", LineState::Ended},
    {"reused", LineState::Reused},
};

}  // namespace

std::string_view RecordWord(LineState state) {
  // These two share a word with Waiting, so reading the record back gives plain Waiting for them.
  if (state == LineState::WaitingForPlace || state == LineState::WaitingForAttempt)
    return "waiting";
  for (const auto& [word, s] : kRecordWords)
    if (s == state) return word;
  // Reached only by a state without a row in kRecordWords; a new enumerator needs one.
  return "waiting";
}

std::optional<LineState> LineStateOfRecordWord(std::string_view word) {
  for (const auto& [w, state] : kRecordWords)
    if (w == word) return state;
  return std::nullopt;
}

}  // namespace zeljob
