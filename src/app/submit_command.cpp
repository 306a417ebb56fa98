/*
 * Submits a job file to Slurm: loads it, writes a batch script into the job's log folder, runs
 * sbatch on that script and reads the job id from what it printed. The script has to exist before
 * sbatch is called, and it is deleted again if no job came of it. Reasons for a failure go out as
 * one event line; success is one line on standard output.
 */
#include "app/submit_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/batch_script.h"
#include "app/command_job.h"
#include "app/command_line.h"
#include "app/console_run_events.h"
#include "engine/executor_setting.h"
#include "engine/run_job.h"
#include "engine/slurm_executor.h"
#include "model/job_document.h"
#include "model/typed_job.h"
#include "platform/child_process.h"
#include "platform/fed_program.h"
#include "platform/install_layout.h"
#include "platform/one_line_text.h"
#include "platform/registry.h"
#include "util/local_time.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

// sbatch waits on an unreachable controller for a while; it does not get for ever.
constexpr auto kSbatchTime = std::chrono::minutes(5);

// Also resolves "." and ".." in the text alone, without following links. In /srv/jobs the path "."
// becomes "/srv/jobs/", with a slash at its end. If the current folder cannot be read, the path
// comes back as given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// Drops all slashes at the end but keeps a lone "/": "/a//" becomes "/a".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> SbatchJobId(const std::string& output, std::string& said) {
  std::istringstream lines(output);
  said.clear();
  std::optional<std::string> id;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (TrimBlanks(line).empty()) continue;
    // --parsable: "<job id>" or "<job id>;<cluster>".
    const std::string first = line.substr(0, line.find(';'));
    // Only the first line that opens with a pure number gives the id: "4711;east" yields 4711. A
    // second such line, like every other line that is not blank, goes to `said`.
    if (!id && !first.empty() && first.find_first_not_of("0123456789") == std::string::npos) {
      id = first;
      continue;
    }
    said += (said.empty() ? "" : "; ") + line;
  }
  return id;
}

std::vector<std::string> SbatchArgv(const std::string& script, const std::string& job_name,
                                    const std::vector<std::string>& extra) {
  // The script's last three characters, its extension, are cut off. The pattern function gets the
  // stem only, so that the %j added after it stays a placeholder, which sbatch replaces with the
  // job id.
  const std::string stem = script.substr(0, script.size() - 3);
  std::vector<std::string> argv = {"sbatch", "--parsable", "--job-name=" + job_name,
                                   "--output=" + SrunFilePattern(stem) + "_%j.out"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  // The script must come last: sbatch passes whatever follows it to the script as arguments.
  argv.push_back(script);
  return argv;
}

std::optional<int> HandleSubmitCommand(const std::string& command_text) {
  if (command_text.rfind(kSubmitPrefix, 0) != 0) return std::nullopt;
  // sizeof counts the closing zero of the array, hence the 1 taken off.
  const std::string path = command_text.substr(sizeof kSubmitPrefix - 1);
  JobDocument doc;
  if (!LoadCommandJob(path, doc)) return kExitNoJob;
  // The folder the run's folder goes into, as a run started here makes it.
  const std::string log_dir =
      WithoutTrailingSlash(Absolute(BuildJobSpec(doc, JobSpecFindings::kLeaveOut).log_folder));
  const RegistrySnapshot registry = RegistrySnapshot::Take();
  BatchScriptRun run;
  run.program = ProgramFolder() + "/zeljob";
  {
    // The link names the binary that runs now; the path in the program folder stands in when the
    // link cannot be read.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) run.program = self.string();
  }
  // The script runs later and perhaps on another machine, so it gets absolute paths and the
  // current folder.
  run.job_file = Absolute(path);
  run.folder = Absolute(".");
  run.registry = Absolute(RegistryFilePath());
  std::string why;
  const std::string name = BatchScriptName(path, RunFolderStamp(LocalTimeNow()));
  const std::string script = WriteBatchScript(log_dir, name, BatchScriptText(run), why);
  // An empty path is how WriteBatchScript reports failure, with the reason in `why`.
  if (script.empty()) {
    PrintEventLine("the job was not submitted: its sbatch script cannot be written: " + why);
    return kExitFatal;
  }
  const std::string sbatch_arguments =
      registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "SbatchArguments");
  std::vector<std::string> extra;
  if (!TrimBlanks(sbatch_arguments).empty()) extra = SplitCommandLineArguments(sbatch_arguments);
  FedProgramCall call;
  call.argv = SbatchArgv(script, name.substr(0, name.size() - 3), extra);
  call.output_too = true;
  FedProgramLimits limits;
  limits.deadline = std::chrono::steady_clock::now() + kSbatchTime;
  const FedProgramResult result = RunFedPrograms({call}, limits).front();
  std::string said;
  std::optional<std::string> id = SbatchJobId(result.error_output, said);
  // A successful exit without a job id counts as a failure too.
  if (!result.Succeeded() || !id) {
    // What sbatch did not take is no script of a job: it does not stay behind.
    ::unlink(script.c_str());
    if (!result.started)
      why = "sbatch cannot be started: " + result.start_error;
    else if (!result.Succeeded())
      why = said.empty() ? "sbatch: " + result.FailureText() : said;
    else
      why = "sbatch gave no job id" + (said.empty() ? std::string() : ": " + said);
    PrintEventLine("the job was not submitted: " + why);
    return kExitFatal;
  }
  const std::string out = "submitted as Slurm job " + *id + ": " + OneLineText(script) + "\n";
  // Slurm holds the job by now, so a failed write changes only the exit status; the job and its
  // script stay.
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  return std::fflush(stdout) == 0 && written ? kExitWithoutErrors : kExitWithErrors;
}

}  // namespace zeljob
