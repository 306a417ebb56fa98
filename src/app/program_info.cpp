/*
 * Answers the two requests that need no job file, help and version, on standard output. main asks
 * here first with the joined argument text and ends with the returned status; an empty result
 * sends it on to the other commands. The help is a row of constant texts followed by a part put
 * together at run time, which shows the registry file and tools folder in effect for this call.
 * The output is flushed once at the end, and that flush decides the exit status.
 */
#include "app/program_info.h"

#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "platform/registry.h"

#ifndef ZELJOB_VERSION
// Used when the build defines no version, so that such a build still compiles and prints "zeljob
// unknown". A value given by the build has to be a quoted string literal, because it is passed to
// a %s.
#define ZELJOB_VERSION "unknown"
#endif

namespace zeljob {
namespace {

// The neighbouring literals join into one string, so each needs its own \n, and the last bare \n
// leaves the blank line before the next text. Numbers here are typed by hand: the exit statuses
// repeat the kExit constants and the 30 runs repeat kRecentRunCount, so a change to one of those
// has to be made here as well.
constexpr const char* kUsage =
    "Usage: zeljob              open the editor window on an empty job\n"
    "       zeljob JOB-FILE     run the job unattended, without a window, and exit\n"
    "       zeljob --graph JOB-FILE\n"
    "                           write the picture of the job's lines as SVG to standard output\n"
    "       zeljob --check JOB-FILE\n"
    "                           check the job as a run would load it; print the findings and\n"
    "                           the plan of waves, start nothing and write nothing\n"
    "       zeljob --history JOB-FILE\n"
    "                           print the job's newest 30 runs, newest first, from their run\n"
    "                           records: start, duration, result, lines OK and failed, run\n"
    "                           folder; write nothing\n"
    "       zeljob --resume RUN-RECORD | RUN-FOLDER\n"
    "                           run the job again, without the lines that ended OK in that run\n"
    "       zeljob --submit JOB-FILE\n"
    "                           submit the whole job as one Slurm batch job (sbatch): print its\n"
    "                           job id and the script written into the job's log folder\n"
    "       zeljob --help | --version\n"
    "\n"
    "The whole argument text, the arguments joined by single blanks, is the job file path:\n"
    "blanks need no quotes, quotes are not removed, and any text other than exactly --help or\n"
    "--version is a path. The run's events are written to standard error. A text that starts\n"
    "with \"--graph \" names the job file in the rest; the job is loaded as a run loads it and\n"
    "nothing is run (exit status 0, or 3 as below).\n"
    "\n"
    "Exit status:\n"
    "  0  finished without errors\n"
    "  1  finished with error(s)\n"
    "  2  finished with fatal error (also when stopped by SIGINT or SIGTERM)\n"
    "  3  the job file cannot be loaded or is no job file\n"
    "  4  --check found an error (1 with warnings only, 0 without findings)\n"
    "  5  not started: a run of the same job file still goes (IfStillRunning=\"skip\")\n"
    "  --submit: 0 submitted, 2 not (sbatch's reason on standard error), 3 as above\n"
    "  --history: 0 listed (also a job without runs), 1 a run record could not be read\n"
    "     (named on standard error) or the table not written, 3 as above\n"
    "\n"
    "Environment:\n"
    "  ZELJOB_REGISTRY         the registry file to read instead of the installation's\n"
    "  ZELJOB_EVENTLOG_SOCKET  the syslog socket for the run's log entry (default /dev/log)\n"
    "  DISPLAY, WAYLAND_DISPLAY  a display shows messages as boxes; without one they go to\n"
    "                          standard error\n"
    "  XDG_STATE_HOME          the editor's default log folder is zeljob/log below it\n"
    "                          (default ~/.local/state)\n"
    "  LC_TIME                 the month names in the reports' times\n"
    "  CREDENTIALS_DIRECTORY   looked in first for a secret that a line names\n"
    "  XDG_CONFIG_HOME         the secrets folder is zeljob/secrets below it (default\n"
    "                          ~/.config; /etc/zeljob/secrets for root)\n"
    "\n"
    "Secrets: a tool's options and a User Batchfile's arguments may name a secret,\n"
    "${secret:NAME} (letters, digits, _, - and .). The line's start puts the value in its\n"
    "place, from $CREDENTIALS_DIRECTORY/NAME, else the secrets folder's NAME: a file of the\n"
    "user (mode 0600, in a folder of the user's that group and others cannot use), its text\n"
    "without a final line break. Only the started program's argv holds the value; a secret\n"
    "that cannot be read makes the line fail to start. With Slurm the values go in the\n"
    "step's environment and the tools folder's zeljob-secret-exec puts them in place.\n"
    "\n";

// The run record and --resume, told apart from the usage above so that each stays short.
constexpr const char* kRecordHelp =
    "Run record: every run writes <run id>_Run.json beside its report inputs (UTF-8 JSON,\n"
    "replaced in one step: at the start, at most once a second while lines change state, and\n"
    "at the end; a byte of a path that is not UTF-8 is written as \\udcXX). Its fields:\n"
    "  format \"zeljob-run\", version 1, run_id, job_file, job_description, host, boot_id,\n"
    "  pid, pid_start, executor (local, slurm), start, end (ISO 8601 local time, end null while\n"
    "  running), state (running, finished, stopped), result and exit_status (null while\n"
    "  running), run_folder, reports (admin, user: path, made), resumes (run_id, record or\n"
    "  null), and lines: for every job line and retry copy number, original_number (0 for a\n"
    "  line of the job), description, type, state (waiting, running, ok, failed, skipped,\n"
    "  not run, failed to start, ended, reused), start, end, reason, log_file, status_file,\n"
    "  summary_file, taken_from (a reused line: run_id, record), pgid and pgid_start (the\n"
    "  process group of its program and its leader's start time). Options are never in it.\n"
    "  Its JSON Schema: run-record.schema.json in the installation's share/zeljob folder.\n"
    "--resume RUN-RECORD | RUN-FOLDER (the text after \"--resume \"; a folder must hold exactly\n"
    "one record): loads the job file the record names as it is now and runs it as a new run;\n"
    "every line that ended OK there (itself or a retry copy) is not started again but counts\n"
    "as done and OK (state reused, shown with that run's times and log) when its files lie in\n"
    "that run's folder. A tool or process group that run left running is named here and\n"
    "waited for. Refused with exit status 2 for a record that is not the user's or root's, in\n"
    "a folder others may write to, or a link; for a field outside the schema; while that run\n"
    "is still going or another resume of it goes on; exit status 3 when there is no record.\n"
    "Registry value MetricsFolder (HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Monitoring):\n"
    "each run also writes <folder>/zeljob_<job file name>_<hash of its path>.prom for a node\n"
    "exporter (labels zeljob_job and job_file).\n"
    "\n";

// The cluster values that --submit and the Slurm executor read.
constexpr const char* kClusterHelp =
    "Cluster (HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster): Executor (local, slurm),\n"
    "SrunArguments, SbatchArguments (added to the sbatch call of --submit), MaxSubmitted (1 to\n"
    "100000: the most srun jobs of a run pending or running at once; further lines wait for a\n"
    "submission place in job order; any other value rejects the run). A job that Slurm does\n"
    "not take for AssocMaxSubmitJobLimit or QOSMaxSubmitJobPerUserLimit waits and is submitted\n"
    "again, 3 s later, then twice as long each time, at most 5 min apart; a stop ends the wait.\n"
    "StatusFileGrace (0 to 3600 s, default 30): how long a line whose srun has ended waits for\n"
    "a status file not seen written yet (shared storage shows files late) before it is judged.\n"
    "--submit writes <job file name>_<time>_sbatch.sh (mode 0700) into the job's log folder; it\n"
    "runs this program on the job file in this folder with ZELJOB_EXECUTOR=slurm-steps and this\n"
    "registry file.\n"
    "\n";

// The run's entries in the system journal.
constexpr const char* kJournalHelp =
    "Journal: where the system journal is there, each run also sends entries with\n"
    "SYSLOG_IDENTIFIER=zeljob and a MESSAGE_ID per kind (run start, line start, line end, run\n"
    "end; the catalog zeljob.catalog explains each): ZELJOB_RUN_ID, ZELJOB_JOB_FILE, and\n"
    "  run start: ZELJOB_STATE=running, ZELJOB_JOB_DESCRIPTION, ZELJOB_RUN_FOLDER\n"
    "  line start and end: ZELJOB_LINE, ZELJOB_ATTEMPT (the attempt of the line's retries, 1\n"
    "  for the first), for a retry copy ZELJOB_RETRY_COPY (its own number) and ZELJOB_REPEAT\n"
    "  (the k of its _Rpt<k> files), ZELJOB_LINE_DESCRIPTION, ZELJOB_LINE_TYPE, ZELJOB_STATE\n"
    "  (running, or the run record's word), ZELJOB_EXIT_STATUS or ZELJOB_SIGNAL and\n"
    "  ZELJOB_SIGNAL_NAME, ZELJOB_REASON\n"
    "  run end: ZELJOB_STATE (finished, stopped), ZELJOB_RESULT, ZELJOB_EXIT_STATUS,\n"
    "  ZELJOB_REASON\n"
    "journalctl ZELJOB_RUN_ID=TarkJob~123 shows one run. Registry value JournalEvents\n"
    "(HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Notification): \"no\" turns the entries off.\n"
    "\n";

// Pools, the one registry setting that every run on the machine shares.
constexpr const char* kPoolsHelp =
    "Pools: registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools holds a value per pool, its\n"
    "slots (\"ERP\"=\"2\", 1 to 1000); a job line names its pool in its pool attribute (the\n"
    "editor's field and column \"Pool\"). The line starts only while a slot is free, counted\n"
    "across every run on this machine: slot files <pool>.<n>.slot in /run/zeljob for root,\n"
    "else $XDG_RUNTIME_DIR/zeljob (ZELJOB_POOL_FOLDER overrides both), each held by a lock that\n"
    "the kernel frees when a run dies. A waiting line says \"waits for pool ERP (2 of 2 in\n"
    "use)\". MaxParallelLines and the pools both hold; a pool's waiting lines start in job\n"
    "order. A pool the registry does not name is an error of --check, and in a run the line\n"
    "fails to start with the reason.\n"
    "\n";

// The files as this copy finds them, so that an administrator sees which registry file and tools
// folder a run would use.
void PrintHelp() {
  // Asked once, so that the not-found test and both paths printed below speak of the same folder.
  const std::string tools = GetUtilsPath();
  // Null when the variable is unset. The text belongs to the environment and must not be freed; it
  // is only tested below, never printed.
  const char* chosen = std::getenv("ZELJOB_REGISTRY");
  // fputs and not printf, because these texts are no formats: a percent sign added to one of them
  // prints as it stands. fputs adds no line break either, so the spacing between the parts comes
  // from the texts themselves.
  std::fputs(kUsage, stdout);
  std::fputs(kRecordHelp, stdout);
  std::fputs(kClusterHelp, stdout);
  std::fputs(kJournalHelp, stdout);
  std::fputs(kPoolsHelp, stdout);
  // The path comes from RegistryFilePath; the variable only decides whether its name is added as
  // the source. A variable set to nothing counts as unset, and the null test has to stand before
  // the look at the first character. The temporary string behind c_str() lives until the end of
  // this statement, long enough for the call.
  std::printf("Files:\n  %s\n      the registry file%s, naming the tools folder\n",
              RegistryFilePath().c_str(),
              chosen != nullptr && *chosen != '\0' ? " (from ZELJOB_REGISTRY)" : "");
  // A lone "/" is the sign that the registry file names no tools folder. It is reported as a line
  // of the help and changes no status, so the help can still be read on a machine whose registry
  // file is missing or incomplete.
  if (tools == "/")
    std::printf("  the tools folder: not found in the registry file, so no job line can start\n");
  else
    std::printf("  %s\n      the tools folder: the job line tools and RepBuilder.exe\n",
                tools.c_str());
  // No slash is put between the folder and "../Jobs", so the folder text has to bring its own:
  // "/opt/z/Utils/" gives "/opt/z/Utils/../Jobs/AdminRepJobTemplate.htm". The path is printed with
  // the ".." left in.
  std::printf(
      "  %s../Jobs/AdminRepJobTemplate.htm, UserRepJobTemplate.htm\n"
      "      the report templates\n"
      "  JOB-FILE, and one run folder per run below the job's log file directory\n"
      "\nSee zeljob(1).\n",
      tools.c_str());
}

}  // namespace

// Compares the whole text, not a prefix: "--help" is answered here, while "--help me" or
// "--version2" gives an empty result and ends up as a job file path. That keeps files with such
// names usable as jobs.
std::optional<int> HandleInfoArguments(const std::string& command_text) {
  if (command_text == "--help") {
    PrintHelp();
  } else if (command_text == "--version") {
    std::printf("zeljob %s\n", ZELJOB_VERSION);
  } else {
    // An empty result differs from status 0: main tests whether the optional holds a value, so a
    // successful help with status 0 still ends the program, and only this branch lets it go on.
    return std::nullopt;
  }
  // The text may still sit in the buffer of standard output. Flushing before the status is chosen
  // lets a write that fails now, for example on a full disk, return kExitWithErrors; left to the
  // flush at program exit, the failure would come too late to change the status.
  return std::fflush(stdout) == 0 ? kExitWithoutErrors : kExitWithErrors;
}

}  // namespace zeljob
