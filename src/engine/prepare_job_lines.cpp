/*
 * Builds the run's lines from the job's active rows, all or none. PrepareJobLines checks a row,
 * reserves its number in run.lines and then stores the spec that RunSpecOf and FillFiles make; the
 * first row that fails goes through Reject, which empties the list again.
 */
#include "engine/prepare_job_lines.h"

#include "engine/tool_arguments.h"
#include "model/job_line_types.h"

namespace zeljob {
namespace {

LineList ListOf(const JobLineSpec& line, JobLineList which) {
  return {line.ListText(which), line.List(which)};
}

void FillFiles(LineRunSpec& spec, const JobLineSpec& line, const std::string& prefix,
               const std::string& tools) {
  const JobLineType* type = line.type;
  // Program, arguments and file names stay empty here.
  if (type == nullptr) return;  // no program: the line fails when it is to start
  // A line with its own batch file brings its own log and status names and has no summary file;
  // its arguments are the options alone.
  if (type->name == kUserBatchfile) {
    spec.user_program = line.own_batch_file;
    spec.program = line.own_batch_file;
    spec.log_file = line.log_file;
    spec.status_file = line.status_file;
    spec.arguments = OptionArguments(spec.options);
    return;
  }
  spec.log_file = prefix + std::string(type->log_suffix);
  spec.status_file = prefix + std::string(type->status_suffix);
  spec.summary_file =
      type->summary_suffix.empty() ? std::string() : prefix + std::string(type->summary_suffix);
  spec.program = tools + std::string(type->tool);
  // Must follow the three file names, which become part of the arguments.
  spec.arguments = ToolArguments(spec.options, spec.summary_file, spec.status_file, spec.log_file);
}

LineRunSpec RunSpecOf(const JobLineSpec& line, const std::string& prefix,
                      const std::string& tools) {
  LineRunSpec spec;
  // This and the other dereferences below are unchecked, so the row must have these values set;
  // PrepareJobLines turns back rows with a run_rejection before it calls this.
  spec.number = *line.number;
  spec.description = line.description;
  spec.type = line.type_name;
  spec.options = line.options;
  spec.wait_for = ListOf(line, JobLineList::kWait);
  spec.skip_on_error = ListOf(line, JobLineList::kSkipOnError);
  spec.skip_on_success = ListOf(line, JobLineList::kSkipOnSuccess);
  spec.repeat_on_error = ListOf(line, JobLineList::kRepeatOnError);
  spec.repeat_on_success = ListOf(line, JobLineList::kRepeatOnSuccess);
  spec.stop_on_error = *line.stop_on_error;
  spec.time_limit = *line.time_limit;
  spec.attempts = *line.attempts;
  spec.pool = line.pool;
  spec.slurm_arguments = *line.slurm_arguments;
  // Comes after the options are copied, since FillFiles builds the arguments from spec.options.
  FillFiles(spec, line, prefix, tools);
  return spec;
}

bool Reject(JobRun& run, const std::string& reason) {
  // Removes the lines added before the bad row, so that no part of the job can start.
  run.lines.Clear();
  run.fatal_notes.push_back("The job cannot be run: " + reason);
  return false;
}

}  // namespace

bool PrepareJobLines(const JobSpec& job, const std::string& run_folder, const std::string& run_id,
                     const std::string& tools_folder, JobRun& run) {
  run.lines.Clear();
  run.run_id = run_id;
  run.run_folder = run_folder;
  for (const JobLineSpec& line : job.lines) {
    // Skipped before any check, so an inactive row can neither stop the run nor take up a number.
    if (!line.active) continue;
    if (!line.run_rejection.empty()) return Reject(run, line.run_rejection);
    // Gives null when an earlier active row has the number; numbers must be unique because the
    // file names are made from them.
    LineRun* added = run.lines.Add(*line.number);
    if (added == nullptr)
      return Reject(run, "job line number " + std::to_string(*line.number) +
                             " is used by an earlier active row");
    added->spec =
        RunSpecOf(line, run_folder + run_id + "_" + std::to_string(*line.number), tools_folder);
  }
  return true;
}

}  // namespace zeljob
