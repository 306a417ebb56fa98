#include "engine/completion.h"

#include "engine/skip_repeat.h"
#include "engine/status_file.h"
#include "model/line_list.h"
#include "platform/child_process.h"
#include "util/text_rules.h"

namespace zeljob {

bool JobLineFinished(const clsJobLine& line, JobRun& run) {
  const StatusRead first = ReadStatusFile(line.StatusFileName());
  if (first.state == StatusRead::State::TryAgain) {
    run.look_again_soon = true;
    return false;
  }
  const std::string& text = first.text;  // empty for no status
  if (!text.empty() && !EqualsLoosely(text, "running") && !run.StatusUnchangedSinceStart(line)) {
    run.finished_status[&line] = text;
    return true;
  }
  if (run.process_ended.count(&line) == 0) {
    ProcessHandle handle = line.ProcessId();  // a copy: the stored value stays as it was
    if (ProcessStillRunning(handle)) return false;
    run.process_ended.insert(&line);
  }
  // The program may have written its result just before it ended: this look decides. Until it
  // can be made, the line stays running (its end is remembered).
  const StatusRead last = ReadStatusFile(line.StatusFileName());
  if (last.state == StatusRead::State::TryAgain) {
    run.look_again_soon = true;
    return false;
  }
  run.finished_status[&line] = last.text;
  return true;
}

bool JobLineFailed(const clsJobLine& line, JobRun& run, bool& status_named_lines) {
  status_named_lines = false;
  std::string text;
  if (auto found = run.finished_status.find(&line); found != run.finished_status.end()) {
    text = std::move(found->second);
    run.finished_status.erase(found);
  } else {
    text = ReadStatusLine(line.StatusFileName());
  }
  const bool reaped = run.process_ended.erase(&line) > 0;
  bool failed;
  bool names_lines = false;
  if (TrimBlanks(line.StatusFileName()).empty() || (!text.empty() && EqualsLoosely(text, "ok"))) {
    failed = false;
  } else {
    failed = true;
    names_lines = text != "failure" && text != "running";
  }
  // Where the line ran has the last word (srun may not have run its program at all), and the
  // line's end is told once, with that word.
  std::string not_run;
  failed = run.executor.LineEnded(line, failed, reaped, not_run);
  if (!not_run.empty()) run.failure_notes[&line] = not_run;
  run.Events().LineFinished(line, failed);
  if (names_lines) {
    RepeatJobLines(run, ReadJobLineList(text));  // the status text names them as it ends
    status_named_lines = true;
  }
  return failed;
}

}  // namespace zeljob
