#include "engine/retry_line.h"

#include "engine/tool_arguments.h"
#include "model/job_line_number.h"
#include "model/job_line_types.h"

namespace zeljob {
namespace {

// "name.txt" -> "name_Rpt<count>.txt": the last four characters give way to the retry part.
std::string RetryName(const std::string& name, std::int32_t count) {
  std::string stem = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
  return stem + "_Rpt" + std::to_string(count) + ".txt";
}

}  // namespace

clsJobLines::LinePtr CreateRetryLine(JobRun& run, const clsJobLine& line) {
  const std::int32_t number = static_cast<std::int32_t>(run.lines.HighestJobLineNr()) + 10;
  if (number > kHighestJobLineNumber) {
    run.Events().RetryNotPossible(line);
    return nullptr;
  }
  const std::int32_t count = run.CopiesMade(line.JobLineNr()) + 1;
  clsJobLines::LinePtr copy = run.lines.Add(static_cast<std::int16_t>(number));
  if (!copy) return nullptr;
  copy->SetOriginalJobLineNr(line.JobLineNr());
  copy->SetJobDescription(line.JobDescription());
  copy->SetProgramType(line.ProgramType());
  copy->SetCleanProgramOptions(line.CleanProgramOptions());
  copy->SetPrecedence(line.Precedence());
  copy->SetStopOnError(line.StopOnError());
  copy->SetProgramExecuter(line.ProgramExecuter());
  copy->SetUserProgramName(line.UserProgramName());
  copy->SetSkipOnError(line.SkipOnError());
  copy->SetSkipOnSuccess(line.SkipOnSuccess());
  copy->SetRepeatOnError(line.RepeatOnError());
  copy->SetRepeatOnSuccess(line.RepeatOnSuccess());
  copy->SetTimeLimit(line.TimeLimit());  // the copy has the whole limit again
  copy->SetLists(line.Lists());

  const JobLineType* type = FindJobLineType(line.ProgramType());
  if (type != nullptr && type->name != kUserBatchfile) {
    copy->SetLogFileName(RetryName(line.LogFileName(), count));
    copy->SetStatusFileName(RetryName(line.StatusFileName(), count));
    copy->SetSummayFileName(
        type->name == kRunQuillonScript ? RetryName(line.SummayFileName(), count) : std::string());
    copy->SetProgramOptions(BuildToolOptions(copy->CleanProgramOptions(), copy->SummayFileName(),
                                             copy->StatusFileName(), copy->LogFileName()));
  } else {
    // The user's own program, or a line without a program: same files, options as stored.
    copy->SetProgramOptions(line.CleanProgramOptions());
    copy->SetLogFileName(line.LogFileName());
    copy->SetStatusFileName(line.StatusFileName());
    copy->SetSummayFileName("");
  }

  JobRun::Copies& book = run.copies[line.JobLineNr()];
  book.made.push_back(copy);
  ++book.not_done;
  run.original_of[copy.get()] = line.JobLineNr();
  // Followers of the line now wait for the copy too; a line that waits for the copy's own
  // number waits for something that is now there.
  run.changed_numbers.push_back(line.JobLineNr());
  run.changed_numbers.push_back(copy->JobLineNr());
  run.progress = true;
  run.Events().RetryCopyAdded(*copy, line);
  return copy;
}

}  // namespace zeljob
