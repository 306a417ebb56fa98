/*
 * Decides what follows the end of one attempt at a line. ApplyExitFailure and ApplySlurmEnd first
 * complete the picture of the end, then WaitForNextAttempt records the attempt and either sets the
 * line waiting or leaves it to the caller to finish. BeginNextAttempt later clears the line's
 * state for a fresh start, while EndAttemptWait gives up the wait and marks the line done with its
 * last attempt's result.
 */
#include "engine/line_attempts.h"

#include <sys/wait.h>

#include <algorithm>

#include "engine/run_pools.h"
#include "engine/tool_arguments.h"
#include "model/job_line_types.h"

namespace zeljob {

std::string AttemptFileName(const std::string& name, std::int32_t attempt) {
  const std::string part = "_Att" + std::to_string(attempt);
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  // The dot must lie in the last path part and not start it: "out/a.log" gives "out/a_Att2.log",
  // but "out/.log" gives "out/.log_Att2" and "v1.2/log" gives "v1.2/log_Att2".
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  if (!has_extension) return name + part;
  return name.substr(0, dot) + part + name.substr(dot);
}

// An exit status the user listed for retries counts as a failure even when the line was otherwise
// judged Ok. A program ended by a signal has no exit status and is left as it was.
void ApplyExitFailure(LineRun& line, AttemptEnd& end) {
  const RetryOn& on = line.spec.attempts.retry_on;
  if (on.kind != RetryOn::Kind::kExit || !end.wait_status || !WIFEXITED(*end.wait_status)) return;
  const int status = WEXITSTATUS(*end.wait_status);
  if (std::find(on.exit_statuses.begin(), on.exit_statuses.end(), status) == on.exit_statuses.end())
    return;
  if (line.failure_note.empty())
    line.failure_note = "its program ended with exit status " + std::to_string(status);
  end.failed = true;
  // A state other than Ok is kept, as it already says how the line ended.
  if (end.state == LineState::Ok) end.state = LineState::Failed;
}

void ApplySlurmEnd(LineRun& line, AttemptEnd& end) {
  if (!line.slurm) return;
  // Set for successful ends too, and needed before WaitForNextAttempt, since RetryOnNames compares
  // it with the listed Slurm states.
  end.slurm_state = line.slurm->state;
  const std::string reason = SlurmReason(*line.slurm);
  if (!end.failed || reason.empty()) return;
  // Slurm's word first: it says why, a note of its own (a missing status file) what followed.
  line.failure_note = line.failure_note.empty() ? reason : reason + "; " + line.failure_note;
}

namespace {

bool RetryOnNames(const LineRun& line, const AttemptEnd& end) {
  const RetryOn& on = line.spec.attempts.retry_on;
  switch (on.kind) {
    case RetryOn::Kind::kFailure:
      return true;
    case RetryOn::Kind::kTimeLimit:
      return end.by_limit;
    case RetryOn::Kind::kExit:
      return end.wait_status && WIFEXITED(*end.wait_status) &&
             std::find(on.exit_statuses.begin(), on.exit_statuses.end(),
                       WEXITSTATUS(*end.wait_status)) != on.exit_statuses.end();
    case RetryOn::Kind::kSlurm:
      return std::find(on.slurm_states.begin(), on.slurm_states.end(), end.slurm_state) !=
             on.slurm_states.end();
  }
  return false;
}

}  // namespace

// Must run before BeginNextAttempt, which clears the note, wait status and Slurm data copied here.
void KeepAttempt(LineRun& line, const AttemptEnd& end) {
  if (!line.HasRetries()) return;
  LineAttempt& a = line.attempts.emplace_back();
  a.number = line.attempt;
  a.start = line.start;
  a.stop = line.stop;
  a.state = end.failed ? end.state : LineState::Ok;
  if (end.wait_status && WIFEXITED(*end.wait_status)) a.exit_status = WEXITSTATUS(*end.wait_status);
  if (end.wait_status && WIFSIGNALED(*end.wait_status)) a.signal = WTERMSIG(*end.wait_status);
  a.reason = end.failed ? line.failure_note : std::string();
  a.log_file = line.spec.log_file;
  a.slurm = line.slurm;
}

// With no wait status in the end, the attempt is kept without an exit status or signal.
void KeepFailedStart(LineRun& line) {
  AttemptEnd end;
  end.failed = true;
  end.state = LineState::FailedToStart;
  KeepAttempt(line, end);
}

// On false the attempt has still been kept if the line has retries, and the line's state is
// unchanged, so the caller has to finish it.
bool WaitForNextAttempt(LineRun& line, JobRun& run, const AttemptEnd& end) {
  if (!line.HasRetries()) return false;
  KeepAttempt(line, end);
  // Attempts() counts the first one too: with 3, attempts 1 and 2 may be followed by another and
  // attempt 3 may not.
  if (!end.failed || line.attempt >= line.spec.attempts.Attempts() || run.StopRequested() ||
      !RetryOnNames(line, end))
    return false;
  const auto delay = line.spec.attempts.DelayBefore(line.attempt + 1);
  line.next_attempt = run.Now() + delay;
  line.state = LineState::WaitingForAttempt;
  // No slot of its pool is held while it waits: the next attempt takes one as any start does.
  if (run.pools != nullptr) run.pools->Release(line);
  run.Events().LineWaitsForAttempt(line, delay);
  return true;
}

void BeginNextAttempt(LineRun& line) {
  // Later names are built from the first ones, so the third attempt writes a_Att3.log and not
  // a_Att2_Att3.log.
  if (line.attempt == 1) {
    line.first_log_file = line.spec.log_file;
    line.first_status_file = line.spec.status_file;
    line.first_summary_file = line.spec.summary_file;
  }
  ++line.attempt;
  line.state = LineState::Waiting;
  // What is left from the last attempt would otherwise be taken for the new one's result.
  line.failure_note.clear();
  line.finished_status.reset();
  line.process_ended = false;
  line.wait_status.reset();
  line.slurm.reset();
  const JobLineType* type = FindJobLineType(line.spec.type);
  // The user's own program writes the files it names itself; a tool is told new ones.
  if (type == nullptr || type->name == kUserBatchfile) return;
  LineRunSpec& spec = line.spec;
  spec.log_file = AttemptFileName(line.first_log_file, line.attempt);
  spec.status_file = AttemptFileName(line.first_status_file, line.attempt);
  // An empty name means no summary file; adding the suffix would turn it into a file called
  // "_Att2".
  if (!line.first_summary_file.empty())
    spec.summary_file = AttemptFileName(line.first_summary_file, line.attempt);
  // Built last, because the arguments carry the file names just changed.
  spec.arguments = ToolArguments(spec.options, spec.summary_file, spec.status_file, spec.log_file);
}

void EndAttemptWait(LineRun& line, JobRun& run, const std::string& why) {
  // Needs at least one kept attempt, which WaitForNextAttempt ensures before it sets a line
  // waiting.
  const LineAttempt& last = line.attempts.back();
  line.failure_note = last.reason.empty() ? why : last.reason + "; " + why;
  // The state comes from the last attempt, since the line's own is still WaitingForAttempt. It is
  // set before the event, so listeners see the line as done.
  run.MarkDone(line, last.state);
  run.Events().LineFinished(line, true);
}

std::string AttemptText(const LineRun& line) {
  return "attempt " + std::to_string(line.attempt) + " of " +
         std::to_string(line.spec.attempts.Attempts());
}

}  // namespace zeljob
