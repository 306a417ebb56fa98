// The job as typed values, read once from the editor's text table: what a run does with each
// cell, and the findings where the check objects to one. The run, the check, the graph and the
// dialog's checks read this instead of the cells.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/attempt_rule.h"
#include "model/job_document.h"
#include "model/job_line_table.h"
#include "model/job_line_types.h"
#include "model/run_upkeep.h"

namespace zeljob {

// The five lists of a job line, in the job file's attribute order.
enum class JobLineList : int {
  kWait = 0,
  kSkipOnError,
  kSkipOnSuccess,
  kRepeatOnError,
  kRepeatOnSuccess
};
inline constexpr std::size_t kJobLineListCount = 5;

// What the check says about a cell of the table (or about the header).
struct JobSpecFinding {
  enum class Severity { kError, kWarning };
  // What the finding is about; the check prints a job's and a row's findings in this order.
  // The machine's topics (executor, folders, programs, relative paths) are the check's own.
  enum class Topic {
    kExecutor,
    kMaxParallelLines,
    kRunUpkeep,
    kLogFolder,
    kDescription,
    kAdminReport,
    kUserReport,
    kNotification,
    kRelativePaths,
    kNumber,
    kProgram,
    kSecret,
    kStopOnError,
    kTimeLimit,
    kAttempts,
    kPool,
    kSlurmArguments,
    kList,
    kSelfRepeat,
    kCycle,
  };
  Severity severity = Severity::kError;
  Topic topic = Topic::kNumber;
  std::int32_t row = -1;  // the table row it is about; -1 for the job as a whole
  std::string line;       // the job line number as the row shows it; empty for the job
  std::string text;

  bool error() const { return severity == Severity::kError; }
};

struct JobLineSpec {
  std::int32_t row = 0;     // in the table
  std::string number_text;  // column 0 as it stands
  // Column 0 read as a run reads it: the whole cell a decimal number (blanks around it allowed),
  // rounded half to even. `number_is_number` tells a cell that is no number from one whose
  // number is too large; `number_rounded` is the table's reading (rows sorted, found, proposed)
  // and holds while it fits 32 bits; `number` is the number a run runs, when it fits 16 bits.
  bool number_is_number = false;
  std::optional<std::int32_t> number_rounded;
  std::optional<std::int16_t> number;
  // The check's reading of an active row's number: a whole number from 1 to 32767.
  std::optional<std::int16_t> strict_number;
  // The check's reading of an inactive row: the number the cell starts with, blanks ignored.
  std::optional<std::int16_t> lenient_number;

  std::string description;
  std::string type_name;              // the type cell as it stands
  const JobLineType* type = nullptr;  // nothing for a type that has no program
  std::string options;
  std::string own_batch_file;  // the cells a "User Batchfile" line runs and reads
  std::string log_file;
  std::string status_file;

  // Each list as its trimmed text and as the numbers a run reads from it (in list order,
  // duplicates kept, items that can name no line left out).
  std::array<std::string, kJobLineListCount> list_texts;
  std::array<std::vector<std::int16_t>, kJobLineListCount> lists;

  std::string stop_on_error_text;
  std::optional<bool> stop_on_error;  // nothing: neither true nor false
  std::string time_limit_text;
  std::optional<std::int32_t> time_limit;  // seconds, 0 for none; nothing: no valid limit
  // The four attempt cells as they stand (retries, delay, backoff, retry on) and their
  // reading; nothing: one of them holds no valid value (`attempts_fault` says which).
  std::array<std::string, 4> attempt_texts;
  std::optional<AttemptRule> attempts;
  std::string attempts_fault;
  bool active = false;  // the active cell is exactly "true"
  std::string pool;     // trimmed; empty: the line takes no pool's slot
  // More srun options for the line (both Slurm executors) as the cell holds them, and split;
  // nothing: they cannot be split into options (`slurm_arguments_fault` says why).
  std::string slurm_arguments_text;
  std::optional<std::vector<std::string>> slurm_arguments = std::vector<std::string>{};
  std::string slurm_arguments_fault;

  // Why a run refuses the job at this row ("row 3: ..."); empty when a run takes it. Only the
  // first active row a run cannot take has one: the run reads no row after it.
  std::string run_rejection;

  const std::string& ListText(JobLineList list) const {
    return list_texts[static_cast<std::size_t>(list)];
  }
  const std::vector<std::int16_t>& List(JobLineList list) const {
    return lists[static_cast<std::size_t>(list)];
  }
};

// The header texts a typed job is made with.
struct JobSpecHeader {
  std::string description;
  std::string admin_report;  // administrators' report file
  std::string user_report;   // end users' report file
  std::string log_folder;
  std::string max_parallel_lines;
  // Left out of a brace list, they are blank: as always.
  std::string if_still_running = {}, keep_runs = {}, keep_days = {};
};

struct JobSpec {
  std::string description;
  std::string admin_report;
  std::string user_report;
  std::string log_folder;
  std::string max_parallel_lines_text;
  std::optional<std::int32_t> max_parallel_lines;  // 0: no cap; nothing: no valid cap
  std::string notify_mail_to;  // the job's own addresses for the notice of a run's end
  // Nothing: no valid value. The limits are 0 for none.
  std::string if_still_running_text, keep_runs_text, keep_days_text;
  std::optional<IfStillRunning> if_still_running = IfStillRunning::kStart;
  std::optional<std::int32_t> keep_runs = 0, keep_days = 0;

  std::vector<JobLineSpec> lines;  // every row in use, in row order

  // The first row's reason why a run refuses the job; empty when a run takes it.
  std::string run_rejection;

  // The check's findings on the cells: the job's first, then by row, each in topic order (none
  // when left out).
  std::vector<JobSpecFinding> findings;
  // The plan of the active lines that have a number of their own: wave k holds the lines that
  // can start once the waves before it are done, in job order. Lines on a cycle of waits, and
  // those that wait for them, are in no wave.
  std::vector<std::vector<std::int16_t>> waves;
};

// What is wrong with the job's IfStillRunning, KeepRuns and KeepDays texts, one text each
// ("KeepRuns \"0\" is not a whole number from 1 to 100000"); none when a run takes all three.
std::vector<std::string> RunUpkeepProblems(const JobSpec& spec);

// Whether the builder also finds what the check objects to and plans the waves; the picture of
// a job needs neither, and leaves them out so that a large job draws as fast as before.
enum class JobSpecFindings { kFind, kLeaveOut };

// The typed job of rows 0..row_count-1 of `table` (at most its capacity) under `header`.
JobSpec BuildJobSpec(const JobLineTable& table, std::int16_t row_count,
                     const JobSpecHeader& header = {},
                     JobSpecFindings findings = JobSpecFindings::kFind);
// The typed job of the job `doc` holds: its header and every row in use.
JobSpec BuildJobSpec(const JobDocument& doc, JobSpecFindings findings = JobSpecFindings::kFind);

}  // namespace zeljob
