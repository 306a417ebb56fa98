#include "editor/line_states.h"
namespace zeljob {

const char* LineStateText(LineState state) {
  switch (state) {
    case LineState::Waiting:
      return "waiting";
    case LineState::WaitingForPlace:
      return "waiting for a place";
    case LineState::WaitingForAttempt:
      return "waiting for its next attempt";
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
  return LineStateOfRecordWord(word).value_or(LineState::Waiting);
}

}  // namespace zeljob
