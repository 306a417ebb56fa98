#include "engine/completion.h"

#include "engine/skip_repeat.h"
#include "model/line_list.h"
#include "util/text_rules.h"

namespace zeljob {

bool JobLineFinished(LineRun& line, JobRun& run) {
  Executor& executor = run.Exec();
  const StatusRead first = executor.ReadStatus(line.spec.status_file);
  if (first.state == StatusRead::State::TryAgain) {
    run.look_again_soon = true;
    return false;
  }
  const std::string& text = first.text;  // empty for no status
  if (!text.empty() && !EqualsLoosely(text, "running") && !run.StatusUnchangedSinceStart(line)) {
    line.finished_status = text;
    return true;
  }
  if (!line.process_ended) {
    if (executor.StillRunning(line.process)) return false;
    line.process_ended = true;
  }
  // The program may have written its result just before it ended: this look decides. Until it
  // can be made, the line stays running (its end is remembered).
  const StatusRead last = executor.ReadStatus(line.spec.status_file);
  if (last.state == StatusRead::State::TryAgain) {
    run.look_again_soon = true;
    return false;
  }
  line.finished_status = last.text;
  return true;
}

bool StatusTextFails(const LineRun& line, const std::string& text) {
  return !TrimBlanks(line.spec.status_file).empty() && (text.empty() || !EqualsLoosely(text, "ok"));
}

LineOutcome JobLineOutcome(LineRun& line, JobRun& run) {
  std::string text;
  if (line.finished_status) {
    text = std::move(*line.finished_status);
    line.finished_status.reset();
  } else {
    const StatusRead read = run.Exec().ReadStatus(line.spec.status_file);
    if (read.state == StatusRead::State::Text) text = read.text;
  }
  const bool reaped = line.process_ended;
  line.process_ended = false;
  bool failed;
  bool names_lines = false;
  if (!StatusTextFails(line, text)) {
    failed = false;
  } else {
    failed = true;
    names_lines = text != "failure" && text != "running";
  }
  // Where the line ran has the last word (srun may not have run its program at all), and the
  // line's end is told once, with that word.
  std::string not_run;
  LineOutcome outcome;
  outcome.failed = run.Exec().LineEnded(line, failed, reaped, not_run);
  if (!not_run.empty()) line.failure_note = not_run;
  outcome.refused_for = run.Exec().RefusedForLimit(line);
  if (names_lines) outcome.repeat_text = std::move(text);
  line.wait_status = run.Exec().WaitStatus(line.process);
  return outcome;
}

bool FinishLine(LineRun& line, JobRun& run, const LineOutcome& outcome, bool& status_named_lines) {
  status_named_lines = false;
  run.MarkDone(line, outcome.failed ? LineState::Failed : LineState::Ok);
  run.Events().LineFinished(line, outcome.failed);
  if (outcome.repeat_text) {
    // The status text names them as it ends.
    RepeatJobLines(run, ReadJobLineList(*outcome.repeat_text));
    status_named_lines = true;
  }
  return outcome.failed;
}

bool JobLineFailed(LineRun& line, JobRun& run, bool& status_named_lines) {
  return FinishLine(line, run, JobLineOutcome(line, run), status_named_lines);
}

}  // namespace zeljob
