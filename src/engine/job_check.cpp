/*
 * Collects what would go wrong if a job were run on this machine: executor, report and log paths,
 * mail settings, programs, secrets and pools, added to the findings the typed job already carries.
 * CurrentCheckSetting reads the machine's side, and CheckJob hands it with the JobSpec to a
 * Checker. Its Run tests the header, then the active lines; each test appends to one shared list
 * under a topic. The list is sorted once all are in, and the counts made from it decide
 * CheckVerdict and CheckExitStatus.
 */
#include "engine/job_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <unordered_map>

#include "engine/executor_setting.h"
#include "engine/mail_message.h"
#include "engine/notification_setting.h"
#include "engine/relative_paths.h"
#include "engine/run_pools.h"
#include "model/job_line_types.h"
#include "model/options_mask.h"
#include "model/secret_reference.h"
#include "platform/one_line_text.h"
#include "platform/program_resolution.h"
#include "platform/secret_store.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

using Topic = JobSpecFinding::Topic;

// The check's own findings, on the machine a run started now would run on, merged with the
// typed job's findings on the cells.
class Checker {
 public:
  Checker(const JobSpec& spec, const std::string& job_file, const CheckSetting& setting)
      : spec_(spec), job_file_(job_file), setting_(setting) {}

  // To be called once per Checker: the list is not cleared at the start, and its findings are
  // moved out at the end.
  JobCheck Run();

 private:
  // CheckFinding has no topic of its own, yet the sort needs one, so the two travel together until
  // Run drops the topic.
  struct Ordered {
    Topic topic;
    CheckFinding finding;
  };
  // A finding on the whole job: `row` keeps its default of -1, which sorts it ahead of the lines'
  // findings. Relative paths make a warning; each other topic passed here makes an error.
  void Job(Topic topic, std::string text, bool relative_paths = false) {
    CheckFinding f;
    f.error = topic != Topic::kRelativePaths;
    f.text = std::move(text);
    f.relative_paths = relative_paths;
    found_.push_back({topic, std::move(f)});
  }

  void CheckHeader();
  void CheckRelativePaths();
  // The path as a message names it: with the folder a run from here takes it in.
  std::string Named(const std::string& path) const {
    return PathWithFolder(path, setting_.current_folder);
  }
  void CheckProgram(const JobLineSpec& line);
  // A password in the clear is a warning; a named secret the user cannot read is an error.
  void CheckSecrets(const JobLineSpec& line);
  // Files under the secret topic whatever the text says, so it serves CheckSecrets alone.
  // CheckProgram and CheckPool build their findings themselves to give them their own topics.
  void Line(const JobLineSpec& line, bool error, std::string text) {
    CheckFinding f;
    f.error = error;
    f.row = line.row;
    f.line = std::string(TrimBlanks(line.number_text));
    f.text = std::move(text);
    found_.push_back({Topic::kSecret, std::move(f)});
  }
  void CheckPool(const JobLineSpec& line);
  // Why the program at `path` could not be started here; empty when it could.
  std::string ProgramProblem(const std::string& path);

  // References, not copies: the caller's objects must outlive the Checker. CheckJob makes and runs
  // it within one expression, which keeps even a temporary JobSpec alive long enough.
  const JobSpec& spec_;
  const std::string& job_file_;
  const CheckSetting& setting_;
  std::vector<Ordered> found_;
  // Keyed by the program as the line gives it, before it is resolved; an empty text is a
  // remembered good result.
  std::unordered_map<std::string, std::string> program_problems_;
};

// The result is the end of a sentence that the caller begins with the path, and is empty when the
// folder will do. A new wording must fit behind both "the log file directory X" and "lies in a
// folder that".
std::string FolderProblem(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return "does not exist";
  if (!S_ISDIR(st.st_mode)) return "is no folder";
  // Creating a file in a folder takes both write and search permission on it.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "cannot be written";
  return {};
}

// The report file itself when it exists, else its folder, must take a write.
std::string ReportProblem(const std::string& name) {
  const std::string file(TrimBlanks(name));
  struct stat st {};
  // An existing report is judged by itself, without its folder, since writing into a file that is
  // there needs no write permission on the folder.
  if (stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a folder";
    return access(file.c_str(), W_OK) == 0 ? std::string() : "cannot be written";
  }
  std::string folder = std::filesystem::path(file).parent_path().string();
  // A bare name such as "report.html" has an empty parent path; it would be written to the current
  // folder, so that one is tested.
  if (folder.empty()) folder = ".";
  const std::string why = FolderProblem(folder);
  return why.empty() ? why : "lies in a folder that " + why;
}

}  // namespace

std::string Checker::ProgramProblem(const std::string& program) {
  // Many lines may use the same tool; the file tests are made for the first of them and the answer
  // is reused.
  auto known = program_problems_.find(program);
  if (known != program_problems_.end()) return known->second;
  const std::string path = ResolveProgram(program);
  std::string why;
  struct stat st {};
  // The order matters: `st` is filled only when stat succeeds, and the run permission says
  // something about starting a program only once it is known to be a regular file, as folders
  // carry that bit too.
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
  if (!setting_.executor_problem.empty()) Job(Topic::kExecutor, setting_.executor_problem);
  const std::string log_dir(TrimBlanks(spec_.log_folder));
  // A blank log folder gets no finding here; it must not reach FolderProblem, which would report
  // it as missing.
  if (!log_dir.empty()) {
    if (std::string why = FolderProblem(log_dir); !why.empty())
      Job(Topic::kLogFolder, "the log file directory " + Named(spec_.log_folder) + " " + why);
  }
  const std::tuple<const std::string*, const char*, Topic> reports[] = {
      {&spec_.admin_report, "administrators'", Topic::kAdminReport},
      {&spec_.user_report, "end users'", Topic::kUserReport}};
  for (const auto& [name, which, topic] : reports) {
    if (TrimBlanks(*name).empty()) continue;  // the typed job's finding
    if (std::string why = ReportProblem(*name); !why.empty())
      Job(topic, std::string("the ") + which + " report " + Named(*name) + " " + why);
  }
  // These texts were worded in full by CurrentCheckSetting; the job's own addresses, tested next,
  // go through the same IsSendableMailAddress as the installation's.
  for (const std::string& problem : setting_.notification_problems)
    Job(Topic::kNotification, problem);
  for (const std::string& address : SplitMailAddresses(spec_.notify_mail_to)) {
    if (!IsSendableMailAddress(address))
      Job(Topic::kNotification, "NotifyMailTo: \"" + OneLineText(address) +
                                    "\" is no mail address this program sends to");
  }
  CheckRelativePaths();
}

void Checker::CheckRelativePaths() {
  const std::vector<std::string> elsewhere =
      PathsTakenElsewhere({spec_.admin_report, spec_.user_report, spec_.log_folder}, job_file_,
                          setting_.current_folder);
  if (elsewhere.empty()) return;
  std::string names;
  // Joins the names as a sentence would: "a", "a and b", "a, b and c".
  for (std::size_t i = 0; i < elsewhere.size(); ++i)
    names += (i == 0 ? "" : i + 1 == elsewhere.size() ? " and " : ", ") + elsewhere[i];
  // Made absolute before the parent is taken: for a job file given as just "a.job" the parent
  // would otherwise be empty and the message would name no folder.
  const std::filesystem::path job_folder =
      std::filesystem::absolute(std::string(TrimBlanks(job_file_))).parent_path();
  Job(Topic::kRelativePaths,
      std::string("the report and log ") + (elsewhere.size() == 1 ? "path " : "paths ") + names +
          (elsewhere.size() == 1 ? " is" : " are") +
          " relative: a run takes them in the folder it is started in (" + setting_.current_folder +
          "), not in the job file's (" + job_folder.string() + ")",
      true);
}

void Checker::CheckProgram(const JobLineSpec& line) {
  // A type without a program and a batch file line without its file are the typed job's findings.
  if (line.type == nullptr || !setting_.local_executor) return;  // nor are the nodes' files ours
  std::string program;
  if (line.type->name == kUserBatchfile) {
    program = line.own_batch_file;
    if (TrimBlanks(program).empty()) return;
  } else {
    // Joined without a separator, because the tools folder already ends in one.
    program = setting_.tools_folder + std::string(line.type->tool);
  }
  if (std::string why = ProgramProblem(program); !why.empty()) {
    // A name without a slash is looked for on the PATH, not in the current folder.
    const bool in_folder = program.find('/') != std::string::npos;
    CheckFinding f;
    f.error = true;
    f.row = line.row;
    f.line = std::string(TrimBlanks(line.number_text));
    f.text = "the program " + (in_folder ? Named(program) : program) + " " + why;
    found_.push_back({Topic::kProgram, std::move(f)});
  }
}

// Both tests are made on each line, so one line can get the warning and, besides, an error for
// each named secret that cannot be read.
void Checker::CheckSecrets(const JobLineSpec& line) {
  if (OptionsAreMasked(line.type_name, line.options))
    Line(line, false,
         "the options hold a password in the clear, and so does every copy of the job file: keep "
         "it as a secret (Job Line Details, \"Keep as Secret ...\", or its value in " +
             UserSecretsFolder() + "/NAME with mode 0600 and ${secret:NAME} in its place)");
  for (const std::string& name : SecretNamesIn(line.options)) {
    // The value is fetched just to learn whether it can be and is dropped after each name; the
    // finding is given `why` alone.
    std::string value, why;
    if (!ReadSecret(name, value, why)) Line(line, true, why);
  }
}

void Checker::CheckPool(const JobLineSpec& line) {
  std::string why = PoolFinding(setting_.registry, line.pool);
  // An empty text from PoolFinding means there is nothing to report on the line's pool.
  if (why.empty()) return;
  CheckFinding f;
  f.error = true;
  f.row = line.row;
  f.line = std::string(TrimBlanks(line.number_text));
  f.text = std::move(why);
  found_.push_back({Topic::kPool, std::move(f)});
}

JobCheck Checker::Run() {
  CheckHeader();
  for (const JobLineSpec& line : spec_.lines) {
    // Skips this check's own tests for inactive lines; the typed job's findings are added below
    // without such a filter.
    if (!line.active) continue;
    CheckProgram(line);
    CheckSecrets(line);
    CheckPool(line);
  }
  // Appended after the check's own, so where row and topic are equal the stable sort leaves the
  // check's findings in front of these.
  for (const JobSpecFinding& s : spec_.findings) {
    CheckFinding f;
    f.error = s.error();
    f.row = s.row;
    f.line = s.line;
    f.text = s.text;
    found_.push_back({s.topic, std::move(f)});
  }
  // The job's findings first, then by row, each in topic order; the typed job's findings are in
  // that order already and keep theirs where they share a topic.
  std::stable_sort(found_.begin(), found_.end(), [](const Ordered& a, const Ordered& b) {
    // The row is the place in the table, not the job line number: a line numbered 50 in row 0
    // comes before a line numbered 10 in row 1, and the job's row of -1 before both.
    return std::tie(a.finding.row, a.topic) < std::tie(b.finding.row, b.topic);
  });
  JobCheck check;
  check.findings.reserve(found_.size());
  for (Ordered& o : found_) check.findings.push_back(std::move(o.finding));
  // The conditional picks the counter itself, not a copy, so the increment lands in `check`.
  for (const CheckFinding& f : check.findings) ++(f.error ? check.errors : check.warnings);
  check.waves = spec_.waves;
  for (const std::vector<std::int16_t>& wave : check.waves)
    check.widest = std::max(check.widest, static_cast<std::int32_t>(wave.size()));
  // Waves of 2, 5 and 1 lines give a widest of 5; a cap of 3 lowers it to 3, a cap of 8 leaves it.
  // No cap, or one of 0, sets no limit.
  if (spec_.max_parallel_lines && *spec_.max_parallel_lines > 0)
    check.widest = std::min(check.widest, *spec_.max_parallel_lines);
  return check;
}

std::string CheckFinding::Printed() const {
  // Whether a finding is the job's is told by `row`, not by an empty `line`, as a row's number
  // cell may be blank too.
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
  // Printed without any waves too, then as "widest: 0 lines at once"; this line and the counts are
  // the 2 added to the reserve.
  out.push_back("widest: " + std::to_string(widest) + (widest == 1 ? " line" : " lines") +
                " at once");
  out.push_back(std::to_string(errors) + " error(s), " + std::to_string(warnings) + " warning(s)");
  return out;
}

// One error outweighs any number of warnings, but the text gives both counts.
std::string CheckVerdict(const JobCheck& check) {
  const std::string counts =
      std::to_string(check.errors) + " error(s), " + std::to_string(check.warnings) + " warning(s)";
  if (check.errors > 0)
    return "Errors: a run of this job fails or leaves lines out (" + counts + ")";
  if (check.warnings > 0)
    return "Warnings: a run may do other than the job seems to say (" + counts + ")";
  return "No findings: the job runs as it says";
}

// Takes one registry snapshot and reads everything from it, so that tools folder, executor, pools
// and mail settings belong to the same state.
CheckSetting CurrentCheckSetting() {
  const RegistrySnapshot registry = RegistrySnapshot::Take();
  CheckSetting setting;
  setting.tools_folder = registry.UtilsPath();
  ExecutorSetting executor;
  std::string why;
  if (!ReadExecutorSetting(registry, executor, why)) setting.executor_problem = why;
  // Read even after a refusal. An unknown executor name leaves the kind local, so the programs are
  // still tested; "slurm-steps" outside an allocation is refused with its kind already set, so
  // they are not.
  setting.local_executor = executor.kind == ExecutorKind::kLocal;
  setting.current_folder = CurrentFolder();
  setting.registry = registry;
  const NotificationSetting notification = ReadNotificationSetting(registry);
  if (!notification.problem.empty()) setting.notification_problems.push_back(notification.problem);
  // The installation's addresses are tested here, apart from any job, and each bad one becomes an
  // error of the job as a whole.
  for (const std::string& address : SplitMailAddresses(notification.mail_to)) {
    if (!IsSendableMailAddress(address))
      setting.notification_problems.push_back("the registry value MailTo: \"" +
                                              OneLineText(address) +
                                              "\" is no mail address this program sends to");
  }
  return setting;
}

JobCheck CheckJob(const JobSpec& spec, const std::string& job_file, const CheckSetting& setting) {
  return Checker(spec, job_file, setting).Run();
}

JobCheck CheckJob(const JobDocument& doc, const CheckSetting& setting) {
  return CheckJob(BuildJobSpec(doc), doc.CurrentJobFile, setting);
}

// Follows the same order as CheckVerdict: 2 errors and 5 warnings give 4, 5 warnings alone give 1.
int CheckExitStatus(const JobCheck& check) {
  if (check.errors > 0) return 4;
  return check.warnings > 0 ? 1 : 0;
}

}  // namespace zeljob
