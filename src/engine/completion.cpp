#include "engine/completion.h"

#include "engine/skip_repeat.h"
#include "engine/slurm_step_end.h"
#include "engine/time_limit.h"
#include "model/line_list.h"
#include "util/text_rules.h"

namespace zeljob {

namespace {

// A status text that the line's program wrote: more than "running", since the line started.
bool WrittenByTheLine(const std::string& text, LineRun& line, JobRun& run) {
  return !text.empty() && !EqualsLoosely(text, "running") && !run.StatusUnchangedSinceStart(line);
}

// The line's program has ended without such a text: true while the line waits for it. The
// wait begins here, once, for as long as the executor says; the program's time limit has
// nothing left to end.
bool AwaitsStatusText(LineRun& line, JobRun& run) {
  if (TrimBlanks(line.spec.status_file).empty()) return false;
  if (!line.status_wait_from) {
    const int grace_ms = run.Exec().StatusFileGraceMs(line);
    if (grace_ms <= 0) return false;
    line.status_wait_from = run.Now();
    line.status_due = run.Now() + std::chrono::milliseconds(grace_ms);
    DisarmTimeLimit(line);
    run.Events().LineWaitsForStatusFile(line, (grace_ms + 999) / 1000);
  }
  if (run.Now() >= line.status_due) return false;
  run.look_again_soon = true;  // storage of other machines tells nobody: looked at by polling
  return true;
}

// Slurm's accounting already says the step was killed (memory, time, node, preemption, a
// cancel): its program wrote no status file that could still come.
bool KilledBySlurm(const LineRun& line, JobRun& run) {
  const std::optional<SlurmStepEnd> end = run.Exec().StepEnd(line);
  return end && !SlurmReason(*end).empty();
}

}  // namespace

bool JobLineFinished(LineRun& line, JobRun& run) {
  Executor& executor = run.Exec();
  const StatusRead first = executor.ReadStatus(line.spec.status_file);
  if (first.state == StatusRead::State::TryAgain) {
    run.look_again_soon = true;
    return false;
  }
  const std::string& text = first.text;  // empty for no status
  if (WrittenByTheLine(text, line, run)) {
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
  if (!WrittenByTheLine(last.text, line, run) && !KilledBySlurm(line, run)) {
    if (AwaitsStatusText(line, run)) return false;
    if (line.status_wait_from && last.text.empty()) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::seconds>(run.Now() - *line.status_wait_from);
      line.failure_note = "its status file was not there " + std::to_string(waited.count()) +
                          " s after its program ended";
    }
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
