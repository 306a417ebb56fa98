/*
 * Turns a resume request into a loaded plan and a held lock, then holds the caller back while
 * tools of the earlier run are alive. Loading goes from the argument to a record, from the record
 * to a plan and from the plan to the lock; the first step that fails prints one line and gives an
 * exit status. Waiting works on the plan that loading filled, so it comes second.
 */
#include "app/resume_command.h"

#include "app/command_line.h"
#include "app/console_run_events.h"
#include "engine/run_folder_cleanup.h"
#include "engine/run_record.h"
#include "engine/stop_request.h"

namespace zeljob {

bool IsResumeCommand(const std::string& command_text) {
  return command_text.rfind(kResumePrefix, 0) == 0;
}

std::optional<int> LoadResumeCommand(const std::string& command_text, ResumePlan& plan,
                                     ResumeLock& lock) {
  // Needs a text that IsResumeCommand accepted: substr throws std::out_of_range when the text is
  // shorter than the prefix.
  const std::string argument = command_text.substr(std::string(kResumePrefix).size());
  std::string record;
  std::string why;
  if (argument.empty()) {
    PrintEventLine("nothing to resume: --resume needs a run record or a run folder");
    return kExitNoJob;
  }
  if (!FindRunRecord(argument, record, why)) {
    // A run folder that a later run of the job removed (KeepRuns, KeepDays) says so.
    const std::string suffix = kRunRecordSuffix;
    // An argument that ends in the record suffix, with something before it, is cut after its last
    // '/', so that WhoRemoved is asked about the folder and not the record.
    const bool names_record =
        argument.size() > suffix.size() &&
        argument.compare(argument.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string removed =
        WhoRemoved(names_record ? argument.substr(0, argument.rfind('/') + 1) : argument);
    PrintEventLine("the run cannot be resumed: " + (removed.empty() ? why : removed));
    return kExitNoJob;
  }
  switch (LoadResumePlan(record, plan, why)) {
    case ResumeRefusal::kNone:
      break;
    case ResumeRefusal::kNoRecord:
      PrintEventLine("the run cannot be resumed: " + why);
      return kExitNoJob;
    case ResumeRefusal::kNotResumable:
      PrintEventLine("the run cannot be resumed: " + why);
      return kExitFatal;
  }
  // The lock comes after the plan because loading fills in the record_path it is taken on.
  if (!lock.Take(plan.record_path, why)) {
    PrintEventLine("the run cannot be resumed: the run " + plan.run_id + " of \"" +
                   plan.record_path + "\": " + why);
    return kExitFatal;
  }
  PrintEventLine("resuming the run " + plan.run_id + " of " + plan.record_path + ": " +
                 std::to_string(plan.reused.size()) + " line(s) ended OK there and are not " +
                 "started again" +
                 (plan.crashed ? "; that run ended without closing its record" : ""));
  return std::nullopt;
}

bool AwaitLeftoverToolsOnConsole(ResumePlan& plan, StopRequest& stop) {
  FindLeftoverTools(plan);
  // The callback only prints; the result is false when the wait did not run to its end, and the
  // reason is then read from `stop`.
  const bool ended = AwaitLeftoverTools(plan, &stop, [](const LeftoverTool& tool) {
    const std::string line = "line " + std::to_string(tool.number);
    // A pid of 0 means there is no single process to name, so the other branch names the process
    // group.
    if (tool.pid != 0) {
      PrintEventLine(line + ": its tool from the resumed run still runs (pid " +
                     std::to_string(tool.pid) + ", status file " + tool.status_file +
                     "); it is not started again before that one has ended");
    } else {
      PrintEventLine(line + ": its program from the resumed run still runs (process group " +
                     std::to_string(tool.pgid) +
                     "); it is not started again before that group has ended");
    }
  });
  if (!ended) PrintEventLine("stopped by " + stop.Reason() + " while waiting for those tools");
  return ended;
}

}  // namespace zeljob
