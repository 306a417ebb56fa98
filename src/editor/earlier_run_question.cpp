/*
 * Builds the message that asks whether to execute a job whose earlier run still goes, from the
 * job's own setting and from what JobRunGoing says about its file.
 */
#include "editor/earlier_run_question.h"

#include "engine/job_run_lock.h"
#include "model/run_upkeep.h"

namespace zeljob {

std::optional<Message> EarlierRunQuestion(const JobDocument& doc) {
  const std::optional<IfStillRunning> mode = ReadIfStillRunning(doc.IfStillRunning);
  if (!mode || *mode == IfStillRunning::kStart || doc.CurrentJobFile.empty()) return std::nullopt;
  const std::string holder = JobRunGoing(doc.CurrentJobFile);
  if (holder.empty()) return std::nullopt;
  std::string prompt = holder + " of this job is still going.\n";
  // The first letter is overwritten blindly, then mended: "the run" becomes "The run", while "a
  // run" becomes "T run" and then "A run".
  prompt[0] = 'T';  // "the run ..." or "a run ..." opens the sentence
  if (prompt.starts_with("T run")) prompt.replace(0, 1, "A");
  prompt += *mode == IfStillRunning::kSkip
                ? "The job says If Still Running: skip, so this run would start nothing. Execute "
                  "anyway ?"
                : "The job says If Still Running: wait, so this run would wait until that one "
                  "has ended. Execute anyway ?";
  return Message{prompt, "Execute", MsgButtons::OkCancel, MsgIcon::Question, std::nullopt};
}

}  // namespace zeljob
