#include "editor/line_states.h"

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

const char* LineStateText(LineState state) {
  switch (state) {
    case LineState::Waiting:
      return "waiting";
    case LineState::WaitingForPlace:
      return "waiting for a place";
    case LineState::Running:
      return "running";
    case LineState::Ok:
      return "OK";
    case LineState::Failed:
      return "FAILED";
    case LineState::Skipped:
      return "SKIPPED";
    case LineState::NotRun:
      return "not run";
    case LineState::FailedToStart:
      return "failed to start";
    case LineState::Ended:
      return "ended";
    case LineState::Reused:
      return "reused";
  }
  return "";
}

LineState LineStateOfRecord(std::string_view word) {
  for (const auto& [w, state] : kRecordWords)
    if (w == word) return state;
  return LineState::Waiting;
}

std::string_view RecordStateText(std::string_view word) {
  for (const auto& [w, state] : kRecordWords)
    if (w == word) return LineStateText(state);
  return word;
}

}  // namespace zeljob
