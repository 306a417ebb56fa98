#include "engine/completion.h"

#include "engine/skip_repeat.h"
#include "engine/status_file.h"
#include "engine/text_rules.h"
#include "platform/shell_exec_task.h"

namespace zeljob {

bool JobLineFinished(const clsJobLine& line, const JobRun& run) {
  const std::string text = ReadStatusLine(line.StatusFileName());
  if (!text.empty() && !EqualsLoosely(text, "running") && !run.StatusUnchangedSinceStart(line))
    return true;
  ProcessHandle handle = line.ProcessId();  // a copy: the stored value stays as it was
  return !ProcessStillRunning(handle);
}

bool JobLineFailed(const clsJobLine& line, JobRun& run, bool& status_named_lines) {
  status_named_lines = false;
  if (TrimBlanks(line.StatusFileName()).empty()) {
    run.Events().LineFinished(line, false);
    return false;
  }
  const std::string text = ReadStatusLine(line.StatusFileName());
  if (!text.empty() && EqualsLoosely(text, "ok")) {
    run.Events().LineFinished(line, false);
    return false;
  }
  run.Events().LineFinished(line, true);
  if (text != "failure" && text != "running") {
    RepeatJobLines(run, text);
    status_named_lines = true;
  }
  return true;
}

}  // namespace zeljob
