#include "engine/executor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/program_resolution.h"

namespace zeljob {
namespace {

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

bool ParseKind(const std::string& text, ExecutorKind& kind) {
  if (text == "local") {
    kind = ExecutorKind::kLocal;
    return true;
  }
  if (text == "slurm") {
    kind = ExecutorKind::kSlurm;
    return true;
  }
  return false;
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

std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string(".") : here.string();
}

}  // namespace

bool ReadExecutorSetting(const RegistrySnapshot& registry, ExecutorSetting& setting,
                         std::string& reason) {
  setting = ExecutorSetting{};
  setting.srun_arguments = registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "SrunArguments");
  const char* env = std::getenv(kExecutorEnv);
  std::string value;
  std::string source;
  if (env != nullptr && *env != '\0') {
    value = env;
    source = std::string("the environment variable ") + kExecutorEnv;
  } else {
    value = registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "Executor");
    source = std::string("the registry value HKEY_LOCAL_MACHINE\\") + kClusterKey + "\\Executor";
    if (value.empty()) return true;  // key or value missing: local
  }
  if (ParseKind(value, setting.kind)) return true;
  reason = "the executor \"" + value + "\" of " + source + " is neither \"local\" nor \"slurm\"";
  return false;
}

std::vector<std::string> SrunArgv(const std::string& job_name, const std::string& folder,
                                  const std::vector<std::string>& srun_extra,
                                  const std::vector<std::string>& program_argv) {
  std::vector<std::string> argv = {"srun", "--job-name=" + job_name, "--chdir=" + folder,
                                   "--input=none", "--quiet"};
  argv.insert(argv.end(), srun_extra.begin(), srun_extra.end());
  argv.push_back("--");
  argv.insert(argv.end(), program_argv.begin(), program_argv.end());
  return argv;
}

Executor::Executor(ExecutorSetting setting, std::string run_id, std::string run_folder)
    : setting_(std::move(setting)),
      run_id_(std::move(run_id)),
      run_folder_(std::move(run_folder)),
      current_folder_(CurrentFolder()) {
  if (!IsBlank(setting_.srun_arguments))
    srun_extra_ = SplitCommandLineArguments(setting_.srun_arguments);
}

std::string Executor::SrunOutputFile(const clsJobLine& line) const {
  return run_folder_ + run_id_ + "_" + std::to_string(line.JobLineNr()) + "_srun.txt";
}

// Every job line leads a process group of its own (for Slurm the srun process, which hands
// signals on to its step): a terminal's Ctrl+C reaches only the run, and ending a line ends
// its program's children too.
ProcessHandle Executor::Start(const clsJobLine& line, StartFailure& failure) const {
  if (setting_.kind == ExecutorKind::kLocal)
    return StartProcess(line.ProgramExecuter(), line.ProgramOptions(), failure, {},
                        ProcessGroup::kOwn);
  std::vector<std::string> program = ProgramHead(line.ProgramExecuter());
  if (!IsBlank(line.ProgramOptions())) {
    for (std::string& a : SplitCommandLineArguments(line.ProgramOptions()))
      program.push_back(std::move(a));
  }
  const std::string job_name = run_id_ + "_" + std::to_string(line.JobLineNr());
  // Without a run folder srun's messages stay on our standard error, as a local tool's do.
  std::error_code error;
  const bool keep = std::filesystem::is_directory(run_folder_, error);
  const ProcessHandle handle =
      StartProcessArgv(SrunArgv(job_name, current_folder_, srun_extra_, program),
                       keep ? SrunOutputFile(line) : "", ProcessGroup::kOwn);
  if (handle == 0) {
    failure.error = errno;
    failure.text = "srun cannot be started (" + std::string(std::strerror(errno)) + ")";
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
    if (line.starts_with("slurmstepd") && line.find(": error: execve(): ") != std::string::npos)
      return true;
    if (line.starts_with("srun: error: ") && !IsTaskReport(line.substr(13))) return true;
  }
  return false;
}

bool Executor::LineEnded(const clsJobLine& line, bool failed, std::string& why) const {
  if (setting_.kind != ExecutorKind::kSlurm) return failed;
  const std::string srun_output = SrunOutputFile(line);
  std::ostringstream said;
  if (std::ifstream in{srun_output, std::ios::binary}) said << in.rdbuf();
  std::error_code error;
  if (said.str().empty()) std::filesystem::remove(srun_output, error);  // nothing to keep
  // A line without a status file is decided by its process, and srun's end is no success when
  // the program never ran.
  if (SrunDidNotRunProgram(said.str())) {
    failed = true;
    why = "srun did not run its program: " + FirstLine(said.str());
  }
  if (!failed || line.LogFileName().empty()) return failed;
  if (std::filesystem::exists(line.LogFileName(), error) || error) return failed;
  std::ofstream out(line.LogFileName(), std::ios::binary | std::ios::trunc);
  out << "The job line ended without a log file of its own; srun said:\r\n";
  out << (said.str().empty() ? std::string("(nothing)\r\n") : said.str());
  return failed;
}

}  // namespace zeljob
