// Whole runs of the zeljob program with every job line as an srun job or as a step of an
// allocation on the one-node cluster of the test fixture, compared with the same jobs run
// locally: report inputs, exit status, the Slurm job of every line (the controller's job
// completion file), argv, failures of srun itself, a stop by SIGTERM, steps side by side.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "jobfile/job_file.h"
#include "model/job_document.h"
#include "support/engine_test_support.h"

extern char** environ;

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using test::LineSpec;

const std::string kSlurmDir = ZELJOB_TEST_SLURM_DIR;
const std::string kSlurmConf = kSlurmDir + "/slurm.conf";

struct Program {
  pid_t pid = -1;
  std::string stderr_path;
};

// zeljob on `job` with `folder` as its current folder, standard error into a file there; started
// by `launcher` (such as salloc with its arguments) when one is given.
Program StartZeljob(const std::string& job, const std::string& folder,
                    const std::vector<std::string>& extra_env,
                    const std::vector<std::string>& launcher = {}) {
  Program p;
  p.stderr_path = folder + "/stderr.txt";
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") ||
        (v.starts_with("ZELJOB_") && !v.starts_with("ZELJOB_EVENTLOG_SOCKET=")) ||
        v.starts_with("SLURM_"))
      continue;
    env_text.push_back(v);
  }
  env_text.push_back(std::string("ZELJOB_REGISTRY=") + ZELJOB_TEST_REGISTRY);
  for (const std::string& extra : extra_env) {  // the case's own values win
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_text, [&](const std::string& v) { return v.starts_with(name); });
    env_text.push_back(extra);
  }
  std::vector<char*> env;
  for (auto& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<std::string> args = launcher;
  args.push_back(ZELJOB_TEST_PROGRAM);
  args.push_back(job);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, p.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  EXPECT_EQ(posix_spawnp(&p.pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return p;
}

int WaitExit(const Program& p) {
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits for `ready` for up to `seconds` of time (not of tries: a look may itself be slow on a
// busy machine); the test's own time-out is the hang guard.
template <typename Ready>
bool WaitFor(Ready ready, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

// The word (up to a blank or line end) after the first `marker` of `text`; empty when none.
std::string WordAfter(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  const std::size_t from = at + marker.size();
  return text.substr(from, text.find_first_of(" \r\n", from) - from);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// From the first progress line, "run <run id> in <run folder>".
std::string RunIdOf(const std::string& err) {
  return WordAfter(err, "run TarkJob~").empty() ? "" : "TarkJob~" + WordAfter(err, "run TarkJob~");
}

std::string RunFolderOf(const std::string& err) {
  for (const std::string& line : LinesOf(err)) {
    const std::size_t at = line.find(" in ");
    if (line.find(" run TarkJob~") == std::string::npos || at == std::string::npos) continue;
    return line.substr(at + 4, line.rfind('/') + 1 - (at + 4));
  }
  return "";
}

std::set<int> StartedLines(const std::string& err) {
  std::set<int> out;
  for (const std::string& line : LinesOf(err)) {
    const std::string nr = WordAfter(line, " line ");
    if (!nr.empty() && line.find(" line " + nr + " started") != std::string::npos)
      out.insert(std::stoi(nr));
  }
  return out;
}

// Job name -> job id of every completed job in the controller's job completion file.
std::map<std::string, std::string> CompletedJobs() {
  std::map<std::string, std::string> out;
  for (const std::string& line : LinesOf(test::ReadFile(kSlurmDir + "/jobcomp.txt")))
    out[WordAfter(line, " Name=")] = WordAfter(line, "JobId=");
  return out;
}

// Every "SLURM_JOB_ID n" that the reference tools logged in the run folder, by log file name.
std::map<std::string, std::string> LoggedJobIds(const std::string& run_folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(run_folder)) {
    const std::string id = WordAfter(test::ReadFile(entry.path().string()), "SLURM_JOB_ID ");
    if (!id.empty()) out[entry.path().filename().string()] = id;
  }
  return out;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos;
       at += to.size())
    text.replace(at, from.size(), to);
}

struct RunResult {
  int exit = -1;
  std::string err;
  std::string run_id;
  std::string run_folder;  // absolute
  std::vector<std::string> admin;
  std::vector<std::string> user;
};

// The report input lines with the run's id, its folder's time stamp and the scratch folder
// named alike.
std::vector<std::string> Normalised(std::vector<std::string> lines, const RunResult& r,
                                    const std::string& scratch) {
  // The run folder's own name: its date and time.
  const std::string folder = r.run_folder.substr(0, r.run_folder.size() - 1);
  const std::string stamp = "/" + folder.substr(folder.rfind('/') + 1) + "/";
  for (std::string& line : lines) {
    ReplaceAll(line, scratch, "X");
    ReplaceAll(line, r.run_id, "RUNID");
    ReplaceAll(line, stamp, "/STAMP/");
    // Why a line failed is told in the platform's words: srun's or the local start's.
    if (line.starts_with("Reason\t: ")) line = "Reason\t: R";
  }
  return lines;
}

// A job file of `lines` whose run folders go below `scratch`/log.
std::string WriteJob(const std::string& scratch, const std::vector<LineSpec>& lines) {
  JobDocument doc;
  doc.JobDescription = "Cluster job";
  doc.LogFile = scratch + "/admin.htm";
  doc.UserFile = scratch + "/user.htm";
  doc.LogFileDir = scratch + "/log";
  doc.Table = test::MakeTable(lines);
  fs::create_directories(scratch + "/log");
  const std::string path = scratch + "/job.xml";
  EXPECT_TRUE(Export(doc, path, false));
  return path;
}

// A reference tool line.
LineSpec Tool(const char* nr, const char* type, std::string options = "", const char* wait = "") {
  LineSpec l;
  l.nr = nr;
  l.description = std::string("Line ") + nr;
  l.type = type;
  l.options = std::move(options);
  l.wait = wait;
  return l;
}

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "the one-node Slurm cluster runs slurmctld and slurmd as root; not root";
    ASSERT_TRUE(test::FileExists(kSlurmConf)) << "the cluster fixture did not start";
  }

  static RunResult Run(const std::string& job, const std::string& folder,
                       const std::vector<std::string>& env,
                       const std::vector<std::string>& launcher = {}) {
    RunResult r;
    Program p = StartZeljob(job, folder, env, launcher);
    r.exit = WaitExit(p);
    r.err = test::ReadFile(p.stderr_path);
    r.run_id = RunIdOf(r.err);
    r.run_folder = RunFolderOf(r.err);
    if (!r.run_folder.empty() && r.run_folder.front() != '/')
      r.run_folder = folder + "/" + r.run_folder;
    r.admin = test::ReadReportInput(r.run_folder + r.run_id + "_RepDef.txt");
    r.user = test::ReadReportInput(r.run_folder + r.run_id + "_UserDef.txt");
    return r;
  }

  static std::vector<std::string> SlurmEnv(const char* executor = "slurm") {
    return {std::string("ZELJOB_EXECUTOR=") + executor, "SLURM_CONF=" + kSlurmConf};
  }
  // salloc of `tasks` CPUs that runs the program inside the allocation.
  static std::vector<std::string> Allocation(int tasks) {
    return {"salloc", "--quiet", "--ntasks=" + std::to_string(tasks), "--job-name=zeljob-alloc"};
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};  // the runs' log entries; set in our environment
};

// The demo job in a copy of its folder layout (it names its files relative to the repository).
std::string DemoJob(const std::string& scratch) {
  const std::string source = ZELJOB_SOURCE_DIR;
  fs::create_directories(scratch + "/examples");
  fs::create_directories(scratch + "/out/demo/log");
  fs::create_directories(scratch + "/out/demo/drop");
  fs::copy_file(source + "/examples/user_batch_step.sh", scratch + "/examples/user_batch_step.sh");
  for (const char* f : {"customers_1.dat", "orders_1.dat", "orders_2.dat"})
    test::WriteFile(scratch + "/out/demo/drop/" + f, "extracted rows\n");
  for (const char* f : {"customers_1.dat", "orders_1.dat"})
    fs::last_write_time(scratch + "/out/demo/drop/" + f,
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
  return source + "/examples/nightly_extraction.xml";
}

// Waits, a retry, a skip, a failed start, argv with blanks and shell characters, a time limit,
// and a stop on error that leaves line 80 unrun.
std::string RulesJob(const std::string& scratch) {
  const std::string argv_script = scratch + "/argv.sh";
  test::WriteFile(argv_script,
                  "#!/bin/sh\nout=$1; shift\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > "
                  "\"$out\"\n",
                  true);
  LineSpec load = Tool("10", "Stage Loader", "-sleep 200", "");
  LineSpec refresh = Tool("20", "Refresh Aggregates",
                          "-sleep 100 -failuntil 2 -counter \"" + scratch + "/counter.txt\"", "10");
  refresh.repeat_on_error = "20";
  LineSpec verify = Tool("30", "Verify Quality", "-outcome failure", "20");
  verify.skip_on_error = "40";
  LineSpec purge = Tool("40", "Hierarchy Purge", "", "30");
  LineSpec missing;
  missing.nr = "50";
  missing.description = "Missing program";
  missing.own_batch_file = scratch + "/no such program";
  missing.int_log_file = scratch + "/missing.log";
  missing.wait = "10";
  LineSpec args;
  args.nr = "60";
  args.description = "Argument check";
  args.own_batch_file = argv_script;
  args.options =
      "\"" + scratch + "/argv.txt\" \"a b\" $(touch " + scratch + "/pwned) ; 'q' \\\"x -- *";
  LineSpec slow;
  slow.nr = "90";
  slow.description = "Past its time limit";
  slow.own_batch_file = "/bin/sleep";
  slow.options = "60";
  slow.time_limit = "2";
  LineSpec halvex = Tool("70", "Halvex 2.1 User Extraction", "-outcome failure", "30,40,50,60,90");
  halvex.stop_on_error = "true";
  LineSpec after = Tool("80", "Stage Loader", "", "70");
  return WriteJob(scratch, {load, refresh, verify, purge, missing, args, slow, halvex, after});
}

// The three modes give one run: the same exit status and report inputs, locally, with every line
// a Slurm job of its own, and with every line a step of the allocation the program runs in.
TEST_F(ClusterTest, JobsGiveTheSameReportInputsInEveryMode) {
  struct Job {
    const char* name;
    std::string (*make)(const std::string& scratch);
    int exit;
    const char* said;  // on the progress lines of every mode
  } jobs_to_run[] = {{"demo job", DemoJob, 0, "line 30 finished OK"},
                     {"rules job", RulesJob, 2, "line 90: time limit of 2 s reached"}};
  struct Mode {
    const char* executor;
    std::vector<std::string> launcher;
  } modes[] = {{"slurm", {}}, {"slurm-steps", Allocation(3)}};
  for (const Job& c : jobs_to_run) {
    SCOPED_TRACE(c.name);
    const std::string local_dir = dir_ / (std::string(c.name) + " local");
    fs::create_directories(local_dir);
    const RunResult local = Run(c.make(local_dir), local_dir, {"ZELJOB_EXECUTOR=local"});
    EXPECT_EQ(local.exit, c.exit) << local.err;
    EXPECT_NE(local.err.find("executor local"), std::string::npos) << local.err;
    EXPECT_NE(local.err.find(c.said), std::string::npos) << local.err;
    EXPECT_TRUE(LoggedJobIds(local.run_folder).empty());
    for (const Mode& mode : modes) {
      SCOPED_TRACE(mode.executor);
      const std::string slurm_dir = dir_ / (std::string(c.name) + " " + mode.executor);
      fs::create_directories(slurm_dir);
      const RunResult slurm =
          Run(c.make(slurm_dir), slurm_dir, SlurmEnv(mode.executor), mode.launcher);
      EXPECT_EQ(slurm.exit, c.exit) << slurm.err;
      EXPECT_NE(slurm.err.find(std::string("executor ") + mode.executor + ":"), std::string::npos)
          << slurm.err;
      EXPECT_NE(slurm.err.find(c.said), std::string::npos) << slurm.err;
      ASSERT_FALSE(slurm.admin.empty()) << slurm.err;
      EXPECT_EQ(Normalised(slurm.admin, slurm, slurm_dir),
                Normalised(local.admin, local, local_dir));
      EXPECT_EQ(slurm.user, local.user);

      // Every reference tool that ran saw its Slurm job's id.
      const auto logged = LoggedJobIds(slurm.run_folder);
      EXPECT_FALSE(logged.empty());
      for (const auto& entry : fs::directory_iterator(slurm.run_folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_Log") != std::string::npos) {
          EXPECT_EQ(logged.count(name), 1u) << name;
        }
      }
      std::set<std::string> logged_ids;
      for (const auto& [log, id] : logged) logged_ids.insert(id);
      const std::set<int> started = StartedLines(slurm.err);
      EXPECT_FALSE(started.empty());
      if (!mode.launcher.empty()) {
        // Steps: all of one job, and no line a job of its own.
        EXPECT_EQ(logged_ids.size(), 1u);
        const auto completed = CompletedJobs();
        for (int nr : started)
          EXPECT_EQ(completed.count(slurm.run_id + "_" + std::to_string(nr)), 0u) << nr;
        continue;
      }
      // Every line that started ran as a Slurm job of its own, named <run id>_<number>.
      std::map<std::string, std::string> jobs;
      EXPECT_TRUE(WaitFor([&] {
        jobs = CompletedJobs();
        for (int nr : started)
          if (!jobs.count(slurm.run_id + "_" + std::to_string(nr))) return false;
        return true;
      })) << slurm.err;
      std::set<std::string> ids_of_run;
      for (int nr : started) ids_of_run.insert(jobs[slurm.run_id + "_" + std::to_string(nr)]);
      EXPECT_EQ(ids_of_run.size(), started.size());  // one job per line, none shared
      for (const std::string& id : logged_ids) EXPECT_TRUE(ids_of_run.count(id)) << id;
    }
  }
}

TEST_F(ClusterTest, ArgvReachesTheProgramExactlyAndNoShellRuns) {
  const std::string local_dir = dir_ / "local";
  const std::string slurm_dir = dir_ / "slurm";
  fs::create_directories(local_dir);
  fs::create_directories(slurm_dir);
  Run(RulesJob(local_dir), local_dir, {"ZELJOB_EXECUTOR=local"});
  Run(RulesJob(slurm_dir), slurm_dir, SlurmEnv());
  std::string local_argv = test::ReadFile(local_dir + "/argv.txt");
  std::string slurm_argv = test::ReadFile(slurm_dir + "/argv.txt");
  ASSERT_FALSE(local_argv.empty());
  for (std::size_t at; (at = local_argv.find(local_dir)) != std::string::npos;)
    local_argv.replace(at, local_dir.size(), "X");
  for (std::size_t at; (at = slurm_argv.find(slurm_dir)) != std::string::npos;)
    slurm_argv.replace(at, slurm_dir.size(), "X");
  EXPECT_EQ(slurm_argv, "[a b]\n[$(touch]\n[X/pwned)]\n[;]\n['q']\n[\"x]\n[--]\n[*]\n");
  EXPECT_EQ(slurm_argv, local_argv);
  EXPECT_FALSE(test::FileExists(slurm_dir + "/pwned"));
  // The program that does not exist: srun's reason is the line's log, so its block shows it.
  EXPECT_NE(test::ReadFile(slurm_dir + "/missing.log").find("srun"), std::string::npos);
}

// A free loopback port, for a controller address where nothing listens.
int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST_F(ClusterTest, LinesThatSrunCannotSubmitFailWithTheReasonAndTheRunEnds) {
  // The cluster's configuration with the controller moved to a port where nothing listens.
  // srun tries to connect once a second for MessageTimeout seconds before it gives up: 2 s
  // instead of the cluster's 10 s give the same failure without sitting out the tries.
  const std::string down_conf = dir_ / "down.conf";
  std::string conf;
  for (const std::string& line : LinesOf(test::ReadFile(kSlurmConf))) {
    if (line.starts_with("SlurmctldPort="))
      conf += "SlurmctldPort=" + std::to_string(UnusedPort()) + "\n";
    else if (line.starts_with("MessageTimeout="))
      conf += "MessageTimeout=2\n";
    else
      conf += line + "\n";
  }
  test::WriteFile(down_conf, conf);
  const std::string registry = dir_ / "registry.reg";
  test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n"
                                "\"Executor\"=\"slurm\"\n"
                                "\"SrunArguments\"=\"--partition=nosuch\"\n");
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* reason;
  } cases[] = {
      {"controller down",
       {"ZELJOB_EXECUTOR=slurm", "SLURM_CONF=" + down_conf},
       "Unable to contact slurm controller"},
      {"bad partition from the registry",
       {"ZELJOB_REGISTRY=" + registry, "SLURM_CONF=" + kSlurmConf},
       "invalid partition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scratch = dir_ / c.name;
    fs::create_directories(scratch);
    LineSpec a = Tool("10", "Stage Loader");
    LineSpec b = Tool("20", "Refresh Aggregates");
    LineSpec follower = Tool("30", "Verify Quality", "", "10,20");
    const RunResult r = Run(WriteJob(scratch, {a, b, follower}), scratch, c.env);
    EXPECT_EQ(r.exit, 1) << r.err;
    for (const char* nr : {"10", "20", "30"})
      EXPECT_NE(r.err.find(std::string("line ") + nr + " finished FAILED"), std::string::npos)
          << r.err;
    int failed_blocks = 0;
    for (const std::string& line : r.admin) failed_blocks += line.ends_with("  :  FAILED");
    EXPECT_EQ(failed_blocks, 3);
    for (const auto& entry : fs::directory_iterator(r.run_folder)) {
      const std::string name = entry.path().filename().string();
      if (name.find("_Log") == std::string::npos) continue;
      EXPECT_NE(test::ReadFile(entry.path().string()).find(c.reason), std::string::npos) << name;
    }
  }
}

TEST_F(ClusterTest, SigtermEndsTheRunAndLeavesRunningStepsAlone) {
  LineSpec slow = Tool("10", "Stage Loader", "-sleep 3000");
  LineSpec follower = Tool("20", "Stage Loader", "", "10");
  const std::string job = WriteJob(dir_.path().string(), {slow, follower});
  Program p = StartZeljob(job, dir_.path().string(), SlurmEnv());
  std::string status_file;
  ASSERT_TRUE(WaitFor([&] {
    const std::string folder = RunFolderOf(test::ReadFile(p.stderr_path));
    if (folder.empty()) return false;
    status_file = test::FindInFolder(folder, "10StageLoad_Stat.txt");
    return !status_file.empty() && test::ReadFile(status_file).starts_with("running");
  })) << test::ReadFile(p.stderr_path);
  ::kill(p.pid, SIGTERM);
  EXPECT_EQ(WaitExit(p), 2);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("run stopped: stopped by SIGTERM"), std::string::npos) << err;
  EXPECT_EQ(err.find("line 20 started"), std::string::npos) << err;
  // The step goes on to its end on the cluster.
  EXPECT_TRUE(WaitFor([&] { return test::ReadFile(status_file).starts_with("ok"); }));
  const std::string run_id = RunIdOf(err);
  EXPECT_TRUE(WaitFor([&] { return CompletedJobs().count(run_id + "_10") == 1; }));
}

// Every regular file below `folder` (but `except`) that holds `text`.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text,
                                      const std::string& except = "") {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || (!except.empty() && path.starts_with(except))) continue;
    if (test::ReadFile(path).find(text) != std::string::npos) found.push_back(path);
  }
  return found;
}

// The values go in the step's environment to our helper on the node, which puts them into the
// program's argv: none is on srun's command line, in the cluster's records and logs, or in the
// program's environment.
TEST_F(ClusterTest, SecretsReachTheStepsArgvButNotTheCluster) {
  const std::string value = "Qm7-CLUSTER-secret-value";
  const std::string creds = dir_ / "credentials";
  fs::create_directories(creds);
  ::chmod(creds.c_str(), 0700);
  test::WriteFile(creds + "/db", value + "\n");
  ::chmod((creds + "/db").c_str(), 0600);
  const std::string scratch = dir_ / "run";
  fs::create_directories(scratch);
  const std::string check = scratch + "/check.sh";
  test::WriteFile(check,
                  "#!/bin/sh\n"
                  "v=$(cat \"$CREDENTIALS_DIRECTORY/db\")\n"
                  "if [ \"$2\" = \"-p=$v\" ] && [ \"$ZELJOB_SECRET_ARGUMENTS\" = 2 ] &&\n"
                  "   ! env | grep -q ZELJOB_SECRET_VALUE_; then echo ok > \"$1\"\n"
                  "else echo failure > \"$1\"; fi\n",
                  true);
  LineSpec user;
  user.nr = "20";
  user.description = "Own program";
  user.own_batch_file = check;
  user.int_err_file = scratch + "/status20.txt";
  user.options = "\"" + user.int_err_file + "\" -p=${secret:db}";
  const std::string job =
      WriteJob(scratch, {Tool("10", "Stage Loader", "-account ${secret:db}"), user,
                         Tool("30", "Stage Loader", "-account ${secret:absent}")});
  std::vector<std::string> env = SlurmEnv();
  env.push_back("CREDENTIALS_DIRECTORY=" + creds);
  const RunResult r = Run(job, scratch, env);
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_NE(r.err.find("line 10 finished OK"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 20 finished OK"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 30 FAILED to start (its program cannot be started: the secret "
                       "\"absent\" is in neither"),
            std::string::npos)
      << r.err;
  const std::string loader =
      test::ReadFile(test::FindInFolder(r.run_folder, "10StageLoad_Log.txt"));
  EXPECT_NE(loader.find("job option accepted: -account ******"), std::string::npos) << loader;
  EXPECT_TRUE(WaitFor([&] { return CompletedJobs().count(r.run_id + "_20") == 1; }));
  EXPECT_EQ(FilesHolding(dir_.path().string(), value, creds + "/"), std::vector<std::string>{});
  EXPECT_EQ(FilesHolding(kSlurmDir, value), std::vector<std::string>{});
}

// A "User Batchfile" line that waits, up to a minute, until `count` lines of the same barrier
// folder run at once, and logs its Slurm job and step: ok only when they all met.
LineSpec BarrierLine(const std::string& scratch, int nr, int count) {
  const std::string script = scratch + "/barrier.sh";
  test::WriteFile(script,
                  "#!/bin/sh\n"
                  "touch \"$1/here.$2\"\n"
                  "n=0\n"
                  "while [ $(ls \"$1\" | grep -c '^here\\.') -lt $3 ] && [ $n -lt 600 ]; do\n"
                  "  sleep 0.1; n=$((n+1)); done\n"
                  "echo \"$SLURM_JOB_ID $SLURM_STEP_ID\" > \"$1/ids.$2\"\n"
                  "if [ $n -lt 600 ]; then echo ok > \"$4\"; else echo failure > \"$4\"; fi\n",
                  true);
  fs::create_directories(scratch + "/barrier");
  LineSpec l;
  l.nr = std::to_string(nr);
  l.description = "Barrier " + l.nr;
  l.own_batch_file = script;
  l.int_err_file = scratch + "/status" + l.nr + ".txt";
  l.int_log_file = scratch + "/log" + l.nr + ".txt";
  l.options = scratch + "/barrier " + l.nr + " " + std::to_string(count) + " " + l.int_err_file;
  return l;
}

// Lines as steps of the allocation the program runs in: each step takes its own CPU, so they run
// side by side (they wait for each other), all in the one Slurm job, and the job sets no cap:
// the allocation's CPUs are the cap. A line beyond it waits for a place.
TEST_F(ClusterTest, StepsShareTheAllocationWithoutBlockingEachOther) {
  const std::string scratch = dir_ / "steps";
  fs::create_directories(scratch);
  const std::vector<LineSpec> lines = {BarrierLine(scratch, 10, 3), BarrierLine(scratch, 20, 3),
                                       BarrierLine(scratch, 30, 3), BarrierLine(scratch, 40, 3)};
  const RunResult r =
      Run(WriteJob(scratch, lines), scratch, SlurmEnv("slurm-steps"), Allocation(3));
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("executor slurm-steps: every job line runs as one srun step of this Slurm "
                       "allocation"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("MaxParallelLines is not set: at most 3 lines at once, as the allocation "
                       "holds (SLURM_JOB_CPUS_PER_NODE 3, 1 CPU per line)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("line 40 waits for a place (MaxParallelLines)"), std::string::npos) << r.err;
  std::set<std::string> jobs, steps;
  for (const LineSpec& l : lines) {
    const std::vector<std::string> ids = LinesOf(test::ReadFile(scratch + "/barrier/ids." + l.nr));
    ASSERT_EQ(ids.size(), 1u) << l.nr;
    jobs.insert(ids[0].substr(0, ids[0].find(' ')));
    steps.insert(ids[0].substr(ids[0].find(' ') + 1));
  }
  EXPECT_EQ(jobs.size(), 1u);  // the allocation's
  EXPECT_EQ(steps.size(), lines.size());
  // No line became a job of its own.
  for (const LineSpec& l : lines) EXPECT_EQ(CompletedJobs().count(r.run_id + "_" + l.nr), 0u);
}

// The job-per-line executor run inside an allocation: srun would make each line a step of it
// (sized by the allocation, ended with it). Each line is still a Slurm job of its own.
TEST_F(ClusterTest, JobPerLineInsideAnAllocationStillMakesAJobOfEachLine) {
  const std::string scratch = dir_ / "inside";
  fs::create_directories(scratch);
  const RunResult r =
      Run(WriteJob(scratch, {Tool("10", "Stage Loader"), Tool("20", "Refresh Aggregates")}),
          scratch, SlurmEnv(), Allocation(1));
  EXPECT_EQ(r.exit, 0) << r.err;
  std::map<std::string, std::string> jobs;
  EXPECT_TRUE(WaitFor([&] {
    jobs = CompletedJobs();
    return jobs.count(r.run_id + "_10") == 1 && jobs.count(r.run_id + "_20") == 1;
  })) << r.err;
  const auto logged = LoggedJobIds(r.run_folder);
  ASSERT_EQ(logged.size(), 2u) << r.err;
  std::set<std::string> ids;
  for (const auto& [log, id] : logged) ids.insert(id);
  EXPECT_EQ(ids, (std::set<std::string>{jobs[r.run_id + "_10"], jobs[r.run_id + "_20"]}));
}

// A line's own srun options come after the installation's, in both Slurm modes: the line that asks
// for two CPUs per task gets them (a later option wins), the one beside it keeps the default.
TEST_F(ClusterTest, LinesOwnSlurmArgumentsReachSrunInBothModes) {
  const std::string registry = dir_ / "registry.reg";
  test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n"
                                "\"SrunArguments\"=\"--cpus-per-task=1\"\n");
  struct Case {
    const char* executor;
    std::vector<std::string> launcher;
  } cases[] = {{"slurm", {}}, {"slurm-steps", Allocation(4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executor);
    const std::string scratch = dir_ / c.executor;
    fs::create_directories(scratch);
    const std::string script = scratch + "/cpus.sh";
    test::WriteFile(script, "#!/bin/sh\necho \"$SLURM_CPUS_PER_TASK\" > \"$1\"\necho ok > \"$2\"\n",
                    true);
    std::vector<LineSpec> lines;
    for (const char* nr : {"10", "20"}) {
      LineSpec l;
      l.nr = nr;
      l.description = std::string("Cpus ") + nr;
      l.own_batch_file = script;
      l.int_err_file = scratch + "/status" + nr + ".txt";
      l.options = scratch + "/cpus" + nr + ".txt " + l.int_err_file;
      lines.push_back(l);
    }
    lines[0].slurm_arguments = "--cpus-per-task=2 \"--comment=night run\"";
    std::vector<std::string> env = SlurmEnv(c.executor);
    env.push_back("ZELJOB_REGISTRY=" + registry);
    const RunResult r = Run(WriteJob(scratch, lines), scratch, env, c.launcher);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(test::ReadFile(scratch + "/cpus10.txt"), "2\n") << r.err;
    EXPECT_NE(test::ReadFile(scratch + "/cpus20.txt"), "2\n") << r.err;
  }
}

}  // namespace
}  // namespace zeljob
