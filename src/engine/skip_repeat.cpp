#include "engine/skip_repeat.h"

#include "engine/retry_line.h"

namespace zeljob {

void SkipJobLines(const std::vector<std::int16_t>& numbers, JobRun& run) {
  for (std::int16_t nr : numbers) {
    clsJobLines::LinePtr line = run.lines.Line(nr);
    if (!line || line->AlreadyRun() || line->IsRunning()) continue;
    line->SetIsSkipped(true);
    run.MarkDone(*line);
    run.Events().LineSkipped(*line);
  }
}

void RepeatJobLines(JobRun& run, const std::vector<std::int16_t>& numbers) {
  for (std::int16_t nr : numbers) {
    clsJobLines::LinePtr line = run.lines.Line(nr);
    if (!line) continue;
    // Only a line that really has a copy is marked: its followers then wait for the copy, and
    // its own failure no longer counts as the run's.
    if (CreateRetryLine(run, *line)) line->SetRepeated(true);
  }
}

}  // namespace zeljob
