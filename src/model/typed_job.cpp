/*
 * Turns the rows of the job table and the header texts into one JobSpec that keeps cell texts
 * beside the values read from them, with an empty optional where a text holds no valid value.
 * Build first reads the rows in order and notes the first reason a run would refuse the job; with
 * findings left out it ends there. Otherwise it checks the header, numbers the lines, checks the
 * active ones and plans their waits. NumberLines has to come before the last two steps, because
 * they look up the number tables it fills. A Builder serves for one Build, which moves the spec
 * out of it.
 */
#include "model/typed_job.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "model/job_line_number.h"
#include "model/job_plan.h"
#include "model/line_list.h"
#include "model/run_limits.h"
#include "model/slurm_arguments.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

using Severity = JobSpecFinding::Severity;
using Topic = JobSpecFinding::Topic;

// Marks "no line" in active_line_ and "no node" in node_of_line; 0 could not do so, as it is a
// valid index in both.
constexpr std::int32_t kNone = -1;

// Indexed by JobLineList, like kListNames below, so both arrays must keep the order of that enum.
constexpr int kListColumns[kJobLineListCount] = {kColWait, kColSkipOnError, kColSkipOnSuccess,
                                                 kColRepeatOnError, kColRepeatOnSuccess};
// How the findings name each list.
constexpr const char* kListNames[kJobLineListCount] = {"its wait", "its skip on error",
                                                       "its skip on success", "its repeat on error",
                                                       "its repeat on success"};

// The Boolean reading of a flag cell: true/false in any letter case, or a number (0 is false).
std::optional<bool> ReadFlag(const Cell& cell) {
  // A cell without text gives nothing rather than false, so that the caller can tell a missing
  // flag from one that is switched off.
  if (!cell.IsText()) return std::nullopt;
  if (EqualsLoosely(cell.Text(), "true")) return true;
  if (EqualsLoosely(cell.Text(), "false")) return false;
  // Any number but 0 is true, so "1" and "-1" read alike.
  if (auto n = ReadWholeNumber(cell.Text())) return *n != 0.0;
  return std::nullopt;
}

// A job line number as the check accepts it: a whole number from 1 to 32767.
std::optional<std::int16_t> StrictNumber(const std::string& text) {
  const std::optional<std::int32_t> n = ParseWholeNumber32(text);
  // The range is tested before the cast below, so narrowing to 16 bits cannot change the number.
  if (!n || *n < 1 || *n > 32767) return std::nullopt;
  return static_cast<std::int16_t>(*n);
}

// The number a list item names, read as a run reads it; nothing when it names none.
std::optional<std::int16_t> ListItemNumber(std::string_view item) {
  return RoundToInt16(ReadLeadingNumberIgnoringBlanks(item));
}

// The line's attempt cells; the first one that holds no valid value is named in the fault.
void ReadAttempts(const JobLineTable::Row& cells, JobLineSpec& line) {
  // Relies on the four attempt columns standing side by side in the order retries, delay, backoff,
  // retry on. The names bound below go by position, and a column put between them would write past
  // the array of four.
  for (int c = kColRetries; c <= kColRetryOn; ++c)
    line.attempt_texts[static_cast<std::size_t>(c - kColRetries)] = cells[c].Text();
  const auto& [retries_text, delay_text, backoff_text, on_text] = line.attempt_texts;
  const std::optional<std::int32_t> retries = ReadRetries(retries_text);
  const std::optional<std::int32_t> delay = ReadRetryDelay(delay_text);
  const std::optional<double> backoff = ReadRetryBackoff(backoff_text);
  const std::optional<RetryOn> on = ReadRetryOn(on_text);
  // The first bad cell wins: with both retries and delay invalid, the fault names retries alone.
  // `attempts` is set when all four are valid, so exactly one of `attempts` and `attempts_fault`
  // is filled.
  if (!retries) {
    line.attempts_fault = "retries \"" + retries_text + "\" is not a whole number from 0 to 100";
  } else if (!delay) {
    line.attempts_fault =
        "retry_delay \"" + delay_text + "\" is not a whole number of seconds from 0 to 86400";
  } else if (!backoff) {
    line.attempts_fault = "retry_backoff \"" + backoff_text + "\" is not a number from 1 to 10";
  } else if (!on) {
    line.attempts_fault =
        "retry_on \"" + on_text +
        "\" is none of failure, time limit, exit <status> ... (0 to 255), slurm <state> ... "
        "(OUT_OF_MEMORY, TIMEOUT, NODE_FAIL, PREEMPTED, CANCELLED)";
  } else {
    line.attempts = AttemptRule{*retries, *delay, *backoff, *on};
  }
}

// Reads a row without refusing it: a bad cell leaves its optional empty or its type null, and
// RejectForRun and CheckLine decide later what that means.
JobLineSpec ReadLine(const JobLineTable::Row& cells, std::int32_t row) {
  JobLineSpec line;
  line.row = row;
  line.number_text = cells[kColNumber].Text();
  // Stricter than ReadFlag: "True" or "1" leaves the row inactive.
  line.active = cells[kColActive].IsText() && cells[kColActive].Text() == "true";
  // The number is kept in several readings because a run and the check differ. For "40000",
  // `number_is_number` is true and `number_rounded` is 40000, but `number` and `strict_number`
  // stay empty, which lets RejectForRun say "outside" instead of "not a number".
  if (const std::optional<double> value = ReadWholeNumber(line.number_text)) {
    line.number_is_number = true;
    line.number_rounded = JobLineNumberRounded(cells[kColNumber]);
    line.number = RoundToInt16(*value);
  }
  line.strict_number = StrictNumber(line.number_text);
  // Read for inactive rows alone; NumberLines uses it so that CheckList can tell a list item
  // naming a switched-off line from one naming no line.
  if (!line.active) line.lenient_number = ListItemNumber(line.number_text);
  line.description = cells[kColDescription].Text();
  line.type_name = cells[kColType].Text();
  line.type = FindJobLineType(line.type_name);
  line.options = cells[kColOptions].Text();
  line.own_batch_file = cells[kColOwnProgram].Text();
  line.log_file = cells[kColIntLogFile].Text();
  line.status_file = cells[kColIntErrFile].Text();
  for (std::size_t l = 0; l < kJobLineListCount; ++l) {
    line.list_texts[l] = std::string(TrimBlanks(cells[kListColumns[l]].Text()));
    // Read from the trimmed text stored just above, because CheckList compares the comma count of
    // that text with the size of this vector.
    line.lists[l] = ReadJobLineList(line.list_texts[l]);
  }
  line.stop_on_error_text = cells[kColStopOnError].Text();
  line.stop_on_error = ReadFlag(cells[kColStopOnError]);
  line.time_limit_text = cells[kColTimeLimit].Text();
  line.time_limit = ReadTimeLimit(line.time_limit_text);
  ReadAttempts(cells, line);
  line.pool = std::string(TrimBlanks(cells[kColPool].Text()));
  line.slurm_arguments_text = cells[kColSlurmArguments].Text();
  line.slurm_arguments = ReadSlurmArguments(line.slurm_arguments_text, line.slurm_arguments_fault);
  // The right-hand side is built from the reader's short reason before the assignment replaces it,
  // so that reason ends the full sentence. RejectForRun and CheckLine both use the result as it
  // is.
  if (!line.slurm_arguments)
    line.slurm_arguments_fault =
        "slurm_arguments \"" + line.slurm_arguments_text +
        "\" cannot be split into srun options: " + line.slurm_arguments_fault;
  return line;
}

// Holds what the steps of one Build share. It copies the header texts but keeps a reference to the
// table, which must therefore outlive it.
class Builder {
 public:
  // The row count is cut to the table's capacity so that Build asks for no row beyond it. A count
  // of zero or less gives a job without lines.
  Builder(const JobLineTable& table, std::int16_t row_count, const JobSpecHeader& header)
      : table_(table), rows_(std::min<std::int32_t>(row_count, table.TableRowCapacity())) {
    spec_.description = header.description;
    spec_.admin_report = header.admin_report;
    spec_.user_report = header.user_report;
    spec_.log_folder = header.log_folder;
    spec_.max_parallel_lines_text = header.max_parallel_lines;
    spec_.max_parallel_lines = ReadMaxParallelLines(header.max_parallel_lines);
    spec_.if_still_running_text = header.if_still_running;
    spec_.if_still_running = ReadIfStillRunning(header.if_still_running);
    spec_.keep_runs_text = header.keep_runs;
    spec_.keep_runs = ReadKeepRuns(header.keep_runs);
    spec_.keep_days_text = header.keep_days;
    spec_.keep_days = ReadKeepDays(header.keep_days);
  }

  JobSpec Build(JobSpecFindings findings);

 private:
  // Goes straight into the spec, while a line's findings wait in line_findings_ to be sorted by
  // row; that is how the job's findings come first.
  void Job(Severity severity, Topic topic, std::string text) {
    spec_.findings.push_back({severity, topic, -1, std::string(), std::move(text)});
  }
  void Line(Severity severity, Topic topic, const JobLineSpec& line, std::string text) {
    line_findings_.push_back(
        {severity, topic, line.row, std::string(TrimBlanks(line.number_text)), std::move(text)});
  }

  void CheckHeader();
  void NumberLines();
  void RejectForRun(JobLineSpec& line, std::vector<char>& taken);
  void CheckLine(const JobLineSpec& line);
  void CheckList(const JobLineSpec& line, std::size_t list);
  void PlanWaits();

  const JobLineTable& table_;
  const std::int32_t rows_;
  JobSpec spec_;
  std::vector<JobSpecFinding> line_findings_;
  // The line (index into spec_.lines) of each active line by its strict number, the first one
  // for a number used twice; the strict-less numbers that inactive rows carry.
  std::vector<std::int32_t> active_line_ = std::vector<std::int32_t>(32768, kNone);
  // This table and active_line_ have one slot for each number from 0 to 32767, so a number must be
  // tested for being negative before it serves as an index.
  std::vector<char> inactive_nr_ = std::vector<char>(32768, 0);
  std::vector<std::int32_t> nodes_;  // active lines with a number of their own, in job order
};

// These findings are not sorted afterwards, so the checks must stand in the order of the Topic
// enum.
void Builder::CheckHeader() {
  if (!spec_.max_parallel_lines) {
    Job(Severity::kError, Topic::kMaxParallelLines,
        "MaxParallelLines \"" + spec_.max_parallel_lines_text +
            "\" is not a whole number from 1 to 32767");
  }
  for (const std::string& problem : RunUpkeepProblems(spec_))
    Job(Severity::kError, Topic::kRunUpkeep, problem);
  if (TrimBlanks(spec_.log_folder).empty())
    Job(Severity::kError, Topic::kLogFolder, "the log file directory is empty");
  if (TrimBlanks(spec_.description).empty())
    Job(Severity::kWarning, Topic::kDescription, "the description is empty");
  if (TrimBlanks(spec_.admin_report).empty())
    Job(Severity::kWarning, Topic::kAdminReport, "the administrators' report file name is empty");
  if (TrimBlanks(spec_.user_report).empty())
    Job(Severity::kWarning, Topic::kUserReport, "the end users' report file name is empty");
}

// Why a run would not take this active row; `taken` holds the numbers of the active rows before
// it. The run prepares the rows in order and refuses the job at the first it cannot take.
void Builder::RejectForRun(JobLineSpec& line, std::vector<char>& taken) {
  // Rows count from 0 in the table and from 1 in the messages: table row 2 is shown as "row 3".
  const std::string row = "row " + std::to_string(line.row + 1);
  if (!line.number_is_number) {
    line.run_rejection = row + ": the job line number \"" + line.number_text + "\" is not a number";
    return;
  }
  if (!line.number) {
    line.run_rejection =
        row + ": the job line number " + line.number_text + " is outside -32768 to 32767";
    return;
  }
  const std::string nr = std::to_string(*line.number);
  // The shift by 32768 maps -32768..32767 onto the 65536 slots of `taken`; number 5 has slot
  // 32773.
  char& used = taken[static_cast<std::size_t>(*line.number + 32768)];
  // Compares the rounded number a run uses, not the strict one, so "1.6" and "2" clash here.
  if (used) {
    line.run_rejection = row + ": job line number " + nr + " is used by an earlier active row";
    return;
  }
  used = 1;
  if (!line.stop_on_error) {
    line.run_rejection = row + " (job line " + nr + "): stop_on_error \"" +
                         line.stop_on_error_text + "\" is neither true nor false";
  } else if (!line.time_limit) {
    line.run_rejection = row + " (job line " + nr + "): time_limit \"" + line.time_limit_text +
                         "\" is not a whole number of seconds from 1 to 604800";
  } else if (!line.attempts) {
    line.run_rejection = row + " (job line " + nr + "): " + line.attempts_fault;
  } else if (!line.slurm_arguments) {
    line.run_rejection = row + " (job line " + nr + "): " + line.slurm_arguments_fault;
  }
}

// Gives each usable number to one active line. It must see all rows before any list is checked,
// since a list may name a line further down.
void Builder::NumberLines() {
  for (std::size_t i = 0; i < spec_.lines.size(); ++i) {
    const JobLineSpec& line = spec_.lines[i];
    if (!line.active) {
      // A negative number has no slot in the table.
      if (line.lenient_number && *line.lenient_number >= 0)
        inactive_nr_[static_cast<std::size_t>(*line.lenient_number)] = 1;
      continue;
    }
    if (!line.strict_number) {
      const std::string shown(TrimBlanks(line.number_text));
      // Built here rather than through Line, because a blank number would leave the finding with
      // no line to name; it then says "in row 3" instead.
      line_findings_.push_back({Severity::kError, Topic::kNumber, line.row,
                                shown.empty() ? "in row " + std::to_string(line.row + 1) : shown,
                                "the job line number \"" + line.number_text +
                                    "\" is not a whole number from 1 to 32767"});
      continue;
    }
    std::int32_t& first = active_line_[static_cast<std::size_t>(*line.strict_number)];
    // The first line keeps a number used twice. If rows 2 and 5 both hold 7, row 5 gets the error,
    // a list naming 7 means row 2, and row 5 gets no node and so stands in no wave.
    if (first != kNone) {
      Line(Severity::kError, Topic::kNumber, line,
           "job line number " + std::to_string(*line.strict_number) +
               " is also that of the active line in row " +
               std::to_string(spec_.lines[static_cast<std::size_t>(first)].row + 1));
      continue;
    }
    first = static_cast<std::int32_t>(i);
    // Filled together with active_line_, so every line found there has a node, which PlanWaits
    // relies on.
    nodes_.push_back(first);
  }
}

void Builder::CheckList(const JobLineSpec& line, std::size_t list) {
  // Most lists name active lines only: every item read as a number, each naming one of them.
  const std::string& text = line.list_texts[list];
  const std::vector<std::int16_t>& numbers = line.lists[list];
  // Commas plus one, or 0 for an empty text. "3,x" makes two items but one number, so the sizes
  // differ and the slow path below finds the "x"; an empty list passes at once.
  const std::size_t items = text.empty() ? 0 : std::count(text.begin(), text.end(), ',') + 1;
  if (numbers.size() == items &&
      std::all_of(numbers.begin(), numbers.end(), [this](std::int16_t nr) {
        return nr >= 0 && active_line_[static_cast<std::size_t>(nr)] != kNone;
      }))
    return;
  for (std::string_view item : SplitJobLineList(text)) {
    const std::optional<std::int16_t> nr = ListItemNumber(item);
    // The active table is asked first, so a number carried by both an active and an inactive row
    // brings no warning.
    if (nr && *nr >= 0 && active_line_[static_cast<std::size_t>(*nr)] != kNone) continue;
    const std::string shown(TrimBlanks(item));
    if (nr && *nr >= 0 && inactive_nr_[static_cast<std::size_t>(*nr)]) {
      Line(Severity::kWarning, Topic::kList, line,
           std::string(kListNames[list]) + " list names the inactive line " + shown +
               ": the run passes it over");
    } else {
      Line(Severity::kWarning, Topic::kList, line,
           std::string(kListNames[list]) + " list item \"" + shown +
               "\" names no line of the job: the run passes it over");
    }
  }
}

// Unlike RejectForRun it does not stop at the first fault. Its findings are added in the order of
// the Topic enum, and the stable sort in Build keeps that order within a row.
void Builder::CheckLine(const JobLineSpec& line) {
  // The null test must come first, since the next branch reads the type's name.
  if (line.type == nullptr) {
    Line(Severity::kError, Topic::kProgram, line,
         "the type \"" + line.type_name + "\" has no program");
  } else if (line.type->name == kUserBatchfile && TrimBlanks(line.own_batch_file).empty()) {
    Line(Severity::kError, Topic::kProgram, line, "a \"User Batchfile\" line without a batch file");
  }
  if (!line.stop_on_error)
    Line(Severity::kError, Topic::kStopOnError, line,
         "stop_on_error \"" + line.stop_on_error_text + "\" is neither true nor false");
  if (!line.time_limit)
    Line(Severity::kError, Topic::kTimeLimit, line,
         "the time limit \"" + line.time_limit_text +
             "\" is not a whole number of seconds from 1 to 604800");
  if (!line.attempts) Line(Severity::kError, Topic::kAttempts, line, line.attempts_fault);
  if (!line.slurm_arguments)
    Line(Severity::kError, Topic::kSlurmArguments, line, line.slurm_arguments_fault);
  for (std::size_t l = 0; l < kJobLineListCount; ++l) CheckList(line, l);
  // The loop below dereferences the strict number.
  if (!line.strict_number) return;
  for (JobLineList list : {JobLineList::kRepeatOnError, JobLineList::kRepeatOnSuccess}) {
    const std::vector<std::int16_t>& numbers = line.List(list);
    if (std::find(numbers.begin(), numbers.end(), *line.strict_number) == numbers.end()) continue;
    Line(Severity::kWarning, Topic::kSelfRepeat, line,
         std::string("its repeat on ") +
             (list == JobLineList::kRepeatOnError ? "error" : "success") +
             " list names the line itself: it is repeated until the numbers run out");
  }
}

// The waits among the lines that have a number of their own: the cycles and the waves.
void Builder::PlanWaits() {
  std::vector<std::int32_t> node_of_line(spec_.lines.size(), kNone);
  for (std::size_t n = 0; n < nodes_.size(); ++n)
    node_of_line[static_cast<std::size_t>(nodes_[n])] = static_cast<std::int32_t>(n);
  std::vector<std::vector<std::int32_t>> waits(nodes_.size());
  std::vector<std::int16_t> numbers(nodes_.size());
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    const JobLineSpec& line = spec_.lines[static_cast<std::size_t>(nodes_[n])];
    // Has a value for every node, because NumberLines adds no line without a strict number.
    numbers[n] = *line.strict_number;
    for (std::int16_t nr : line.List(JobLineList::kWait)) {
      if (nr < 0) continue;
      const std::int32_t before = active_line_[static_cast<std::size_t>(nr)];
      if (before != kNone) waits[n].push_back(node_of_line[static_cast<std::size_t>(before)]);
    }
  }
  for (const std::vector<std::int32_t>& cycle : WaitCycles(waits)) {
    std::string names;
    for (std::int32_t n : cycle)
      names += (names.empty() ? "" : ", ") + std::to_string(numbers[static_cast<std::size_t>(n)]);
    // A cycle gives one finding, placed on the row of its first node, rather than one for each
    // line in it.
    const JobLineSpec& first = spec_.lines[static_cast<std::size_t>(nodes_[cycle.front()])];
    Line(Severity::kError, Topic::kCycle, first,
         cycle.size() == 1 ? std::string("it waits for itself")
                           : "the lines " + names + " wait for each other in a cycle");
  }
  for (const std::vector<std::int32_t>& wave : Waves(waits)) {
    std::vector<std::int16_t>& out = spec_.waves.emplace_back();
    out.reserve(wave.size());
    for (std::int32_t n : wave) out.push_back(numbers[static_cast<std::size_t>(n)]);
  }
}

JobSpec Builder::Build(JobSpecFindings findings) {
  // Without the lower bound of 0, a negative row count would become a huge size in the cast.
  spec_.lines.reserve(static_cast<std::size_t>(std::max(rows_, 0)));
  std::vector<char> taken(65536, 0);  // the run's numbers of the active rows so far
  for (std::int32_t r = 0; r < rows_; ++r) {
    JobLineSpec& line = spec_.lines.emplace_back(ReadLine(table_.RowAt(r), r));
    // The run refuses the job at its first such row: what follows it is never prepared.
    if (!line.active || !spec_.run_rejection.empty()) continue;
    RejectForRun(line, taken);
    // The first reason ends the checks for a run, but the loop goes on reading rows so that
    // spec_.lines holds them all.
    spec_.run_rejection = line.run_rejection;
  }
  // The run's rejection is already set here, while findings and waves stay empty. The move is
  // written out because spec_ is a member and would otherwise be copied.
  if (findings == JobSpecFindings::kLeaveOut) return std::move(spec_);
  CheckHeader();
  NumberLines();
  for (const JobLineSpec& line : spec_.lines)
    if (line.active) CheckLine(line);
  PlanWaits();
  // By row, so that a cycle's finding stands with its first line's others.
  std::stable_sort(line_findings_.begin(), line_findings_.end(),
                   [](const JobSpecFinding& a, const JobSpecFinding& b) { return a.row < b.row; });
  // Appended behind the job's own findings, which CheckHeader has already put in the spec.
  spec_.findings.insert(spec_.findings.end(), std::make_move_iterator(line_findings_.begin()),
                        std::make_move_iterator(line_findings_.end()));
  return std::move(spec_);
}

}  // namespace

// Goes by the values already read and uses the texts just for the wording, so a JobSpec left at
// its defaults has no problems.
std::vector<std::string> RunUpkeepProblems(const JobSpec& spec) {
  std::vector<std::string> problems;
  if (!spec.if_still_running)
    problems.push_back("IfStillRunning \"" + spec.if_still_running_text +
                       "\" is not one of start, skip, wait");
  if (!spec.keep_runs)
    problems.push_back("KeepRuns \"" + spec.keep_runs_text + "\" is not a whole number from 1 to " +
                       std::to_string(kMaxKeepRuns));
  if (!spec.keep_days)
    problems.push_back("KeepDays \"" + spec.keep_days_text + "\" is not a whole number from 1 to " +
                       std::to_string(kMaxKeepDays));
  return problems;
}

JobSpec BuildJobSpec(const JobLineTable& table, std::int16_t row_count, const JobSpecHeader& header,
                     JobSpecFindings findings) {
  return Builder(table, row_count, header).Build(findings);
}

JobSpec BuildJobSpec(const JobDocument& doc, JobSpecFindings findings) {
  // The header's braces go by position and its fields are all strings, so two swapped entries
  // would still compile; keep the order of JobSpecHeader.
  JobSpec spec =
      BuildJobSpec(doc.Table, doc.Table.JobLineCount(),
                   {doc.JobDescription, doc.LogFile, doc.UserFile, doc.LogFileDir,
                    doc.MaxParallelLines, doc.IfStillRunning, doc.KeepRuns, doc.KeepDays},
                   findings);
  // Set afterwards because JobSpecHeader has no field for it.
  spec.notify_mail_to = doc.NotifyMailTo;
  return spec;
}

}  // namespace zeljob
