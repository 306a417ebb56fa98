#include "engine/skip_repeat.h"

#include "engine/retry_line.h"

namespace zeljob {

void SkipJobLines(const std::vector<std::int16_t>& numbers, JobRun& run) {
  for (std::int16_t nr : numbers) {
    LineRun* line = run.lines.Find(nr);
    if (line == nullptr || !line->Pending()) continue;
    run.MarkDone(*line, LineState::Skipped);
    run.Events().LineSkipped(*line);
  }
}

void RepeatJobLines(JobRun& run, const std::vector<std::int16_t>& numbers) {
  for (std::int16_t nr : numbers) {
    LineRun* line = run.lines.Find(nr);
    if (line == nullptr) continue;
    // Only a line that really has a copy is marked: its followers then wait for the copy, and
    // its own failure no longer counts as the run's.
    if (CreateRetryLine(run, *line) != nullptr) line->repeated = true;
  }
}

}  // namespace zeljob
