#include "engine/prepare_job_lines.h"

#include <algorithm>
#include <optional>

#include "engine/tool_arguments.h"
#include "model/job_line_types.h"
#include "model/line_list.h"
#include "model/run_limits.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

std::string RowName(std::int32_t row) {
  return "row " + std::to_string(row + 1);
}

// The Boolean reading of a flag cell: true/false in any letter case, or a number (0 is false).
std::optional<bool> ReadFlag(const Cell& cell) {
  if (!cell.IsText()) return std::nullopt;
  if (EqualsLoosely(cell.Text(), "true")) return true;
  if (EqualsLoosely(cell.Text(), "false")) return false;
  if (auto n = ReadWholeNumber(cell.Text())) return *n != 0.0;
  return std::nullopt;
}

void FillFiles(LineRunSpec& spec, const JobLineTable::Row& row, const std::string& prefix,
               const std::string& tools) {
  const JobLineType* type = FindJobLineType(spec.type);
  if (type == nullptr) return;  // no program: the line fails when it is to start
  if (type->name == kUserBatchfile) {
    spec.user_program = row[kColOwnBatchFile].Text();
    spec.program = row[kColOwnBatchFile].Text();
    spec.log_file = row[kColIntLogFile].Text();
    spec.status_file = row[kColIntErrFile].Text();
    spec.arguments = OptionArguments(spec.options);
    return;
  }
  spec.log_file = prefix + std::string(type->log_suffix);
  spec.status_file = prefix + std::string(type->status_suffix);
  spec.summary_file =
      type->summary_suffix.empty() ? std::string() : prefix + std::string(type->summary_suffix);
  spec.program = tools + std::string(type->tool);
  spec.arguments = ToolArguments(spec.options, spec.summary_file, spec.status_file, spec.log_file);
}

LineList ListOf(const Cell& cell) {
  LineList list;
  list.text = std::string(TrimBlanks(cell.Text()));
  list.numbers = ReadJobLineList(list.text);
  return list;
}

bool Reject(JobRun& run, std::string reason) {
  run.lines.Clear();
  run.fatal_notes.push_back("The job cannot be run: " + reason);
  return false;
}

}  // namespace

bool PrepareJobLines(const JobLineTable& table, std::int16_t row_count,
                     const std::string& run_folder, const std::string& run_id,
                     const std::string& tools_folder, JobRun& run) {
  run.lines.Clear();
  const std::int32_t rows = std::min<std::int32_t>(row_count, table.TableRowCapacity());
  for (std::int32_t r = 0; r < rows; ++r) {
    const JobLineTable::Row& row = table.RowAt(r);
    if (!row[kColActive].IsText() || row[kColActive].Text() != "true") continue;

    const std::string number_text = row[kColBatchLine].Text();
    std::optional<double> value = ReadWholeNumber(number_text);
    if (!value)
      return Reject(run,
                    RowName(r) + ": the job line number \"" + number_text + "\" is not a number");
    std::optional<std::int16_t> nr = RoundToInt16(*value);
    if (!nr)
      return Reject(
          run, RowName(r) + ": the job line number " + number_text + " is outside -32768 to 32767");
    LineRun* line = run.lines.Add(*nr);
    if (line == nullptr)
      return Reject(run, RowName(r) + ": job line number " + std::to_string(*nr) +
                             " is used by an earlier active row");
    LineRunSpec& spec = line->spec;
    spec.description = row[kColDescription].Text();
    spec.type = row[kColType].Text();
    spec.options = row[kColOptions].Text();
    spec.wait_for = ListOf(row[kColWait]);
    spec.skip_on_error = ListOf(row[kColSkipOnError]);
    spec.skip_on_success = ListOf(row[kColSkipOnSuccess]);
    spec.repeat_on_error = ListOf(row[kColRepeatOnError]);
    spec.repeat_on_success = ListOf(row[kColRepeatOnSuccess]);
    std::optional<bool> stop = ReadFlag(row[kColStopOnError]);
    if (!stop)
      return Reject(run, RowName(r) + " (job line " + std::to_string(*nr) + "): stop_on_error \"" +
                             row[kColStopOnError].Text() + "\" is neither true nor false");
    spec.stop_on_error = *stop;
    const std::optional<std::int32_t> limit = ReadTimeLimit(row[kColTimeLimit].Text());
    if (!limit)
      return Reject(run, RowName(r) + " (job line " + std::to_string(*nr) + "): time_limit \"" +
                             row[kColTimeLimit].Text() +
                             "\" is not a whole number of seconds from 1 to 604800");
    spec.time_limit = *limit;
    FillFiles(spec, row, run_folder + run_id + "_" + std::to_string(*nr), tools_folder);
  }
  return true;
}

}  // namespace zeljob
