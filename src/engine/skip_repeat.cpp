#include "engine/skip_repeat.h"

#include "engine/line_list.h"
#include "engine/retry_line.h"
#include "engine/text_rules.h"

namespace zeljob {

void SkipJobLines(const std::string& list, JobRun& run) {
  for (std::int16_t nr : ReadJobLineList(list)) {
    clsJobLines::LinePtr line = run.lines.Line(nr);
    if (!line || line->AlreadyRun() || line->IsRunning()) continue;
    line->SetIsSkipped(true);
    run.MarkDone(*line);
    run.Events().LineSkipped(*line);
  }
}

void ApplyRepeatList(const std::string& list, JobRun& run, bool& repeated) {
  repeated = false;
  if (TrimBlanks(list).empty()) return;
  RepeatJobLines(run, list);
  repeated = true;
}

void RepeatJobLines(JobRun& run, const std::string& list) {
  for (std::int16_t nr : ReadJobLineList(list)) {
    clsJobLines::LinePtr line = run.lines.Line(nr);
    if (!line) continue;
    // Only a line that really has a copy is marked: its followers then wait for the copy, and
    // its own failure no longer counts as the run's.
    if (CreateRetryLine(run, *line)) line->SetRepeated(true);
  }
}

}  // namespace zeljob
