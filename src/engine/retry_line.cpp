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

// What the job says for the copy: the original's, with files of its own for a tool line.
LineRunSpec CopySpec(const LineRunSpec& original, std::int16_t number, std::int32_t count) {
  LineRunSpec spec = original;  // the copy has the whole time limit again
  spec.number = number;
  const JobLineType* type = FindJobLineType(original.type);
  if (type != nullptr && type->name != kUserBatchfile) {
    spec.log_file = RetryName(original.log_file, count);
    spec.status_file = RetryName(original.status_file, count);
    spec.summary_file =
        type->name == kRunQuillonScript ? RetryName(original.summary_file, count) : std::string();
    spec.arguments =
        ToolArguments(spec.options, spec.summary_file, spec.status_file, spec.log_file);
  } else {
    // The user's own program, or a line without a program: same files, options as stored.
    spec.summary_file.clear();
    spec.arguments = OptionArguments(spec.options);
  }
  return spec;
}

}  // namespace

LineRun* CreateRetryLine(JobRun& run, LineRun& line) {
  const std::int32_t number = static_cast<std::int32_t>(run.lines.Highest()) + 10;
  if (number > kHighestJobLineNumber) {
    run.Events().RetryNotPossible(line);
    return nullptr;
  }
  const std::int32_t count = static_cast<std::int32_t>(line.copies.size()) + 1;
  const std::int16_t original = line.spec.number;
  LineRunSpec spec = CopySpec(line.spec, static_cast<std::int16_t>(number), count);
  if (line.attempt > 1) {
    // A copy's names come from the line's first attempt, not from the "_Att<k>" of its last.
    LineRunSpec first = line.spec;
    first.log_file = line.first_log_file;
    first.status_file = line.first_status_file;
    first.summary_file = line.first_summary_file;
    spec = CopySpec(first, static_cast<std::int16_t>(number), count);
  }
  const std::size_t original_pos = line.position;
  LineRun* copy = run.lines.Add(static_cast<std::int16_t>(number));
  if (copy == nullptr) return nullptr;
  copy->spec = std::move(spec);
  copy->copy_of = original;
  LineRun& book = run.lines.At(original_pos);
  book.copies.push_back(copy->position);
  ++book.copies_not_done;
  // Followers of the line now wait for the copy too; a line that waits for the copy's own
  // number waits for something that is now there.
  run.changed_numbers.push_back(original);
  run.changed_numbers.push_back(copy->spec.number);
  run.progress = true;
  run.Events().RetryCopyAdded(*copy, book);
  return copy;
}

}  // namespace zeljob
