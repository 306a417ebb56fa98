#include "engine/job_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "engine/executor_setting.h"
#include "engine/relative_paths.h"
#include "model/job_line_types.h"
#include "model/job_plan.h"
#include "model/line_list.h"
#include "model/run_limits.h"
#include "platform/program_resolution.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

constexpr std::int32_t kNoNode = -1;

class Checker {
 public:
  Checker(const JobDocument& doc, const CheckSetting& setting)
      : doc_(doc), table_(doc.Table), setting_(setting) {}

  JobCheck Run();

 private:
  void Job(bool error, std::string text) { Add(error, -1, "", std::move(text)); }
  void Line(bool error, std::int32_t row, std::string text) {
    Add(error, row, std::string(TrimBlanks(table_.At(kColBatchLine, row).Text())), std::move(text));
  }
  void Add(bool error, std::int32_t row, std::string line, std::string text) {
    CheckFinding f;
    f.error = error;
    f.row = row;
    f.line = std::move(line);
    f.text = std::move(text);
    (row < 0 ? job_findings_ : line_findings_).push_back(std::move(f));
  }

  void CheckHeader();
  void CheckRelativePaths();
  // The path as a message names it: with the folder a run from here takes it in.
  std::string Named(const std::string& path) const {
    return PathWithFolder(path, setting_.current_folder);
  }
  void NumberLines();
  void CheckLine(std::int32_t row);
  void CheckProgram(std::int32_t row, const std::string& type);
  void CheckList(std::int32_t row, int column, const char* what);
  // Why the program at `path` could not be started here; empty when it could.
  std::string ProgramProblem(const std::string& path);

  const JobDocument& doc_;
  const JobLineTable& table_;
  const CheckSetting& setting_;
  std::vector<CheckFinding> job_findings_;
  std::vector<CheckFinding> line_findings_;
  // The row of each active line by number (the first one, for a number used twice), and the
  // rows that are not active but carry a number.
  std::vector<std::int32_t> active_row_ = std::vector<std::int32_t>(32768, kNoNode);
  std::vector<char> inactive_nr_ = std::vector<char>(32768, 0);
  std::vector<std::int32_t> node_rows_;  // active rows with a usable number, in job order
  std::unordered_map<std::string, std::string> program_problems_;
};

bool IsActive(const JobLineTable::Row& row) {
  return row[kColActive].IsText() && row[kColActive].Text() == "true";
}

// A job line number as the check accepts it: a whole number from 1 to 32767.
std::optional<std::int16_t> StrictNumber(const Cell& cell) {
  const std::optional<std::int32_t> n = ParseWholeNumber32(cell.Text());
  if (!n || *n < 1 || *n > 32767) return std::nullopt;
  return static_cast<std::int16_t>(*n);
}

// The number a list item names, read as the run reads it; nothing when it names none.
std::optional<std::int16_t> ListItemNumber(std::string_view item) {
  return RoundToInt16(ReadLeadingNumberIgnoringBlanks(item));
}

std::string FolderProblem(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return "does not exist";
  if (!S_ISDIR(st.st_mode)) return "is no folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "cannot be written";
  return {};
}

// The report file itself when it exists, else its folder, must take a write.
std::string ReportProblem(const std::string& name) {
  const std::string file(TrimBlanks(name));
  struct stat st {};
  if (stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a folder";
    return access(file.c_str(), W_OK) == 0 ? std::string() : "cannot be written";
  }
  std::string folder = std::filesystem::path(file).parent_path().string();
  if (folder.empty()) folder = ".";
  const std::string why = FolderProblem(folder);
  return why.empty() ? why : "lies in a folder that " + why;
}

}  // namespace

std::string Checker::ProgramProblem(const std::string& program) {
  auto known = program_problems_.find(program);
  if (known != program_problems_.end()) return known->second;
  const std::string path = ResolveProgram(program);
  std::string why;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    why = "is missing";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is no file";
  } else if (access(path.c_str(), X_OK) != 0 && !ShellCanRun(path)) {
    why = "is not executable";  // a script without its run bit is run by the shell
  }
  program_problems_.emplace(program, why);
  return why;
}

void Checker::CheckHeader() {
  if (!setting_.executor_problem.empty()) Job(true, setting_.executor_problem);
  if (!ReadMaxParallelLines(doc_.MaxParallelLines)) {
    Job(true,
        "MaxParallelLines \"" + doc_.MaxParallelLines + "\" is not a whole number from 1 to 32767");
  }
  const std::string log_dir(TrimBlanks(doc_.LogFileDir));
  if (log_dir.empty()) {
    Job(true, "the log file directory is empty");
  } else if (std::string why = FolderProblem(log_dir); !why.empty()) {
    Job(true, "the log file directory " + Named(doc_.LogFileDir) + " " + why);
  }
  if (TrimBlanks(doc_.BatchDescription).empty()) Job(false, "the description is empty");
  const std::pair<const std::string*, const char*> reports[] = {{&doc_.LogFile, "administrators'"},
                                                                {&doc_.UserFile, "end users'"}};
  for (const auto& [name, which] : reports) {
    if (TrimBlanks(*name).empty()) {
      Job(false, std::string("the ") + which + " report file name is empty");
    } else if (std::string why = ReportProblem(*name); !why.empty()) {
      Job(true, std::string("the ") + which + " report " + Named(*name) + " " + why);
    }
  }
  CheckRelativePaths();
}

void Checker::CheckRelativePaths() {
  const std::vector<std::string> elsewhere = PathsTakenElsewhere(
      {doc_.LogFile, doc_.UserFile, doc_.LogFileDir}, doc_.CurrentJobFile, setting_.current_folder);
  if (elsewhere.empty()) return;
  std::string names;
  for (std::size_t i = 0; i < elsewhere.size(); ++i)
    names += (i == 0 ? "" : i + 1 == elsewhere.size() ? " and " : ", ") + elsewhere[i];
  const std::filesystem::path job_folder =
      std::filesystem::absolute(std::string(TrimBlanks(doc_.CurrentJobFile))).parent_path();
  Job(false, std::string("the report and log ") + (elsewhere.size() == 1 ? "path " : "paths ") +
                 names + (elsewhere.size() == 1 ? " is" : " are") +
                 " relative: a run takes them in the folder it is started in (" +
                 setting_.current_folder + "), not in the job file's (" + job_folder.string() +
                 ")");
  job_findings_.back().relative_paths = true;
}

void Checker::NumberLines() {
  for (std::int32_t r = 0; r < table_.JobLineCount(); ++r) {
    const JobLineTable::Row& row = table_.RowAt(r);
    if (!IsActive(row)) {
      if (auto nr = RoundToInt16(ReadLeadingNumberIgnoringBlanks(row[kColBatchLine].Text())))
        if (*nr >= 0) inactive_nr_[static_cast<std::size_t>(*nr)] = 1;
      continue;
    }
    const std::optional<std::int16_t> nr = StrictNumber(row[kColBatchLine]);
    if (!nr) {
      const std::string shown(TrimBlanks(row[kColBatchLine].Text()));
      Add(true, r, shown.empty() ? "in row " + std::to_string(r + 1) : shown,
          "the job line number \"" + row[kColBatchLine].Text() +
              "\" is not a whole number from 1 to 32767");
      continue;
    }
    std::int32_t& first = active_row_[static_cast<std::size_t>(*nr)];
    if (first != kNoNode) {
      Line(true, r,
           "job line number " + std::to_string(*nr) + " is also that of the active line in row " +
               std::to_string(first + 1));
      continue;
    }
    first = r;
    node_rows_.push_back(r);
  }
}

void Checker::CheckList(std::int32_t row, int column, const char* what) {
  const std::string list = table_.At(column, row).Text();
  for (std::string_view item : SplitJobLineList(list)) {
    const std::optional<std::int16_t> nr = ListItemNumber(item);
    if (nr && *nr >= 0 && active_row_[static_cast<std::size_t>(*nr)] != kNoNode) continue;
    const std::string shown(TrimBlanks(item));
    if (nr && *nr >= 0 && inactive_nr_[static_cast<std::size_t>(*nr)]) {
      Line(false, row,
           std::string(what) + " list names the inactive line " + shown +
               ": the run passes it over");
    } else {
      Line(false, row,
           std::string(what) + " list item \"" + shown +
               "\" names no line of the job: the run passes it over");
    }
  }
}

void Checker::CheckProgram(std::int32_t row, const std::string& type) {
  const JobLineType* known = FindJobLineType(type);
  if (known == nullptr) {
    Line(true, row, "the type \"" + type + "\" has no program");
    return;
  }
  std::string program;
  if (known->name == kUserBatchfile) {
    program = table_.At(kColOwnBatchFile, row).Text();
    if (TrimBlanks(program).empty()) {
      Line(true, row, "a \"User Batchfile\" line without a batch file");
      return;
    }
  } else {
    program = setting_.tools_folder + std::string(known->tool);
  }
  if (!setting_.local_executor) return;  // the nodes' files are not ours to look at
  if (std::string why = ProgramProblem(program); !why.empty()) {
    // A name without a slash is looked for on the PATH, not in the current folder.
    const bool in_folder = program.find('/') != std::string::npos;
    Line(true, row, "the program " + (in_folder ? Named(program) : program) + " " + why);
  }
}

void Checker::CheckLine(std::int32_t row) {
  const JobLineTable::Row& cells = table_.RowAt(row);
  CheckProgram(row, cells[kColType].Text());
  const std::string stop = cells[kColStopOnError].Text();
  if (!EqualsLoosely(stop, "true") && !EqualsLoosely(stop, "false") && !ReadWholeNumber(stop))
    Line(true, row, "stop_on_error \"" + stop + "\" is neither true nor false");
  const std::string limit = cells[kColTimeLimit].Text();
  if (!ReadTimeLimit(limit))
    Line(true, row,
         "the time limit \"" + limit + "\" is not a whole number of seconds from 1 to 604800");
  CheckList(row, kColWait, "its wait");
  CheckList(row, kColSkipOnError, "its skip on error");
  CheckList(row, kColSkipOnSuccess, "its skip on success");
  CheckList(row, kColRepeatOnError, "its repeat on error");
  CheckList(row, kColRepeatOnSuccess, "its repeat on success");
  const std::optional<std::int16_t> own = StrictNumber(cells[kColBatchLine]);
  for (int column : {kColRepeatOnError, kColRepeatOnSuccess}) {
    for (std::int16_t nr : ReadJobLineList(cells[column].Text())) {
      if (own && nr == *own) {
        Line(false, row,
             std::string("its repeat on ") + (column == kColRepeatOnError ? "error" : "success") +
                 " list names the line itself: it is repeated until the numbers run out");
        break;
      }
    }
  }
}

JobCheck Checker::Run() {
  CheckHeader();
  NumberLines();
  for (std::int32_t r = 0; r < table_.JobLineCount(); ++r) {
    if (IsActive(table_.RowAt(r))) CheckLine(r);
  }
  JobCheck check;
  // The plan over the lines that have a number of their own.
  std::vector<std::vector<std::int32_t>> waits(node_rows_.size());
  std::vector<std::int32_t> node_of_row(static_cast<std::size_t>(table_.JobLineCount()), kNoNode);
  for (std::size_t n = 0; n < node_rows_.size(); ++n)
    node_of_row[static_cast<std::size_t>(node_rows_[n])] = static_cast<std::int32_t>(n);
  std::vector<std::int16_t> numbers(node_rows_.size());
  for (std::size_t n = 0; n < node_rows_.size(); ++n) {
    const std::int32_t row = node_rows_[n];
    numbers[n] = *StrictNumber(table_.At(kColBatchLine, row));
    for (std::int16_t nr : ReadJobLineList(table_.At(kColWait, row).Text())) {
      if (nr < 0) continue;
      const std::int32_t before = active_row_[static_cast<std::size_t>(nr)];
      if (before != kNoNode) waits[n].push_back(node_of_row[static_cast<std::size_t>(before)]);
    }
  }
  for (const std::vector<std::int32_t>& cycle : WaitCycles(waits)) {
    std::string names;
    for (std::int32_t n : cycle) names += (names.empty() ? "" : ", ") + std::to_string(numbers[n]);
    Line(true, node_rows_[static_cast<std::size_t>(cycle.front())],
         cycle.size() == 1 ? std::string("it waits for itself")
                           : "the lines " + names + " wait for each other in a cycle");
  }
  for (const std::vector<std::int32_t>& wave : Waves(waits)) {
    std::vector<std::int16_t>& out = check.waves.emplace_back();
    out.reserve(wave.size());
    for (std::int32_t n : wave) out.push_back(numbers[static_cast<std::size_t>(n)]);
    check.widest = std::max(check.widest, static_cast<std::int32_t>(out.size()));
  }
  if (auto cap = ReadMaxParallelLines(doc_.MaxParallelLines); cap && *cap > 0)
    check.widest = std::min(check.widest, *cap);

  // Findings by row, so that a cycle's finding stands with its first line's others.
  std::stable_sort(line_findings_.begin(), line_findings_.end(),
                   [](const CheckFinding& a, const CheckFinding& b) { return a.row < b.row; });
  check.findings = std::move(job_findings_);
  check.findings.insert(check.findings.end(), std::make_move_iterator(line_findings_.begin()),
                        std::make_move_iterator(line_findings_.end()));
  for (const CheckFinding& f : check.findings) ++(f.error ? check.errors : check.warnings);
  return check;
}

std::string CheckFinding::Printed() const {
  return (row < 0 ? std::string("job") : "line " + line) + (error ? ": error: " : ": warning: ") +
         text;
}

std::vector<std::string> JobCheck::Printout() const {
  std::vector<std::string> out;
  out.reserve(findings.size() + waves.size() + 2);
  for (const CheckFinding& f : findings) out.push_back(f.Printed());
  for (std::size_t k = 0; k < waves.size(); ++k) {
    std::string text = "wave " + std::to_string(k + 1) + ":";
    for (std::size_t i = 0; i < waves[k].size(); ++i)
      text += (i == 0 ? " " : ", ") + std::to_string(waves[k][i]);
    out.push_back(std::move(text));
  }
  out.push_back("widest: " + std::to_string(widest) + (widest == 1 ? " line" : " lines") +
                " at once");
  out.push_back(std::to_string(errors) + " error(s), " + std::to_string(warnings) + " warning(s)");
  return out;
}

std::string CheckVerdict(const JobCheck& check) {
  const std::string counts =
      std::to_string(check.errors) + " error(s), " + std::to_string(check.warnings) + " warning(s)";
  if (check.errors > 0)
    return "Errors: a run of this job fails or leaves lines out (" + counts + ")";
  if (check.warnings > 0)
    return "Warnings: a run may do other than the job seems to say (" + counts + ")";
  return "No findings: the job runs as it says";
}

CheckSetting CurrentCheckSetting() {
  const RegistrySnapshot registry = RegistrySnapshot::Take();
  CheckSetting setting;
  setting.tools_folder = registry.UtilsPath();
  ExecutorSetting executor;
  std::string why;
  if (!ReadExecutorSetting(registry, executor, why)) setting.executor_problem = why;
  setting.local_executor = executor.kind == ExecutorKind::kLocal;
  setting.current_folder = CurrentFolder();
  return setting;
}

JobCheck CheckJob(const JobDocument& doc, const CheckSetting& setting) {
  return Checker(doc, setting).Run();
}

int CheckExitStatus(const JobCheck& check) {
  if (check.errors > 0) return 4;
  return check.warnings > 0 ? 1 : 0;
}

}  // namespace zeljob
