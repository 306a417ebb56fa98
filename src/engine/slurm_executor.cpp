#include "engine/slurm_executor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/line_secrets.h"
#include "engine/new_file.h"
#include "engine/run_folder.h"
#include "engine/slurm_allocation.h"
#include "model/secret_reference.h"
#include "platform/process_table.h"
#include "platform/program_resolution.h"

extern char** environ;

namespace zeljob {
namespace {

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

// The program's part of the step's argv, found the way a local start finds it; a script
// without its run bit is handed to the fallback shell (the node cannot be asked whether the
// start failed).
std::vector<std::string> ProgramHead(const std::string& program) {
  const std::string path = ResolveProgram(program);
  if (LacksRunBit(path)) return ShellArgv({path});
  return {path};
}

// "<node>: task <n>: ..." after "srun: error: " reports how the program ended, which a local
// run does not look at either; any other error is srun's own.
bool IsTaskReport(const std::string& rest) {
  const std::size_t colon = rest.find(": ");
  if (colon == 0 || colon == std::string::npos || rest.find(' ') < colon) return false;
  return rest.compare(colon + 2, 5, "task ") == 0 || rest.compare(colon + 2, 6, "tasks ") == 0;
}

// This program's environment without the allocation's variables, with `entries` in place of
// any of their names.
std::vector<std::string> WholeEnvironmentWith(const std::vector<std::string>& entries) {
  std::vector<std::string> own;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view text(*e);
    const std::string_view name = text.substr(0, text.find('=') + 1);
    const bool replaced = std::any_of(entries.begin(), entries.end(),
                                      [&](const std::string& x) { return x.starts_with(name); });
    if (!replaced) own.emplace_back(text);
  }
  std::vector<std::string> whole = WithoutAllocationVariables(own);
  whole.insert(whole.end(), entries.begin(), entries.end());
  return whole;
}

std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string(".") : here.string();
}

}  // namespace

std::vector<std::string> SrunArgv(const std::string& job_name, const std::string& folder,
                                  const std::string& error_file,
                                  const std::vector<std::string>& srun_extra,
                                  const std::vector<std::string>& program_argv) {
  std::vector<std::string> argv = {"srun", "--job-name=" + job_name, "--chdir=" + folder,
                                   "--input=none", "--quiet"};
  if (!error_file.empty()) argv.push_back("--error=" + SrunFilePattern(error_file));
  argv.insert(argv.end(), srun_extra.begin(), srun_extra.end());
  argv.push_back("--");
  argv.insert(argv.end(), program_argv.begin(), program_argv.end());
  return argv;
}

std::vector<std::string> StepSrunArgv(int cpus, const std::string& job_name,
                                      const std::string& folder, const std::string& error_file,
                                      const std::vector<std::string>& srun_extra,
                                      const std::vector<std::string>& program_argv) {
  std::vector<std::string> argv = SrunArgv(job_name, folder, error_file, srun_extra, program_argv);
  argv.insert(argv.begin() + 1,
              {"--exact", "--ntasks=1", "--cpus-per-task=" + std::to_string(cpus)});
  return argv;
}

std::string SrunFilePattern(const std::string& path) {
  if (path.find('\\') != std::string::npos) return path;
  std::string pattern;
  for (char c : path) {
    if (c == '%') pattern += '%';
    pattern += c;
  }
  return pattern;
}

SlurmExecutor::SlurmExecutor(const ExecutorSetting& setting, std::string run_id,
                             std::string run_folder, SacctCall sacct)
    : steps_(setting.kind == ExecutorKind::kSlurmSteps),
      leave_allocation_(!steps_ && !setting.allocation.job_id.empty()),
      status_file_grace_ms_(setting.status_file_grace * 1000),
      tools_folder_(setting.tools_folder),
      run_id_(std::move(run_id)),
      run_folder_(std::move(run_folder)),
      current_folder_(CurrentFolder()),
      accounting_(setting.kind == ExecutorKind::kSlurm, std::move(sacct)) {
  if (!IsBlank(setting.srun_arguments))
    srun_extra_ = SplitCommandLineArguments(setting.srun_arguments);
}

std::string SlurmExecutor::SrunOutputFile(const LineRun& line) const {
  return run_folder_ + run_id_ + "_" + std::to_string(line.spec.number) + "_srun.txt";
}

std::string StepErrorFileOf(const std::string& run_folder, const std::string& run_id,
                            std::int32_t number) {
  return run_folder + run_id + "_" + std::to_string(number) + "_stderr.txt";
}

std::string SlurmIdsFileOf(const std::string& run_folder, const std::string& run_id,
                           std::int32_t number) {
  return run_folder + run_id + "_" + std::to_string(number) + "_slurm_ids.txt";
}

std::string SlurmExecutor::StepErrorFile(const LineRun& line) const {
  return StepErrorFileOf(run_folder_, run_id_, line.spec.number);
}

ProcessHandle SlurmExecutor::Start(const LineRun& line, const LineEnvironment& run_environment,
                                   StartFailure& failure) {
  LineSecrets secrets;
  if (!ReadLineSecrets(line.spec.arguments, secrets, failure.text)) return 0;
  std::vector<std::string> program = ProgramHead(line.spec.program);
  program.insert(program.end(), line.spec.arguments.begin(), line.spec.arguments.end());
  // srun hands its environment on to the step.
  std::vector<std::string> environment = run_environment.Entries();
  if (secrets.Any()) {
    program.insert(program.begin(), tools_folder_ + kSecretExecProgram);
    environment.push_back(SecretArgumentsEntry(secrets));
    for (const auto& [name, value] : secrets.values)
      environment.push_back(SecretVariable(name) + "=" + value);
  }
  const std::string job_name = run_id_ + "_" + std::to_string(line.spec.number);
  // Without a run folder srun's messages and the step's standard error stay on our standard
  // error, as a local tool's do. The step's file is opened on the node, from the step's folder.
  std::error_code error;
  const bool keep = std::filesystem::is_directory(run_folder_, error);
  std::string step_error;
  std::vector<std::string> extra;
  std::string ids_file;
  if (keep) {
    step_error = StepErrorFile(line);
    if (step_error.front() != '/') step_error = current_folder_ + "/" + step_error;
    // Before the setting's arguments, so that a --prolog of the site's own there wins.
    ids_file = SlurmIdsFileOf(run_folder_, run_id_, line.spec.number);
    if (ids_file.front() != '/') ids_file = current_folder_ + "/" + ids_file;
    ::unlink(ids_file.c_str());  // an attempt before may have left its ids
    extra.push_back("--prolog=" + tools_folder_ + kSlurmIdsProgram);
    environment.push_back(std::string(kSlurmIdsEnv) + "=" + ids_file);
  }
  extra.insert(extra.end(), srun_extra_.begin(), srun_extra_.end());
  extra.insert(extra.end(), line.spec.slurm_arguments.begin(), line.spec.slurm_arguments.end());
  const std::vector<std::string> argv =
      steps_ ? StepSrunArgv(CpusPerTaskOf(extra).value_or(1), job_name, current_folder_, step_error,
                            extra, program)
             : SrunArgv(job_name, current_folder_, step_error, extra, program);
  const std::string srun_output = keep ? SrunOutputFile(line) : "";
  ProcessHandle handle = 0;
  if (leave_allocation_) {
    ChildStart start;
    start.environment = WholeEnvironmentWith(environment);
    ErrorOutput error;
    error.file = srun_output;
    StartFailure started;
    handle = StartProcessArgv(argv, started, error, ProcessGroup::kOwn, start);
    if (handle == 0) {
      failure.error = started.error;
      failure.text = "srun cannot be started (" + started.text + ")";
      return 0;
    }
  } else {
    handle = StartProcessArgv(argv, srun_output, ProcessGroup::kOwn, environment);
  }
  if (handle == 0) {
    failure.error = errno;
    failure.text = "srun cannot be started (" + std::string(std::strerror(errno)) + ")";
  } else if (keep) {
    started_.push_back({{line.position, line.attempt}, handle, ids_file, std::nullopt});
  }
  return handle;
}

namespace {

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

bool SrunDidNotRunProgram(const std::string& srun_output) {
  std::istringstream lines(srun_output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("srun: fatal: ")) return true;
    if (line.starts_with("srun: error: ") && !IsTaskReport(line.substr(13))) return true;
  }
  return false;
}

std::string SrunSubmitLimit(const std::string& srun_output) {
  std::istringstream lines(srun_output);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    for (const char* limit : {"AssocMaxSubmitJobLimit", "QOSMaxSubmitJobPerUserLimit"}) {
      if (line == std::string("srun: error: ") + limit) return limit;
    }
  }
  return {};
}

bool StepDidNotRunProgram(const std::string& step_error) {
  const std::string first = FirstLine(step_error);
  return (first.starts_with("slurmstepd") || first.starts_with(kSecretExecProgram)) &&
         first.find(": error: execve(): ") != std::string::npos;
}

namespace {

std::string ReadAll(const std::string& path) {
  std::ostringstream said;
  if (std::ifstream in{path, std::ios::binary}) said << in.rdbuf();
  return std::move(said).str();
}

// A file of srun's that nothing was written to is not kept; one that is no file or has been
// written meanwhile stays.
void RemoveIfEmpty(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
    ::unlink(path.c_str());
}

// Creates `path` with `text` when there is no file of that name, never through a link; on any
// failure it is left as it is.
void WriteNewLog(const std::string& path, const std::string& text) {
  const std::filesystem::path log(path);
  const std::string folder = log.has_parent_path() ? log.parent_path().string() : ".";
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  std::string reason;
  WriteNewFileAt(dir_fd, log.filename().string(), text, kRunFileMode, reason);
  ::close(dir_fd);
}

}  // namespace

bool SlurmExecutor::LineEnded(const LineRun& line, bool failed, bool process_reaped,
                              std::string& why) {
  RemoveEmptyFilesOfEndedSteps();
  NoteEnded(line);
  const std::string srun_output = SrunOutputFile(line);
  const std::string step_error = StepErrorFile(line);
  const std::string said = ReadAll(srun_output);
  const std::string step_said = ReadAll(step_error);
  // srun may still be at work when the line ended through its status file: its files are
  // looked at again once it is reaped.
  if (process_reaped || !StillRunning(line.process)) {
    RemoveIfEmpty(srun_output);
    RemoveIfEmpty(step_error);
  } else {
    leftovers_.push_back({line.process, {srun_output, step_error}});
  }
  if (const std::string limit = SrunSubmitLimit(said); !limit.empty()) {
    refused_[line.position] = limit;
    why = "Slurm did not take its job (" + limit + ")";
    return true;
  }
  // A line without a status file is decided by its process, and srun's end is no success when
  // the program never ran.
  if (SrunDidNotRunProgram(said)) {
    failed = true;
    why = "srun did not run its program: " + FirstLine(said);
  } else if (StepDidNotRunProgram(step_said)) {
    failed = true;
    why = "srun did not run its program: " + FirstLine(step_said);
  }
  if (!failed || line.spec.log_file.empty()) return failed;
  std::string log = "The job line ended without a log file of its own; srun said:\r\n";
  log += said.empty() ? std::string("(nothing)\r\n") : said;
  if (!step_said.empty()) log += "Its standard error:\r\n" + step_said;
  WriteNewLog(line.spec.log_file, log);
  return failed;
}

int SlurmExecutor::StatusFileGraceMs(const LineRun& line) {
  if (SrunDidNotRunProgram(ReadAll(SrunOutputFile(line))) ||
      StepDidNotRunProgram(ReadAll(StepErrorFile(line))))
    return 0;
  return status_file_grace_ms_;
}

int SlurmExecutor::StillGoingAfterTheirLines() {
  RemoveEmptyFilesOfEndedSteps();
  return static_cast<int>(leftovers_.size());
}

std::string SlurmExecutor::RefusedForLimit(const LineRun& line) {
  const auto it = refused_.find(line.position);
  if (it == refused_.end()) return {};
  std::string limit = std::move(it->second);
  refused_.erase(it);
  return limit;
}

void SlurmExecutor::RemoveEmptyFilesOfEndedSteps() {
  std::erase_if(leftovers_, [](Leftover& left) {
    ProcessHandle handle = left.handle;
    if (ProcessStillRunning(handle)) return false;
    for (const std::string& file : left.files) RemoveIfEmpty(file);
    return true;
  });
}

namespace {

// "4711 0" as the prolog writes it; false for anything else.
bool ReadSlurmIds(const std::string& path, std::string& job_id, std::string& step_id) {
  std::istringstream in(ReadAll(path));
  if (!(in >> job_id >> step_id)) return false;
  auto digits = [](const std::string& t) {
    return !t.empty() && t.size() <= 20 && t.find_first_not_of("0123456789") == std::string::npos;
  };
  return digits(job_id) && digits(step_id);
}

}  // namespace

bool SlurmExecutor::SrunEnded(ProcessHandle handle) {
  // Reaped when it has ended, but left in the table: the scheduler still asks about the line's
  // process and must find it ended, not unknown. A handle the table no longer knows has ended
  // too (handles are never used twice in one program run).
  process_table::EndStatus(handle);
  pid_t pid = 0;
  std::string cgroup;
  return !process_table::Describe(handle, pid, cgroup);
}

bool SlurmExecutor::NoteIfEnded(std::size_t index) {
  Started& s = started_[index];
  if (!SrunEnded(s.handle)) return false;
  std::string job_id, step_id;
  if (ReadSlurmIds(s.ids_file, job_id, step_id))
    accounting_.Ended(s.key, job_id, step_id, SlurmAccounting::Clock::now());
  ::unlink(s.ids_file.c_str());
  started_.erase(started_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void SlurmExecutor::NoteEnded(const LineRun& line) {
  const AccountingKey key{line.position, line.attempt};
  auto it = std::find_if(started_.begin(), started_.end(),
                         [&](const Started& s) { return s.key == key; });
  if (it != started_.end()) NoteIfEnded(static_cast<std::size_t>(it - started_.begin()));
}

void SlurmExecutor::NoteEndedSteps() {
  for (std::size_t i = 0; i < started_.size();) {
    if (!NoteIfEnded(i)) ++i;
  }
}

bool SlurmExecutor::AwaitsStepEnd(const LineRun& line) {
  const AccountingKey key{line.position, line.attempt};
  const auto now = SlurmAccounting::Clock::now();
  NoteEnded(line);
  // A program that wrote its failure ends a moment before its srun: the step's end is waited
  // for as its accounting is.
  auto it = std::find_if(started_.begin(), started_.end(),
                         [&](const Started& s) { return s.key == key; });
  if (it != started_.end()) {
    if (!it->awaited_since) it->awaited_since = now;
    return now - *it->awaited_since <= kAwaitAtMost;
  }
  return accounting_.Awaits(key, now);
}

std::optional<SlurmStepEnd> SlurmExecutor::StepEnd(const LineRun& line) {
  const SlurmStepEnd* known = accounting_.Known({line.position, line.attempt});
  if (known == nullptr) return std::nullopt;
  return *known;
}

void SlurmExecutor::TakeStepEnds(std::vector<AccountedLine>& into, std::string& missing,
                                 bool run_end) {
  NoteEndedSteps();
  // The srun of a line that ended through its status file may still be ending.
  const auto deadline = SlurmAccounting::Clock::now() + kEndSettle;
  while (run_end && !started_.empty() && SlurmAccounting::Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    NoteEndedSteps();
  }
  if (run_end)
    accounting_.Finish([](SlurmAccounting::Clock::duration d) { std::this_thread::sleep_for(d); });
  else
    accounting_.Tick(SlurmAccounting::Clock::now());
  accounting_.TakeKnown(into);
  missing = accounting_.TakeMissing();
}

}  // namespace zeljob
